#pragma once
// Which icon stands in front of a process: its running application's icon, or else the icon of the
// application bundle holding its executable. Bundle icons, and bundles found missing, are remembered for
// the life of the application. The images themselves are loaded by the interface layer.

#include "Platform/ProcessTable.h"
#include "Platform/RunningApplications.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace nerul {

struct ProcessIcon {
    enum class Kind {
        themeName, ///< a name in the desktop's icon theme
        file,      ///< an image file
    };
    Kind kind = Kind::themeName;
    std::string value;
    friend bool operator==(const ProcessIcon&, const ProcessIcon&) = default;
};

class ProcessIconCache {
public:
    ProcessIconCache(std::shared_ptr<RunningApplications> apps, std::shared_ptr<ProcessTable> table);

    /// The application's cache, as the application installed it; none before that.
    static std::shared_ptr<ProcessIconCache> shared();
    static void setShared(std::shared_ptr<ProcessIconCache> cache);

    /// The icon for process `pid` whose executable is `path` (looked up when absent or empty). Safe
    /// from any thread.
    std::optional<ProcessIcon> icon(std::int32_t pid, const std::optional<std::string>& path = std::nullopt);

    /// The icon the desktop shows for an existing bundle: the image its Info.plist names in
    /// Contents/Resources, else the generic application icon.
    static ProcessIcon bundleIcon(const std::string& bundlePath);

private:
    std::shared_ptr<RunningApplications> apps_;
    std::shared_ptr<ProcessTable> table_;
    std::mutex lock_;
    std::unordered_map<std::string, ProcessIcon> cache_;
    std::unordered_set<std::string> negativeCache_;
};

} // namespace nerul
