/*
 * Lists the programs that start at login or run in the background, from launchd property lists,
 * XDG autostart entries, systemd user units and the macOS background items store, and switches one
 * of them on or off. `scan` builds records whose `plistURL`, `format` and `disabled` tell `toggle`
 * which file to change and how. Off is stored either as a ".disabled" suffix on the file name or,
 * for desktop entries, as keys in the file itself or in the user's copy of a system entry.
 * Scanning can also change the disk: a disabled copy lying beside its live file is discarded.
 */
#include "Applications/LoginItems.h"

#include "Applications/AppDiscovery.h"
#include "Core/PropertyList.h"
#include "Core/DesktopEntry.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/L10n.h"
#include "Core/Log.h"
#include "Core/TextFormat.h"
#include "Core/Uuid.h"
#include "Platform/PackageOwners.h"
#include "Safety/RemovalService.h"
#include "Safety/SafetyPlatform.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul {

namespace {

// Indexed by the enum's numeric value in `rawValue` and turned back into it by position, so the
// order here must follow the enumerators, and a new kind needs its text at the matching place.
// `kOriginRaw` works the same way.
constexpr std::array<std::string_view, 4> kKindRaw{"loginItem", "launchAgent", "launchDaemon", "backgroundItem"};
constexpr std::array<std::string_view, 3> kOriginRaw{"system", "thirdParty", "unknown"};
constexpr std::string_view kDisabled = ".disabled";
// The unit types accepted from the ".wants" folders; a link with another suffix is left out of the
// scan.
constexpr std::array<std::string_view, 5> kUnitSuffixes{".service", ".timer", ".socket", ".path", ".target"};

std::vector<std::string> listNames(const std::string& folder, bool* ok = nullptr) { return listEntries(folder, ok); }

// Uses the root locale so that the result does not depend on the user's language: under Turkish
// rules "I" would become a dotless "ı" and the ASCII keywords of `purposeHint` would no longer
// match.
std::string lowerUnicode(const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The limit handed on is 16 << 20 = 16777216.
std::optional<std::string> readText(const std::string& path) { return readSmallFile(path, 16u << 20); }

/// Writes the whole file atomically, its folder made first (the user's autostart folder may be missing).
Expected<void, AppError> writeAtomically(const std::string& path, const std::string& text) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(path), ec);
    if (!writeFileAtomically(path, text, 0644)) return unexpected(AppError::ioFailure(path));
    return {};
}

/// `text` with `key=value` set in the [Desktop Entry] group (the first line of that key replaced, else a
/// line added right after the group's header).
std::string withDesktopKey(const std::string& text, const std::string& key, const std::string& value) {
    // Works on lines rather than on a parsed entry, so comments, unknown keys and translations
    // come through as they were. Each line is written back with a newline, so the result ends with
    // one even if the input did not.
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) lines.push_back(line);
    bool inGroup = false;
    std::optional<size_t> header;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        if (l.starts_with("[")) {
            // The next group header ends the search: the same key in, say, a [Desktop Action]
            // group means something else and must not be replaced. `header` stays set, so the key
            // is then inserted under the main group.
            if (inGroup) break;
            inGroup = l.starts_with("[Desktop Entry]");
            if (inGroup) header = i;
            continue;
        }
        if (!inGroup || !l.starts_with(key)) continue;
        std::string_view rest = l.substr(key.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // Only blanks may stand between the key and "=". For the key "Hidden", the line "Hidden =
        // true" matches, while "HiddenX=1" and "Hidden[de]=1" do not.
        if (rest.starts_with("=")) {
            lines[i] = key + "=" + value;
            // Clearing `header` marks the key as written, so the insertion after the loop is
            // skipped.
            header.reset();
            inGroup = false;
            break;
        }
    }
    // Three endings: the group exists without the key, and the line goes right below the header;
    // the key was replaced, and its exact line is found in `lines`, so nothing is added; or there
    // is no group at all, and one is put at the top with the key.
    if (header) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*header) + 1, key + "=" + value);
    } else if (std::none_of(lines.begin(), lines.end(), [&](const std::string& l) { return l == key + "=" + value; })) {
        lines.insert(lines.begin(), {"[Desktop Entry]", key + "=" + value});
    }
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

/// The program of an Exec or ExecStart line: its first word, quotes and escapes removed.
std::string firstWord(std::string_view exec) {
    while (!exec.empty() && (exec.front() == ' ' || exec.front() == '\t')) exec.remove_prefix(1);
    std::string out;
    // A quoted program may hold blanks: `"/opt/My App/run" --hidden` gives `/opt/My App/run`. A
    // backslash makes the next character literal, so `\"` does not end the word. Without a closing
    // quote the rest of the text is taken.
    if (!exec.empty() && exec.front() == '"') {
        for (size_t i = 1; i < exec.size(); ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) {
                out += exec[++i];
            } else if (exec[i] == '"') {
                break;
            } else {
                out += exec[i];
            }
        }
        return out;
    }
    // With no blank in the text `end` is npos and the whole text is the program; empty text gives
    // an empty program.
    const size_t end = exec.find_first_of(" \t");
    return std::string(exec.substr(0, end));
}

bool isUnitName(std::string_view name) {
    return std::any_of(kUnitSuffixes.begin(), kUnitSuffixes.end(), [&](auto s) { return name.ends_with(s); });
}

// One folder to scan and what its entries are taken for. `systemScope` marks folders shared by all
// users; it weighs in the origin given to a record.
struct Location {
    std::string dir;
    LoginItemKind kind;
    bool systemScope;
    LoginItemFormat format;
};

// The first matching rule decides. A "com.apple." label wins over any path; a program with
// "/Library/" in its path, or without an absolute path, is judged by scope; any other absolute
// path is third party, even from a system folder. So `/usr/bin/foo` in a system autostart folder
// starts as third party, and `scan` changes that later if a package owns the entry.
LoginItemOrigin originOf(const std::string& label, const std::string& program, bool systemScope) {
    if (label.starts_with("com.apple.")) return LoginItemOrigin::system;
    if (program.find("/Library/") != std::string::npos)
        return systemScope ? LoginItemOrigin::unknown : LoginItemOrigin::thirdParty;
    if (program.starts_with("/")) return LoginItemOrigin::thirdParty;
    return systemScope ? LoginItemOrigin::unknown : LoginItemOrigin::thirdParty;
}

} // namespace

std::string_view rawValue(LoginItemKind v) { return kKindRaw[static_cast<size_t>(v)]; }
// Gives nullopt for a text that is not in the table, so the caller decides what an unknown stored
// value means.
std::optional<LoginItemKind> loginItemKindFromRaw(std::string_view raw) {
    for (size_t i = 0; i < kKindRaw.size(); ++i)
        if (kKindRaw[i] == raw) return static_cast<LoginItemKind>(i);
    return std::nullopt;
}
std::string_view rawValue(LoginItemOrigin v) { return kOriginRaw[static_cast<size_t>(v)]; }
std::optional<LoginItemOrigin> loginItemOriginFromRaw(std::string_view raw) {
    for (size_t i = 0; i < kOriginRaw.size(); ++i)
        if (kOriginRaw[i] == raw) return static_cast<LoginItemOrigin>(i);
    return std::nullopt;
}

// Record texts ----------------------------------------------------------------------------------------

std::string LoginItemRecord::displayName() const {
    return label.empty() ? FSUtil::lastPathComponent(program) : label;
}

std::string LoginItemRecord::purposeHint() const {
    // A package's own entry is part of the installed system: say so rather than guess from its name.
    if (origin == LoginItemOrigin::system && !package.empty())
        return formatText(L10n::tr("sw.login.hint.package"), {package});
    // The first keyword found wins, so the order of the rows matters: a label "com.acme.SyncAgent"
    // gets the agent hint because "agent" stands before "sync". Keywords are compared with
    // lower-cased text and must be lower case themselves.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> table{{
        {"update", "sw.login.hint.updater"},  {"autoupdate", "sw.login.hint.updater"},
        {"sparkle", "sw.login.hint.updater"}, {"helper", "sw.login.hint.helper"},
        {"launcher", "sw.login.hint.launcher"}, {"daemon", "sw.login.hint.daemon"},
        {"agent", "sw.login.hint.agent"},     {"sync", "sw.login.hint.sync"},
        {"backup", "sw.login.hint.backup"},   {"cloud", "sw.login.hint.cloud"},
        {"vpn", "sw.login.hint.vpn"},         {"clip", "sw.login.hint.clipboard"},
        {"input", "sw.login.hint.input"},     {"keyboard", "sw.login.hint.input"},
        {"audio", "sw.login.hint.audio"},     {"mouse", "sw.login.hint.input"},
        {"monitor", "sw.login.hint.monitor"}, {"stats", "sw.login.hint.monitor"},
    }};
    const std::string text = lowerUnicode(label + " " + program);
    for (const auto& [keyword, key] : table)
        if (text.find(keyword) != std::string::npos) return L10n::tr(key);
    return L10n::tr("sw.login.hint.generic");
}

std::string LoginItemRecord::impactAdvice() const {
    switch (kind) {
    case LoginItemKind::loginItem:
    case LoginItemKind::launchAgent: return formatText(L10n::tr("sw.login.impact.reversible"), {vendorName()});
    case LoginItemKind::launchDaemon: return L10n::tr("sw.login.impact.daemon");
    case LoginItemKind::backgroundItem: return formatText(L10n::tr("sw.login.impact.background"), {vendorName()});
    }
    return {};
}

// Tries the bundle name first, then the label, then the program's file name.
// `/Applications/Foo.app/Contents/MacOS/x` gives "Foo"; outside an application bundle the label
// "com.acme.helper" gives "acme", its second non-empty piece; a label with a single piece falls
// back to the file name.
std::string LoginItemRecord::vendorName() const {
    if (const size_t at = program.find("/Applications/"); at != std::string::npos) {
        // 14 is the length of "/Applications/".
        const std::string after = program.substr(at + 14);
        if (const size_t app = after.find(".app/"); app != std::string::npos) return after.substr(0, app);
    }
    std::vector<std::string> pieces;
    std::stringstream ss(label);
    for (std::string p; std::getline(ss, p, '.');)
        if (!p.empty()) pieces.push_back(p);
    if (pieces.size() >= 2) return pieces[1];
    return FSUtil::lastPathComponent(program);
}

std::optional<std::string> LoginItemRecord::appBundleURL() const {
    std::vector<std::string> candidates;
    // `at + 4` keeps ".app" and drops the slash after it. The first ".app/" counts, so a helper
    // application nested inside a bundle yields the outer bundle.
    if (const size_t at = program.find(".app/"); at != std::string::npos) candidates.push_back(program.substr(0, at + 4));
    // Covers a program that is itself a bundle path, ending in ".app" with nothing behind it.
    candidates.push_back(program);
    for (const std::string& c : candidates)
        if (c.ends_with(".app") && FSUtil::fileExists(c)) return c;
    return std::nullopt;
}

std::string LoginItemError::errorDescription() const {
    switch (kind) {
    case Kind::managedBySystem:
        return formatText(L10n::tr("sw.login.btm.managed"), {displayName});
    case Kind::permissionDenied:
        return formatText(L10n::tr("sw.login.permissionDenied"), {displayName, reason});
    case Kind::copyKept:
        return formatText(L10n::tr("sw.login.copyKept"), {displayName, reason});
    }
    return {};
}

// The variant holds one of two types, so whatever is not a `LoginItemError` is read as an
// `AppError`; a third alternative would make `std::get` throw here.
std::string errorDescription(const LoginToggleError& e) {
    if (const auto* l = std::get_if<LoginItemError>(&e)) return l->errorDescription();
    return std::get<AppError>(e).errorDescription();
}

// Scanning --------------------------------------------------------------------------------------------

LoginItemsScanner::LoginItemsScanner(Services services) : s_(std::move(services)) {
    // A missing journal or settings store is a programming error and stops construction; the home
    // folder, the write check and the locale have defaults instead.
    if (!s_.journal) throw std::logic_error("LoginItemsScanner made without a journal");
    if (!s_.settings) throw std::logic_error("LoginItemsScanner made without a settings store");
    if (s_.home.empty()) s_.home = FSUtil::homeDirectory();
    // The check is made on the folder, not on the entry, because renaming or removing a file needs
    // write permission on the folder that holds it.
    if (!s_.isWritable) s_.isWritable = [](const std::string& f) { return access(f.c_str(), W_OK) == 0; };
    if (s_.locale.empty()) s_.locale = L10n::localeIdentifier();
}

std::string LoginItemsScanner::backgroundItemsStore() const {
    return s_.home + "/Library/Application Support/com.apple.backgroundtaskmanagementagent/backgrounditems.btm";
}

// Empty when no XDG configuration folder is known; `scan` then adds no user autostart folder.
// `userUnits` follows the same rule.
std::string LoginItemsScanner::userAutostart() const {
    return s_.paths.xdgConfigHome.empty() ? std::string() : s_.paths.xdgConfigHome + "/autostart";
}

std::string LoginItemsScanner::userUnits() const {
    return s_.paths.xdgConfigHome.empty() ? std::string() : s_.paths.xdgConfigHome + "/systemd/user";
}

// The records come in the order of the folders below, sorted by file name within each, with the
// background items last. Origins are first judged from label and path and then corrected by one
// package query for the system autostart entries.
std::vector<LoginItemRecord> LoginItemsScanner::scan() const {
    std::vector<Location> locations{
        {s_.home + "/Library/LaunchAgents", LoginItemKind::launchAgent, false, LoginItemFormat::propertyList},
        {s_.paths.libraryLaunchAgents, LoginItemKind::launchAgent, true, LoginItemFormat::propertyList},
        {s_.paths.libraryLaunchDaemons, LoginItemKind::launchDaemon, true, LoginItemFormat::propertyList},
    };
    std::vector<std::string> systemAutostart;
    for (const std::string& d : s_.paths.xdgConfigDirs) systemAutostart.push_back(d + "/autostart");
    if (!userAutostart().empty())
        locations.push_back({userAutostart(), LoginItemKind::launchAgent, false, LoginItemFormat::desktopEntry});
    for (const std::string& d : systemAutostart)
        locations.push_back({d, LoginItemKind::launchAgent, true, LoginItemFormat::desktopEntry});
    // systemd enables a unit for a target by a link in that target's ".wants" folder, so only
    // these folders are read; unit files lying directly in the user folder are merely installed.
    if (!userUnits().empty()) {
        std::vector<std::string> wants;
        for (const std::string& n : listNames(userUnits()))
            if (n.ends_with(".wants")) wants.push_back(n);
        std::sort(wants.begin(), wants.end());
        for (const std::string& w : wants)
            locations.push_back({userUnits() + "/" + w, LoginItemKind::launchAgent, false, LoginItemFormat::systemdUnit});
    }

    // Names of the system's autostart entries, which the user's same-named entries override.
    std::set<std::string> systemEntryNames;
    // Collected before the main loop because the user's autostart folder is visited ahead of the
    // system ones, and its entries must already know whether a system entry of the same name
    // exists.
    for (const std::string& d : systemAutostart)
        for (const std::string& n : listNames(d))
            if (n.ends_with(".desktop")) systemEntryNames.insert(n);
    const std::set<std::string> userEntryNames = [&] {
        auto v = listNames(userAutostart());
        return std::set<std::string>(v.begin(), v.end());
    }();
    // The system folders are read in the order of `xdgConfigDirs`; an entry reported from an
    // earlier folder hides those of the same name in later ones.
    std::set<std::string> reportedSystemEntries;

    std::vector<LoginItemRecord> records;
    for (const Location& loc : locations) {
        bool listed = false;
        std::vector<std::string> names = listNames(loc.dir, &listed);
        // A folder that cannot be listed, such as a macOS folder on Linux, is passed over without
        // an error.
        if (!listed) continue;
        const std::set<std::string> all(names.begin(), names.end());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const bool disabled = name.ends_with(kDisabled);
            // `base` is the name the entry has when switched on: "a.plist.disabled" gives
            // "a.plist". The suffix test below uses it, so entries switched off by renaming are
            // still recognised.
            const std::string base = disabled ? name.substr(0, name.size() - kDisabled.size()) : name;
            bool live = false;
            switch (loc.format) {
            case LoginItemFormat::propertyList: live = base.ends_with(".plist"); break;
            case LoginItemFormat::desktopEntry: live = base.ends_with(".desktop"); break;
            case LoginItemFormat::systemdUnit: live = isUnitName(base); break;
            }
            if (!live) continue;
            const std::string path = loc.dir + "/" + name;
            // The outcome of the discard is not used: whether or not the copy could be removed,
            // the live file alone is listed, so one program does not appear both on and off.
            if (disabled && all.count(base)) {
                // The live file is back beside the disabled copy: the copy is stale.
                discardCopy(path);
                continue;
            }

            LoginItemRecord r;
            r.id = path;
            r.kind = loc.kind;
            r.plistURL = path;
            r.disabled = disabled;
            r.format = loc.format;
            if (loc.format == LoginItemFormat::propertyList) {
                // A property list that cannot be read gives no record, whereas a unit file that
                // cannot be read is still listed further down under its file name.
                auto plist = PropertyList::readDictionary(path);
                if (!plist) continue;
                r.label = plist->stringFor("Label").value_or(FSUtil::deletingPathExtension(base));
                // "Program" takes precedence; without it the first element of "ProgramArguments"
                // is the executable. With neither, the program stays empty and the origin depends
                // on label and scope.
                if (auto p = plist->stringFor("Program")) {
                    r.program = *p;
                } else if (auto args = plist->stringArrayFor("ProgramArguments"); args && !args->empty()) {
                    r.program = args->front();
                }
                // A missing "RunAtLoad", or one that is not a boolean, counts as false.
                const PlistValue* run = (*plist)["RunAtLoad"];
                r.runAtLoad = run && run->boolean() && *run->boolean();
            } else if (loc.format == LoginItemFormat::desktopEntry) {
                const bool userFolder = loc.dir == userAutostart();
                if (userFolder && !disabled && systemEntryNames.count(name)) continue; // reported with the system entry
                // Files ending in ".disabled" in a system folder are ignored, since system entries
                // are switched by a copy in the user's folder and not by renaming.
                if (!userFolder && (reportedSystemEntries.count(name) || disabled)) continue;
                // A system entry takes its state from the user's copy when there is one.
                const std::string effective =
                    !userFolder && userEntryNames.count(name) ? userAutostart() + "/" + name : path;
                // Label, program and state come from the user's copy if there is one, but
                // `plistURL` keeps the system path. `toggle` sees from that folder that it has to
                // write a user copy.
                auto entry = DesktopEntry::load(effective);
                if (!entry || !entry->hasGroup("Desktop Entry")) continue;
                // Noted only after the entry has loaded, so a broken file in one system folder
                // does not hide a good one of the same name in the next.
                if (!userFolder) reportedSystemEntries.insert(name);
                const std::string g = "Desktop Entry";
                r.label = entry->localeString(g, "Name", s_.locale).value_or(FSUtil::deletingPathExtension(base));
                r.program = firstWord(entry->string(g, "Exec").value_or(""));
                r.runAtLoad = true;
                // Either key alone switches the entry off: "Hidden" set to true or
                // "X-GNOME-Autostart-enabled" set to false. Switching on therefore has to deal
                // with both, as `toggleSystemAutostart` does.
                r.disabled = disabled || entry->boolean(g, "Hidden").value_or(false) ||
                             !entry->boolean(g, "X-GNOME-Autostart-enabled").value_or(true);
            } else {
                auto unit = DesktopEntry::load(path);
                r.label = base;
                if (unit) {
                    std::string exec = unit->string("Service", "ExecStart").value_or("");
                    // systemd allows prefix characters before the path that change how the command
                    // is run. Several can be combined, hence the loop: "-+/usr/bin/foo" gives
                    // "/usr/bin/foo".
                    while (!exec.empty() && std::string_view("@-:+!").find(exec.front()) != std::string_view::npos)
                        exec.erase(0, 1);
                    r.program = firstWord(exec);
                }
                // The link in the ".wants" folder is what starts the unit, so its presence counts
                // as starting at login.
                r.runAtLoad = true;
            }
            r.origin = originOf(r.label, r.program, loc.systemScope);
            records.push_back(std::move(r));
        }
    }
    // The system's autostart entries that a package installed belong to the system, as the platform's own
    // agents do; the others (copied there by hand or by a script) stay for review.
    std::vector<std::string> systemEntries;
    // Only entries outside the user's autostart folder are asked about. They are gathered first so
    // that one query covers them all, and none is made when there are no such entries.
    for (const LoginItemRecord& r : records)
        if (r.format == LoginItemFormat::desktopEntry && FSUtil::deletingLastPathComponent(r.plistURL) != userAutostart())
            systemEntries.push_back(r.plistURL);
    if (!systemEntries.empty()) {
        const auto owners = PackageOwners::query(*s_.runner, s_.paths.dpkgQuery, systemEntries);
        for (LoginItemRecord& r : records) {
            if (r.format != LoginItemFormat::desktopEntry) continue;
            if (auto it = owners.find(r.plistURL); it != owners.end()) {
                // Besides changing what is shown, this origin makes `toggle` leave the entry
                // alone.
                r.origin = LoginItemOrigin::system;
                r.package = it->second;
            }
        }
    }
    auto background = scanBackgroundItems();
    records.insert(records.end(), background.begin(), background.end());
    return records;
}

std::vector<LoginItemRecord> LoginItemsScanner::scanBackgroundItems() const {
    const std::string store = backgroundItemsStore();
    if (!FSUtil::itemExists(store)) return {};
    auto bytes = readText(store);
    if (!bytes) return {};
    std::string error;
    auto plist = PropertyList::parse(*bytes, &error);
    if (!plist) {
        Log::warn("backgrounditems.btm parse failed: " + error);
        return {};
    }
    // The store is a keyed archive: its objects lie in one flat "$objects" array, in which strings
    // and other values are mixed with dictionaries. Dictionaries naming a program are picked out
    // directly, without following the references between objects.
    const PlistValue* objects = (*plist)["$objects"];
    const PlistValue::Array* array = objects ? objects->asArray() : nullptr;
    if (array == nullptr) return {};
    std::vector<LoginItemRecord> out;
    std::set<std::string> seen;
    for (size_t i = 0; i < array->size(); ++i) {
        const PlistValue& element = (*array)[i];
        if (element.asDictionary() == nullptr) continue;
        std::optional<std::string> program;
        // The keys are tried in this order and the first one present wins.
        for (const char* key : {"program", "programPath", "executablePath"})
            if (!program) program = element.stringFor(key);
        if (!program) continue;
        std::optional<std::string> identifier;
        for (const char* key : {"identifier", "btmIdentifier"})
            if (!identifier) identifier = element.stringFor(key);
        // The same program can occur in several objects; the first occurrence gives the record and
        // the later ones are dropped, even if they carry another identifier.
        if (!seen.insert(*program).second) continue;
        LoginItemRecord r;
        // All these records share the store as their `plistURL`, so the array index keeps the ids
        // apart. The index belongs to the present contents of the store and can change when it is
        // rewritten.
        r.id = store + "#" + std::to_string(i);
        r.label = identifier ? *identifier : FSUtil::lastPathComponent(*program);
        r.program = *program;
        r.kind = LoginItemKind::backgroundItem;
        r.origin = LoginItemOrigin::thirdParty;
        r.plistURL = store;
        r.disabled = false;
        r.runAtLoad = true;
        out.push_back(std::move(r));
    }
    return out;
}

// Toggling --------------------------------------------------------------------------------------------

std::string LoginItemsScanner::shellQuote(std::string_view path) {
    std::string out = "'";
    for (char c : path) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Escapes the backslash and the double quote, the two characters that would otherwise end or alter
// an AppleScript string literal.
std::string LoginItemsScanner::appleScriptString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The path is quoted twice, from the inside out: first for the shell, then the whole command for
// AppleScript. The order matters, because the backslashes that `shellQuote` adds must be doubled
// to reach the shell intact.
std::string LoginItemsScanner::privilegedRemoveScript(const std::string& path) {
    return "do shell script " + appleScriptString("/bin/rm -f " + shellQuote(path)) + " with administrator privileges";
}

// Both paths pass through the same two layers of quoting. The remove clears `to` beforehand, and
// `&&` keeps the move from running if that fails.
std::string LoginItemsScanner::privilegedRenameScript(const std::string& from, const std::string& to) {
    return "do shell script " +
           appleScriptString("/bin/rm -f " + shellQuote(to) + " && /bin/mv " + shellQuote(from) + " " + shellQuote(to)) +
           " with administrator privileges";
}

// Decides what may be changed with elevated rights: an absolute path that standardizing leaves
// unchanged, ending in ".plist" or ".plist.disabled", directly inside one of the three launchd
// folders, and not a symbolic link. The file need not exist, so the destination of a rename can be
// checked too. Desktop entries and systemd units do not pass.
bool LoginItemsScanner::isPrivilegedTarget(const std::string& path) const {
    if (path.empty() || path.front() != '/' || FSUtil::standardizedPath(path) != path) return false;
    const std::string name = FSUtil::lastPathComponent(path);
    if (!name.ends_with(".plist") && !name.ends_with(".plist.disabled")) return false;
    const std::string folder = FSUtil::deletingLastPathComponent(path);
    const std::vector<std::string> launchd{FSUtil::standardizedPath(s_.home + "/Library/LaunchAgents"),
                                           FSUtil::standardizedPath(s_.paths.libraryLaunchAgents),
                                           FSUtil::standardizedPath(s_.paths.libraryLaunchDaemons)};
    if (std::find(launchd.begin(), launchd.end(), folder) == launchd.end()) return false;
    return !FSUtil::isSymlink(path);
}

// Returns nullopt when the copy is gone and otherwise the reason, which may be an empty string.
// Callers must therefore test whether there is a value, not whether the text is empty.
std::optional<std::string> LoginItemsScanner::discardCopy(const std::string& path) const {
    const SafetyPlatform platform(SafetyScope::loginItems, SafetyServices{.homePath = s_.home,
                                                                          .settings = s_.settings,
                                                                          .journal = s_.journal,
                                                                          .trash = s_.trash,
                                                                          .runner = s_.runner,
                                                                          .paths = s_.paths});
    RemovalService::Request request;
    request.items.push_back({path, FileIdentity::of(path), 0});
    const RemovalReport report = RemovalService(platform, s_.clock).run(request);
    if (report.removed == 1) return std::nullopt;
    return report.outcomes.empty() ? std::string() : report.outcomes.front().reason;
}

Expected<bool, AppError> LoginItemsScanner::privilegedRename(const std::string& from, const std::string& to) const {
    if (!isPrivilegedTarget(from) || !isPrivilegedTarget(to)) return unexpected(AppError::protectedPath(from));
    // The arguments go to the program one by one, so no shell quoting is needed. "--" keeps a path
    // from being read as an option, and "-T" treats `to` as the final name even if a folder of
    // that name exists, instead of moving the file into it. "-f" replaces an existing `to` without
    // asking.
    auto ran = s_.runner->execute(s_.paths.pkexec, {"/bin/mv", "-f", "-T", "--", from, to}, 600.0);
    if (!ran) return unexpected(ran.error());
    // Three results: an error if the path was refused or the command could not be run, false if it
    // ended with a nonzero status, true if it did its work.
    return ran->exitStatus == 0;
}

Expected<bool, AppError> LoginItemsScanner::privilegedRemove(const std::string& path) const {
    if (!isPrivilegedTarget(path)) return unexpected(AppError::protectedPath(path));
    auto ran = s_.runner->execute(s_.paths.pkexec, {"/bin/rm", "-f", "--", path}, 600.0);
    if (!ran) return unexpected(ran.error());
    return ran->exitStatus == 0;
}

// `disabled` is the state that was asked for, not the one before, which is why callers pass
// `!item.disabled`. A given `failure` makes the record a failed one with no targets.
void LoginItemsScanner::journal(Date start, bool disabled, const std::optional<std::string>& failure) const {
    OperationRecord record;
    record.id = Uuid::make();
    record.startTime = start;
    record.endTime = s_.clock->now();
    record.type = OperationType::loginItem;
    record.targetCount = failure ? 0 : 1;
    record.totalBytes = 0;
    record.result = failure ? OperationOutcome::failed : OperationOutcome::completed;
    // The trailing "d" completes the word: "disabled" or "re-enabled" on success, "disable failed"
    // or "re-enable failed" otherwise.
    record.summary = std::string(disabled ? "disable" : "re-enable") + (failure ? " failed" : "d");
    record.error = failure;
    s_.journal->append(record);
}

// Writes the state into the user's autostart folder and leaves the system file untouched, so no
// elevated rights are needed. It also serves a user entry switched off by its keys: the copy then
// is the entry itself, rewritten in place.
Expected<void, LoginToggleError> LoginItemsScanner::toggleSystemAutostart(const LoginItemRecord& item) const {
    const std::string name = FSUtil::lastPathComponent(item.plistURL);
    const std::string userCopy = userAutostart() + "/" + name;
    const Date start = s_.clock->now();
    const bool hasCopy = FSUtil::fileExists(userCopy);
    // An existing user copy is the starting point, so the user's other changes in it survive; only
    // without one is the system entry copied.
    auto text = readText(hasCopy ? userCopy : item.plistURL);
    if (!text) return unexpected(LoginToggleError(AppError::ioFailure(hasCopy ? userCopy : item.plistURL)));
    std::string updated = withDesktopKey(*text, "Hidden", item.disabled ? "false" : "true");
    if (item.disabled) {
        // Clearing "Hidden" is not enough if the other key also switches the entry off: `scan`
        // would still report it as disabled. That key is touched only when it is present and
        // false.
        auto entry = DesktopEntry::parse(updated);
        if (entry && entry->boolean("Desktop Entry", "X-GNOME-Autostart-enabled") == false)
            updated = withDesktopKey(updated, "X-GNOME-Autostart-enabled", "true");
    }
    if (auto w = writeAtomically(userCopy, updated); !w) {
        journal(start, !item.disabled, w.error().errorDescription());
        return unexpected(LoginToggleError(w.error()));
    }
    journal(start, !item.disabled);
    return {};
}

Expected<void, LoginToggleError> LoginItemsScanner::toggle(const LoginItemRecord& item) const {
    // Entries of the system count as done without any change, and no journal record is written.
    // Background items are refused with an error, because macOS manages their store.
    if (item.origin == LoginItemOrigin::system) return {};
    if (item.kind == LoginItemKind::backgroundItem)
        return unexpected(LoginToggleError(LoginItemError{LoginItemError::Kind::managedBySystem, item.displayName(), {}}));

    const std::string folder = FSUtil::deletingLastPathComponent(item.plistURL);
    const std::string name = FSUtil::lastPathComponent(item.plistURL);
    if (item.format == LoginItemFormat::desktopEntry) {
        // A system entry is switched by the user's own copy; a user entry switched off by its keys is
        // switched back on the same way.
        if (folder != userAutostart()) return toggleSystemAutostart(item);
        // Without the ".disabled" suffix there is no name to restore; the entry is off because of
        // its keys. One switched off by renaming goes on to the rename below.
        if (item.disabled && !name.ends_with(kDisabled)) return toggleSystemAutostart(item);
    }

    // The suffix is cut off by length without another check, so a disabled record must have a name
    // ending in it: "a.plist.disabled" becomes "a.plist". In the other direction "a.plist" becomes
    // "a.plist.disabled".
    const std::string target = item.disabled ? folder + "/" + name.substr(0, name.size() - kDisabled.size())
                                             : item.plistURL + std::string(kDisabled);
    const Date start = s_.clock->now();
    const bool writable = s_.isWritable(folder);
    // A step that does not go through ends the switch here, journaled with its reason.
    auto fail = [&](LoginToggleError error) -> Expected<void, LoginToggleError> {
        // The text is taken before the error is moved into the result; the other way round the
        // journal would read an error already moved from.
        journal(start, !item.disabled, errorDescription(error));
        return unexpected(std::move(error));
    };
    auto permissionDenied = [&] {
        return LoginToggleError(LoginItemError{
            LoginItemError::Kind::permissionDenied, item.displayName(),
            formatText(L10n::tr("sw.login.privilege.canceled"), {item.displayName()})});
    };
    auto copyKept = [&](const std::string& reason) {
        return LoginToggleError(LoginItemError{LoginItemError::Kind::copyKept, item.displayName(), reason});
    };
    auto rename = [&](const std::string& from, const std::string& to) -> std::optional<LoginToggleError> {
        // A record can be older than the folder's present state; a file that has gone since the
        // scan is reported by its plain path.
        if (!FSUtil::itemExists(from)) return LoginToggleError(AppError::ioFailure(from));
        // A nonzero return is taken as an errno value, and its text is added to the path in the
        // error.
        if (const int err = renameNoReplace(from, to); err != 0)
            return LoginToggleError(AppError::ioFailure(from + " (" + std::strerror(err) + ")"));
        return std::nullopt;
    };
    // The elevated program answers true when it did its work; false when the prompt was dismissed or
    // refused, or the command failed.
    auto privileged = [&](const Expected<bool, AppError>& done) -> std::optional<LoginToggleError> {
        if (!done) return LoginToggleError(done.error());
        if (!*done) return permissionDenied();
        return std::nullopt;
    };

    // Switching on has two cases. If the live file already exists, it is kept and only the
    // disabled copy goes, since renaming would run into it; otherwise the copy gets its live name
    // back. In both, the folder's write permission decides between acting directly and asking for
    // elevated rights.
    if (item.disabled) {
        if (FSUtil::itemExists(target)) {
            // The live file came back (reinstalled by its application): the disabled copy goes.
            if (writable) {
                if (auto kept = discardCopy(item.plistURL)) return fail(copyKept(*kept));
            } else if (auto refused = privileged(privilegedRemove(item.plistURL))) {
                return fail(*refused);
            }
        } else if (auto refused = writable ? rename(item.plistURL, target)
                                           : privileged(privilegedRename(item.plistURL, target))) {
            return fail(*refused);
        }
    } else if (writable) {
        // An old disabled copy is in the way: it goes to the Trash first, or nothing happens.
        if (FSUtil::itemExists(target))
            if (auto kept = discardCopy(target)) return fail(copyKept(*kept));
        // Reached only once the target name is free, so the rename does not have to replace
        // anything.
        if (auto refused = rename(item.plistURL, target)) return fail(*refused);
    } else if (auto refused = privileged(privilegedRename(item.plistURL, target))) {
        return fail(*refused);
    }
    // Every refusal above has returned through `fail`, so a switch leaves one record, either
    // failed or completed.
    journal(start, !item.disabled);
    return {};
}

} // namespace nerul
