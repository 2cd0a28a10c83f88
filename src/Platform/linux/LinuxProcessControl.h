#pragma once
// Signals and priorities through the kernel. Signals go through a pidfd opened before the start time is
// checked, so a pid that passed to another process is never signalled.

#include "Platform/ProcessControl.h"
#include "Platform/linux/LinuxProcessTable.h"

#include <memory>

namespace nerul {

class LinuxProcessControl final : public ProcessControl {
public:
    explicit LinuxProcessControl(std::shared_ptr<LinuxProcessTable> table);

    int probe(std::int32_t pid) override;
    int sendSignal(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) override;
    int setBackground(std::int32_t pid) override;
    int restoreNormalPriority(std::int32_t pid) override;
    std::optional<ProcessRunState> runState(std::int32_t pid) override;

private:
    int applyToThreads(std::int32_t pid, int nice, int ioPriority);
    std::shared_ptr<LinuxProcessTable> table_;
};

} // namespace nerul
