/*
 * Estimates when each application was last used by combining three sources. The shell's
 * application state and the recently-used list are parsed once per call, and the latest record
 * matching one of an application's names wins. Only when neither yields a date does the access
 * time of the application's executable count, and then only on a mount that keeps access times.
 * Matching relies on both sides being folded to lowercase by the same helper. An application
 * without a date is left out of the result.
 */
#include "Platform/linux/LinuxMetadataIndex.h"

#include "Core/Date.h"
#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/Shell.h"
#include "Platform/PlatformPaths.h"

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>
#include <sys/stat.h>

namespace nerul {

namespace {

/// The recently-used list grows with every file opened; larger ones are not read.
constexpr std::size_t kRecordLimit = std::size_t{64} << 20;

/// Programs that start another program: their access time tells nothing of one application.
constexpr std::array<std::string_view, 19> kLaunchers{
    "env",  "sh",   "bash", "dash", "zsh",  "flatpak", "snap", "sudo",     "pkexec",  "gtk-launch",
    "java", "mono", "node", "gjs",  "wine", "perl",    "ruby", "exo-open", "xdg-open"};

// Folds ASCII letters only, independent of the locale, so a name gives the same key whichever
// record it came from.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string baseName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Looks at the folded base name only, so "/usr/bin/python3.11" counts as a launcher through the
// "python" prefix, which covers versioned interpreters.
bool isLauncher(const std::string& program) {
    const std::string base = lower(baseName(program));
    return base.starts_with("python") ||
           std::find(kLaunchers.begin(), kLaunchers.end(), base) != kLaunchers.end();
}

// Gives nothing for a missing or empty text, trailing characters ("12x"), zero, negative and
// out-of-range numbers. errno is cleared first because strtoll sets it on overflow but does not
// reset it on success.
std::optional<double> parseSeconds(const char* text) {
    if (text == nullptr || *text == '\0') return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v <= 0) return std::nullopt;
    return static_cast<double>(v);
}

pugi::xml_parse_result load(pugi::xml_document& doc, std::string_view xml) {
    return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
}

/// "name" of an element or of a namespaced one ("bookmark:application" for "application").
bool named(const pugi::xml_node& n, std::string_view local) {
    const std::string_view name = n.name();
    const size_t colon = name.find(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
}

/// The words of a recorded command line: the quotes GLib puts around it removed.
std::vector<std::string> words(std::string_view exec) {
    std::vector<std::string> out;
    std::string word;
    for (char c : exec) {
        if (c == '\'' || c == '"') continue;
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(std::move(word));
    return out;
}

/// The names a recorded use may give an application by, folded: its registered name, its program's
/// base name and, for one started through flatpak, the application id on the command line.
std::set<std::string> namesOfUse(const LinuxMetadataIndex::RecentUse& use) {
    std::set<std::string> out;
    if (!use.name.empty()) out.insert(lower(use.name));
    const auto w = words(use.exec);
    if (w.empty()) return out;
    const std::string program = lower(baseName(w.front()));
    if (program != "flatpak") {
        out.insert(program);
        return out;
    }
    // Searches from the end: in "flatpak run --branch=stable org.gimp.GIMP %u" it skips "%u" and
    // takes "org.gimp.GIMP". Requiring two dots passes over words such as "run".
    for (auto it = w.rbegin(); it != w.rend(); ++it)
        if (!it->starts_with("-") && !it->starts_with("%") && std::count(it->begin(), it->end(), '.') >= 2) {
            out.insert(lower(*it));
            break;
        }
    return out;
}

// "/usr/share/applications/firefox.desktop" gives "firefox"; 8 is the length of ".desktop".
std::string desktopIdOf(const std::string& entryPath) {
    std::string stem = baseName(entryPath);
    if (stem.ends_with(".desktop")) stem.resize(stem.size() - 8);
    return stem;
}

} // namespace

// Without a caller's resolver, names go through Shell::resolveTool, so programOf can call
// resolveProgram unchecked.
LinuxMetadataIndex::LinuxMetadataIndex(Options options) : options_(std::move(options)) {
    if (!options_.resolveProgram)
        options_.resolveProgram = [](const std::string& program) { return Shell::resolveTool(program); };
}

// Maps each folded desktop id, without its suffix, to its newest last-seen time. Text that fails
// to parse as XML gives an empty map.
std::map<std::string, double> LinuxMetadataIndex::parseApplicationState(std::string_view xml) {
    std::map<std::string, double> out;
    pugi::xml_document doc;
    if (!load(doc, xml)) return out;
    for (const pugi::xml_node context : doc.child("application-state").children("context")) {
        for (const pugi::xml_node app : context.children("application")) {
            std::string id = app.attribute("id").value();
            if (!id.ends_with(".desktop")) continue; // windows the shell could not match to an application
            id.resize(id.size() - 8);
            const auto seen = parseSeconds(app.attribute("last-seen").value());
            if (!seen || id.empty()) continue;
            // A new key starts at 0, below any accepted time, so the first one is stored; an id
            // listed in several contexts keeps its latest.
            double& latest = out[lower(id)];
            latest = std::max(latest, *seen);
        }
    }
    return out;
}

// Descends from each bookmark through info, metadata and applications, matching namespaced
// elements by local name. It yields one record per application of each bookmark, so one
// application can appear many times.
std::vector<LinuxMetadataIndex::RecentUse> LinuxMetadataIndex::parseRecentlyUsed(std::string_view xml) {
    std::vector<RecentUse> out;
    pugi::xml_document doc;
    if (!load(doc, xml)) return out;
    for (const pugi::xml_node bookmark : doc.child("xbel").children("bookmark")) {
        for (const pugi::xml_node metadata : bookmark.child("info").children()) {
            if (!named(metadata, "metadata")) continue;
            for (const pugi::xml_node list : metadata.children()) {
                if (!named(list, "applications")) continue;
                for (const pugi::xml_node app : list.children()) {
                    if (!named(app, "application")) continue;
                    std::optional<double> seconds;
                    // A "modified" value that is present but unreadable does not fall back to
                    // "timestamp"; the record is dropped below.
                    if (const char* modified = app.attribute("modified").value(); *modified != '\0') {
                        if (auto d = parseIso8601(modified)) seconds = secondsSince1970(*d);
                    } else {
                        seconds = parseSeconds(app.attribute("timestamp").value());
                    }
                    if (!seconds) continue;
                    out.push_back({app.attribute("name").value(), app.attribute("exec").value(), *seconds});
                }
            }
        }
    }
    return out;
}

// The deepest mount point containing the path decides: for "/home/u/app" with "/" and "/home"
// mounted, that is "/home". On equal length the later entry wins, as a later mount on the same
// point covers the earlier one. No matching mount gives false.
bool LinuxMetadataIndex::recordsAccessTimes(const std::vector<LinuxVolumeStats::MountEntry>& mounts,
                                            const std::string& path) {
    const LinuxVolumeStats::MountEntry* best = nullptr;
    for (const auto& m : mounts) {
        const bool above =
            m.mountPoint == "/" || path == m.mountPoint || FSUtil::isPathInside(path, m.mountPoint);
        if (above && (best == nullptr || m.mountPoint.size() >= best->mountPoint.size())) best = &m;
    }
    return best != nullptr && !best->readOnly && !best->noAtime;
}

// Finds the file whose access time may stand for the application, and the program name to match in
// the recent list. An executable location takes precedence over the Exec line's program; a
// launcher there adds neither, since it serves many applications.
LinuxMetadataIndex::Program LinuxMetadataIndex::programOf(const UsageSubject& app) const {
    Program out;
    struct stat st {};
    // An AppImage or a program in the home folder is the application's own file.
    if (!app.location.empty() && app.location != app.desktopEntry && stat(app.location.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0)
        out.executable = app.location;
    if (app.desktopEntry.empty()) return out;
    const auto entry = DesktopEntry::load(app.desktopEntry);
    const std::string group = "Desktop Entry";
    // A Flatpak entry's Exec line starts flatpak itself, so it is not consulted; an executable
    // location found above is still returned.
    if (!entry || entry->string(group, "X-Flatpak")) return out;
    const std::string program = DesktopEntry::execProgram(entry->string(group, "Exec").value_or(""));
    if (program.empty() || isLauncher(program)) return out;
    out.name = baseName(program);
    if (!out.executable) out.executable = program.front() == '/' ? program : options_.resolveProgram(program);
    return out;
}

std::vector<MetadataItem> LinuxMetadataIndex::applications(const std::vector<std::string>& bundleIDs,
                                                           double timeoutSeconds) {
    std::vector<UsageSubject> subjects;
    subjects.reserve(bundleIDs.size());
    // With just an id there is no entry or location to derive an executable from, so these
    // subjects are dated from the two records alone.
    for (const std::string& id : bundleIDs)
        subjects.push_back({.id = id});
    return usage(subjects, timeoutSeconds);
}

// The timeout has no effect here. An empty dataHome skips both records, leaving access times as
// the only source.
std::vector<MetadataItem> LinuxMetadataIndex::usage(const std::vector<UsageSubject>& apps, double) {
    std::map<std::string, double> state;
    std::vector<RecentUse> recent;
    if (!options_.dataHome.empty()) {
        if (auto text = readSmallFile(options_.dataHome + "/gnome-shell/application_state"))
            state = parseApplicationState(*text);
        if (auto text = readSmallFile(options_.dataHome + "/recently-used.xbel", kRecordLimit))
            recent = parseRecentlyUsed(*text);
    }
    std::optional<std::vector<LinuxVolumeStats::MountEntry>> mounts; // read when first needed

    std::vector<MetadataItem> out;
    for (const UsageSubject& app : apps) {
        if (app.id.empty()) continue;
        // The desktop-file ids the shell knows the application by.
        std::set<std::string> desktopIds{lower(app.id)};
        for (const std::string& a : app.aliases)
            desktopIds.insert(lower(a));
        if (!app.desktopEntry.empty()) desktopIds.insert(lower(desktopIdOf(app.desktopEntry)));

        std::optional<double> latest;
        // value_or(seconds) makes the first date compare with itself; later calls can raise the
        // result but not lower it.
        auto take = [&](double seconds) { latest = std::max(latest.value_or(seconds), seconds); };
        for (const std::string& id : desktopIds)
            if (auto it = state.find(id); it != state.end()) take(it->second);

        const Program program = programOf(app);
        const std::optional<std::string>& executable = program.executable;
        if (!recent.empty()) {
            // Recorded uses may carry looser names than desktop ids, so these are added to a copy.
            std::set<std::string> names = desktopIds;
            if (!app.name.empty()) names.insert(lower(app.name));
            if (!program.name.empty()) names.insert(lower(program.name));
            if (executable) names.insert(lower(baseName(*executable)));
            for (const RecentUse& use : recent) {
                const auto used = namesOfUse(use);
                if (std::any_of(used.begin(), used.end(),
                                [&](const std::string& n) { return names.count(n) > 0; }))
                    take(use.seconds);
            }
        }

        // Without a record, the executable's access time, when the mount keeps it and the file was read
        // after it was written (installed).
        if (!latest && executable) {
            struct stat st {};
            char resolved[PATH_MAX];
            // Links are resolved because the mount is found by comparing path text, and a link may
            // lead to another mount.
            if (stat(executable->c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                realpath(executable->c_str(), resolved) != nullptr) {
                // The table is read once for all applications; an unreadable one becomes an empty
                // list, for which recordsAccessTimes returns false.
                if (!mounts) {
                    const auto table = readSmallFile(options_.procRoot + "/self/mountinfo");
                    mounts = table ? LinuxVolumeStats::parseMountInfo(*table)
                                   : std::vector<LinuxVolumeStats::MountEntry>{};
                }
                auto seconds = [](const timespec& t) {
                    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
                };
                const double accessed = seconds(st.st_atim);
                // Installing can preserve an old modification time while the change time is new,
                // so the access must follow both: with mtime 100, ctime 500 and atime 400 the file
                // gives no date.
                if (recordsAccessTimes(*mounts, resolved) && accessed > seconds(st.st_mtim) &&
                    accessed > seconds(st.st_ctim))
                    latest = accessed;
            }
        }
        if (latest) out.push_back({app.id, std::nullopt, *latest});
    }
    return out;
}

} // namespace nerul
