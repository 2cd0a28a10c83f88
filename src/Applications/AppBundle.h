#pragma once
// An application bundle on disk: "<Name>.app/Contents/Info.plist", its localized strings under
// "Contents/Resources/<language>.lproj/InfoPlist.strings", and the App Store receipt.

#include "Core/PropertyList.h"

#include <optional>
#include <string>
#include <vector>

namespace nerul {

class AppBundle {
public:
    /// None when `path` is not a folder.
    static std::optional<AppBundle> open(const std::string& path);

    const std::string& path() const { return path_; }
    /// The Info dictionary; none when the bundle has none or it is not a dictionary.
    const std::optional<PlistValue>& infoDictionary() const { return info_; }
    std::optional<std::string> bundleIdentifier() const;
    /// The strings of the best localization for `languages` (most preferred first), then the bundle's
    /// development region, English and Base; none when no InfoPlist.strings can be read.
    std::optional<std::map<std::string, std::string, std::less<>>>
    localizedInfoStrings(const std::vector<std::string>& languages) const;

private:
    std::string path_;
    std::optional<PlistValue> info_;
};

} // namespace nerul
