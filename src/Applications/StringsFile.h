#pragma once
// Localized-strings files of application bundles (InfoPlist.strings): the old-style text form
// `"key" = "value";` with comments, in UTF-16 (either byte order, with or without a byte-order mark) or
// UTF-8; files stored as XML or binary property lists are read as such.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nerul::StringsFile {

using Table = std::map<std::string, std::string, std::less<>>;

/// The bytes decoded to UTF-8: UTF-16 by its byte-order mark, or without one when every other byte of
/// the start is zero; UTF-8 otherwise (a UTF-8 byte-order mark is dropped). None when not decodable.
std::optional<std::string> decode(std::string_view bytes);
/// Parses the text form. Keys and values are quoted texts (escapes \n \t \r \" \\ \' \UXXXX \uXXXX and
/// octal \NNN) or bare words; "key;" alone maps the key to itself. None when the text is malformed.
std::optional<Table> parseText(std::string_view utf8);
/// decode() then parseText(), or the string entries of a property-list file.
std::optional<Table> parse(std::string_view bytes);
std::optional<Table> read(const std::string& path);

} // namespace nerul::StringsFile
