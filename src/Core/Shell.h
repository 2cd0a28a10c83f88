#pragma once
// Runs outside programs: no shell, arguments passed as given, a time limit, standard output read to its
// end, standard error drained. At the time limit the program's process group gets SIGTERM and, a short
// grace later, SIGKILL; reading then stops and what was printed so far is returned.

#include "Core/AppError.h"
#include "Core/Expected.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

struct ShellResult {
    std::string output;             ///< standard output, UTF-8; empty when it was not valid UTF-8
    std::string errorOutput;        ///< the first 64 KiB of standard error (diagnostics only)
    std::optional<int> exitStatus;  ///< set when the program exited normally
    std::optional<int> termSignal;  ///< set when a signal ended it
    bool timedOut = false;          ///< the time limit was reached
};

/// The runner engines are given, so tests can put scripted tools in place of real ones.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    /// Fails only when the program cannot be started.
    virtual Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                                    double timeoutSeconds) = 0;
    /// Standard output only, whatever the exit status.
    Expected<std::string, AppError> run(const std::string& path, const std::vector<std::string>& args,
                                        double timeoutSeconds);

    /// Runs real programs.
    static std::shared_ptr<CommandRunner> system();
};

namespace Shell {

/// The grace between SIGTERM and SIGKILL at the time limit.
inline constexpr double defaultGraceSeconds = 1.0;

Expected<std::string, AppError> run(const std::string& path, const std::vector<std::string>& args,
                                    double timeoutSeconds);
Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                        double timeoutSeconds, double graceSeconds = defaultGraceSeconds);

/// Where a tool runs from: `path` itself when it is executable, else the same base name on PATH
/// ("/usr/sbin/lsof" is "/usr/bin/lsof" on some systems). None when neither exists.
std::optional<std::string> resolveTool(const std::string& path);

} // namespace Shell

} // namespace nerul
