#pragma once
// The freedesktop.org Trash: the home Trash "$XDG_DATA_HOME/Trash" for items on its file system, and for
// items on other mounted file systems "$topdir/.Trash/$uid" (when "$topdir/.Trash" is a real folder with
// the sticky bit) or else "$topdir/.Trash-$uid", made when missing. Each trashed item gets an
// "info/NAME.trashinfo" with its original location (percent-encoded; relative to $topdir on other
// mounts) and the deletion time in local time, then is renamed into "files/NAME".

#include "Core/Clock.h"
#include "Platform/TrashService.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nerul {

class FreedesktopTrash final : public TrashService {
public:
    /// How paths map onto mounted file systems. The defaults ask the kernel; tests put a fixture folder
    /// in the place of another mount.
    struct Volumes {
        /// The device of the item itself (a link is not followed); none when it cannot be examined.
        std::function<std::optional<std::uint64_t>(const std::string& path)> deviceOf;
        /// The folder where the file system holding `path` (canonical, existing) is mounted.
        std::function<std::string(const std::string& path)> mountPointOf;
    };

    /// `dataHome` is $XDG_DATA_HOME (or its default); the home Trash is dataHome + "/Trash".
    FreedesktopTrash(std::string dataHome, std::shared_ptr<Clock> clock, uid_t uid = ::getuid(),
                     Volumes volumes = {});

    const std::string& homeTrash() const { return homeTrash_; }

    using TrashService::moveToTrash;
    /// The move happens relative to the item's open folder and the Trash's own folders, each opened
    /// without following links; the record's Path is the folder's real path at the move and the name.
    Expected<Moved, AppError> moveToTrash(const ItemAnchor& item) override;
    /// Both the item in the Trash and the destination's folder are reached without following links: a
    /// destination with a link on its way is refused.
    Expected<void, AppError> restore(const std::string& trashedPath, const std::string& destination) override;
    /// The "Path" of the item's .trashinfo, percent-decoded; a relative value is taken from the top folder
    /// of the volume the Trash folder belongs to.
    std::optional<std::string> recordedOriginalPath(const std::string& trashedPath) const override;

    /// The "Path" value of a .trashinfo: every byte other than unreserved characters and "/" as %XX.
    static std::string percentEncode(std::string_view path);
    /// The reverse of percentEncode; none for a malformed escape.
    static std::optional<std::string> percentDecode(std::string_view value);
    /// The "DeletionDate" value: local time, "YYYY-MM-DDThh:mm:ss", no zone.
    static std::string deletionDate(Date when);

    /// The kernel's answers: lstat's device, and the nearest folder up from `path` that is a mount root.
    static Volumes systemVolumes();

private:
    struct Target {
        std::string trashDir;
        std::string pathValue; ///< the original location as the info file records it (not yet encoded)
    };
    Expected<Target, AppError> targetFor(const std::string& original, std::uint64_t device,
                                         const std::string& name);
    std::optional<std::string> volumeTrash(const std::string& topDir) const;

    std::string homeTrash_;
    std::shared_ptr<Clock> clock_;
    uid_t uid_;
    Volumes volumes_;
};

} // namespace nerul
