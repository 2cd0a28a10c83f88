#include "Applications/AppResidualScanner.h"

#include "Applications/AppBundle.h"
#include "Applications/AppDataTwins.h"
#include "Core/FSUtil.h"
#include "Core/TextUtil.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unordered_set>

namespace nerul {

namespace {

constexpr std::array<std::string_view, 19> kSensitivePrefixes{"com.1password",
                                                              "com.agilebits",
                                                              "to.1password",
                                                              "com.bitwarden",
                                                              "com.microsoft.authenticator",
                                                              "com.authy",
                                                              "com.twilio.authy",
                                                              "com.apple.security",
                                                              "com.apple.passwordmanager",
                                                              "org.openssh",
                                                              "com.apple.openssh",
                                                              "com.wireguard",
                                                              "com.viscosityvpn",
                                                              "net.sparklabs",
                                                              "com.expressvpn",
                                                              "com.nordvpn",
                                                              "org.openvpn",
                                                              "keychain",
                                                              "keychains"};
constexpr std::array<std::string_view, 10> kSensitiveSubstrings{
    "1password", "bitwarden", "authenticator",    "authy",          "keychain", "openssh",
    "wireguard", "viscosity", "password-manager", "passwordmanager"};

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool isDirectoryNoFollow(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// The keeping rule: something exists (links followed); kept when above 0 bytes or a folder.
std::optional<std::int64_t> keptSize(const std::string& path) {
    if (!FSUtil::fileExists(path)) return std::nullopt;
    auto measured = FSUtil::sizeAndCount(path, FSUtil::SizeMode::logical);
    const std::int64_t size = measured ? measured->size : 0;
    if (size > 0 || FSUtil::isDirectory(path)) return size;
    return std::nullopt;
}

bool usableComponent(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos;
}

std::unordered_set<std::string> runningIDs(const ProcessSnapshot& processes) {
    std::unordered_set<std::string> ids;
    for (const auto& app : processes.applications().list())
        if (app.bundleIdentifier) ids.insert(*app.bundleIdentifier);
    return ids;
}

} // namespace

AppResidualScanner::AppResidualScanner(Services services) : s_(std::move(services)) {
    if (s_.home.empty()) s_.home = FSUtil::homeDirectory();
}

std::optional<std::string> AppResidualScanner::bundleURL(const std::string& bundleID) const {
    AppDiscovery::Services ds;
    ds.home = s_.home;
    ds.paths = s_.paths;
    const AppDiscovery discovery(ds);
    for (const std::string& folder : discovery.searchPaths()) {
        for (const std::string& entry : listEntries(folder)) {
            if (!entry.ends_with(".app")) continue;
            const std::string url = FSUtil::appendingPathComponent(folder, entry);
            auto bundle = AppBundle::open(url);
            if (bundle && bundle->bundleIdentifier() == bundleID) return url;
        }
    }
    return std::nullopt;
}

std::vector<ResidualItem> AppResidualScanner::scan(const std::string& bundleID,
                                                   const std::optional<std::string>& bundleURL,
                                                   const std::map<std::string, int>& groupRefs,
                                                   const std::vector<AppRecord>& installedApps) const {
    const auto it = std::find_if(installedApps.begin(), installedApps.end(),
                                 [&](const AppRecord& r) { return r.id == bundleID; });
    return scanFor(bundleID, bundleURL, groupRefs, it == installedApps.end() ? nullptr : &*it);
}

std::vector<ResidualItem> AppResidualScanner::scanFor(const std::string& id,
                                                      const std::optional<std::string>& given,
                                                      const std::map<std::string, int>& groupRefs,
                                                      const AppRecord* app) const {
    std::vector<ResidualItem> items;
    auto keep = [&](const std::string& path, ResidualKind kind, ResidualClassification cls, double confidence,
                    const char* why, ResidualPlace place = ResidualPlace::library) {
        if (auto size = keptSize(path)) {
            items.push_back(ResidualItem::make(path, kind, *size, cls, confidence, why, id));
            items.back().place = place;
        }
    };

    std::optional<std::string> bundle = given;
    if (!bundle) bundle = bundleURL(id);
    // A desktop application has no bundle to look up: its own location stands for it.
    if (!bundle && app && app->source >= AppSource::flatpak && !app->bundleURL.empty())
        bundle = app->bundleURL;
    if (bundle)
        keep(*bundle, ResidualKind::application, ResidualClassification::own, 1.0, "Bundle identifier match");
    // A local desktop application leaves with its entry.
    if (app && app->source == AppSource::local && !app->desktopEntry.empty() && app->desktopEntry != bundle)
        keep(app->desktopEntry, ResidualKind::application, ResidualClassification::own, 1.0, "Desktop entry");

    if (!usableComponent(id)) return items;
    const std::string L = FSUtil::appendingPathComponent(s_.home, "Library");
    const auto own = ResidualClassification::own;
    keep(L + "/Application Support/" + id, ResidualKind::appSupport, own, 0.95, "Bundle-named directory");
    keep(L + "/Caches/" + id, ResidualKind::caches, own, 0.95, "Bundle-named directory");
    keep(L + "/Preferences/" + id + ".plist", ResidualKind::preferences, own, 0.95, "Bundle-named plist");
    keep(L + "/Logs/" + id, ResidualKind::logs, own, 0.95, "Bundle-named directory");
    keep(L + "/Saved Application State/" + id + ".savedState", ResidualKind::savedState, own, 0.95,
         "Bundle-named directory");
    keep(L + "/WebKit/" + id, ResidualKind::webKit, own, 0.95, "WebKit storage");
    keep(L + "/Containers/" + id, ResidualKind::containers, own, 0.95, "Bundle sandbox container");
    keep(L + "/Application Scripts/" + id, ResidualKind::scripts, own, 0.95, "Bundle scripts directory");
    keep(L + "/LaunchAgents/" + id + ".plist", ResidualKind::launchAgents, own, 0.95,
         "Per-user launch agent");

    // The same data where Linux keeps it.
    const std::string name = app ? app->name : std::string();
    const std::vector<std::string> aliases = app ? app->aliases : std::vector<std::string>{};
    const std::string entry = app ? app->desktopEntry : std::string();
    for (const auto& twin : AppDataTwins::locations(s_.paths, id, name, aliases, entry)) {
        if (std::any_of(items.begin(), items.end(),
                        [&](const ResidualItem& i) { return i.url == twin.path; }))
            continue;
        // A folder found only by a loose name (the display name, the window class, the identifier's last
        // piece) may hold another installation's data, so it is kept out of what leaves with the app.
        if (!twin.exact) {
            keep(twin.path, twin.kind, ResidualClassification::shared, 0.5,
                 "Named like this app — may belong to another app", twin.place);
            continue;
        }
        keep(twin.path, twin.kind, own, 0.95,
             twin.kind == ResidualKind::containers ? "Bundle sandbox container" : "Bundle-named directory",
             twin.place);
    }

    const std::string groups = L + "/Group Containers";
    for (const std::string& n : listEntries(groups)) {
        const bool exact = n == id || (n.size() > id.size() && n.ends_with("." + id));
        const bool loose = !exact && n.find(id) != std::string::npos;
        if (!exact && !loose) continue;
        const auto ref = groupRefs.find(n);
        const bool ownGroup = exact && (ref == groupRefs.end() || ref->second < 2);
        keep(groups + "/" + n, ResidualKind::groupContainers,
             ownGroup ? ResidualClassification::own : ResidualClassification::shared, ownGroup ? 0.8 : 1.0,
             ownGroup ? "Group container for this bundle id" : "Used by multiple apps — protected");
    }
    return items;
}

AppSizeBreakdown AppResidualScanner::sizeBreakdown(const AppRecord& app,
                                                   const std::map<std::string, int>& groupRefs) const {
    AppSizeBreakdown b;
    for (const ResidualItem& item : scanFor(app.id, std::nullopt, groupRefs, &app)) {
        switch (item.kind) {
        case ResidualKind::application:
            // A package's files are spread over the system: its installed size stands for its location,
            // which may be no more than its desktop entry.
            b.application += app.packageSize && item.url == app.bundleURL ? *app.packageSize : item.size;
            break;
        case ResidualKind::appSupport:
        case ResidualKind::scripts:
            b.appSupport += item.size;
            break;
        case ResidualKind::caches:
            b.caches += item.size;
            break;
        case ResidualKind::preferences:
            b.preferences += item.size;
            break;
        case ResidualKind::logs:
            b.logs += item.size;
            break;
        case ResidualKind::savedState:
            b.savedState += item.size;
            break;
        case ResidualKind::webKit:
            b.webKit += item.size;
            break;
        case ResidualKind::containers:
            b.containers += item.size;
            break;
        case ResidualKind::groupContainers:
            b.groupContainers.push_back({FSUtil::lastPathComponent(item.url),
                                         item.size,
                                         item.classification == ResidualClassification::shared,
                                         {},
                                         item.url});
            break;
        case ResidualKind::leftovers:
            b.leftovers += item.size;
            break;
        case ResidualKind::launchAgents:
        case ResidualKind::launchDaemons:
            break;
        }
    }
    return b;
}

bool AppResidualScanner::isSensitive(const std::string& owner) {
    const std::string lower = lowerAscii(owner);
    for (auto p : kSensitivePrefixes)
        if (lower.starts_with(p)) return true;
    for (auto s : kSensitiveSubstrings)
        if (lower.find(s) != std::string::npos) return true;
    return false;
}

bool AppResidualScanner::isApplicationID(std::string_view name) {
    int pieces = 0;
    while (true) {
        const size_t dot = name.find('.');
        const std::string_view piece = name.substr(0, dot);
        if (piece.empty() || (piece.front() >= '0' && piece.front() <= '9')) return false;
        for (char c : piece)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-'))
                return false;
        ++pieces;
        if (dot == std::string_view::npos) break;
        name.remove_prefix(dot + 1);
    }
    return pieces >= 3;
}

namespace {

/// Every name under which an installed application, shown by the desktop or not, may keep a folder,
/// folded: its identifier, the identifier's last piece, its desktop-file id, window class, name and
/// package; and the Flatpak ids installed for the user or the system (also those without a desktop entry).
std::unordered_set<std::string> ownerKeys(const std::set<std::string>& installed,
                                          const InstalledApplications* desktop, const PlatformPaths& paths) {
    std::unordered_set<std::string> keys;
    for (const std::string& id : installed)
        for (std::string& k : AppDataTwins::matchKeys(id, {}, {}))
            keys.insert(std::move(k));
    if (desktop)
        for (const InstalledApplication& a : desktop->allInstalled()) {
            for (std::string& k : AppDataTwins::matchKeys(a.id, a.name, a.aliases))
                keys.insert(std::move(k));
            if (!a.packageName.empty()) keys.insert(AppDataTwins::foldCase(a.packageName));
        }
    std::vector<std::string> installations;
    if (!paths.xdgDataHome.empty()) installations.push_back(paths.xdgDataHome + "/flatpak/app");
    if (!paths.flatpakSystemInstallation.empty())
        installations.push_back(paths.flatpakSystemInstallation + "/app");
    for (const std::string& folder : installations)
        for (const std::string& id : listEntries(folder))
            keys.insert(AppDataTwins::foldCase(id));
    return keys;
}

struct OrphanFolder {
    std::string path;
    ResidualKind kind;
    double confidence;
    ResidualPlace place; ///< not the Library: a Linux base folder, where only folders shaped like
                         ///< reverse-DNS identifiers count
    bool twin() const { return place != ResidualPlace::library; }
};

std::vector<OrphanFolder> orphanFolders(const std::string& home, const PlatformPaths& paths) {
    const std::string L = FSUtil::appendingPathComponent(home, "Library");
    return {
        {L + "/Application Support", ResidualKind::appSupport, 0.75, ResidualPlace::library},
        {paths.xdgConfigHome, ResidualKind::appSupport, 0.75, ResidualPlace::settings},
        {paths.xdgDataHome, ResidualKind::appSupport, 0.75, ResidualPlace::data},
        {L + "/Caches", ResidualKind::caches, 0.95, ResidualPlace::library},
        {paths.xdgCacheHome, ResidualKind::caches, 0.95, ResidualPlace::cache},
        {L + "/Logs", ResidualKind::logs, 0.95, ResidualPlace::library},
        {paths.xdgStateHome, ResidualKind::logs, 0.95, ResidualPlace::state},
        {L + "/Containers", ResidualKind::containers, 0.75, ResidualPlace::library},
        {paths.flatpakAppsHome, ResidualKind::containers, 0.75, ResidualPlace::flatpak},
        {L + "/Preferences", ResidualKind::preferences, 0.85, ResidualPlace::library},
    };
}

} // namespace

std::vector<std::string> AppResidualScanner::orphanPlaces() const {
    std::vector<std::string> out;
    for (const OrphanFolder& f : orphanFolders(s_.home, s_.paths)) {
        if (f.path.empty() || (!f.twin() && !FSUtil::isDirectory(f.path))) continue;
        if (std::find(out.begin(), out.end(), f.path) == out.end()) out.push_back(f.path);
    }
    return out;
}

std::vector<ResidualItem> AppResidualScanner::orphanLeftovers(const std::set<std::string>& installed) const {
    const std::unordered_set<std::string> running = runningIDs(*s_.processes);
    const bool visible = !running.empty() || s_.processes->hasAnyProcess();
    const Date now = s_.clock->now();
    const std::vector<OrphanFolder> folders = orphanFolders(s_.home, s_.paths);

    // Ownership is decided on whole names; an identifier's last piece counts only when it names one
    // application rather than a kind of thing ("org.gone.App" is not owned by an installed "org.inst.App").
    std::optional<std::unordered_set<std::string>> owners; // read when a Linux folder first needs them
    auto mayBeOwned = [&](const std::string& owner) {
        if (!owners) owners = ownerKeys(installed, s_.desktopApplications.get(), s_.paths);
        const std::string folded = AppDataTwins::foldCase(owner);
        if (owners->count(folded) > 0) return true;
        const std::string last = folded.substr(folded.rfind('.') + 1);
        return !AppDataTwins::isGenericName(last) && owners->count(last) > 0;
    };

    std::vector<ResidualItem> found;
    std::unordered_set<Uuid> twins; // already judged against the installed applications
    for (const OrphanFolder& f : folders) {
        if (f.path.empty()) continue;
        for (const std::string& entry : listEntries(f.path)) {
            std::string owner = entry;
            if (entry.ends_with(".plist") || entry.ends_with(".savedState"))
                owner = FSUtil::deletingPathExtension(entry);
            if (isSensitive(owner)) continue;
            if (owner.starts_with("group.")) continue;
            if (owner.find('.') == std::string::npos) continue;
            if (owner.starts_with("com.apple")) continue;
            if (installed.count(owner)) continue;
            const std::string path = FSUtil::appendingPathComponent(f.path, entry);
            if (!FSUtil::fileExists(path)) continue;
            // Linux base folders also hold the desktop's own files ("mimeapps.list", "gtk-3.0"): only a
            // folder named by an application id is taken there, and never one an installed application
            // may keep under that name.
            if (f.twin() && (!isDirectoryNoFollow(path) || !isApplicationID(owner) || mayBeOwned(owner)))
                continue;
            if (auto modified = FSUtil::modifiedDate(path)) {
                // Younger than the minimum age, or dated in the future.
                if (secondsBetween(now, *modified) < orphanMinimumAgeDays * 86'400.0) continue;
            }
            if (!visible) continue;
            if (running.count(owner)) continue;
            auto measured = FSUtil::sizeAndCount(path, FSUtil::SizeMode::logical);
            if (!measured || measured->size < 1025) continue;
            found.push_back(ResidualItem::make(path, f.kind, measured->size, ResidualClassification::own,
                                               f.confidence, "Orphan — original app not installed", owner));
            found.back().place = f.place;
            if (f.twin()) twins.insert(found.back().id);
        }
    }
    // The Library's candidates still need the metadata index to find no application for them.
    std::vector<ResidualItem> library;
    for (const ResidualItem& item : found)
        if (!twins.count(item.id)) library.push_back(item);
    std::unordered_set<Uuid> kept = twins;
    if (!library.empty() && FSUtil::fileExists(s_.paths.mdfind))
        for (const ResidualItem& item : filterBySpotlight(library))
            kept.insert(item.id);
    std::vector<ResidualItem> out;
    for (ResidualItem& item : found)
        if (kept.count(item.id)) out.push_back(std::move(item));
    return out;
}

std::string AppResidualScanner::spotlightQuery(const std::string& owner) {
    std::string escaped;
    for (char c : owner) {
        if (c == '\\' || c == '\'' || c == '"' || c == '*') escaped += '\\';
        escaped += c;
    }
    return "kMDItemCFBundleIdentifier == '" + escaped + "'c";
}

std::vector<ResidualItem>
AppResidualScanner::filterBySpotlight(const std::vector<ResidualItem>& items) const {
    std::vector<char> keep(items.size(), 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < items.size(); i = next++) {
            auto out = s_.runner->run(s_.paths.mdfind, {spotlightQuery(items[i].owner)}, 10.0);
            if (!out) continue; // cannot be started: dropped
            bool app = false;
            for (std::string_view line : splitLines(*out))
                if (!line.empty() && line.ends_with(".app")) app = true;
            keep[i] = app ? 0 : 1;
        }
    };
    {
        std::vector<std::jthread> pool;
        const size_t n = std::min<size_t>(8, items.size());
        for (size_t w = 0; w < n; ++w)
            pool.emplace_back(work);
    }
    std::vector<ResidualItem> out;
    for (size_t i = 0; i < items.size(); ++i)
        if (keep[i]) out.push_back(items[i]);
    return out;
}

} // namespace nerul
