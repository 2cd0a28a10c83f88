/*
 * Reads the property list once on opening and answers from that copy, while localized strings are
 * searched on disk at each call. A folder without a readable Info.plist still opens, so the
 * queries check for a missing dictionary.
 */
#include "Applications/AppBundle.h"

#include "Applications/StringsFile.h"
#include "Core/FSUtil.h"

namespace nerul {

std::optional<AppBundle> AppBundle::open(const std::string& path) {
    if (!FSUtil::isDirectory(path)) return std::nullopt;
    AppBundle b;
    b.path_ = path;
    b.info_ = PropertyList::readDictionary(path + "/Contents/Info.plist");
    return b;
}

std::optional<std::string> AppBundle::bundleIdentifier() const {
    if (!info_) return std::nullopt;
    auto id = info_->stringFor("CFBundleIdentifier");
    if (!id || id->empty()) return std::nullopt;
    return id;
}

std::optional<std::map<std::string, std::string, std::less<>>>
AppBundle::localizedInfoStrings(const std::vector<std::string>& languages) const {
    std::vector<std::string> candidates;
    auto add = [&](std::string code) {
        if (code.empty()) return;
        for (const auto& c : candidates)
            if (c == code) return;
        candidates.push_back(std::move(code));
    };
    // "pt-BR" yields "pt-BR", "pt_BR" and "pt"; a plain "de" yields one candidate, since the
    // repeats are dropped.
    for (const std::string& lang : languages) {
        add(lang);
        std::string underscored = lang;
        for (char& c : underscored)
            if (c == '-') c = '_';
        add(underscored);
        add(lang.substr(0, lang.find_first_of("-_")));
    }
    if (info_)
        if (auto region = info_->stringFor("CFBundleDevelopmentRegion")) add(*region);
    add("en");
    add("English");
    add("Base");
    for (const std::string& code : candidates) {
        const std::string file = path_ + "/Contents/Resources/" + code + ".lproj/InfoPlist.strings";
        if (!FSUtil::fileExists(file)) continue;
        // The first readable table is returned whole, with no merging across languages; an
        // unreadable one only moves the search on.
        if (auto table = StringsFile::read(file)) return table;
    }
    return std::nullopt;
}

} // namespace nerul
