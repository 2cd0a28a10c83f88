#pragma once
// The process table from procfs: /proc/<pid>/stat, status and exe.
//
// A table made for a sampler that reads every process on every pass may keep each process's stat and
// status open from one read to the next (read again from offset 0), within a budget of descriptors. A
// kept descriptor stays with the process it was opened for: once that process is gone it reads nothing
// (the kernel answers ESRCH or 0 bytes), so a pid handed to a new process is never read through the old
// process's descriptor; the entry is then dropped and the file opened afresh. The kept files are keyed by
// pid and start time; processes beyond the budget are read by open, read and close as without the
// cache; a new listing closes the files of processes that left or were not read since the previous one.
// Safe to use from several threads (the kept files are guarded by one lock).

#include "Core/FileIO.h"
#include "Platform/ProcessTable.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace nerul {

class LinuxProcessTable final : public ProcessTable {
public:
    /// `procRoot` is the procfs mount (a fixture folder in tests). `clockTicksPerSecond` and `pageSize`
    /// default to this system's values.
    /// `keptDescriptors` is how many descriptors of stat and status files the table may keep open
    /// between reads (0: none, every read opens and closes its file).
    explicit LinuxProcessTable(std::string procRoot = "/proc", long clockTicksPerSecond = 0,
                               long pageSize = 0, std::size_t keptDescriptors = 0);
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

    /// The descriptors a process sampler may keep open given this process's open-file limit: a quarter of
    /// the soft limit, at most `maxKeptDescriptors`, leaving the rest of the application its room.
    static std::size_t keptDescriptorBudget();
    static constexpr std::size_t maxKeptDescriptors = 4096;
    /// The descriptors kept open now.
    std::size_t keptDescriptors() const;

private:
    /// The open files of one process.
    struct KeptFiles {
        std::uint64_t startTime = 0;
        UniqueFd stat;
        UniqueFd status;
        bool read = true; ///< read since the last listing
    };
    enum class File { stat, status };
    /// Reads a small file below the root into `buf`; returns the length or -1.
    long readFile(const std::string& relative, char* buf, std::size_t size) const;
    /// Opens `file` of `pid` below the root; an invalid descriptor when it cannot be opened.
    UniqueFd openFile(std::int32_t pid, File file) const;
    /// The status text of `pid` into `buf`, through its kept file when there is one; -1 when unreadable.
    long readStatus(std::int32_t pid, char* buf, std::size_t size);
    /// Closes the kept files of `pid`. Called under the lock.
    void forget(std::unordered_map<std::int32_t, KeptFiles>::iterator it);
    /// Closes the kept files of processes missing from `pids` (ascending) or not read since the previous
    /// listing.
    void sweep(const std::vector<std::int32_t>& pids);

    std::string root_;
    long ticks_;
    long pageSize_;
    UniqueFd rootFd_;
    const std::size_t keptLimit_;
    mutable std::mutex keptMutex_;
    std::unordered_map<std::int32_t, KeptFiles> kept_;
    std::size_t keptCount_ = 0; ///< descriptors in `kept_`
};

} // namespace nerul
