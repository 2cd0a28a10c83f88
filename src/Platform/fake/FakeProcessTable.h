#pragma once
// A scripted process table for tests: processes are added, changed and removed by hand.

#include "Platform/ProcessTable.h"

#include <map>
#include <mutex>

namespace nerul {

class FakeProcessTable final : public ProcessTable {
public:
    struct Process {
        ProcessStat stat;
        std::optional<std::string> path;
        std::optional<std::uint32_t> uid;
        std::optional<std::uint64_t> footprint;
    };

    /// Adds or replaces a process.
    void set(std::int32_t pid, Process p);
    /// Adds a plain process: comm, processor time (ns), resident bytes, owner, path, start time.
    void add(std::int32_t pid, const std::string& comm, std::uint64_t timeNs = 0,
             std::uint64_t residentBytes = 0, std::optional<std::uint32_t> uid = 1000,
             std::optional<std::string> path = std::nullopt, std::uint64_t startTime = 1);
    void remove(std::int32_t pid);
    Process& at(std::int32_t pid);
    void setUser(std::uint32_t uid, const std::string& name);
    /// Makes the listing itself fail.
    void setListingFails(bool fails);
    int userLookups() const;
    int pathLookups() const;

    std::optional<std::vector<std::int32_t>> listAllPids() override;
    std::optional<ProcessStat> stat(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::uint32_t> ownerUid(std::int32_t pid) override;
    std::optional<std::uint64_t> footprintBytes(std::int32_t pid) override;
    std::optional<std::string> userName(std::uint32_t uid) override;

private:
    mutable std::mutex m_;
    std::map<std::int32_t, Process> processes_;
    std::map<std::uint32_t, std::string> users_;
    bool listingFails_ = false;
    int userLookups_ = 0;
    int pathLookups_ = 0;
};

} // namespace nerul
