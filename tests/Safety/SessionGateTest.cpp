// The session's one gate as the composition root makes it: this home's XDG folders read once from the
// environment, and every removal path's safety platform made from the same services.

#include "Core/Clock.h"
#include "Platform/PlatformPaths.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using namespace nerul;

namespace {

/// Sets one environment variable for the test's scope, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

// With XDG_DATA_HOME moved, an item inside that Trash is refused by every scope made from the session's
// gate and by the maintenance tasks' removal service, and stays where it is.
TEST(SessionGate, EveryRemovalPathRefusesTheTrashWhereXdgDataHomePutsIt) {
    test::TempDir t;
    const std::string home = t.dir("home");
    const ScopedEnv data("XDG_DATA_HOME", home + "/alt-data");
    const ScopedEnv cache("XDG_CACHE_HOME", home + "/alt-cache");
    const std::string item = t.file("home/alt-data/Trash/files/copy.bin", 4096);
    t.file("home/alt-data/Trash/info/copy.bin.trashinfo", 64);
    const std::string cacheTrash = t.file("home/alt-cache/.Trash-1000/files/x", 4096);
    const std::string open = t.file("home/alt-cache/app/x", 4096);

    const PlatformPaths paths = PlatformPaths::fromEnvironment(home);
    ASSERT_EQ(paths.xdgDataHome, home + "/alt-data");
    test::ScopedSettings settings;
    test::ScopedJournal journal;
    const SafetyServices gate =
        linuxSafetyServices(home, paths, settings.ptr(), journal.ptr(), Clock::system(), nullptr);

    for (auto scope : {SafetyScope::clean, SafetyScope::uninstall}) {
        const SafetyPlatform platform(scope, gate);
        for (const auto& path : {item, home + "/alt-data/Trash", cacheTrash}) {
            const auto verdict = platform.validator.evaluate(path);
            EXPECT_FALSE(verdict.allow) << path;
            EXPECT_EQ(verdict.reason, ProtectReason::sensitiveCategory) << path;
        }
        EXPECT_TRUE(platform.validator.evaluate(open).allow);
    }

    const auto maintenance = linuxMaintenanceEnvironment(gate);
    EXPECT_EQ(maintenance->paths.xdgDataHome, paths.xdgDataHome);
    RemovalService::Request request;
    for (const auto& path : {item, cacheTrash, open})
        request.items.push_back({path, FileIdentity::of(path), 4096});
    const RemovalReport report = maintenance->makeRemovalService()->run(request);
    ASSERT_EQ(report.outcomes.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(report.outcomes[i].status, RemovalStatus::skipped) << request.items[i].path;
        EXPECT_EQ(report.outcomes[i].gateReason, ProtectReason::sensitiveCategory) << request.items[i].path;
        EXPECT_TRUE(std::filesystem::exists(request.items[i].path)) << request.items[i].path;
    }
    // The open item goes to the Trash where XDG_DATA_HOME puts it.
    EXPECT_EQ(report.outcomes[2].status, RemovalStatus::removed) << report.outcomes[2].reason;
    EXPECT_FALSE(std::filesystem::exists(open));
    EXPECT_TRUE(std::filesystem::exists(home + "/alt-data/Trash/files/x"));
}
