/*
 * Serves a list of applications that the test edits, copying results out under a mutex so that
 * callers hold no references into it. Only list() raises the call count; processes() and
 * application() read the same data uncounted.
 */
#include "Platform/fake/FakeRunningApplications.h"

namespace nerul {

std::vector<RunningApplication> FakeRunningApplications::list() const {
    std::lock_guard g(m_);
    ++calls_;
    return apps_;
}

std::vector<RunningApplication> FakeRunningApplications::processes() const {
    std::lock_guard g(m_);
    return apps_;
}

std::optional<RunningApplication> FakeRunningApplications::application(std::int32_t pid) const {
    std::lock_guard g(m_);
    // If several entries share a pid, the earliest added wins.
    for (const auto& a : apps_)
        if (a.pid == pid) return a;
    return std::nullopt;
}

void FakeRunningApplications::set(std::vector<RunningApplication> apps) {
    std::lock_guard g(m_);
    apps_ = std::move(apps);
}

void FakeRunningApplications::add(RunningApplication app) {
    std::lock_guard g(m_);
    apps_.push_back(std::move(app));
}

void FakeRunningApplications::add(std::string bundleIdentifier, std::string name,
                                  std::optional<std::string> executable) {
    std::lock_guard g(m_);
    RunningApplication app;
    // Derived from the current size: 1000 for the first entry, 1001 for the second, and 1000 again
    // after clear.
    app.pid = 1000 + static_cast<int>(apps_.size());
    // An empty identifier leaves the field at its default.
    if (!bundleIdentifier.empty()) app.bundleIdentifier = std::move(bundleIdentifier);
    app.localizedName = std::move(name);
    app.executablePath = std::move(executable);
    apps_.push_back(std::move(app));
}

void FakeRunningApplications::clear() {
    std::lock_guard g(m_);
    // The count of list() calls is kept.
    apps_.clear();
}

int FakeRunningApplications::listCalls() const {
    std::lock_guard g(m_);
    return calls_;
}

} // namespace nerul
