/*
 * Reads desktop entry files into groups of key and value pairs and answers questions about them.
 * Parsing stores values as written, apart from trimmed blanks; escapes, lists, booleans and locale
 * variants are worked out at each query. The typed getters go through one raw lookup, so a missing
 * group and a missing key look the same to them. The last functions use these values to decide
 * whether an entry is shown on a desktop and which program its command line starts.
 */
#include "Core/DesktopEntry.h"

#include "Core/FileIO.h"
#include "Core/TextUtil.h"

#include <algorithm>

namespace nerul {

// Walks the lines while `current` points to the group that receives entries. Text with a NUL byte
// or without a single valid group header gives none; other malformed lines are skipped.
std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    DesktopEntry entry;
    Group* current = nullptr;
    bool sawGroup = false;
    forEachLine(text, [&](std::string_view rawLine) {
        const std::string_view line = trim(rawLine);
        if (line.empty() || line.front() == '#') return;
        if (line.front() == '[') {
            // Cleared first, so entries below a broken header are dropped instead of landing in
            // the group before it.
            current = nullptr;
            if (line.back() != ']' || line.size() < 3) return; // a broken header: its entries are ignored
            const std::string_view name = line.substr(1, line.size() - 2);
            sawGroup = true;
            // A repeated header continues the earlier group, so names stay unique and `find` sees
            // all its entries.
            const auto it = std::find_if(entry.groups_.begin(), entry.groups_.end(),
                                         [&](const Group& g) { return g.name == name; });
            // Adding a group may move the stored ones, but `current` is taken anew here and no
            // older pointer is kept.
            current = it != entry.groups_.end() ? &*it : &entry.groups_.emplace_back(Group{std::string(name), {}});
            return;
        }
        if (!current) return;
        // Splits at the first '=' only: "Exec=env A=1 run" has the key Exec and the value "env A=1
        // run".
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return;
        const std::string_view key = trim(line.substr(0, eq));
        if (key.empty()) return;
        std::string value(trim(line.substr(eq + 1)));
        const auto it = std::find_if(current->entries.begin(), current->entries.end(),
                                     [&](const auto& e) { return e.first == key; });
        // The last value of a repeated key wins but keeps the first one's place in the order.
        if (it != current->entries.end()) it->second = std::move(value);
        else current->entries.emplace_back(std::string(key), std::move(value));
    });
    if (!sawGroup) return std::nullopt;
    return entry;
}

// A file that cannot be read and one that cannot be parsed both give none.
std::optional<DesktopEntry> DesktopEntry::load(const std::string& path) {
    const auto text = readSmallFile(path, kMaxFileSize);
    if (!text) return std::nullopt;
    return parse(*text);
}

const DesktopEntry::Group* DesktopEntry::find(std::string_view group) const {
    const auto it = std::find_if(groups_.begin(), groups_.end(), [&](const Group& g) { return g.name == group; });
    return it == groups_.end() ? nullptr : &*it;
}

// The pointer leads into this entry's own storage, so it must not outlive the entry. Null means
// that the group or the key is missing; an empty value is not null.
const std::string* DesktopEntry::raw(std::string_view group, std::string_view key) const {
    const Group* g = find(group);
    if (!g) return nullptr;
    const auto it = std::find_if(g->entries.begin(), g->entries.end(), [&](const auto& e) { return e.first == key; });
    return it == g->entries.end() ? nullptr : &it->second;
}

bool DesktopEntry::hasGroup(std::string_view group) const {
    return find(group) != nullptr;
}

std::vector<std::string> DesktopEntry::groups() const {
    std::vector<std::string> out;
    out.reserve(groups_.size());
    for (const auto& g : groups_) out.push_back(g.name);
    return out;
}

// An unknown group gives an empty list, just like a group without entries; `hasGroup` tells them
// apart.
std::vector<std::string> DesktopEntry::keys(std::string_view group) const {
    std::vector<std::string> out;
    if (const Group* g = find(group)) {
        out.reserve(g->entries.size());
        for (const auto& [key, value] : g->entries) out.push_back(key);
    }
    return out;
}

// Gives the stored text with its escapes intact, unlike `string`.
std::optional<std::string> DesktopEntry::value(std::string_view group, std::string_view key) const {
    if (const std::string* v = raw(group, key)) return *v;
    return std::nullopt;
}

std::string DesktopEntry::unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out.push_back(raw[i]);
            continue;
        }
        switch (raw[i + 1]) {
        case 's': out.push_back(' '); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case 'r': out.push_back('\r'); break;
        case '\\': out.push_back('\\'); break;
        // `continue` skips the extra step below, so for "\q" the backslash is kept and the q is
        // read in the next round.
        default: out.push_back('\\'); continue; // not an escape: the next character stands as it is
        }
        ++i;
    }
    return out;
}

std::optional<std::string> DesktopEntry::string(std::string_view group, std::string_view key) const {
    if (const std::string* v = raw(group, key)) return unescape(*v);
    return std::nullopt;
}

// Lists the keys to try, most specific first. For Name and de_AT.UTF-8@euro these are
// Name[de_AT@euro], Name[de_AT], Name[de@euro], Name[de] and Name.
std::vector<std::string> DesktopEntry::localeKeys(std::string_view key, std::string_view locale) {
    // lang_COUNTRY.ENCODING@MODIFIER; a language tag's '-' stands for '_'. The encoding never matters.
    std::string_view modifier;
    // The modifier is cut off before the encoding, because cutting at the dot discards everything
    // after it.
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    std::string_view lang = locale, country;
    if (const auto sep = locale.find_first_of("_-"); sep != std::string_view::npos) {
        lang = locale.substr(0, sep);
        country = locale.substr(sep + 1);
    }
    std::vector<std::string> out;
    const auto add = [&](std::string_view loc) { out.push_back(std::string(key) + '[' + std::string(loc) + ']'); };
    const std::string langCountry = std::string(lang) + '_' + std::string(country);
    // C and POSIX name no language, so C.UTF-8 leaves only the plain key.
    if (!lang.empty() && lang != "C" && lang != "POSIX") {
        if (!country.empty() && !modifier.empty()) add(langCountry + '@' + std::string(modifier));
        if (!country.empty()) add(langCountry);
        if (!modifier.empty()) add(std::string(lang) + '@' + std::string(modifier));
        add(lang);
    }
    out.emplace_back(key);
    return out;
}

std::optional<std::string> DesktopEntry::localeString(std::string_view group, std::string_view key,
                                                      std::string_view locale) const {
    // The first key present wins, even with an empty value.
    for (const auto& k : localeKeys(key, locale))
        if (const std::string* v = raw(group, k)) return unescape(*v);
    return std::nullopt;
}

namespace {

// Cuts a raw value at its unescaped semicolons and unescapes each element afterwards. "a\;b;c;"
// gives "a;b" and "c".
std::vector<std::string> splitList(std::string_view raw) {
    std::vector<std::string> out;
    std::string element;
    bool pending = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < raw.size()) {
            // "\;" is a ';' inside the element; other escapes are left for unescape.
            if (raw[i + 1] == ';') element.push_back(';');
            else element.append(raw.substr(i, 2));
            ++i;
            pending = true;
        } else if (c == ';') {
            out.push_back(DesktopEntry::unescape(element));
            element.clear();
            pending = false;
        } else {
            element.push_back(c);
            pending = true;
        }
    }
    // The last element needs no closing semicolon, and a closing one adds no empty element. Empty
    // elements in between are kept: "a;;b" gives three.
    if (pending) out.push_back(DesktopEntry::unescape(element));
    return out;
}

} // namespace

std::vector<std::string> DesktopEntry::stringList(std::string_view group, std::string_view key) const {
    if (const std::string* v = raw(group, key)) return splitList(*v);
    return {};
}

std::vector<std::string> DesktopEntry::localeStringList(std::string_view group, std::string_view key,
                                                        std::string_view locale) const {
    for (const auto& k : localeKeys(key, locale))
        if (const std::string* v = raw(group, k)) return splitList(*v);
    return {};
}

// Anything but these four spellings, "True" included, gives none, which leaves the default to the
// caller.
std::optional<bool> DesktopEntry::boolean(std::string_view group, std::string_view key) const {
    const std::string* v = raw(group, key);
    if (!v) return std::nullopt;
    if (*v == "true" || *v == "1") return true;
    if (*v == "false" || *v == "0") return false;
    return std::nullopt;
}

// Goes through the desktops in the order given, and the first one named in either list decides.
// With ubuntu then GNOME, an entry with NotShowIn=GNOME is hidden, unless OnlyShowIn names ubuntu.
bool DesktopEntry::shownIn(const std::vector<std::string>& currentDesktops) const {
    const std::vector<std::string> only = stringList("Desktop Entry", "OnlyShowIn");
    const std::vector<std::string> never = stringList("Desktop Entry", "NotShowIn");
    for (const std::string& desktop : currentDesktops) {
        if (std::find(only.begin(), only.end(), desktop) != only.end()) return true;
        if (std::find(never.begin(), never.end(), desktop) != never.end()) return false;
    }
    // No desktop matched: the mere presence of OnlyShowIn hides the entry, even when its list is
    // empty.
    return !value("Desktop Entry", "OnlyShowIn").has_value();
}

// Keeps the names as a list because `shownIn` depends on their order.
std::vector<std::string> DesktopEntry::desktopNames(std::string_view xdgCurrentDesktop) {
    const auto parts = splitFields(xdgCurrentDesktop, ":");
    return {parts.begin(), parts.end()};
}

// Takes the program from a command line and drops its arguments: "/opt/My App/run" in quotes
// followed by %U gives /opt/My App/run. An empty or blank line gives an empty string.
std::string DesktopEntry::execProgram(std::string_view exec) {
    while (!exec.empty() && exec.front() == ' ')
        exec.remove_prefix(1);
    std::string out;
    if (!exec.empty() && exec.front() == '"') {
        for (size_t i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote does
            // not end the program.
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            out += exec[i];
        }
        return out;
    }
    // Without a blank the search finds nothing, and substr then returns the whole text.
    return std::string(exec.substr(0, exec.find_first_of(" \t")));
}

} // namespace nerul
