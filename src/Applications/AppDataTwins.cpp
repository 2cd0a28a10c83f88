/*
 * Matches folder names under the XDG base folders and the Flatpak folder against names derived
 * from one application. The wide key set decides whether a folder belongs at all, and the narrow
 * one only sets the exact flag on a match. Keys and folder names go through the same case folding,
 * which the plain string comparisons depend on. The scans append to one shared list in a fixed
 * order, and a path already in it is not added again.
 */
#include "Applications/AppDataTwins.h"

#include "Applications/AppDiscovery.h"
#include "Core/FSUtil.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>

namespace nerul::AppDataTwins {

namespace {

/// Folders of the XDG base folders that hold the desktop's shared state, not one application's data.
constexpr std::array<std::string_view, 16> kShared{"applications",
                                                   "autostart",
                                                   "desktop-directories",
                                                   "flatpak",
                                                   "fonts",
                                                   "icons",
                                                   "keyrings",
                                                   "menus",
                                                   "mime",
                                                   "nerul",
                                                   "recently-used.xbel",
                                                   "systemd",
                                                   "thumbnails",
                                                   "trash",
                                                   "user-dirs.dirs",
                                                   "dbus-1"};

/// Last pieces that many unrelated identifiers share ("org.gnome.App", "com.example.Desktop").
constexpr std::array<std::string_view, 14> kGeneric{"app",    "apps",   "application", "desktop", "client",
                                                    "gui",    "linux",  "main",        "qt",      "gtk",
                                                    "helper", "daemon", "launcher",    "service"};

// Directory order is arbitrary, so sorting keeps the results in the same order from run to run.
std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out = listEntries(folder);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// The text must already be folded, as the table is in lower case: "desktop" is found, "Desktop" is
// not.
bool isGenericName(std::string_view folded) {
    return std::find(kGeneric.begin(), kGeneric.end(), folded) != kGeneric.end();
}

// Full Unicode folding covers letters outside ASCII and can change the length: "Straße" becomes
// "strasse".
std::string foldCase(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.foldCase();
    std::string out;
    u.toUTF8String(out);
    return out;
}

// For the identifier "org.gnome.Maps" and the name "Maps" the keys are "org.gnome.maps" and
// "maps"; the name folds to a key already present and is dropped.
std::vector<std::string> matchKeys(const std::string& id, const std::string& name,
                                   const std::vector<std::string>& aliases) {
    std::vector<std::string> raw{id};
    if (const size_t dot = id.rfind('.'); dot != std::string::npos) raw.push_back(id.substr(dot + 1));
    raw.insert(raw.end(), aliases.begin(), aliases.end());
    raw.push_back(name);
    std::vector<std::string> keys;
    for (const std::string& r : raw) {
        // A key has to be a possible name of one folder entry, which rules out slashes and the two
        // dot entries. An identifier ending in a dot has an empty last piece, dropped here too.
        if (r.empty() || r == "." || r == ".." || r.find('/') != std::string::npos) continue;
        std::string k = foldCase(r);
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(std::move(k));
    }
    return keys;
}

std::vector<std::string> exactKeys(const std::string& id, const std::vector<std::string>& aliases,
                                   const std::string& desktopEntry) {
    std::vector<std::string> keys;
    if (!id.empty()) keys.push_back(foldCase(id));
    std::string stem = FSUtil::lastPathComponent(desktopEntry);
    // Without a desktop file there is nothing to tell which alias is the file's id, so the
    // identifier alone counts.
    if (!stem.ends_with(".desktop")) return keys;
    // Cuts off the 8 characters of ".desktop". For "kde4/a.desktop" the stem is "a": the aliases
    // "a" and "kde4-a" then qualify, while "data" does not, because the hyphen is required.
    stem.resize(stem.size() - 8);
    // An entry in a subfolder has the subfolder in its id ("kde4/a.desktop" is "kde4-a").
    for (const std::string& a : aliases)
        if (!stem.empty() && (a == stem || a.ends_with("-" + stem))) keys.push_back(foldCase(a));
    return keys;
}

std::vector<Location> locations(const PlatformPaths& paths, const std::string& id, const std::string& name,
                                const std::vector<std::string>& aliases, const std::string& desktopEntry) {
    const std::vector<std::string> keys = matchKeys(id, name, aliases);
    const std::vector<std::string> exact = exactKeys(id, aliases, desktopEntry);
    std::vector<Location> out;
    auto scanFolder = [&](const std::string& folder, ResidualKind kind, ResidualPlace place, bool idOnly) {
        if (folder.empty()) return;
        const std::string idKey = foldCase(id);
        for (const std::string& entry : names(folder)) {
            const std::string folded = foldCase(entry);
            // Tested before the keys, so an application called "Icons" cannot claim the shared
            // icons folder.
            if (std::find(kShared.begin(), kShared.end(), folded) != kShared.end()) continue;
            // In the Flatpak folder only the full identifier counts; a match on the name or last
            // piece is not accepted there.
            const bool match =
                idOnly ? folded == idKey : std::find(keys.begin(), keys.end(), folded) != keys.end();
            if (!match) continue;
            const std::string path = FSUtil::appendingPathComponent(folder, entry);
            if (!FSUtil::fileExists(path)) continue;
            const bool named = idOnly || std::find(exact.begin(), exact.end(), folded) != exact.end();
            // Two base folders can be set to the same directory. The first scan's kind and place
            // then stand, so the order of the calls below matters.
            if (std::none_of(out.begin(), out.end(), [&](const Location& l) { return l.path == path; }))
                out.push_back({path, kind, place, named});
        }
    };
    if (keys.empty()) return out;
    scanFolder(paths.xdgConfigHome, ResidualKind::appSupport, ResidualPlace::settings, false);
    scanFolder(paths.xdgDataHome, ResidualKind::appSupport, ResidualPlace::data, false);
    scanFolder(paths.xdgCacheHome, ResidualKind::caches, ResidualPlace::cache, false);
    scanFolder(paths.xdgStateHome, ResidualKind::logs, ResidualPlace::state, false);
    scanFolder(paths.flatpakAppsHome, ResidualKind::containers, ResidualPlace::flatpak, true);
    return out;
}

} // namespace nerul::AppDataTwins
