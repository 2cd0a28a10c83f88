// The software inventory the engines give on this machine, or the discovery and sizing of a folder of
// application bundles: the programs the software benchmark times and the closing note quotes.
//   dovrek_inventory                 every installed application of this machine with its footprint
//   dovrek_inventory --no-sizes      the same without measuring (discovery alone)
//   dovrek_inventory --bundles PATH  discovery of the bundles in PATH, then their sizes 8 at a time

#include "Applications/AppDiscovery.h"
#include "Core/FSUtil.h"
#include "Platform/linux/LinuxPlatform.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

using namespace nerul;

namespace {

double since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

int main(int argc, char** argv) {
    const bool bundles = argc > 2 && std::strcmp(argv[1], "--bundles") == 0;
    const bool sizes = !(argc > 1 && std::strcmp(argv[1], "--no-sizes") == 0);
    AppDiscovery::Services s;
    s.metadata = LinuxPlatform::metadataIndex();
    if (bundles) {
        // Only the given folder: the other two application folders and the home lie nowhere.
        s.home = "/nonexistent-home";
        s.paths.applicationsFolder = argv[2];
        s.paths.systemApplicationsFolder = "/nonexistent-system";
    } else {
        s.home = FSUtil::homeDirectory();
        s.paths = PlatformPaths::fromEnvironment(s.home);
        s.desktopApplications = LinuxPlatform::installedApplications(CommandRunner::system());
    }
    const AppDiscovery discovery(s);
    const auto start = std::chrono::steady_clock::now();
    const auto apps = discovery.scan();
    const double found = since(start);
    AppDiscovery::SizeMap measured;
    if (sizes || bundles) discovery.fillBundleSizes(apps, [&](const AppDiscovery::SizeMap& m) { measured = m; });
    const double total = since(start);

    if (bundles) {
        long long bytes = 0;
        for (const auto& [id, size] : measured) bytes += size;
        std::printf("apps=%zu bytes=%lld discovery_s=%.3f total_s=%.3f\n", apps.size(), bytes, found, total);
        return apps.empty() ? 1 : 0;
    }
    std::printf("%-32s %-40s %-14s %-22s %12s  %s\n", "NAME", "ID", "SOURCE", "VERSION", "BYTES", "LOCATION");
    for (const auto& a : apps) {
        const auto it = measured.find(a.id);
        const std::string size = it == measured.end() ? "-" : std::to_string(it->second);
        std::printf("%-32s %-40s %-14s %-22s %12s  %s\n", a.name.c_str(), a.id.c_str(),
                    std::string(rawValue(a.source)).c_str(), a.version.c_str(), size.c_str(), a.bundleURL.c_str());
    }
    std::printf("\n%zu applications; discovery %.3f s, with sizes %.3f s\n", apps.size(), found, total);
    return 0;
}
