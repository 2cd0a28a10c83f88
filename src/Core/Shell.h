#pragma once
// Runs outside programs: no shell, arguments passed as given, a time limit, standard output read to its
// end up to a size limit, standard error drained. At the time limit the program's process group gets
// SIGTERM and, a short grace later, SIGKILL; reading then stops and what was printed so far is returned.
// Past the size limit the process group is killed at once and the call fails: nothing unbounded is kept.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

/// How much standard output a call keeps unless told otherwise.
inline constexpr std::size_t kDefaultOutputLimit = std::size_t{64} << 20;

struct ShellResult {
    std::string output;             ///< standard output, byte for byte as the program wrote it
    std::string errorOutput;        ///< the first 64 KiB of standard error (diagnostics only)
    std::optional<int> exitStatus;  ///< set when the program exited normally
    std::optional<int> termSignal;  ///< set when a signal ended it
    bool timedOut = false;          ///< the time limit was reached

    /// Standard output as text: every ill-formed UTF-8 sequence replaced by U+FFFD, the rest kept.
    std::string text() const;
};

/// The runner engines are given, so tests can put scripted tools in place of real ones.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    /// Fails when the program cannot be started or prints more than `outputLimit` bytes.
    virtual Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                                    double timeoutSeconds, std::size_t outputLimit) = 0;
    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds) {
        return execute(path, args, timeoutSeconds, kDefaultOutputLimit);
    }
    /// Standard output only, as text, whatever the exit status.
    Expected<std::string, AppError> run(const std::string& path, const std::vector<std::string>& args,
                                        double timeoutSeconds, std::size_t outputLimit = kDefaultOutputLimit);

    /// Runs real programs. The composition root makes it and hands it on; engines take their runner as
    /// an argument.
    static std::shared_ptr<CommandRunner> system();
};

namespace Shell {

/// The grace between SIGTERM and SIGKILL at the time limit.
inline constexpr double defaultGraceSeconds = 1.0;

/// Standard output only, as text, whatever the exit status.
Expected<std::string, AppError> run(const std::string& path, const std::vector<std::string>& args,
                                    double timeoutSeconds, std::size_t outputLimit = kDefaultOutputLimit);
Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                        double timeoutSeconds, double graceSeconds = defaultGraceSeconds,
                                        std::size_t outputLimit = kDefaultOutputLimit);

/// Where a tool runs from: `path` itself when it is executable, else the same base name on PATH
/// ("/usr/sbin/lsof" is "/usr/bin/lsof" on some systems). None when neither exists.
std::optional<std::string> resolveTool(const std::string& path);

} // namespace Shell

} // namespace nerul
