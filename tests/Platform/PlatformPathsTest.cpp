/*
 * Checks the base directories worked out for a given home, with the process environment ignored by
 * linuxDefaults and consulted by fromEnvironment. The tests change real environment variables
 * through a scoped guard, which puts back the earlier state when a test ends. A variable that
 * gives no usable path leaves the default in place.
 */
#include "Platform/PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nerul {
namespace {

/// Sets or clears one environment variable for the test's scope, restoring it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied before the change, because setenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Kept as a pointer and used again in the destructor, so the name must outlive the guard;
    // string literals do.
    const char* name_;
    // Empty when the variable was unset, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

TEST(PlatformPaths, fixtureHomesLookOnlyWhereTheyAreTold) {
    const PlatformPaths none;
    EXPECT_TRUE(none.xdgCacheHome.empty());
    EXPECT_TRUE(none.xdgDataDirs.empty());

    ScopedEnv cache("XDG_CACHE_HOME", "/elsewhere/cache");
    const PlatformPaths p = PlatformPaths::linuxDefaults("/h/u");
    EXPECT_EQ(p.xdgCacheHome, "/h/u/.cache");
    EXPECT_EQ(p.xdgConfigHome, "/h/u/.config");
    EXPECT_EQ(p.xdgDataHome, "/h/u/.local/share");
    EXPECT_EQ(p.xdgStateHome, "/h/u/.local/state");
    EXPECT_EQ(p.flatpakAppsHome, "/h/u/.var/app");
    EXPECT_EQ(p.xdgDataDirs, (std::vector<std::string>{"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(p.xdgConfigDirs, std::vector<std::string>{"/etc/xdg"});
}

TEST(PlatformPaths, environmentOverridesOnlyWithAbsolutePaths) {
    ScopedEnv cache("XDG_CACHE_HOME", "/var/tmp/c/");
    ScopedEnv config("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    // The relative and the empty entry are dropped and the trailing slash is removed, leaving
    // /opt/share and /usr/share in their order.
    ScopedEnv dirs("XDG_DATA_DIRS", "rel:/opt/share::/usr/share/");
    ScopedEnv configDirs("XDG_CONFIG_DIRS", "only/relative");
    const PlatformPaths p = PlatformPaths::fromEnvironment("/h/u");
    EXPECT_EQ(p.xdgCacheHome, "/var/tmp/c");
    EXPECT_EQ(p.xdgConfigHome, "/h/u/.config");
    EXPECT_EQ(p.xdgDataHome, "/h/u/.local/share");
    EXPECT_EQ(p.xdgDataDirs, (std::vector<std::string>{"/opt/share", "/usr/share"}));
    EXPECT_EQ(p.xdgConfigDirs, std::vector<std::string>{"/etc/xdg"});
}

} // namespace
} // namespace nerul
