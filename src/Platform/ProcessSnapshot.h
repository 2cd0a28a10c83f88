#pragma once
// Two process tests for code outside the rules: is an application or process of a given name running, and
// can any process be seen at all. Names are compared as plain text, never as patterns.

#include "Platform/RunningApplications.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace nerul {

class ProcessSnapshot {
public:
    /// `procRoot` is the process table ("/proc", or a fixture tree in tests).
    explicit ProcessSnapshot(std::shared_ptr<const RunningApplications> applications,
                             std::string procRoot = "/proc");

    /// True when a running application has exactly this name, has a bundle identifier containing it
    /// (case-sensitive), or runs an executable with exactly this file name; otherwise when some process's
    /// comm or executable file name equals it. False when nothing matches or the table cannot be read.
    bool hasProcess(std::string_view name) const;
    /// The same test, but none when no application matched and the process table cannot be read, for
    /// callers that must treat "cannot tell" as "running".
    std::optional<bool> findProcess(std::string_view name) const;
    /// The lower-cased names of what runs: each process's comm and executable file name, and each running
    /// application's identifier, the identifier's last dotted component and its name. None when no
    /// application runs and the process table cannot be read.
    std::optional<std::unordered_set<std::string>> runningNames() const;
    /// The same names, given the running applications the caller has just read (`applications().list()`).
    std::optional<std::unordered_set<std::string>>
    runningNames(const std::vector<RunningApplication>& apps) const;
    /// True when the process table lists at least one process.
    bool hasAnyProcess() const;

    const RunningApplications& applications() const { return *applications_; }
    const std::shared_ptr<const RunningApplications>& applicationsPtr() const { return applications_; }
    const std::string& procRoot() const { return procRoot_; }

private:
    std::shared_ptr<const RunningApplications> applications_;
    std::string procRoot_;
};

} // namespace nerul
