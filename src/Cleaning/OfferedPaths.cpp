#include "Cleaning/OfferedPaths.h"

#include "Safety/PathSafetyValidator.h"

namespace nerul {

namespace {

// Whether `path` or one of the folders above it is in `set`.
template <class Set> bool atOrBelow(const Set& set, const std::string& path) {
    if (set.empty()) return false;
    std::string p = path;
    for (;;) {
        if (set.contains(p)) return true;
        const auto slash = p.rfind('/');
        if (slash == std::string::npos || slash == 0) return false;
        p.resize(slash);
    }
}

} // namespace

bool OfferedPaths::covers(const std::string& canonicalPath) const {
    return atOrBelow(canonical_, canonicalPath);
}

bool OfferedPaths::coversItemAt(const std::string& url) const {
    // Written below an offered item, a path may still lead elsewhere through a link on the way: its
    // canonical path decides, as it does for the items the engine keeps.
    return atOrBelow(urls_, url) && covers(PathSafetyValidator::canonicalPath(url));
}

void OfferedPaths::add(std::string canonicalPath, std::string url) {
    canonical_.insert(std::move(canonicalPath));
    urls_.insert(std::move(url));
}

} // namespace nerul
