/*
 * Builds the list of installed applications from the bundle folders and an optional desktop
 * source, and looks up last use and sizes on request. The first record with an identifier wins, so
 * a bundle takes precedence over a desktop application with the same one. Sizes are measured by
 * worker threads that pass results through a locked queue to the calling thread, which alone fills
 * the map and runs the callback. The constructor fills in missing services first, because the
 * search paths and the size code build on the home folder.
 */
#include "Applications/AppDiscovery.h"

#include "Applications/AppBundle.h"
#include "Applications/AppDataTwins.h"
#include "Core/Collation.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_set>

namespace nerul {

// An empty result means either an empty folder or one that could not be opened; `listed` tells
// them apart. The order is the directory's own.
std::vector<std::string> listEntries(const std::string& folder, bool* listed) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (listed) *listed = d != nullptr;
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        out.emplace_back(n);
    }
    closedir(d);
    return out;
}

namespace {

// A path that cannot be measured counts as 0, so one failure does not spoil a whole total.
std::int64_t logicalSize(const std::string& path, std::stop_token stop = {}) {
    auto r = FSUtil::sizeAndCount(path, FSUtil::SizeMode::logical, {}, stop);
    return r ? r->size : 0;
}

// The empty check matters: an empty prefix would otherwise match every path, and an unset folder
// would claim all bundles.
bool hasPrefix(const std::string& path, const std::string& prefix) {
    return !prefix.empty() && path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

AppDiscovery::AppDiscovery(Services services) : s_(std::move(services)) {
    if (s_.home.empty()) s_.home = FSUtil::homeDirectory();
    // This default returns the file name, whose stem equals the bundle's, so recordForBundle goes
    // on to the Info dictionary for the name.
    if (!s_.displayName) s_.displayName = [](const std::string& path) { return FSUtil::lastPathComponent(path); };
    if (s_.languages.empty()) s_.languages = {L10n::language()};
    searchPaths_ = {s_.paths.applicationsFolder, s_.paths.systemApplicationsFolder,
                    FSUtil::appendingPathComponent(s_.home, "Applications")};
}

std::optional<AppRecord> AppDiscovery::recordForBundle(const std::string& folder, const std::string& entry) const {
    const std::string url = FSUtil::appendingPathComponent(folder, entry);
    auto bundle = AppBundle::open(url);
    if (!bundle) return std::nullopt;
    auto id = bundle->bundleIdentifier();
    // The identifier is the key for removing duplicates and for the container path, so a bundle
    // without one is left out.
    if (!id) return std::nullopt;
    const auto& info = bundle->infoDictionary();

    AppRecord r;
    r.id = *id;
    r.bundleURL = url;
    const bool receipt = FSUtil::itemExists(url + "/Contents/_MASReceipt/receipt");
    const bool cask = std::any_of(s_.paths.caskroomFolders.begin(), s_.paths.caskroomFolders.end(),
                                  [&](const std::string& p) { return hasPrefix(url, p); });
    r.systemApp = hasPrefix(folder, s_.paths.systemFolderPrefix);
    // A store receipt outranks a location in a Caskroom folder when both apply.
    r.source = receipt ? AppSource::appStore : cask ? AppSource::homebrew : AppSource::unknown;
    r.ownershipUnknown = !info.has_value();
    std::optional<std::string> version;
    if (info) {
        r.appGroupIDs = info->stringArrayFor("com.apple.security.application-groups").value_or(std::vector<std::string>{});
        version = info->stringFor("CFBundleShortVersionString");
        r.category = info->stringFor("LSItemContentTypes");
    }
    if (version) r.version = std::move(*version);
    else r.version.assign(1, '-');

    // The name: the shown name when it says more than the file's stem, else the Info dictionary's.
    const std::string stem = FSUtil::deletingPathExtension(entry);
    const std::string shown = FSUtil::deletingPathExtension(s_.displayName(url));
    // A file "Foo.app" shown as "Foo" adds nothing, so the bundle's own names are asked; shown as
    // "Bar", that name is taken at once.
    if (!shown.empty() && shown != stem && shown != *id) {
        r.name = shown;
    } else {
        std::optional<std::string> chosen;
        const auto localized = bundle->localizedInfoStrings(s_.languages);
        // All localized values go before the plain ones, so a localized CFBundleName beats an
        // unlocalized CFBundleDisplayName. Empty strings are passed over.
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            if (chosen || !localized) break;
            if (auto it = localized->find(key); it != localized->end() && !it->second.empty()) chosen = it->second;
        }
        for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
            if (chosen || !info) break;
            if (auto v = info->stringFor(key); v && !v->empty()) chosen = v;
        }
        // With no name in the bundle the shown name serves even when it equals the stem or the
        // identifier; the stem is the last resort.
        r.name = chosen ? *chosen : shown.empty() ? stem : shown;
    }
    // Only the path is composed here; nothing checks that the folder exists.
    r.containerURL = s_.home + "/Library/Containers/" + *id;
    return r;
}

AppRecord AppDiscovery::recordForDesktopApplication(const InstalledApplication& app) {
    AppRecord r;
    r.id = app.id;
    r.bundleURL = app.location;
    r.name = app.name;
    r.version = app.version.empty() ? "-" : app.version;
    switch (app.kind) {
    case InstalledApplication::Kind::flatpak: r.source = AppSource::flatpak; break;
    case InstalledApplication::Kind::systemPackage: r.source = AppSource::systemPackage; break;
    case InstalledApplication::Kind::local: r.source = AppSource::local; break;
    }
    // The package manager owns what a package installed: shown like the system's own applications.
    r.systemApp = app.kind == InstalledApplication::Kind::systemPackage;
    r.icon = app.icon;
    r.desktopEntry = app.desktopEntry;
    r.aliases = app.aliases;
    r.packageName = app.packageName;
    r.packages = app.packages;
    r.flatpakUserInstallation = app.userInstallation;
    // When set, this figure makes totalAppSize skip measuring the location on disk.
    r.packageSize = app.size;
    return r;
}

std::vector<AppRecord> AppDiscovery::scan() const {
    std::vector<AppRecord> result;
    std::unordered_set<std::string> seen;
    for (const std::string& folder : searchPaths_) {
        if (!FSUtil::isDirectory(folder)) continue;
        for (const std::string& entry : listEntries(folder)) {
            if (!entry.ends_with(".app")) continue;
            auto record = recordForBundle(folder, entry);
            // The identifier is recorded only once a record exists, so an unusable bundle does not
            // block a later one. With the same identifier in two folders, the earlier search path
            // wins.
            if (!record || !seen.insert(record->id).second) continue;
            result.push_back(std::move(*record));
        }
    }
    if (s_.desktopApplications) {
        for (const InstalledApplication& app : s_.desktopApplications->list()) {
            if (app.id.empty() || !seen.insert(app.id).second) continue;
            result.push_back(recordForDesktopApplication(app));
        }
    }
    // Equal names keep the order in which they were found, since the sort is stable.
    std::stable_sort(result.begin(), result.end(), [](const AppRecord& a, const AppRecord& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) < 0;
    });
    return result;
}

// These records carry the identifier alone, so the usage lookup gets no name, alias or location to
// go by.
std::map<std::string, Date> AppDiscovery::batchLastUsed(const std::vector<std::string>& bundleIDs) const {
    std::vector<AppRecord> apps(bundleIDs.size());
    for (size_t i = 0; i < bundleIDs.size(); ++i)
        apps[i].id = bundleIDs[i];
    return batchLastUsedFor(apps);
}

std::map<std::string, Date> AppDiscovery::batchLastUsedFor(const std::vector<AppRecord>& apps) const {
    std::map<std::string, Date> out;
    // Queries go out in groups: 120 applications make batches of 50, 50 and 20.
    constexpr size_t kBatch = 50;
    for (size_t start = 0; start < apps.size(); start += kBatch) {
        std::vector<UsageSubject> batch;
        for (size_t i = start; i < std::min(start + kBatch, apps.size()); ++i)
            batch.push_back(
                {apps[i].id, apps[i].name, apps[i].aliases, apps[i].desktopEntry, apps[i].bundleURL});
        for (const MetadataItem& item : s_.metadata->usage(batch, 5.0)) {
            if (!item.bundleIdentifier) continue;
            // An item without a time adds no entry, so callers must read a missing key as unknown.
            // A later item with the same identifier overwrites the earlier one.
            if (item.lastUsedSeconds) out[*item.bundleIdentifier] = dateFromSeconds(*item.lastUsedSeconds);
        }
    }
    return out;
}

void AppDiscovery::fillBundleSizes(const std::vector<AppRecord>& apps,
                                   const std::function<void(const SizeMap&)>& onUpdate, std::stop_token stop) const {
    // Holds pointers into the caller's vector, which must not change until this blocking call
    // returns.
    std::vector<const AppRecord*> pending;
    for (const AppRecord& a : apps)
        if (a.bundleSize == 0) pending.push_back(&a);
    if (pending.empty()) return;

    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<std::string, std::int64_t>> finished;
    std::atomic<size_t> next{0};
    const size_t workers = std::min<size_t>(8, pending.size());
    {
        // The threads use the mutex, queue and counter by reference. Leaving this block joins them
        // while those objects still exist.
        std::vector<std::jthread> pool;
        pool.reserve(workers);
        for (size_t w = 0; w < workers; ++w) {
            pool.emplace_back([&] {
                // The atomic increment gives each index to one worker; a worker ends when its
                // index passes the last one.
                for (size_t i = next++; i < pending.size(); i = next++) {
                    // After a stop request the remaining applications still deliver a result of 0,
                    // because the loop below waits for one result per pending application and
                    // would otherwise hang. A measurement already running is finished first, as it
                    // takes no stop token.
                    const std::int64_t bytes = stop.stop_requested() ? 0 : totalAppSize(*pending[i]);
                    std::lock_guard g(m);
                    finished.emplace_back(pending[i]->id, bytes);
                    cv.notify_one();
                }
            });
        }
        SizeMap map;
        for (size_t done = 0; done < pending.size(); ++done) {
            std::pair<std::string, std::int64_t> result;
            {
                std::unique_lock lock(m);
                // The condition also covers results queued before the wait began and wake-ups
                // without cause.
                cv.wait(lock, [&] { return !finished.empty(); });
                result = std::move(finished.front());
                finished.pop_front();
            }
            map[result.first] = result.second;
            // Each update passes the whole map so far: 20 distinct identifiers are reported at
            // sizes 8, 16 and 20. The lock is already released, so a slow callback does not hold
            // up the workers.
            if (map.size() % 8 == 0 || done + 1 == pending.size()) onUpdate(map);
        }
        onUpdate(map);
    }
}

std::int64_t AppDiscovery::totalAppSize(const AppRecord& app) const {
    std::int64_t total = 0;
    // Paths already added. When identifier and name are equal, "Caches/" plus either is one path
    // and must count once. Only identical paths are caught, not one folder inside another.
    std::set<std::string> counted;
    // A package's files are spread over the system: its own figure stands for the bundle.
    total += app.packageSize ? *app.packageSize : logicalSize(app.bundleURL);
    counted.insert(app.bundleURL);
    const std::string library = FSUtil::appendingPathComponent(s_.home, "Library");
    const std::string& id = app.id;
    const std::string& name = app.name;
    const std::vector<std::string> candidates{
        "Containers/" + id,        "Application Support/" + id, "Application Support/" + name,
        "Caches/" + id,            "Caches/" + name,            "Preferences/" + id + ".plist",
        "Saved Application State/" + id + ".savedState",        "WebKit/" + id,
        "Logs/" + id,              "Logs/" + name};
    for (const std::string& rel : candidates) {
        const std::string path = library + "/" + rel;
        if (counted.count(path) || !FSUtil::fileExists(path)) continue;
        counted.insert(path);
        total += logicalSize(path);
    }
    // Twins found by a loose name match add to the total just as exact ones do, since the exact
    // flag is not consulted.
    for (const auto& twin : AppDataTwins::locations(s_.paths, id, name, app.aliases, app.desktopEntry)) {
        if (!counted.insert(twin.path).second) continue;
        total += logicalSize(twin.path);
    }
    return total;
}

// A count of 1 means a single application lists the group; groups that none lists have no entry.
std::map<std::string, int> AppDiscovery::groupContainerReferenceCounts(const std::vector<AppRecord>& apps) {
    std::map<std::string, int> counts;
    for (const AppRecord& a : apps)
        for (const std::string& g : a.appGroupIDs) ++counts[g];
    return counts;
}

} // namespace nerul
