#pragma once
// Running applications for tests: whatever the test sets, with a count of the lists taken.

#include "Platform/RunningApplications.h"

#include <mutex>

namespace nerul {

class FakeRunningApplications final : public RunningApplications {
public:
    FakeRunningApplications() = default;
    explicit FakeRunningApplications(std::vector<RunningApplication> apps) : apps_(std::move(apps)) {}

    std::vector<RunningApplication> list() const override;
    std::vector<RunningApplication> processes() const override;
    std::optional<RunningApplication> application(std::int32_t pid) const override;

    void set(std::vector<RunningApplication> apps);
    void add(RunningApplication app);
    /// Adds an application with an identifier, a name and an executable (pids are counted from 1000).
    void add(std::string bundleIdentifier, std::string name = {}, std::optional<std::string> executable = {});
    void clear();
    int listCalls() const;

private:
    mutable std::mutex m_;
    std::vector<RunningApplication> apps_;
    mutable int calls_ = 0;
};

} // namespace nerul
