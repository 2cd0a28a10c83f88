#pragma once
// Newer versions of installed applications: outdated casks from the package manager brew, the first
// entry of an application's own update feed, and on Linux the Flatpak remotes and apt's upgradable list.
// Nothing here downloads or installs an update.

#include "Applications/AppModels.h"
#include "Core/AppError.h"
#include "Core/Expected.h"
#include "Core/Shell.h"
#include "Platform/HttpClient.h"
#include "Platform/PlatformPaths.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

struct UpdateInfo {
    std::string id;
    std::string currentVersion;
    std::string availableVersion;
    AppSource source = AppSource::unknown;
    std::optional<std::string> actionURL;

    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

/// The sources an update check consults on this machine: each tool where it is installed, the update
/// feeds where some application carries one.
struct UpdateSources {
    bool homebrew = false;
    bool feeds = false;
    bool flatpak = false;
    bool apt = false;

    bool any() const { return homebrew || feeds || flatpak || apt; }
    friend bool operator==(const UpdateSources&, const UpdateSources&) = default;
};

/// The sources a check of `candidates` (the applications whose updates are looked for) consults.
UpdateSources availableUpdateSources(const PlatformPaths& paths, const std::vector<AppRecord>& candidates);

class HomebrewUpdateProvider {
public:
    /// token → (installed versions joined with ", ", current version)
    using CaskMap = std::map<std::string, std::pair<std::string, std::string>>;

    explicit HomebrewUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner);

    /// The first executable of the configured brew paths.
    std::optional<std::string> brewURL() const;
    /// Empty on any failure; no process is started without brew.
    CaskMap outdatedCasks() const;
    /// Reads the output of "brew outdated --json=v2".
    static CaskMap parseOutdated(const std::string& json);

private:
    PlatformPaths paths_;
    std::shared_ptr<CommandRunner> runner_;
};

class SparkleUpdateProvider {
public:
    static constexpr AppSource source = AppSource::sparkle;
    static constexpr int maxConcurrentChecks = 8;

    explicit SparkleUpdateProvider(std::shared_ptr<HttpClient> http);

    /// The update the bundle's feed ("SUFeedURL") offers when it is newer than `app.version`; none without
    /// a feed address (no network access then). Fails only when the fetch fails.
    Expected<std::optional<UpdateInfo>, AppError> check(const AppRecord& app) const;
    /// Checks every application, at most 8 feeds at once; failures count as no update. Input order.
    std::vector<UpdateInfo> checkAll(const std::vector<AppRecord>& apps) const;

    /// The address of the bundle's update feed ("SUFeedURL"), where it names one.
    static std::optional<std::string> feedURL(const AppRecord& app);
    /// The version the first <item> of a feed offers (sparkle:shortVersionString, else sparkle:version).
    static std::optional<std::string> offeredVersion(std::string_view feed);
    /// True when `candidate` is strictly newer than `current` (numeric pieces compared in order).
    static bool isNewer(const std::string& candidate, const std::string& current);

private:
    std::shared_ptr<HttpClient> http_;
};

/// Flatpak applications with a newer version on their remote.
class FlatpakUpdateProvider {
public:
    explicit FlatpakUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner);
    /// Whether flatpak is installed; without it nothing is asked.
    bool available() const;
    /// application id → offered version ("-" when the remote names none); empty on any failure.
    std::map<std::string, std::string> updates() const;
    /// The inventory's Flatpak applications that have an update.
    std::vector<UpdateInfo> updates(const std::vector<AppRecord>& apps) const;

private:
    PlatformPaths paths_;
    std::shared_ptr<CommandRunner> runner_;
};

/// Debian packages with a newer version in the configured archives (read only).
class AptUpdateProvider {
public:
    explicit AptUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner);
    /// Whether apt is installed; without it nothing is asked.
    bool available() const;
    /// package → (installed version, available version); empty on any failure.
    std::map<std::string, std::pair<std::string, std::string>> upgradable() const;
    static std::map<std::string, std::pair<std::string, std::string>> parseUpgradable(const std::string& text);
    /// The inventory's applications whose package can be upgraded.
    std::vector<UpdateInfo> updates(const std::vector<AppRecord>& apps) const;

private:
    PlatformPaths paths_;
    std::shared_ptr<CommandRunner> runner_;
};

} // namespace nerul
