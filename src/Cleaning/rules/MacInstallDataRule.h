#pragma once
// The folder an interrupted or finished system installation leaves at the root of the start-up volume,
// offered as one item only when no installation is under way or about to happen: the folder exists, no
// system update is pending, it has not been modified for 14 days, no installer runs and the system's own
// signals can be read.
//
// The folder lies outside the user's areas, so the path-safety gate refuses it wherever it is judged: the
// engine's re-check counts it as protected and it never reaches the candidates. The rule itself does not
// consult the gate.

#include "Cleaning/CleanRule.h"
#include "Platform/PlatformPaths.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nerul {

/// Access to the process-wide flag that says whether the system's own signals can be read: the machine
/// name the kernel reports is not empty. The flag is computed once, on first use, and never again.
class Signals {
public:
    static const Signals& shared();
    bool systemSignalsAvailable() const;

    /// The flag for a kernel machine field of `size` bytes: the bytes before the first zero byte, each read
    /// as the character of the same value (U+0000 to U+00FF), trimmed of white space and line breaks, are
    /// not empty.
    static bool machineNameAvailable(const char* field, std::size_t size);

private:
    Signals() = default;
};

class MacInstallDataRule final : public CleanRule {
public:
    /// The folder is `paths.macInstallData`.
    explicit MacInstallDataRule(const PlatformPaths& paths = {});

    const std::string& installPath() const { return installPath_; }
    /// Seconds since the folder's last modification below which it counts as recent.
    double recentThreshold() const { return recentThreshold_; }

    RuleItems scan(const ScanContext& context) const override;

private:
    std::string installPath_;
    double recentThreshold_;
};

} // namespace nerul
