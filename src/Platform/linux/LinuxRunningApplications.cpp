/*
 * Walks the numeric folders of procfs and reports the processes for which an application identity
 * can be derived. The scan sorts the pids, tries the identity sources for each one in turn, and
 * fills in name and icon from a desktop entry when the identity came from the desktop. Desktop
 * entries are looked up once per locale and id and then kept in a cache. The mutex guards only
 * that cache; process data is read afresh on every call.
 */
#include "Platform/linux/LinuxRunningApplications.h"
#include "Core/PropertyList.h"

#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"
#include "Platform/XdgDirs.h"


#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <set>

namespace nerul {

namespace {

std::optional<std::string> readLink(const std::string& path) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // is refused as possibly cut short.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    std::string target(buf, static_cast<std::size_t>(n));
    // The kernel marks an executable that was replaced or removed since it started.
    constexpr std::string_view deleted = " (deleted)";
    // The strict comparison keeps a target that consists of the marker alone from becoming empty.
    if (target.size() > deleted.size() && target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

std::string trimmed(std::string_view s) { return std::string(trim(s)); }

// systemd's unit-name escaping: "\xNN" stands for the byte NN.
std::string unescapeUnit(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // All four characters of an escape must be present; otherwise the backslash is copied as
        // it stands. "a\x2db" becomes "a-b".
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out.push_back(
                static_cast<char>(std::strtol(std::string(s.substr(i + 2, 2)).c_str(), nullptr, 16)));
            // Together with the loop's own step this passes the four characters of the escape.
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Picks the process folders out of procfs: "1234" passes, "self" and an empty name do not.
bool isNumber(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

// Only an absent folder list selects the defaults; a list that is given but empty means no desktop
// entry is ever found.
LinuxRunningApplications::LinuxRunningApplications(std::string procRoot,
                                                 std::optional<std::vector<std::string>> applicationFolders)
    : procRoot_(std::move(procRoot)),
      folders_(applicationFolders ? std::move(*applicationFolders) : defaultApplicationFolders()) {}

std::vector<std::string> LinuxRunningApplications::defaultApplicationFolders() {
    // The order of this list is the order of precedence, since the lookup stops at the first
    // folder holding the entry. The user's own folder therefore overrides the system ones.
    std::vector<std::string> out{FSUtil::appendingPathComponent(XdgDirs::dataHome(), "applications")};
    std::string dirs = "/usr/local/share:/usr/share";
    // A variable that is set but empty counts as unset.
    if (const char* d = std::getenv("XDG_DATA_DIRS"); d && *d) dirs = d;
    std::size_t i = 0;
    // The end of the text acts as a last colon, so the final piece is handled too, and i then
    // moves past the size to end the loop. "/a::b:/c" yields the folders below /a and /c; the
    // empty and the relative piece are skipped.
    while (i <= dirs.size()) {
        auto colon = dirs.find(':', i);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string dir = dirs.substr(i, colon - i);
        if (!dir.empty() && dir.front() == '/')
            out.push_back(FSUtil::appendingPathComponent(dir, "applications"));
        i = colon + 1;
    }
    return out;
}

std::string LinuxRunningApplications::cgroupLeaf(std::string_view text) {
    std::string_view fallback;
    forEachLine(text, [&](std::string_view line) {
        // "hierarchy:controllers:path"; the unified hierarchy is "0::path".
        const auto first = line.find(':');
        if (first == std::string_view::npos) return true;
        const auto second = line.find(':', first + 1);
        if (second == std::string_view::npos) return true;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const std::string_view path = line.substr(second + 1);
        // The unified hierarchy takes precedence over a named systemd one that was seen earlier,
        // which matters when both are mounted.
        if (line.substr(0, first) == "0" && controllers.empty()) {
            fallback = path;
            return false;
        }
        if (controllers == "name=systemd") fallback = path;
        return true;
    });
    // "0::/app.slice/app-foo-12.scope" gives "app-foo-12.scope". A process in the root group has
    // the path "/", which shrinks to an empty leaf that desktopIdOfUnit refuses.
    while (!fallback.empty() && fallback.back() == '/')
        fallback.remove_suffix(1);
    const auto slash = fallback.rfind('/');
    return std::string(slash == std::string_view::npos ? fallback : fallback.substr(slash + 1));
}

std::optional<std::string> LinuxRunningApplications::desktopIdOfUnit(std::string_view unit) {
    if (!unit.starts_with("app-")) return std::nullopt;
    std::string_view body = unit.substr(4);
    if (body.ends_with(".scope")) {
        body.remove_suffix(6);
        // The scope ends with a unique number or text after the last dash.
        const auto dash = body.rfind('-');
        if (dash == std::string_view::npos) return std::nullopt;
        body = body.substr(0, dash);
    } else if (body.ends_with(".service")) {
        body.remove_suffix(8);
        if (const auto at = body.find('@'); at != std::string_view::npos) body = body.substr(0, at);
    } else {
        return std::nullopt;
    }
    // Dashes inside the id are escaped, so a remaining dash separates the launcher from the id.
    if (const auto dash = body.find('-'); dash != std::string_view::npos) body = body.substr(dash + 1);
    if (body.empty()) return std::nullopt;
    // Unescaping has to come last: the dashes it produces belong to the id and would be mistaken
    // for separators if the text were split afterwards.
    return unescapeUnit(body);
}

std::optional<std::string>
LinuxRunningApplications::bundleIdentifierOfExecutable(const std::string& executable) {
    constexpr std::string_view marker = ".app/Contents/MacOS/";
    const auto at = executable.find(marker);
    // The first marker in the path counts, so an executable in a bundle nested inside another
    // reports the outer one. A path that ends with the marker names no executable and is refused.
    if (at == std::string::npos || at + marker.size() >= executable.size()) return std::nullopt;
    // The 4 keeps ".app" itself: "/opt/X.app/Contents/MacOS/X" leads to
    // "/opt/X.app/Contents/Info.plist".
    const std::string infoPlist = executable.substr(0, at + 4) + "/Contents/Info.plist";
    const auto plist = PropertyList::readDictionary(infoPlist);
    if (!plist) return std::nullopt;
    std::optional<std::string> id = plist->stringFor("CFBundleIdentifier");
    if (!id || id->empty()) return std::nullopt;
    return id;
}

LinuxRunningApplications::ApplicationEntry
LinuxRunningApplications::parseDesktopEntry(std::string_view text, const std::string& localeIdentifier) {
    // Text that cannot be parsed leaves both fields empty, and applicationOf then falls back to
    // the process's comm for the name.
    ApplicationEntry e;
    if (const auto entry = DesktopEntry::parse(text)) {
        e.name = entry->localeString("Desktop Entry", "Name", localeIdentifier).value_or("");
        e.icon = entry->string("Desktop Entry", "Icon").value_or("");
    }
    return e;
}

std::optional<LinuxRunningApplications::ApplicationEntry>
LinuxRunningApplications::desktopEntry(const std::string& id) const {
    // The id becomes a file name and comes from data of the process, so one that could lead out of
    // the folders or name a hidden file is refused before the cache is consulted.
    if (id.empty() || id.find('/') != std::string::npos || id.front() == '.') return std::nullopt;
    const std::string locale = L10n::localeIdentifier();
    // The name is translated, so the locale is part of the key; a change of language then misses
    // the cache instead of returning the old name.
    const std::string key = locale + '\n' + id;
    {
        // The lock is released while files are read. Two threads may both miss and load the same
        // entry, in which case the later store replaces the earlier.
        std::lock_guard g(cacheMutex_);
        if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    }
    std::optional<ApplicationEntry> entry;
    for (const auto& folder : folders_) {
        const auto text =
            readSmallFile(FSUtil::appendingPathComponent(folder, id + ".desktop"), DesktopEntry::kMaxFileSize);
        if (!text) continue;
        entry = parseDesktopEntry(*text, locale);
        break;
    }
    std::lock_guard g(cacheMutex_);
    // Stores a failed lookup as well. Nothing removes entries, so a desktop file installed later
    // is not noticed for an id already looked up in this locale.
    entries_[key] = entry;
    return entry;
}

std::optional<RunningApplication> LinuxRunningApplications::applicationOf(int pid) const {
    const std::string dir = FSUtil::appendingPathComponent(procRoot_, std::to_string(pid));
    // The check below depends on the errno left by readlink; a call inserted between them could
    // hide why the link failed.
    const auto exe = readLink(dir + "/exe");
    // No executable link at all (not merely an unreadable one): a kernel thread or a process that has
    // ended. Neither is an application.
    if (!exe && errno == ENOENT) return std::nullopt;

    std::optional<std::string> id;
    // Tells a desktop entry id from a bundle identifier. Only the former is looked up in the
    // application folders.
    bool desktopIdentity = false;
    if (const auto info = DesktopEntry::load(dir + "/root/.flatpak-info")) {
        id = info->string("Application", "name");
        // An empty name is dropped so that the cgroup still gets its turn.
        if (id && id->empty()) id.reset();
        desktopIdentity = id.has_value();
    }
    if (!id) {
        if (const auto cgroup = readSmallFile(dir + "/cgroup")) {
            id = desktopIdOfUnit(cgroupLeaf(*cgroup));
            desktopIdentity = id.has_value();
        }
    }
    if (!id && exe) id = bundleIdentifierOfExecutable(*exe);
    if (!id) return std::nullopt;

    RunningApplication app;
    app.pid = pid;
    // Set on every application returned; scan dereferences it without a check.
    app.bundleIdentifier = id;
    app.executablePath = exe;
    if (desktopIdentity) {
        if (const auto entry = desktopEntry(*id)) {
            app.localizedName = entry->name;
            app.icon = entry->icon;
        }
    }
    // Also covers an entry that was found but has no Name.
    if (app.localizedName.empty()) app.localizedName = trimmed(readSmallFile(dir + "/comm").value_or(""));
    return app;
}

std::vector<RunningApplication> LinuxRunningApplications::scan(bool onePerApplication) const {
    std::vector<int> pids;
    if (DIR* d = ::opendir(procRoot_.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (isNumber(e->d_name)) pids.push_back(std::atoi(e->d_name));
        ::closedir(d);
    }
    // readdir gives no particular order. Sorting makes the lowest pid the one kept for each
    // application: with pids 40 and 12 sharing an id, 12 is listed.
    std::sort(pids.begin(), pids.end());

    std::vector<RunningApplication> out;
    std::set<std::string> seen;
    for (const int pid : pids) {
        // A process may end between the listing and this call; it then yields nothing and is
        // skipped.
        auto app = applicationOf(pid);
        if (!app) continue;
        // The set is consulted only when one process per application is wanted, so processes()
        // keeps the duplicates.
        if (onePerApplication && !seen.insert(*app->bundleIdentifier).second) continue;
        out.push_back(std::move(*app));
    }
    return out;
}

std::vector<RunningApplication> LinuxRunningApplications::list() const { return scan(true); }

std::vector<RunningApplication> LinuxRunningApplications::processes() const { return scan(false); }

std::optional<RunningApplication> LinuxRunningApplications::application(std::int32_t pid) const {
    if (pid <= 0) return std::nullopt;
    return applicationOf(pid);
}

} // namespace nerul
