#pragma once
// Records the calls made on processes and answers with scripted errno values.

#include "Platform/ProcessControl.h"
#include "Platform/ProcessTable.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

class FakeProcessControl final : public ProcessControl {
public:
    /// With a table, a signal is refused (ESRCH) when the pid's start time there differs, as the real
    /// backend does.
    explicit FakeProcessControl(std::shared_ptr<ProcessTable> table = nullptr);

    /// Every call in order: "probe 12", "stop 12", "cont 12", "term 12", "kill 12", "background 12",
    /// "normal 12".
    std::vector<std::string> calls;
    /// Answer of `probe` per pid (default 0, or ESRCH for a pid missing from the table).
    std::map<std::int32_t, int> probeResult;
    /// Answer of every other call per pid (default 0).
    std::map<std::int32_t, int> actionResult;
    /// Answer of `restoreNormalPriority` per pid, when set (e.g. EACCES).
    std::map<std::int32_t, int> restoreResult;
    /// What `runState` reads per pid: a successful stop, continue, lowering or restore changes it as the
    /// system would (stopped, running, nice 19, nice 0); tests may set it to anything. The start time comes
    /// from the table when there is one, and a pid missing from the table reads as gone.
    std::map<std::int32_t, ProcessRunState> runStates;

    int probe(std::int32_t pid) override;
    int sendSignal(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) override;
    int setBackground(std::int32_t pid) override;
    int restoreNormalPriority(std::int32_t pid) override;
    std::optional<ProcessRunState> runState(std::int32_t pid) override;

private:
    std::shared_ptr<ProcessTable> table_;
};

} // namespace nerul
