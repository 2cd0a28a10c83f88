#pragma once
// The single allow-or-deny decision for every path the system might remove. A validator is bound to
// one home folder and one scope; it reads the file system only to canonicalize the path and reads the
// user's protected paths from the settings store at every evaluation. It never changes anything.

#include "Core/FileItem.h"
#include "Platform/PlatformPaths.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

class SettingsStore;
namespace ProtectedPathRegistry {
struct ProtectedTwins;
}

enum class SafetyScope {
    clean,     ///< the user's own areas: the home folder and the temporary areas
    uninstall, ///< as clean, plus application bundles in the system-wide applications folder
    /// Only the copy a switched-off login item leaves: a "….disabled" file directly inside the user's
    /// launch agents, autostart folder or a systemd user "….wants" folder (folders every other scope
    /// refuses), and never one the user protected.
    loginItems,
};

struct SafetyVerdict {
    bool allow = true;
    std::optional<ProtectReason> reason;
    std::optional<std::string> detail;

    friend bool operator==(const SafetyVerdict&, const SafetyVerdict&) = default;
};

class PathSafetyValidator {
public:
    /// `homePath` is the canonical home folder without a trailing slash. The user's protected paths are
    /// read from `settings` at each evaluation; without a store the validator throws std::logic_error.
    /// `paths` names the XDG locations whose sensitive folders are refused too; one left empty is taken at
    /// its default place below the home folder.
    PathSafetyValidator(std::string homePath, SafetyScope scope,
                        std::shared_ptr<const SettingsStore> settings, const PlatformPaths& paths = {});

    const std::string& homePath() const { return homePath_; }
    SafetyScope scope() const { return scope_; }

    /// Judges the canonical form of `path`. Never fails; callable from any thread.
    SafetyVerdict evaluate(std::string_view path) const;

    /// The canonical form of a path: "." and ".." removed textually, symbolic links resolved in every
    /// component that exists (a missing or unreadable component ends the resolution; the rest stays as
    /// written), then a leading "/private" dropped when the shortened path names an existing item. No
    /// trailing slash. The empty text stays empty.
    static std::string canonicalPath(std::string_view path);
    /// The canonical path of the current user's home folder.
    static std::string canonicalHomePath();

private:
    std::string homePath_;
    SafetyScope scope_;
    std::shared_ptr<const SettingsStore> settings_;
    std::shared_ptr<const ProtectedPathRegistry::ProtectedTwins> twins_; // shared by copies
    std::string configHome_; ///< $XDG_CONFIG_HOME, for the login-item folders
};

} // namespace nerul
