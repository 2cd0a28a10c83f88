#include "Safety/ProtectedPathRegistry.h"

#include "Core/FSUtil.h"
#include "Core/SettingsKeys.h"
#include "Safety/PathSafetyValidator.h"

#include <algorithm>
#include <span>

namespace nerul::ProtectedPathRegistry {

namespace {

using List = std::vector<std::string>;

// Most tests here fail on the first byte; it is looked at before the rest is compared.

std::string lowercased(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(c + ((c >= 'A' && c <= 'Z') ? 'a' - 'A' : 0));
    return out;
}

// Whether `name` is one of `list` (lengths are compared before bytes).
bool inList(const List& list, std::string_view name) {
    for (const auto& e : list)
        if (e.size() == name.size() && std::string_view(e) == name) return true;
    return false;
}

// Roots whose first component below is not covered, keyed by the exact root text.
std::span<const std::string_view> exceptionsOf(std::string_view root) {
    static constexpr std::string_view var[] = {"folders"};
    static constexpr std::string_view priv[] = {"var", "tmp", "etc"};
    if (root == "/var") return var;
    if (root == "/private") return priv;
    return {};
}

// Calls `f` with each non-empty component of `path` until it returns true.
template <class F> bool anyComponent(std::string_view path, F&& f) {
    std::size_t i = 0;
    while (i < path.size()) {
        const auto slash = path.find('/', i);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > i && f(path.substr(i, end - i))) return true;
        i = end + 1;
    }
    return false;
}

// The AI lists lower-cased once, for the tests that ignore case.
List lowercasedAll(const List& l) {
    List out;
    for (const auto& e : l)
        out.push_back(lowercased(e));
    return out;
}
const List& loweredSessionRoots() {
    static const List v = lowercasedAll(aiSessionRoots());
    return v;
}
const List& loweredToolRoots() {
    static const List v = lowercasedAll(aiToolRoots());
    return v;
}
const List& loweredModelRoots() {
    static const List v = lowercasedAll(aiModelRoots());
    return v;
}

} // namespace

const List& protectedRoots() {
    static const List v{"/",
                        "/System",
                        "/bin",
                        "/sbin",
                        "/usr",
                        "/etc",
                        "/var",
                        "/private",
                        "/private/etc",
                        "/private/var",
                        "/Library/Extensions",
                        "/Library/Apple",
                        "/Library/System",
                        "/Library/Apple/usr",
                        "/Library/Caches/com.apple"};
    return v;
}

const List& protectedCategories() {
    static const List v{"Keychain",
                        "Credentials",
                        "Password Stores",
                        "VPN",
                        "Proxy",
                        "Mail",
                        "Photos",
                        "CloudKit",
                        "Time Machine",
                        "System Containers",
                        "Shared Containers",
                        "LaunchAgents",
                        "LaunchDaemons",
                        ".MobileBackups",
                        "Backups.backupdb"};
    return v;
}

const List& aiModelRoots() {
    static const List v{".ollama/models", ".cache/huggingface", ".cache/lm-studio",
                        "Library/Application Support/LM Studio"};
    return v;
}

const List& aiSessionRoots() {
    static const List v{
        ".codex/sessions",  ".codex/memories",      ".codex/plans",          ".codex/skills",
        ".codex/output",    ".codex/generated",     ".claude/projects",      ".claude/sessions",
        ".claude/memories", ".claude/plans",        ".claude/skills",        ".claude/generated",
        ".grok/sessions",   ".continue/sessions",   ".cursor/conversations", ".vscode/chat",
        ".vscode/copilot",  ".aider/conversations", ".openai/conversations", ".openai/memories",
        ".openai/plans",    ".openai/skills",       ".openai/output",        ".openai/generated"};
    return v;
}

const List& aiToolRoots() {
    static const List v{".ollama",
                        ".lmstudio",
                        ".cache/huggingface",
                        ".cache/lm-studio",
                        ".cursor",
                        ".claude",
                        ".continue",
                        ".codex",
                        ".grok",
                        ".aider",
                        "Library/Application Support/LM Studio",
                        "Library/Application Support/Ollama",
                        "Library/Application Support/Code/CachedExtensions"};
    return v;
}

const List& aiSessionMarkers() {
    static const List v{"sessions", "conversations", "memories", "plans", "skills"};
    return v;
}

const List& dependencyDirs() {
    static const List v{"node_modules", "Pods", "venv", ".venv", "vendor"};
    return v;
}

std::vector<std::string> userProtectedPaths(const SettingsStore& settings) {
    return Settings::userProtectedPaths.get(settings);
}

std::vector<std::string> canonicalUserProtectedPaths(const SettingsStore& settings) {
    std::vector<std::string> out;
    for (const auto& entry : userProtectedPaths(settings)) {
        if (entry.empty() || entry.front() != '/') continue;
        out.push_back(PathSafetyValidator::canonicalPath(entry));
    }
    return out;
}

bool isUnder(std::string_view p, std::string_view r) {
    if (p == r) return true;
    if (p.size() <= r.size() || !p.starts_with(r) || p[r.size()] != '/') return false;
    const auto exceptions = exceptionsOf(r);
    if (exceptions.empty()) return true;
    std::string_view first;
    anyComponent(p.substr(r.size() + 1), [&](std::string_view c) {
        first = c;
        return true;
    });
    return std::find(exceptions.begin(), exceptions.end(), first) == exceptions.end();
}

namespace {

// The part of `p` below `h` + "/"; none when `p` is not below the home folder.
std::optional<std::string_view> belowHome(std::string_view p, std::string_view h) {
    if (p.size() <= h.size() + 1 || !p.starts_with(h) || p[h.size()] != '/') return std::nullopt;
    return p.substr(h.size() + 1);
}

// `isUnder` for a root given relative to the home folder: no such root has exceptions.
bool isUnderRelative(std::string_view rest, std::string_view root) {
    return rest == root || (rest.size() > root.size() && rest.starts_with(root) && rest[root.size()] == '/');
}

// The same tests ignoring case (ASCII letters), without making lower-cased copies. `lower` is lower-case.
char lowerChar(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool startsWithNoCase(std::string_view s, std::string_view lower) {
    if (s.size() < lower.size()) return false;
    for (std::size_t i = 0; i < lower.size(); ++i)
        if (lowerChar(s[i]) != lower[i]) return false;
    return true;
}
bool equalsNoCase(std::string_view s, std::string_view lower) {
    return s.size() == lower.size() && startsWithNoCase(s, lower);
}
std::optional<std::string_view> belowHomeNoCase(std::string_view p, std::string_view h) {
    if (p.size() <= h.size() + 1 || p[h.size()] != '/') return std::nullopt;
    for (std::size_t i = 0; i < h.size(); ++i)
        if (lowerChar(p[i]) != lowerChar(h[i])) return std::nullopt;
    return p.substr(h.size() + 1);
}
bool isUnderRelativeNoCase(std::string_view rest, std::string_view lowerRoot) {
    if (!startsWithNoCase(rest, lowerRoot)) return false;
    return rest.size() == lowerRoot.size() || rest[lowerRoot.size()] == '/';
}

bool sessionPathNoCase(std::string_view p, std::string_view rest) {
    const auto& markers = aiSessionMarkers();
    const bool hasMarker = anyComponent(p, [&](std::string_view c) {
        for (const auto& m : markers)
            if (equalsNoCase(c, m)) return true;
        return false;
    });
    if (!hasMarker) return false;
    for (const auto& t : loweredToolRoots())
        if (startsWithNoCase(rest, t)) return true;
    return false;
}

bool modelPathNoCase(std::string_view rest) {
    for (const auto& m : loweredModelRoots())
        if (isUnderRelativeNoCase(rest, m)) return true;
    return false;
}

// Folders protected relative to the home folder, whatever the XDG variables say.
constexpr std::string_view kHomeTwins[] = {
    ".ssh", ".gnupg", ".pki", ".password-store", ".mozilla", ".thunderbird", ".local/share/flatpak",
    // The key-chain category names the singular, the home Library keeps the plural.
    "Library/Keychains"};
// Below $XDG_CONFIG_HOME: browser profiles (Firefox keeps its whole profile in "mozilla" where it has no
// ~/.mozilla), login items, user units, Dovrek's settings.
constexpr std::string_view kConfigTwins[] = {"google-chrome", "chromium",  "BraveSoftware", "microsoft-edge",
                                             "mozilla",       "autostart", "systemd",       "Nerul"};
// The browsers' data folders below $XDG_CONFIG_HOME, whose disk caches stay open.
constexpr std::string_view kBrowserDataFolders[] = {"google-chrome", "chromium", "BraveSoftware/Brave-Browser",
                                                    "microsoft-edge"};
// Below $XDG_DATA_HOME: the key rings, the Trash, Dovrek's journal and history, Flatpak's installations.
constexpr std::string_view kDataTwins[] = {"keyrings", "Trash", "Nerul", "flatpak"};
// Below $XDG_CACHE_HOME: Dovrek's own cache, in use while it runs.
constexpr std::string_view kCacheTwins[] = {"Nerul"};
// Below each Flatpak application's folder.
constexpr std::string_view kPerApplicationTwins[] = {"data", "config"};

// `path` and, when it differs, its canonical form, each once.
void addBothForms(std::vector<std::string>& out, const std::string& path) {
    for (std::string form : {path, PathSafetyValidator::canonicalPath(path)})
        if (!form.empty() && std::find(out.begin(), out.end(), form) == out.end())
            out.push_back(std::move(form));
}

} // namespace

namespace {

// The XDG locations the twins lie in, where the session puts them and at their defaults below the home
// folder (a place is protected at both); one that `paths` leaves empty is at its default.
struct TwinHomes {
    std::string config, data, cache, state, apps, huggingFace;
    PlatformPaths defaults;

    TwinHomes(const std::string& home, const PlatformPaths& paths)
        : defaults(PlatformPaths::linuxDefaults(home)) {
        auto orDefault = [](const std::string& given, const std::string& fallback) {
            return given.empty() ? fallback : FSUtil::standardizedPath(given);
        };
        config = orDefault(paths.xdgConfigHome, defaults.xdgConfigHome);
        data = orDefault(paths.xdgDataHome, defaults.xdgDataHome);
        cache = orDefault(paths.xdgCacheHome, defaults.xdgCacheHome);
        state = orDefault(paths.xdgStateHome, defaults.xdgStateHome);
        apps = orDefault(paths.flatpakAppsHome, defaults.flatpakAppsHome);
        if (!paths.huggingFaceHome.empty()) huggingFace = FSUtil::standardizedPath(paths.huggingFaceHome);
    }

    /// A home-relative root below one of the XDG defaults (".cache/…", ".config/…", ".local/share/…",
    /// ".local/state/…") where the session's XDG location puts it; none for another root or where the
    /// location is at its default.
    std::optional<std::string> moved(std::string_view relative) const {
        const std::pair<std::string_view, const std::string*> bases[] = {
            {".cache/", &cache}, {".config/", &config}, {".local/share/", &data}, {".local/state/", &state}};
        const std::pair<std::string_view, const std::string*> defaultBases[] = {
            {".cache/", &defaults.xdgCacheHome},
            {".config/", &defaults.xdgConfigHome},
            {".local/share/", &defaults.xdgDataHome},
            {".local/state/", &defaults.xdgStateHome}};
        for (std::size_t i = 0; i < std::size(bases); ++i) {
            const auto [prefix, base] = bases[i];
            if (!relative.starts_with(prefix) || *base == *defaultBases[i].second) continue;
            return FSUtil::appendingPathComponent(*base, std::string(relative.substr(prefix.size())));
        }
        return std::nullopt;
    }

    /// The model tools' shared store where $HF_HOME moves it, when it does.
    bool movesHuggingFace(std::string_view relative) const {
        return !huggingFace.empty() && relative == ".cache/huggingface";
    }
};

// The twins' roots as written, in the order of their lists: each XDG one where the session puts it, then at
// its default place when that differs.
std::vector<std::string> twinRoots(const std::string& home, const TwinHomes& at) {
    std::vector<std::string> out;
    auto both = [&](const std::string& given, const std::string& fallback, std::string_view r) {
        out.push_back(FSUtil::appendingPathComponent(given, r));
        if (given != fallback) out.push_back(FSUtil::appendingPathComponent(fallback, r));
    };
    for (auto r : kHomeTwins)
        out.push_back(FSUtil::appendingPathComponent(home, r));
    for (auto r : kConfigTwins)
        both(at.config, at.defaults.xdgConfigHome, r);
    for (auto r : kDataTwins)
        both(at.data, at.defaults.xdgDataHome, r);
    for (auto r : kCacheTwins)
        both(at.cache, at.defaults.xdgCacheHome, r);
    return out;
}

// The AI roots of `list` that lie in an XDG location, where the session puts them ($HF_HOME included).
std::vector<std::string> movedAIRoots(const List& list, const TwinHomes& at) {
    std::vector<std::string> out;
    for (const auto& r : list) {
        if (auto moved = at.moved(r)) out.push_back(std::move(*moved));
        if (at.movesHuggingFace(r)) out.push_back(at.huggingFace);
    }
    return out;
}

} // namespace

ProtectedTwins ProtectedTwins::of(std::string_view homePath, const PlatformPaths& paths) {
    const std::string home(homePath);
    const TwinHomes at(home, paths);
    ProtectedTwins t;
    for (const auto& r : twinRoots(home, at))
        addBothForms(t.roots, r);
    addBothForms(t.perApplicationHomes, at.apps);
    for (auto r : kBrowserDataFolders) {
        addBothForms(t.browserDataFolders, FSUtil::appendingPathComponent(at.config, r));
        addBothForms(t.browserDataFolders, FSUtil::appendingPathComponent(at.defaults.xdgConfigHome, r));
    }
    for (const auto& r : movedAIRoots(aiToolRoots(), at))
        addBothForms(t.movedAIToolRoots, r);
    for (const auto& r : movedAIRoots(aiModelRoots(), at))
        addBothForms(t.movedAIModelRoots, r);
    for (auto* list : {&t.movedAIToolRoots, &t.movedAIModelRoots})
        for (auto& r : *list)
            r = lowercased(r);
    return t;
}

std::vector<std::string> builtInProtectedPaths(std::string_view homePath, const PlatformPaths& paths,
                                               const std::function<bool(const std::string&)>& exists) {
    const std::string home(homePath);
    const TwinHomes at(home, paths);
    std::vector<std::string> out;
    auto add = [&](std::string path) {
        if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
    };
    // The home Library's folders are the other system's; they are listed only where a home has them.
    const std::string library = FSUtil::appendingPathComponent(home, "Library");
    auto addBelowHome = [&](std::string path) {
        if (!FSUtil::isPathInside(path, library) || exists(path)) add(std::move(path));
    };

    for (const auto& root : protectedRoots())
        if (root == "/" || exists(root)) add(root);
    for (auto& r : twinRoots(home, at))
        addBelowHome(std::move(r));
    for (auto folder : kPerApplicationTwins)
        add(at.apps + "/*/" + std::string(folder));
    for (const auto& c : protectedCategories())
        for (const auto& root :
             {FSUtil::appendingPathComponent(home, c), FSUtil::appendingPathComponent(library, c)})
            if (exists(root)) add(root);
    for (const auto& r : aiModelRoots()) {
        addBelowHome(FSUtil::appendingPathComponent(home, r));
        for (auto& moved : movedAIRoots({r}, at))
            add(std::move(moved));
    }
    for (const auto& r : aiSessionRoots())
        addBelowHome(FSUtil::appendingPathComponent(home, r));
    return out;
}

namespace {

// `rest`, below a browser's data folder, is one of its disk caches or lies inside one: a shared shader
// cache, or a profile's ("Default", "Profile …") "Cache…", "Code Cache…" or "GPUCache".
bool isBrowserCache(std::string_view rest) {
    const auto first = rest.substr(0, rest.find('/'));
    if (first == "GrShaderCache" || first == "ShaderCache") return true;
    if (first != "Default" && !first.starts_with("Profile ")) return false;
    if (first.size() == rest.size()) return false;
    const auto inProfile = rest.substr(first.size() + 1);
    const auto second = inProfile.substr(0, inProfile.find('/'));
    return second.starts_with("Cache") || second.starts_with("Code Cache") || second == "GPUCache";
}

} // namespace

bool ProtectedTwins::covers(std::string_view p) const {
    for (const auto& d : browserDataFolders)
        if (const auto rest = belowHome(p, d); rest && isBrowserCache(*rest)) return false;
    for (const auto& r : roots)
        if (isUnderRelative(p, r)) return true;
    for (const auto& apps : perApplicationHomes) {
        // <apps>/<id>/<folder>[/...]
        const auto rest = belowHome(p, apps);
        const auto slash = rest ? rest->find('/') : std::string_view::npos;
        if (slash == 0 || slash == std::string_view::npos) continue;
        for (auto folder : kPerApplicationTwins)
            if (isUnderRelative(rest->substr(slash + 1), folder)) return true;
    }
    return false;
}

bool isAISessionPath(std::string_view canonicalPath, std::string_view homePath) {
    const auto rest = belowHomeNoCase(canonicalPath, homePath);
    return rest && sessionPathNoCase(canonicalPath, *rest);
}

bool isAIModelPath(std::string_view canonicalPath, std::string_view homePath) {
    const auto rest = belowHomeNoCase(canonicalPath, homePath);
    return rest && modelPathNoCase(*rest);
}

bool isDependencyDir(std::string_view canonicalPath) {
    const auto& names = dependencyDirs();
    return anyComponent(canonicalPath, [&](std::string_view c) { return inList(names, c); });
}

bool isTrashPath(std::string_view canonicalPath) {
    return anyComponent(canonicalPath, [](std::string_view c) {
        if (c == ".Trash") return true;
        constexpr std::string_view volume = ".Trash-";
        if (c.size() <= volume.size() || !c.starts_with(volume)) return false;
        return std::all_of(c.begin() + volume.size(), c.end(), [](char d) { return d >= '0' && d <= '9'; });
    });
}

std::optional<ProtectReason> isProtected(std::string_view p, std::string_view h,
                                         const std::vector<std::string>& userEntries,
                                         const ProtectedTwins& twins) {
    if (p == "/") return ProtectReason::systemPath;
    for (const auto& root : protectedRoots())
        if (isUnder(p, root)) return ProtectReason::systemPath;

    // Every category root, AI root and model root lies below the home folder.
    const auto rest = belowHome(p, h);
    if (rest) {
        const bool inLibrary = rest->starts_with("Library/");
        for (const auto& c : protectedCategories())
            if (isUnderRelative(*rest, c) || (inLibrary && isUnderRelative(rest->substr(8), c)))
                return ProtectReason::sensitiveCategory;
    }
    if (twins.covers(p) || isTrashPath(p)) return ProtectReason::sensitiveCategory;
    for (const auto& u : userEntries)
        if (isUnder(p, u)) return ProtectReason::protectedRule;

    // The AI tests ignore case on both sides, the home path included.
    if (const auto restNoCase = belowHomeNoCase(p, h)) {
        for (const auto& s : loweredSessionRoots())
            if (isUnderRelativeNoCase(*restNoCase, s)) return ProtectReason::aiSession;
        if (sessionPathNoCase(p, *restNoCase)) return ProtectReason::aiSession;
        if (modelPathNoCase(*restNoCase)) return ProtectReason::model;
    }
    // The same folders where the XDG locations or $HF_HOME move them.
    const auto movedBelow = [&](const std::vector<std::string>& roots) {
        return std::any_of(roots.begin(), roots.end(),
                           [&](const std::string& r) { return isUnderRelativeNoCase(p, r); });
    };
    const auto& markers = aiSessionMarkers();
    if (movedBelow(twins.movedAIToolRoots) && anyComponent(p, [&](std::string_view c) {
            return std::any_of(markers.begin(), markers.end(),
                               [&](const std::string& m) { return equalsNoCase(c, m); });
        }))
        return ProtectReason::aiSession;
    if (movedBelow(twins.movedAIModelRoots)) return ProtectReason::model;
    return std::nullopt;
}

std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const std::vector<std::string>& userEntries) {
    return isProtected(canonicalPath, homePath, userEntries, ProtectedTwins::of(homePath, {}));
}

std::optional<ProtectReason> isProtected(std::string_view canonicalPath, std::string_view homePath,
                                         const SettingsStore& settings) {
    return isProtected(canonicalPath, homePath, canonicalUserProtectedPaths(settings));
}

} // namespace nerul::ProtectedPathRegistry
