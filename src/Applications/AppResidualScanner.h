#pragma once
// What one application keeps on disk for the current user (its bundle, the items named after its
// identifier under ~/Library and their Linux twins, its group containers), and the data that applications
// no longer installed left behind. Only reads.

#include "Applications/AppDiscovery.h"
#include "Applications/AppModels.h"
#include "Core/Clock.h"
#include "Core/Shell.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessSnapshot.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace nerul {

class AppResidualScanner {
public:
    struct Services {
        std::string home; ///< empty: the user's home folder
        PlatformPaths paths;
        std::shared_ptr<CommandRunner> runner;            ///< required
        std::shared_ptr<const ProcessSnapshot> processes; ///< required
        std::shared_ptr<Clock> clock;                     ///< required
        /// The desktop applications whose data the Linux folders may hold; none: only the identifiers
        /// the caller names and the Flatpak installations count as installed.
        std::shared_ptr<const InstalledApplications> desktopApplications;
    };

    explicit AppResidualScanner(Services services = {});

    const std::string& home() const { return s_.home; }

    /// The footprint of one identifier in the order bundle, Library rows, Linux twins, group containers.
    /// `installedApps` supplies the application's name and aliases for the Linux twins.
    std::vector<ResidualItem> scan(const std::string& bundleID, const std::optional<std::string>& bundleURL,
                                   const std::map<std::string, int>& groupRefs,
                                   const std::vector<AppRecord>& installedApps) const;
    /// The footprint summed per category; the bundle is looked up by identifier.
    AppSizeBreakdown sizeBreakdown(const AppRecord& app, const std::map<std::string, int>& groupRefs) const;
    /// The first bundle directly inside the discovery folders whose identifier is `bundleID`.
    std::optional<std::string> bundleURL(const std::string& bundleID) const;

    /// Data of applications neither installed nor running, untouched for 30 days, above 1024 bytes: in the
    /// Library, entries the metadata index finds no application for; in the Linux folders, the Flatpak
    /// folder of an id no longer installed and XDG folders named by an application id that no installed
    /// application (desktop entry, Flatpak or package) may own.
    std::vector<ResidualItem> orphanLeftovers(const std::set<std::string>& installedBundleIDs) const;
    /// Days an orphan must have stayed untouched before it is reported.
    static constexpr int orphanMinimumAgeDays = 30;
    /// Where `orphanLeftovers` looks, in its order: the Linux folders it is given, and the Library's
    /// folders that exist (a home without a Library has none to speak of).
    std::vector<std::string> orphanPlaces() const;
    /// Shaped like an application id: three or more dot-separated pieces of letters, digits, "_" and "-",
    /// none starting with a digit.
    static bool isApplicationID(std::string_view name);
    /// The items for which no application with the owner's identifier is found (at most 8 queries at once).
    std::vector<ResidualItem> filterBySpotlight(const std::vector<ResidualItem>& items) const;

    /// The query that finds application bundles of `owner` (letter case ignored, matched literally).
    static std::string spotlightQuery(const std::string& owner);
    /// Password managers, authenticators, SSH, VPN clients and keychains.
    static bool isSensitive(const std::string& owner);

private:
    std::vector<ResidualItem> scanFor(const std::string& bundleID,
                                      const std::optional<std::string>& bundleURL,
                                      const std::map<std::string, int>& groupRefs,
                                      const AppRecord* app) const;

    Services s_;
};

} // namespace nerul
