/*
 * Lists installed applications by walking the desktop entry folders, then asks dpkg which packages
 * own what was found, and last adds AppImages that no entry starts. The walk gives each
 * application a provisional kind, location and version. The package step refines those that are
 * not Flatpaks and finds them again by their index in the result list, so that list may only grow
 * at its end in between. Program lookup and link tracing serve both: they decide an application's
 * location and supply the paths to ask about. Each call builds its result afresh.
 */
#include "Platform/linux/LinuxInstalledApplications.h"

#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"
#include "Platform/PackageOwners.h"
#include "Platform/linux/KeptOpenFile.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul {

namespace {

// stat follows links, so a link to a folder counts as a folder; a path that cannot be examined
// does not.
bool isDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

/// Every "*.desktop" below `folder` as (desktop-file id, path); subfolders give "sub-name.desktop".
void collectEntries(const std::string& folder, const std::string& prefix, int depth,
                    std::vector<std::pair<std::string, std::string>>& out) {
    // Links to folders are followed, so a link back to a parent would recurse without end; the
    // depth limit stops it.
    if (depth > 8) return;
    for (const std::string& n : listFolder(folder)) {
        const std::string path = folder + "/" + n;
        // A folder that is itself named "*.desktop" falls to the second branch and is searched
        // like any other.
        if (n.ends_with(".desktop") && !isDir(path)) {
            out.emplace_back(prefix + n, path);
        } else if (isDir(path)) {
            collectEntries(path, prefix + n + "-", depth + 1, out);
        }
    }
}

// Folds ASCII letters only, whatever the locale, so "Tool.AppImage" matches ".appimage".
bool endsWithNoCase(const std::string& s, std::string_view suffix) {
    if (s.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i) {
        char a = s[s.size() - suffix.size() + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

} // namespace

LinuxInstalledApplications::LinuxInstalledApplications(Services services) : s_(std::move(services)) {
    if (s_.home.empty()) s_.home = FSUtil::homeDirectory();
    if (!s_.runner) s_.runner = CommandRunner::system();
    if (s_.locale.empty()) s_.locale = L10n::localeIdentifier();
}

// The order is a precedence: list() keeps the first entry seen for a desktop-file id, so an entry
// in the user's data folder hides one of the same name in the system folders. Folders named twice
// are searched once, at their earlier place.
std::vector<std::string> LinuxInstalledApplications::applicationFolders() const {
    std::vector<std::string> folders;
    auto add = [&](const std::string& f) {
        if (!f.empty() && std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    };
    if (!s_.paths.xdgDataHome.empty()) add(s_.paths.xdgDataHome + "/applications");
    for (const std::string& d : s_.paths.xdgDataDirs) add(d + "/applications");
    // Flatpak's exports, also when the session's data folders do not name them.
    if (!s_.paths.xdgDataHome.empty()) add(s_.paths.xdgDataHome + "/flatpak/exports/share/applications");
    if (!s_.paths.flatpakSystemInstallation.empty())
        add(s_.paths.flatpakSystemInstallation + "/exports/share/applications");
    return folders;
}

// A name with a slash must be absolute and exist; a relative path gives none, as there is no
// folder to resolve it against. A bare name is searched in programFolders in order, where the file
// must be executable, or is left to Shell::resolveTool when that list is empty.
std::optional<std::string> LinuxInstalledApplications::findProgram(const std::string& program) const {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (program.front() == '/' && FSUtil::fileExists(program)) return program;
        return std::nullopt;
    }
    if (s_.programFolders.empty()) return Shell::resolveTool(program);
    for (const std::string& folder : s_.programFolders) {
        const std::string candidate = FSUtil::appendingPathComponent(folder, program);
        if (FSUtil::isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::vector<std::string> LinuxInstalledApplications::programFiles(const std::string& program) const {
    const auto found = findProgram(program);
    return found ? filesOfProgramAt(*found) : std::vector<std::string>{};
}

std::vector<std::string> LinuxInstalledApplications::filesOfProgramAt(const std::string& found) const {
    // The program as found, then where each link leads ("/usr/bin/vim" → "/etc/alternatives/vim" →
    // "/usr/bin/vim.basic"), then the file itself with every folder link resolved.
    std::vector<std::string> links;
    std::string current = found;
    // A cycle ends when a path comes up a second time, and forty hops bound any longer chain.
    for (int hop = 0; hop < 40; ++hop) {
        if (std::find(links.begin(), links.end(), current) != links.end()) break;
        links.push_back(current);
        std::error_code ec;
        // Reading a file that is no link fails, which is the normal end of the chain.
        const std::filesystem::path target = std::filesystem::read_symlink(current, ec);
        if (ec) break;
        // A relative target counts from the folder holding the link: "/usr/bin/x" pointing to
        // "../lib/x/run" leads to "/usr/lib/x/run".
        const std::filesystem::path next =
            target.is_absolute() ? target : std::filesystem::path(current).parent_path() / target;
        current = next.lexically_normal().string();
    }
    std::error_code ec;
    if (const auto real = std::filesystem::canonical(found, ec); !ec) links.push_back(real.string());

    // The package database names a file as its package ships it: "/bin/nano" where /bin leads into /usr.
    std::string root = s_.systemRoot;
    // Without its trailing slashes a root of "/" becomes empty, so the joined paths start with
    // "/usr/" and not "//usr/".
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    std::vector<std::string> out;
    auto add = [&](const std::string& path) {
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
    };
    // Goes from the real file back to the name first found. The package step takes the first path
    // that has an owner, so the package shipping the file itself wins over one that ships a link
    // to it.
    for (auto it = links.rbegin(); it != links.rend(); ++it) {
        add(*it);
        for (const char* folder : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
            const std::string merged = root + "/usr/" + folder + "/";
            // The short spelling names the same file only where the top-level folder is itself a
            // link, so it is added only then.
            if (it->starts_with(merged) && FSUtil::isSymlink(root + "/" + folder)) {
                add(root + "/" + folder + "/" + it->substr(merged.size()));
                break;
            }
        }
    }
    return out;
}

// Searches the metadata as plain text, and the first file that can be read decides; if it has no
// usable version the result is "-" and the later names are not tried. The blank after "release" in
// the search keeps the enclosing "releases" element from matching.
std::string LinuxInstalledApplications::flatpakVersion(const std::string& deployment, const std::string& id) {
    for (const char* rel : {"/files/share/metainfo/", "/files/share/appdata/"}) {
        for (const char* ext : {".metainfo.xml", ".appdata.xml"}) {
            const auto read = readSmallFile(deployment + rel + id + ext);
            if (!read) continue;
            const std::string& xml = *read;
            const size_t release = xml.find("<release ");
            if (release == std::string::npos) return "-";
            const size_t end = xml.find('>', release);
            // Cutting the text at the end of this tag keeps the search from picking up the version
            // of a later release.
            const std::string_view tag = std::string_view(xml).substr(release, end == std::string::npos ? std::string::npos : end - release);
            for (std::string_view q : {std::string_view("version=\""), std::string_view("version='")}) {
                const size_t at = tag.find(q);
                if (at == std::string_view::npos) continue;
                // The last character of the pattern is the opening quote, so the value ends at a
                // quote of the same kind.
                const size_t close = tag.find(q.back(), at + q.size());
                if (close != std::string_view::npos) return std::string(tag.substr(at + q.size(), close - at - q.size()));
            }
            return "-";
        }
    }
    return "-";
}

// An entry without TryExec arrives here as an empty string and passes. A path must be executable,
// which is stricter than findProgram, where an absolute path only has to exist.
bool LinuxInstalledApplications::tryExecFound(const std::string& program) const {
    if (program.empty()) return true;
    if (program.find('/') != std::string::npos)
        return program.front() == '/' && FSUtil::isExecutableFile(program);
    return findProgram(program).has_value();
}

std::vector<InstalledApplication> LinuxInstalledApplications::list() const {
    return read(false);
}

std::vector<InstalledApplication> LinuxInstalledApplications::allInstalled() const {
    return read(true);
}

// With everyEntry set, both the menu filters and the checks for duplicates are lifted, so one
// application can appear several times. The entry must still load, have the main group and be of
// type Application.
std::vector<InstalledApplication> LinuxInstalledApplications::read(bool everyEntry) const {
    std::vector<InstalledApplication> apps;
    std::set<std::string> seenIds;      // desktop-file ids: the first folder wins
    // Two entries can name the same Flatpak, so ids are checked apart from file names; the
    // AppImage step at the end uses this set as well.
    std::set<std::string> seenAppIds;
    // Entries to ask the package database about: the application's index and its program's files.
    std::vector<std::pair<size_t, std::vector<std::string>>> needOwner;
    const std::string group = "Desktop Entry";
    const std::string userFlatpak = s_.paths.xdgDataHome.empty() ? std::string() : s_.paths.xdgDataHome + "/flatpak";

    for (const std::string& folder : applicationFolders()) {
        std::vector<std::pair<std::string, std::string>> entries;
        collectEntries(folder, "", 0, entries);
        for (const auto& [fileId, path] : entries) {
            // The id is claimed before the entry is read. An entry that is hidden or fails to load
            // therefore still masks one of the same name in a later folder, which is how a user's
            // copy can remove a system entry from the list.
            if (!seenIds.insert(fileId).second && !everyEntry) continue;
            auto entry = DesktopEntry::load(path);
            if (!entry || !entry->hasGroup(group)) continue;
            if (entry->string(group, "Type").value_or("Application") != "Application") continue;
            const std::string exec = entry->string(group, "Exec").value_or("");
            if (!everyEntry) {
                // What the desktop leaves out of its menus.
                if (entry->boolean(group, "NoDisplay").value_or(false) ||
                    entry->boolean(group, "Hidden").value_or(false))
                    continue;
                if (exec.empty()) continue;
                if (!tryExecFound(entry->string(group, "TryExec").value_or(""))) continue;
                if (!entry->shownIn(s_.currentDesktops)) continue;
            }

            InstalledApplication app;
            // Eight is the length of ".desktop", which collectEntries guarantees at the end:
            // "vim.desktop" gives "vim".
            const std::string desktopId = fileId.substr(0, fileId.size() - 8);
            app.desktopEntry = path;
            app.name = entry->localeString(group, "Name", s_.locale).value_or(desktopId);
            app.icon = entry->string(group, "Icon").value_or("");
            app.version = "-";
            if (auto flatpakId = entry->string(group, "X-Flatpak"); flatpakId && !flatpakId->empty()) {
                app.kind = InstalledApplication::Kind::flatpak;
                app.id = *flatpakId;
                app.userInstallation = !userFlatpak.empty() && FSUtil::isPathInside(path, userFlatpak);
                const std::string installation = app.userInstallation ? userFlatpak : s_.paths.flatpakSystemInstallation;
                const std::string deployment = installation + "/app/" + app.id + "/current/active";
                // If the deployment folder is not there, the entry file stands in as the location,
                // and the version stays "-" as no metadata can be read.
                app.location = FSUtil::fileExists(deployment) ? deployment : path;
                app.version = flatpakVersion(deployment, app.id);
            }
            std::optional<std::string> programFound;
            if (app.kind != InstalledApplication::Kind::flatpak) {
                app.id = desktopId;
                // Provisional: the package step changes this to systemPackage when a package owns
                // the entry file.
                app.kind = InstalledApplication::Kind::local;
                const std::string program = DesktopEntry::execProgram(exec);
                programFound = findProgram(program);
                // An AppImage given by absolute path is the location even when the file is gone.
                // Another program counts as the location only inside the home folder; otherwise
                // the entry file does.
                if (endsWithNoCase(program, ".appimage") && program.starts_with('/')) {
                    app.location = program;
                } else if (programFound && FSUtil::isPathInside(*programFound, s_.home)) {
                    app.location = *programFound;
                } else {
                    app.location = path;
                }
            }
            // Outside Flatpak the id is the desktop id itself, so this adds an alias only for a
            // Flatpak entry whose file name differs from its id.
            if (desktopId != app.id) app.aliases.push_back(desktopId);
            if (auto wm = entry->string(group, "StartupWMClass"); wm && !wm->empty() && *wm != app.id)
                app.aliases.push_back(*wm);
            // Must come before needOwner is filled: the index stored there is the place the
            // application takes in the push that follows, and skipping in between would shift it
            // onto another one.
            if (!seenAppIds.insert(app.id).second && !everyEntry) continue;
            if (app.kind != InstalledApplication::Kind::flatpak)
                needOwner.emplace_back(apps.size(), programFound ? filesOfProgramAt(*programFound)
                                                                 : std::vector<std::string>{});
            apps.push_back(std::move(app));
        }
    }

    // Package owners: one query for every entry and program, one for the versions, sizes and sources of
    // the packages found.
    if (!needOwner.empty() && FSUtil::fileExists(s_.paths.dpkgQuery)) {
        std::vector<std::string> asked;
        std::set<std::string> askedOnce;
        for (const auto& [i, files] : needOwner) {
            // Many entries can start the same program, so each path is put to the database once.
            if (askedOnce.insert(apps[i].desktopEntry).second) asked.push_back(apps[i].desktopEntry);
            for (const std::string& f : files)
                if (askedOnce.insert(f).second) asked.push_back(f);
        }
        const std::map<std::string, std::string> owner =
            PackageOwners::query(*s_.runner, s_.paths.dpkgQuery, asked);
        struct Owned {
            size_t app;
            std::string entryPackage;
            std::string programPackage; ///< empty when no package owns the program
        };
        std::vector<Owned> owned;
        std::set<std::string> packages;
        for (const auto& [i, files] : needOwner) {
            auto it = owner.find(apps[i].desktopEntry);
            // Ownership of the entry file decides. A local entry that starts a packaged program
            // stays local.
            if (it == owner.end()) continue;
            apps[i].kind = InstalledApplication::Kind::systemPackage;
            apps[i].packageName = it->second;
            Owned o{i, it->second, {}};
            for (const std::string& f : files) {
                if (auto p = owner.find(f); p != owner.end()) {
                    o.programPackage = p->second;
                    break;
                }
            }
            packages.insert(o.entryPackage);
            if (!o.programPackage.empty()) packages.insert(o.programPackage);
            owned.push_back(std::move(o));
        }
        if (!packages.empty()) {
            struct PackageInfo {
                std::string version;
                std::optional<std::int64_t> size;
                std::string source;
            };
            // The doubled backslashes hand dpkg-query a literal \t and \n, which it expands itself
            // when printing.
            std::vector<std::string> w{
                "-W", "-f=${Package}\\t${Version}\\t${Installed-Size}\\t${source:Package}\\n"};
            w.insert(w.end(), packages.begin(), packages.end());
            std::map<std::string, PackageInfo> info;
            // If this query fails, info stays empty: the applications remain system packages with
            // their package listed, but with version "-" and no size.
            if (auto out = s_.runner->run(s_.paths.dpkgQuery, w, 30.0)) {
                for (std::string_view line : splitLines(*out)) {
                    std::vector<std::string_view> f;
                    size_t start = 0;
                    // Empty cells are kept, so a package without a size does not shift its source
                    // into the size column.
                    for (size_t tab; (tab = line.find('\t', start)) != std::string_view::npos; start = tab + 1)
                        f.push_back(line.substr(start, tab - start));
                    f.push_back(line.substr(start));
                    if (f.size() < 3 || f[0].empty()) continue;
                    PackageInfo p;
                    p.version = std::string(f[1]);
                    std::int64_t kib = 0;
                    // Installed-Size is in KiB, so 2048 becomes 2097152 bytes. An empty or
                    // negative value leaves the size unknown instead of zero.
                    if (parseNumber(f[2], kib) && kib >= 0) p.size = kib * 1024;
                    // A package built from a source of its own name states none.
                    p.source = std::string(f.size() > 3 && !f[3].empty() ? f[3] : f[0]);
                    info[std::string(f[0])] = std::move(p);
                }
            }
            // Take an entry owned by "foo-data" (100 KiB) and a program owned by "foo" (2000 KiB),
            // both built from source "foo". The packages become "foo", then "foo-data", the size
            // is 2100 × 1024 = 2150400 bytes, and the version is that of "foo-data". Were the
            // sources different, only "foo-data" would count.
            for (const Owned& o : owned) {
                InstalledApplication& app = apps[o.app];
                const auto entryInfo = info.find(o.entryPackage);
                if (entryInfo != info.end() && !entryInfo->second.version.empty())
                    app.version = entryInfo->second.version;
                // The program's package belongs to the application when both come from one source; a
                // program of another source is something the application merely runs through.
                if (!o.programPackage.empty() && o.programPackage != o.entryPackage &&
                    entryInfo != info.end()) {
                    const auto programInfo = info.find(o.programPackage);
                    if (programInfo != info.end() && programInfo->second.source == entryInfo->second.source)
                        app.packages.push_back({o.programPackage, programInfo->second.size});
                }
                app.packages.push_back(
                    {o.entryPackage, entryInfo != info.end() ? entryInfo->second.size : std::nullopt});
                // The size stays unset unless at least one package states its own; packages
                // without one are left out of the sum.
                for (const InstalledPackage& p : app.packages)
                    if (p.size) app.size = app.size.value_or(0) + *p.size;
            }
        }
    }

    // AppImages kept in ~/Applications that no entry starts.
    std::set<std::string> locations;
    // Collected after the walk is complete, so an AppImage already listed through its entry is
    // recognised by its path and not added twice.
    for (const auto& a : apps) locations.insert(a.location);
    const std::string appFolder = s_.home + "/Applications";
    {
        for (const std::string& n : listFolder(appFolder)) {
            const std::string path = appFolder + "/" + n;
            if (!endsWithNoCase(n, ".appimage") || isDir(path) || locations.count(path)) continue;
            InstalledApplication app;
            // Nine is the length of ".appimage": "Tool.AppImage" gives "Tool".
            app.id = n.substr(0, n.size() - 9);
            app.name = app.id;
            app.version = "-";
            app.kind = InstalledApplication::Kind::local;
            app.location = path;
            // The id check applies here even when everyEntry is set, so an AppImage sharing its id
            // with a listed application is left out.
            if (seenAppIds.insert(app.id).second) apps.push_back(std::move(app));
        }
    }
    return apps;
}

} // namespace nerul
