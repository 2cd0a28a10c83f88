#pragma once
// The items a scan has offered so far, by canonical path: an item lying inside one of them (or equal to it)
// would count the same bytes twice. The engine adds each rule's items after the rule has run; while a rule
// runs the set does not change, so the rule's measurements may read it from any thread.

#include <set>
#include <string>
#include <unordered_set>

namespace nerul {

class OfferedPaths {
public:
    /// True when `canonicalPath` is an offered item or lies inside one.
    bool covers(const std::string& canonicalPath) const;
    /// True when the item at `url` (as a rule names it, not canonicalized) is an offered item or lies inside
    /// one: the answer `covers` gives for its canonical path. Only a path written below an offered item's
    /// own path is resolved, so a path outside all of them costs no status read.
    bool coversItemAt(const std::string& url) const;
    /// Adds an offered item by its canonical path and its path as the rule named it.
    void add(std::string canonicalPath, std::string url);
    bool empty() const { return canonical_.empty(); }

private:
    std::set<std::string> canonical_;
    std::unordered_set<std::string> urls_;
};

} // namespace nerul
