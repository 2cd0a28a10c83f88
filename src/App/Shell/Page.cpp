/*
 * Ties each page to a fixed raw name, from which the reverse lookup and the translation key are
 * both derived, and to the name of its element.
 */
#include "App/Shell/Page.h"

#include "Core/L10n.h"

namespace nerul {

std::string_view rawValue(Page p) {
    switch (p) {
    case Page::home:
        return "home";
    case Page::status:
        return "status";
    case Page::clean:
        return "clean";
    case Page::analyze:
        return "analyze";
    case Page::software:
        return "software";
    case Page::optimize:
        return "optimize";
    }
    // Reached by a value outside the enumerators, such as one cast from an integer; the function
    // must still return something.
    return "home";
}

std::optional<Page> pageFromRaw(std::string_view raw) {
    // Searching through rawValue keeps both directions in step, but a page missing from allPages
    // would not be found.
    for (Page p : allPages)
        if (rawValue(p) == raw) return p;
    return std::nullopt;
}

std::string label(Page p) {
    return L10n::tr("nav." + std::string(rawValue(p)));
}

std::string_view elementName(Page p) {
    switch (p) {
    case Page::home:
        return "taiji";
    case Page::status:
        return "earth";
    case Page::clean:
        return "water";
    case Page::analyze:
        return "metal";
    case Page::software:
        return "wood";
    case Page::optimize:
        return "fire";
    }
    return "taiji";
}

} // namespace nerul
