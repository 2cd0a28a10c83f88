#pragma once
// The six pages of the main window, in sidebar order.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

class ElementalTheme;

enum class Page { home, status, clean, analyze, software, optimize };

inline constexpr std::array allPages{Page::home,    Page::status,   Page::clean,
                                     Page::analyze, Page::software, Page::optimize};

std::string_view rawValue(Page p);
/// Exact match of a raw value; anything else gives none.
std::optional<Page> pageFromRaw(std::string_view raw);
/// The text of "nav." followed by the raw value.
std::string label(Page p);
/// The page's element: taiji, earth, water, metal, wood, fire.
std::string_view elementName(Page p);
/// The page's elemental theme (defined with `ElementalTheme`).
const ElementalTheme& element(Page p);

} // namespace nerul
