/*
 * Asks dpkg-query which packages own a set of files and turns its text output into a map from path
 * to package. The tool runs once for the whole set, and what it printed goes through parse.
 */
#include "Platform/PackageOwners.h"

#include "Core/FSUtil.h"
#include "Core/Shell.h"
#include "Core/TextUtil.h"

namespace nerul::PackageOwners {

std::vector<std::pair<std::string, std::string>> parse(const std::string& output) {
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string_view line : splitLines(output)) {
        const size_t sep = line.find(": /");
        if (sep == std::string_view::npos || line.starts_with("diversion by")) continue;
        std::string_view pkg = line.substr(0, sep);
        // Reduces the owner list to one bare name: "libc6:amd64, libc6:i386" is cut at the comma
        // to "libc6:amd64", then at the colon to "libc6".
        pkg = trim(pkg.substr(0, pkg.find(',')));
        pkg = pkg.substr(0, pkg.find(':'));
        if (pkg.empty()) continue;
        out.emplace_back(std::string(trim(line.substr(sep + 2))), std::string(pkg));
    }
    return out;
}

std::map<std::string, std::string> query(CommandRunner& runner, const std::string& dpkgQuery,
                                         const std::vector<std::string>& paths) {
    // Filled with emplace, so the first package reported for a path stays.
    std::map<std::string, std::string> owners;
    if (paths.empty() || !FSUtil::fileExists(dpkgQuery)) return owners;
    std::vector<std::string> args{"-S"};
    args.insert(args.end(), paths.begin(), paths.end());
    // dpkg-query exits 1 when some path has no owner but still prints the others.
    if (auto out = runner.run(dpkgQuery, args, 30.0))
        for (auto& [path, pkg] : parse(*out)) owners.emplace(std::move(path), std::move(pkg));
    return owners;
}

} // namespace nerul::PackageOwners
