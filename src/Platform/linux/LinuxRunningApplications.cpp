#include "Platform/linux/LinuxRunningApplications.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace nerul {

namespace {

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}
bool endsWith(std::string_view s, std::string_view p) {
    return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit = 256 * 1024) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

/// systemd writes "-" inside a unit's name part as "\x2d".
std::string unescapeUnit(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            unsigned v = 0;
            const auto* b = s.data() + i + 2;
            if (auto [p, ec] = std::from_chars(b, b + 2, v, 16); ec == std::errc() && p == b + 2) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::vector<std::int32_t> readPids(const std::string& procsFile) {
    std::vector<std::int32_t> pids;
    const auto text = readSmallFile(procsFile, 4 * 1024 * 1024);
    if (!text) return pids;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        std::int32_t pid = 0;
        if (auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
            ec == std::errc() && p == line.data() + line.size() && pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

} // namespace

LinuxRunningApplications::LinuxRunningApplications(std::string cgroupRoot, std::string procRoot,
                                                   std::vector<std::string> dataDirs)
    : cgroupRoot_(std::move(cgroupRoot)), procRoot_(std::move(procRoot)), dataDirs_(std::move(dataDirs)) {}

std::vector<std::string> LinuxRunningApplications::defaultDataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    dirs.push_back(home && *home == '/' ? std::string(home) : FSUtil::homeDirectory() + "/.local/share");
    const char* list = std::getenv("XDG_DATA_DIRS");
    std::string all = list && *list ? list : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= all.size()) {
        const auto colon = all.find(':', start);
        const auto dir = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir.front() == '/') dirs.push_back(dir);
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return dirs;
}

std::optional<std::string> LinuxRunningApplications::unitDesktopId(std::string_view unit) {
    if (!startsWith(unit, "app-")) return std::nullopt;
    std::string_view rest = unit.substr(4);
    if (endsWith(rest, ".scope")) {
        rest.remove_suffix(6);
        // "…-<random>": the instance part after the last dash.
        const auto dash = rest.rfind('-');
        if (dash == std::string_view::npos || dash == 0) return std::nullopt;
        rest = rest.substr(0, dash);
    } else if (endsWith(rest, ".service")) {
        rest.remove_suffix(8);
        if (const auto at = rest.find('@'); at != std::string_view::npos) rest = rest.substr(0, at);
    } else {
        return std::nullopt;
    }
    if (rest.empty()) return std::nullopt;
    return unescapeUnit(rest);
}

LinuxRunningApplications::DesktopEntry
LinuxRunningApplications::parseDesktopEntry(std::string_view text, const std::string& locale) {
    std::string lang = locale;
    for (auto& c : lang)
        if (c == '-') c = '_';
    const std::string shortLang = lang.substr(0, lang.find('_'));
    DesktopEntry e;
    std::string nameFull, nameShort;
    bool inMain = false;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const auto eol = text.find('\n', pos);
        std::string_view line =
            text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? text.size() + 1 : eol + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ')
            key.remove_suffix(1);
        auto value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        if (key == "Name")
            e.name = value;
        else if (key == "Icon")
            e.icon = value;
        else if (key == "Name[" + lang + "]")
            nameFull = value;
        else if (key == "Name[" + shortLang + "]")
            nameShort = value;
    }
    if (!nameFull.empty())
        e.name = nameFull;
    else if (!nameShort.empty())
        e.name = nameShort;
    return e;
}

std::optional<LinuxRunningApplications::DesktopEntry> LinuxRunningApplications::entry(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos || id.front() == '.') return std::nullopt;
    {
        std::lock_guard lock(m_);
        if (const auto it = entries_.find(id); it != entries_.end()) return it->second;
    }
    for (const auto& dir : dataDirs_) {
        const auto text = readSmallFile(dir + "/applications/" + id + ".desktop");
        if (!text) continue;
        auto e = parseDesktopEntry(*text, L10n::localeIdentifier());
        std::lock_guard lock(m_);
        entries_[id] = e;
        return e;
    }
    return std::nullopt; // not remembered: the application may be installed later
}

std::pair<std::string, std::optional<LinuxRunningApplications::DesktopEntry>>
LinuxRunningApplications::resolve(const std::string& rawId) {
    if (auto e = entry(rawId)) return {rawId, e};
    const auto dash = rawId.find('-');
    if (dash != std::string::npos && dash + 1 < rawId.size()) {
        const std::string withoutLauncher = rawId.substr(dash + 1);
        if (auto e = entry(withoutLauncher)) return {withoutLauncher, e};
        if (startsWith(rawId, "flatpak-")) return {withoutLauncher, std::nullopt};
    }
    return {rawId, std::nullopt};
}

RunningApplication LinuxRunningApplications::make(std::int32_t pid, const std::string& rawId) {
    auto [id, e] = resolve(rawId);
    RunningApplication app;
    app.pid = pid;
    app.desktopId = id;
    if (e) {
        app.name = e->name;
        app.icon = e->icon;
    }
    if (app.name.empty()) {
        if (auto comm = readSmallFile(procRoot_ + "/" + std::to_string(pid) + "/comm", 64)) {
            while (!comm->empty() && comm->back() == '\n')
                comm->pop_back();
            app.name = *comm;
        }
    }
    return app;
}

void LinuxRunningApplications::walk(const std::string& dir, int depth, const std::string* appId,
                                    std::vector<RunningApplication>& out) {
    if (appId) {
        for (const auto pid : readPids(dir + "/cgroup.procs"))
            out.push_back(make(pid, *appId));
    }
    if (depth > 12) return;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> subdirs;
    while (const dirent* e = ::readdir(d)) {
        if (e->d_type != DT_DIR || e->d_name[0] == '.') continue;
        subdirs.emplace_back(e->d_name);
    }
    ::closedir(d);
    for (const auto& name : subdirs) {
        std::optional<std::string> id;
        if (!appId) id = unitDesktopId(name);
        walk(dir + "/" + name, depth + 1, appId ? appId : (id ? &*id : nullptr), out);
    }
}

std::vector<RunningApplication> LinuxRunningApplications::list() {
    std::vector<RunningApplication> apps;
    // The unified hierarchy, at the mount itself or (hybrid layout) below it; else systemd's own.
    for (const auto* sub : {"", "/unified", "/systemd"}) {
        const std::string root = cgroupRoot_ + sub;
        if (!FSUtil::fileExists(root + "/cgroup.procs")) continue;
        walk(root + "/user.slice", 0, nullptr, apps);
        break;
    }
    return apps;
}

std::optional<RunningApplication> LinuxRunningApplications::application(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto text = readSmallFile(procRoot_ + "/" + std::to_string(pid) + "/cgroup", 64 * 1024);
    if (!text) return std::nullopt;
    std::istringstream in(*text);
    std::string line;
    while (std::getline(in, line)) {
        // "0::/user.slice/…/app.slice/app-org.gnome.Terminal-1234.scope/…"
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const auto path = line.substr(second + 1);
        std::size_t start = 0;
        while (start < path.size()) {
            const auto slash = path.find('/', start);
            const auto part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (auto id = unitDesktopId(part)) return make(pid, *id);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
    }
    return std::nullopt;
}

std::shared_ptr<RunningApplications> RunningApplications::system() {
    static const auto apps = std::make_shared<LinuxRunningApplications>();
    return apps;
}

} // namespace nerul
