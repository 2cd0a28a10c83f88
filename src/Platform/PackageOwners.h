#pragma once
// Which Debian package installed a file, from `dpkg-query -S`.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace nerul {

class CommandRunner;

namespace PackageOwners {

/// "pkg[:arch][, pkg2]: /path" lines of `dpkg-query -S` → (path, first package); diversion lines skipped.
std::vector<std::pair<std::string, std::string>> parse(const std::string& output);

/// The owning package of each of `paths` that one owns, from one call of the tool at `dpkgQuery`.
/// Empty when the tool is missing, fails or no path is given.
std::map<std::string, std::string> query(CommandRunner& runner, const std::string& dpkgQuery,
                                         const std::vector<std::string>& paths);

} // namespace PackageOwners
} // namespace nerul
