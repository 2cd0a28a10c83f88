/*
 * Finds a process's icon in two steps. The running application's own entry is asked on every call;
 * only when that gives nothing is the executable's path cut back to its bundle and the bundle
 * examined on disk. Bundle results, the generic fallback included, go into a map and missing
 * bundles into a set. One mutex guards both and is released while the disk is read.
 */
#include "Monitor/ProcessIconCache.h"
#include "Core/PropertyList.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/SharedInstance.h"

#include <cstdlib>

namespace nerul {

namespace {

// An absolute path such as /opt/tool/icon.png is an image file; anything else, such as
// text-editor, is a theme name.
ProcessIcon iconFromEntry(const std::string& icon) {
    if (!icon.empty() && icon.front() == '/') return {ProcessIcon::Kind::file, icon};
    return {ProcessIcon::Kind::themeName, icon};
}

std::optional<std::string> plistString(const std::string& plistPath, const char* key) {
    const auto plist = PropertyList::readDictionary(plistPath);
    return plist ? plist->stringFor(key) : std::nullopt;
}

} // namespace

ProcessIconCache::ProcessIconCache(std::shared_ptr<RunningApplications> apps,
                                   std::shared_ptr<ProcessTable> table)
    : apps_(std::move(apps)), table_(std::move(table)) {}

namespace {
SharedInstance<ProcessIconCache>& sharedCache() {
    static SharedInstance<ProcessIconCache> instance(SharedInstance<ProcessIconCache>::Replaced::keptAlive);
    return instance;
}
} // namespace

std::shared_ptr<ProcessIconCache> ProcessIconCache::shared() {
    return sharedCache().get([] { return std::shared_ptr<ProcessIconCache>(); });
}

void ProcessIconCache::setShared(std::shared_ptr<ProcessIconCache> cache) {
    sharedCache().set(std::move(cache));
}

ProcessIcon ProcessIconCache::bundleIcon(const std::string& bundlePath) {
    if (auto file = plistString(bundlePath + "/Contents/Info.plist", "CFBundleIconFile");
        file && !file->empty()) {
        // A name with a slash, or "..", would lead out of Contents/Resources and is passed over.
        // AppIcon becomes AppIcon.icns, while AppIcon.png keeps its extension.
        if (file->find('/') == std::string::npos && *file != "..") {
            std::string image = bundlePath + "/Contents/Resources/" + *file;
            if (FSUtil::pathExtension(*file).empty()) image += ".icns";
            if (FSUtil::fileExists(image)) return {ProcessIcon::Kind::file, image};
        }
    }
    return {ProcessIcon::Kind::themeName, "application-x-executable"};
}

std::optional<ProcessIcon> ProcessIconCache::icon(std::int32_t pid, const std::optional<std::string>& path) {
    if (const auto app = apps_->application(pid); app && !app->icon.empty()) return iconFromEntry(app->icon);

    std::string executable;
    if (path && !path->empty())
        executable = *path;
    else if (auto p = table_->executablePath(pid); p && !p->empty())
        executable = std::move(*p);
    else
        return std::nullopt;

    // The first ".app" counts, so a helper in /a/Main.app/Contents/Helper.app/run gets the icon of
    // /a/Main.app.
    const auto dotApp = executable.find(".app");
    if (dotApp == std::string::npos) return std::nullopt;
    const std::string bundle = executable.substr(0, dotApp + 4);
    {
        std::lock_guard lock(lock_);
        if (const auto it = cache_.find(bundle); it != cache_.end()) return it->second;
        if (negativeCache_.contains(bundle)) return std::nullopt;
    }
    // Two threads may get here with the same new bundle; both resolve it and the later result
    // stands.
    if (FSUtil::fileExists(bundle)) {
        auto icon = bundleIcon(bundle);
        std::lock_guard lock(lock_);
        cache_[bundle] = icon;
        return icon;
    }
    std::lock_guard lock(lock_);
    negativeCache_.insert(bundle);
    return std::nullopt;
}

} // namespace nerul
