#pragma once
// A reader of desktop-entry style key files (the freedesktop.org Desktop Entry format, also used by
// .trashinfo, .flatpak-info and icon theme index files): groups, keys with a locale suffix, escapes,
// string lists and booleans.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nerul {

class DesktopEntry {
public:
    /// Largest file `load` reads.
    static constexpr std::size_t kMaxFileSize = std::size_t{1} << 20;

    /// The groups and entries of `text`. Blank lines and lines starting with '#' are comments; entries
    /// before the first group and lines that are neither a group header nor `Key=Value` are ignored.
    /// Blanks around the '=' and at the ends of a line do not belong to the key or value. A group or a
    /// key that appears again adds to, or replaces, the earlier one. Nothing when the text has no group
    /// at all or contains a NUL byte (not a key file).
    static std::optional<DesktopEntry> parse(std::string_view text);
    /// `parse` of the regular file at `path` (read with a size cap); nothing when it cannot be read.
    static std::optional<DesktopEntry> load(const std::string& path);

    bool hasGroup(std::string_view group) const;
    /// The group names in the order they first appear.
    std::vector<std::string> groups() const;
    /// The keys of `group` in file order, locale suffixes included ("Name[de]").
    std::vector<std::string> keys(std::string_view group) const;

    /// The value as written (no escapes applied). `key` may carry a locale suffix.
    std::optional<std::string> value(std::string_view group, std::string_view key) const;
    /// The value with the escapes \s \n \t \r \\ applied.
    std::optional<std::string> string(std::string_view group, std::string_view key) const;
    /// The value of `key` for `locale` (a POSIX locale name, lang_COUNTRY.ENCODING@MODIFIER, or a
    /// language tag such as "pt-BR"), tried in the order Key[lang_COUNTRY@MODIFIER], Key[lang_COUNTRY],
    /// Key[lang@MODIFIER], Key[lang], Key; escapes applied.
    std::optional<std::string> localeString(std::string_view group, std::string_view key,
                                            std::string_view locale) const;
    /// A list separated by ';' ("\;" is a ';' inside an element; a final ';' ends the list); escapes
    /// applied to each element. Empty when the key is missing.
    std::vector<std::string> stringList(std::string_view group, std::string_view key) const;
    /// `stringList` of the value `localeString` would choose.
    std::vector<std::string> localeStringList(std::string_view group, std::string_view key,
                                              std::string_view locale) const;
    /// "true" or "false" (and the older "1" or "0"); nothing for anything else.
    std::optional<bool> boolean(std::string_view group, std::string_view key) const;

    /// Whether a desktop whose names are `currentDesktops` (in their order, as `desktopNames` gives them;
    /// empty when none is known) shows the entry by its OnlyShowIn and NotShowIn lists of the
    /// "Desktop Entry" group: the first name found in either list decides; when none is, an entry with
    /// OnlyShowIn is not shown and any other is.
    bool shownIn(const std::vector<std::string>& currentDesktops) const;
    /// The desktop names of an $XDG_CURRENT_DESKTOP value: its ':'-separated parts, empty ones left out.
    static std::vector<std::string> desktopNames(std::string_view xdgCurrentDesktop);

    /// The keys `localeString` tries for `key` and `locale`, most specific first, `key` itself last.
    static std::vector<std::string> localeKeys(std::string_view key, std::string_view locale);
    /// `raw` with the escapes \s \n \t \r \\ applied; any other backslash is kept as it stands.
    static std::string unescape(std::string_view raw);
    /// The program an Exec value starts: its first word, or the first double-quoted string with its
    /// backslash escapes applied.
    static std::string execProgram(std::string_view exec);

private:
    struct Group {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const Group* find(std::string_view group) const;
    const std::string* raw(std::string_view group, std::string_view key) const;

    std::vector<Group> groups_;
};

} // namespace nerul
