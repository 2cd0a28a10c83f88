#pragma once
// The values of the software inventory: installed applications, their footprint and the items that
// belong to them. All are immutable once built (a later pass builds a new record) and are copied freely
// between threads.

#include "Core/Date.h"
#include "Core/FileItem.h"
#include "Core/Uuid.h"
#include "Platform/InstalledApplications.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

/// How an application was installed. The first four are those of application bundles; the last three
/// are this system's own kinds of desktop applications.
enum class AppSource {
    appStore,
    homebrew,
    sparkle,
    unknown,
    flatpak,       ///< a Flatpak application
    systemPackage, ///< a desktop entry owned by a Debian package (the package manager removes it)
    local,         ///< an AppImage or a desktop entry in the user's own applications folder
};
inline constexpr std::array allAppSources{AppSource::appStore, AppSource::homebrew,      AppSource::sparkle,
                                          AppSource::unknown,  AppSource::flatpak,       AppSource::systemPackage,
                                          AppSource::local};
std::string_view rawValue(AppSource v);
std::optional<AppSource> appSourceFromRaw(std::string_view raw);

struct AppRecord {
    std::string id;        ///< the bundle identifier (for a desktop application: the Flatpak id or desktop-file id)
    std::string bundleURL; ///< the bundle as listed (desktop application: the AppImage, executable or deployment)
    std::string name;
    std::string version;
    std::optional<std::string> teamID;
    AppSource source = AppSource::unknown;
    std::optional<std::string> category;
    std::optional<Date> lastUsed;
    std::vector<std::string> appGroupIDs;
    std::optional<std::string> containerURL;
    bool systemApp = false;
    bool ownershipUnknown = false;
    std::int64_t bundleSize = 0;

    // Desktop applications only (empty for bundles).
    std::string icon;           ///< the entry's Icon: a theme icon name or an absolute path
    std::string desktopEntry;   ///< the desktop entry's path
    std::vector<std::string> aliases; ///< other names of its data folders: desktop-file id, StartupWMClass
    std::string packageName;          ///< the Debian package that owns the desktop entry
    /// Every package counted in `packageSize`: the program's, where it belongs to the application, then
    /// the entry's.
    std::vector<InstalledPackage> packages;
    bool flatpakUserInstallation = false;
    /// The packages' own installed size, which stands for the bundle's measured size.
    std::optional<std::int64_t> packageSize;

    friend bool operator==(const AppRecord& a, const AppRecord& b) { return a.id == b.id; }
};

struct GroupContainerUsage {
    std::string id;
    std::int64_t size = 0;
    bool shared = false;
    std::vector<std::string> sharedWith;
    std::string url;
    friend bool operator==(const GroupContainerUsage&, const GroupContainerUsage&) = default;
};

struct AppSizeBreakdown {
    std::int64_t application = 0;
    std::int64_t appSupport = 0;
    std::int64_t caches = 0;
    std::int64_t logs = 0;
    std::int64_t preferences = 0;
    std::int64_t containers = 0;
    std::vector<GroupContainerUsage> groupContainers;
    std::int64_t webKit = 0;
    std::int64_t savedState = 0;
    std::int64_t leftovers = 0;

    /// Every field, shared group containers left out.
    std::int64_t total() const;
};

enum class ResidualKind {
    application,
    appSupport,
    caches,
    preferences,
    logs,
    savedState,
    webKit,
    containers,
    groupContainers,
    scripts,
    launchAgents,
    launchDaemons,
    leftovers,
};
inline constexpr std::array allResidualKinds{
    ResidualKind::application, ResidualKind::appSupport,      ResidualKind::caches,   ResidualKind::preferences,
    ResidualKind::logs,        ResidualKind::savedState,      ResidualKind::webKit,   ResidualKind::containers,
    ResidualKind::groupContainers, ResidualKind::scripts,     ResidualKind::launchAgents,
    ResidualKind::launchDaemons, ResidualKind::leftovers};
std::string_view rawValue(ResidualKind v);
std::optional<ResidualKind> residualKindFromRaw(std::string_view raw);

/// The base folder a residual item lies in. A Linux base folder says what the item is (its settings, data,
/// cache, state or Flatpak data) better than the kind it shares with the Library's folders.
enum class ResidualPlace { library, settings, data, cache, state, flatpak };

enum class ResidualClassification { own, shared, system, vendorParent, unknownOwner };
std::string_view rawValue(ResidualClassification v);
std::optional<ResidualClassification> residualClassificationFromRaw(std::string_view raw);

struct ResidualItem {
    Uuid id;
    std::string url;
    ResidualKind kind = ResidualKind::leftovers;
    std::int64_t size = 0;
    ResidualClassification classification = ResidualClassification::own;
    FileIdentity identity;
    double confidence = 0;
    std::string whyRelated;
    std::string owner;
    ResidualPlace place = ResidualPlace::library;

    /// A fresh id and the identity of `url` taken now.
    static ResidualItem make(std::string url, ResidualKind kind, std::int64_t size,
                             ResidualClassification classification, double confidence, std::string whyRelated,
                             std::string owner);

    /// "org.example.PhotoTool" → "Example PhotoTool"; owners of fewer than two pieces unchanged.
    std::string displayOwner() const;
    /// Where the item comes from, in the interface language: the Linux base folder it lies in, else its
    /// kind.
    std::string originExplanation() const;

    friend bool operator==(const ResidualItem&, const ResidualItem&) = default;
};

} // namespace nerul

template <>
struct std::hash<nerul::AppRecord> {
    std::size_t operator()(const nerul::AppRecord& r) const noexcept { return std::hash<std::string>()(r.id); }
};
