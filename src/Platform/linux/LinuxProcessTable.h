#pragma once
// The process table from procfs: /proc/<pid>/stat, status and exe.

#include "Core/FileIO.h"
#include "Platform/ProcessTable.h"

#include <memory>
#include <string>

namespace nerul {

class LinuxProcessTable final : public ProcessTable {
public:
    /// `procRoot` is the procfs mount (a fixture folder in tests). `clockTicksPerSecond` and `pageSize`
    /// default to this system's values.
    explicit LinuxProcessTable(std::string procRoot = "/proc", long clockTicksPerSecond = 0,
                               long pageSize = 0);
    ~LinuxProcessTable() override;
    LinuxProcessTable(const LinuxProcessTable&) = delete;
    LinuxProcessTable& operator=(const LinuxProcessTable&) = delete;

    std::optional<std::vector<std::int32_t>> listAllPids() override;
    std::optional<ProcessStat> stat(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::uint32_t> ownerUid(std::int32_t pid) override;
    std::optional<std::uint64_t> footprintBytes(std::int32_t pid) override;
    std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
    ownerAndFootprint(std::int32_t pid) override;
    std::optional<std::string> userName(std::uint32_t uid) override;

    /// Parses the text of a stat file; exposed for tests.
    static std::optional<ProcessStat> parseStat(std::string_view text, long clockTicksPerSecond,
                                                long pageSize);
    /// Thread ids of a process (its "task" folder), ascending.
    std::vector<std::int32_t> threadIds(std::int32_t pid);
    const std::string& root() const { return root_; }

    /// The table of this system ("/proc").
    static std::shared_ptr<LinuxProcessTable> shared();

private:
    /// Reads a small file below the root into `buf`; returns the length or -1.
    long readFile(const std::string& relative, char* buf, std::size_t size) const;

    std::string root_;
    long ticks_;
    long pageSize_;
    UniqueFd rootFd_;
};

} // namespace nerul
