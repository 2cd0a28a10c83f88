#pragma once
// The installed applications of the current user: the application bundles at the top level of the three
// application folders (first folder wins for one identifier) and the desktop applications of this machine,
// as records sorted by name. Later passes add last-used dates, footprint sizes and app-group counts; none
// of them changes a record, they return maps keyed by identifier.

#include "Applications/AppModels.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"

#include <functional>
#include <map>
#include <memory>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace nerul {

class AppDiscovery {
public:
    /// The name a file manager shows for a path (possibly localized, possibly without its extension).
    using DisplayNameProvider = std::function<std::string(const std::string& path)>;
    using SizeMap = std::unordered_map<std::string, std::int64_t>;

    struct Services {
        std::string home;   ///< empty: the user's home folder
        PlatformPaths paths;
        /// Desktop applications besides the bundles; none: bundles only.
        std::shared_ptr<const InstalledApplications> desktopApplications;
        /// Where last-used dates come from (required).
        std::shared_ptr<MetadataIndex> metadata;
        /// Empty: the file's own name.
        DisplayNameProvider displayName;
        /// The localizations preferred for names, most preferred first; empty: the interface language.
        std::vector<std::string> languages;
    };

    explicit AppDiscovery(Services services = {});

    /// "/Applications", "/System/Applications" and ~/Applications (their configured places).
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }
    const std::string& home() const { return s_.home; }
    const PlatformPaths& paths() const { return s_.paths; }

    /// Every installed application once, sorted by name (stable, localized, without case).
    std::vector<AppRecord> scan() const;

    /// Last-used dates from the metadata index, asked 50 identifiers at a time, one query after another.
    std::map<std::string, Date> batchLastUsed(const std::vector<std::string>& bundleIDs) const;
    /// The same for records, so that the index can also go by a desktop application's entry, names and
    /// program file.
    std::map<std::string, Date> batchLastUsedFor(const std::vector<AppRecord>& apps) const;

    /// Measures every record whose bundleSize is 0, at most 8 at once; `onUpdate` gets the map so far
    /// after every 8th result, when the last measurement ends, and once more at the end. Called on the
    /// caller's thread, one call at a time.
    void fillBundleSizes(const std::vector<AppRecord>& apps, const std::function<void(const SizeMap&)>& onUpdate,
                         std::stop_token stop = {}) const;

    /// The bundle (or the package's installed size) plus the application's own items in the Library and
    /// their Linux twins, each location counted once.
    std::int64_t totalAppSize(const AppRecord& app) const;

    /// How many records declare each app-group identifier.
    static std::map<std::string, int> groupContainerReferenceCounts(const std::vector<AppRecord>& apps);

    /// The record of one bundle; none when it has no identifier. `folder` is the search folder it was
    /// listed in.
    std::optional<AppRecord> recordForBundle(const std::string& folder, const std::string& entryName) const;

    /// The record of one desktop application.
    static AppRecord recordForDesktopApplication(const InstalledApplication& app);

private:
    Services s_;
    std::vector<std::string> searchPaths_;
};

/// The entry names of a folder in listing order, hidden ones included; empty when it cannot be listed
/// (`listed` tells the two apart).
std::vector<std::string> listEntries(const std::string& folder, bool* listed = nullptr);

} // namespace nerul
