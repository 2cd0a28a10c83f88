#pragma once
// What starts automatically for this user: launchd property lists of the user's and the system's
// LaunchAgents and the system's LaunchDaemons (disabled ones renamed to "….disabled" included), the
// background-items store, and where Linux keeps the same: XDG autostart entries of the user and of the
// system, and the user's enabled systemd units. Toggling renames the file (".disabled"), or for a system
// autostart entry writes the user's own copy with Hidden=true; folders the user cannot write are changed
// through pkexec with an argument vector, after the paths are checked once more.

#include "Core/AppError.h"
#include "Core/Clock.h"
#include "Core/Expected.h"
#include "Core/Shell.h"
#include "Platform/PlatformPaths.h"
#include "Safety/OperationJournal.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nerul {

class SettingsStore;
class TrashService;

enum class LoginItemKind { loginItem, launchAgent, launchDaemon, backgroundItem };
inline constexpr std::array allLoginItemKinds{LoginItemKind::loginItem, LoginItemKind::launchAgent,
                                              LoginItemKind::launchDaemon, LoginItemKind::backgroundItem};
std::string_view rawValue(LoginItemKind v);
std::optional<LoginItemKind> loginItemKindFromRaw(std::string_view raw);

enum class LoginItemOrigin { system, thirdParty, unknown };
std::string_view rawValue(LoginItemOrigin v);
std::optional<LoginItemOrigin> loginItemOriginFromRaw(std::string_view raw);

/// What file describes the item.
enum class LoginItemFormat {
    propertyList, ///< a launchd property list (or the background-items store)
    desktopEntry, ///< an XDG autostart entry
    systemdUnit,  ///< a systemd user unit enabled in a ".wants" folder
};

struct LoginItemRecord {
    std::string id;
    std::string label;
    std::string program;
    LoginItemKind kind = LoginItemKind::launchAgent;
    LoginItemOrigin origin = LoginItemOrigin::unknown;
    std::string plistURL;
    bool disabled = false;
    bool runAtLoad = false;
    LoginItemFormat format = LoginItemFormat::propertyList;
    /// The Debian package that installed a system autostart entry; empty for everything else.
    std::string package;

    std::string displayName() const;
    std::string purposeHint() const;
    std::string impactAdvice() const;
    std::string vendorName() const;
    std::optional<std::string> appBundleURL() const;

    friend bool operator==(const LoginItemRecord&, const LoginItemRecord&) = default;
};

struct LoginItemError {
    /// `copyKept`: the item's other copy (an old ".disabled" one, or the disabled copy beside a live file
    /// that came back) could not go to the Trash, for `reason`; nothing was changed.
    enum class Kind { managedBySystem, permissionDenied, copyKept };
    Kind kind = Kind::managedBySystem;
    std::string displayName;
    std::string reason;

    std::string errorDescription() const;
    friend bool operator==(const LoginItemError&, const LoginItemError&) = default;
};

/// A toggle's failure: refused by the item's kind, or the file system's (or the elevation's) own error.
using LoginToggleError = std::variant<LoginItemError, AppError>;
std::string errorDescription(const LoginToggleError& e);

class LoginItemsScanner {
public:
    struct Services {
        std::string home; ///< empty: the user's home folder
        PlatformPaths paths;
        std::shared_ptr<CommandRunner> runner;         ///< runs pkexec
        std::shared_ptr<OperationJournal> journal;     ///< required: takes every switch
        std::shared_ptr<const SettingsStore> settings; ///< required: the user's protected paths
        std::shared_ptr<Clock> clock;                  ///< required
        std::shared_ptr<TrashService> trash;           ///< none: nothing goes to the Trash
        /// Whether the current user may write into a folder; empty: access(W_OK).
        std::function<bool(const std::string& folder)> isWritable;
        /// The interface locale for names of autostart entries; empty: the interface language.
        std::string locale;
    };

    explicit LoginItemsScanner(Services services = {});

    /// Location by location (user agents, system agents, system daemons, user autostart, system autostart,
    /// systemd user units), names ascending, then the background items in store order. Moves the
    /// ".disabled" copy of an item whose live file is beside it to the Trash.
    std::vector<LoginItemRecord> scan() const;
    std::vector<LoginItemRecord> scanBackgroundItems() const;

    /// Turns the item off or back on and journals it. Every step is checked: a step that is refused or
    /// fails (the administrator prompt dismissed, the old copy kept by the gate, a rename) ends the toggle
    /// with its reason and a journal record of the failure, and no file is ever renamed over another.
    /// Items only the system may change are refused before anything is tried, and are not journaled.
    Expected<void, LoginToggleError> toggle(const LoginItemRecord& item) const;

    /// The store of background items under the home folder.
    std::string backgroundItemsStore() const;

    // The privileged steps, and the command texts of the elevation through AppleScript.
    /// The path as one literal word of a POSIX shell.
    static std::string shellQuote(std::string_view path);
    /// The text as an AppleScript string literal.
    static std::string appleScriptString(std::string_view text);
    /// `do shell script "…" with administrator privileges` of a remove (one path) or rename (two paths).
    static std::string privilegedRemoveScript(const std::string& path);
    static std::string privilegedRenameScript(const std::string& from, const std::string& to);
    /// True when `path` may be handed to an elevated program: directly inside one of the launchd folders,
    /// named "….plist" or "….plist.disabled", and not a symbolic link.
    bool isPrivilegedTarget(const std::string& path) const;

private:
    Expected<bool, AppError> privilegedRename(const std::string& from, const std::string& to) const;
    Expected<bool, AppError> privilegedRemove(const std::string& path) const;
    Expected<void, LoginToggleError> toggleSystemAutostart(const LoginItemRecord& item) const;
    /// The switch's record: `disabled` tells which way it went; `failure`, when given, is why it did not.
    void journal(Date start, bool disabled, const std::optional<std::string>& failure = std::nullopt) const;
    /// Moves a ".disabled" copy in one of the user's folders to the Trash through the removal service
    /// (scope loginItems; no journal record: the switch it belongs to has its own). None when it went,
    /// else why it stays.
    std::optional<std::string> discardCopy(const std::string& path) const;
    std::string userAutostart() const;
    std::string userUnits() const;

    Services s_;
};

} // namespace nerul
