/*
 * Starts an outside program with posix_spawn, collects its output over two pipes and records how
 * it ended. `Shell::execute` does the work: it resolves the tool, spawns it in its own process
 * group, then polls both pipes and a process descriptor until the program is reaped and both pipes
 * are closed, or until a limit stops it. The system `CommandRunner` forwards to it, and both `run`
 * functions keep only the output text. A timeout is reported inside the result, whereas too much
 * output is an error.
 */
#include "Core/Shell.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/Utf8.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace nerul {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The using-declaration keeps the three-argument `execute` callable on this class; the override
// alone would hide it.
class SystemCommandRunner final : public CommandRunner {
public:
    using CommandRunner::execute;
    Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                            double timeoutSeconds, std::size_t outputLimit) override {
        return Shell::execute(path, args, timeoutSeconds, Shell::defaultGraceSeconds, outputLimit);
    }
};

// Directories are ruled out separately because access with X_OK also succeeds on a directory that
// may be searched.
bool isExecutableFile(const std::string& p) {
    return !p.empty() && ::access(p.c_str(), X_OK) == 0 && !FSUtil::isDirectory(p);
}

// At most one of the two fields is set: a program ended by SIGTERM has termSignal 15 and no
// exitStatus.
void setRecorded(ShellResult& r, int status) {
    if (WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) r.termSignal = WTERMSIG(status);
}

} // namespace

std::string ShellResult::text() const {
    return isValidUtf8(output) ? output : utf8Replacing(output);
}

Expected<std::string, AppError> CommandRunner::run(const std::string& path, const std::vector<std::string>& args,
                                                   double timeoutSeconds, std::size_t outputLimit) {
    // This call is virtual, so a scripted runner's output goes through the same text conversion as
    // a real one's.
    auto r = execute(path, args, timeoutSeconds, outputLimit);
    if (!r) return unexpected(r.error());
    return r->text();
}

std::shared_ptr<CommandRunner> CommandRunner::system() {
    static const std::shared_ptr<CommandRunner> runner = std::make_shared<SystemCommandRunner>();
    return runner;
}

namespace Shell {

std::optional<std::string> resolveTool(const std::string& path) {
    // A bare name such as "lsof" does not qualify here and goes to the PATH search, so a file of
    // that name in the current directory is not picked.
    if (path.find('/') != std::string::npos && isExecutableFile(path)) return path;
    const std::string name = FSUtil::lastPathComponent(path);
    if (name.empty() || name == "/") return std::nullopt;
    const char* env = std::getenv("PATH");
    const std::string list = env && *env ? env : "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto colon = list.find(':', start);
        const std::string dir = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // Empty and relative entries would depend on the current directory. With PATH
        // "/usr/bin::bin:/bin" only the first and last entries are searched.
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = FSUtil::appendingPathComponent(dir, name);
            if (isExecutableFile(candidate)) return candidate;
        }
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return std::nullopt;
}

Expected<std::string, AppError> run(const std::string& path, const std::vector<std::string>& args,
                                    double timeoutSeconds, std::size_t outputLimit) {
    auto r = execute(path, args, timeoutSeconds, defaultGraceSeconds, outputLimit);
    if (!r) return unexpected(r.error());
    return r->text();
}

Expected<ShellResult, AppError> execute(const std::string& path, const std::vector<std::string>& args,
                                        double timeoutSeconds, double graceSeconds, std::size_t outputLimit) {
    const auto tool = resolveTool(path);
    if (!tool) return unexpected(AppError::systemUnavailable("Could not start " + path + ": " + std::strerror(ENOENT)));

    int outPipe[2], errPipe[2];
    // O_CLOEXEC keeps these ends out of programs that other threads spawn meanwhile; an inherited
    // write end would hold back end of file. The dup2 copies made for this child do not carry the
    // flag.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return unexpected(AppError::ioFailure("pipe"));
    UniqueFd outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return unexpected(AppError::ioFailure("pipe"));
    UniqueFd errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t empty, all;
    sigemptyset(&empty);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    // Blocked and ignored signals are inherited by a spawned program. Without this reset, a
    // SIGTERM blocked or ignored here would have no effect there, and only SIGKILL would end it.
    posix_spawnattr_setsigmask(&attr, &empty);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0); // its own process group, so the whole group can be stopped
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(tool->c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, tool->c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent must drop its own write ends, or the reads below would never see end of file.
    outWrite.reset();
    errWrite.reset();
    // posix_spawn returns the error number instead of setting errno, hence `rc` in the message.
    if (rc != 0) return unexpected(AppError::systemUnavailable("Could not start " + path + ": " + std::strerror(rc)));

    // Lets poll wake as soon as the program exits. If the call fails, the loop falls back to
    // waitpid on every pass.
    const UniqueFd pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);

    ShellResult result;
    std::string out;
    bool exited = false;
    bool overflowed = false;
    auto reap = [&](bool block) {
        if (exited) return;
        int status = 0;
        pid_t w;
        do {
            w = ::waitpid(pid, &status, block ? 0 : WNOHANG);
        } while (w < 0 && errno == EINTR);
        if (w == pid) {
            exited = true;
            setRecorded(result, status);
        }
    };

    // A zero or negative limit puts the deadline at the present moment, so the first pass already
    // sends SIGTERM.
    const auto deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                   std::chrono::duration<double>(timeoutSeconds > 0 ? timeoutSeconds : 0));
    std::optional<SteadyClock::time_point> killAt;
    char buf[65536];
    for (;;) {
        // Both conditions are needed: a program can exit with output still in the pipe, or close
        // its output and run on. A descendant that keeps a pipe open also keeps the loop going, up
        // to the time limit.
        if (!outRead && !errRead && exited) break;
        const auto now = SteadyClock::now();
        // With a limit of 10 and a grace of 1, SIGTERM goes out at 10 s and SIGKILL at 11 s. A
        // program that ends in between leaves through the check above, with `timedOut` set and its
        // status recorded.
        if (!killAt && now >= deadline) {
            result.timedOut = true;
            ::kill(-pid, SIGTERM);
            killAt = now + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(graceSeconds));
        }
        if (killAt && now >= *killAt) {
            ::kill(-pid, SIGKILL);
            break; // stop reading: what was printed so far is the answer
        }
        const auto until = killAt ? *killAt : deadline;
        // The cast rounds down, so 0.4 ms left would become a wait of 0 and a busy loop; adding
        // one makes it 1 ms.
        auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
        if (!pidFd && !exited && waitMs > 20) waitMs = 20; // no process descriptor: poll for the exit

        pollfd fds[3];
        int n = 0;
        int outIdx = -1, errIdx = -1, pidIdx = -1;
        if (outRead) outIdx = n, fds[n++] = {outRead.get(), POLLIN, 0};
        if (errRead) errIdx = n, fds[n++] = {errRead.get(), POLLIN, 0};
        // The descriptor stays readable once the program has exited, so after reaping it is left
        // out; otherwise each poll would return at once.
        if (pidFd && !exited) pidIdx = n, fds[n++] = {pidFd.get(), POLLIN, 0};
        const int ready = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(waitMs));
        if (ready < 0 && errno != EINTR) break;

        auto drain = [&](UniqueFd& fd, int idx, bool keep) {
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            // Reads until the pipe is empty, which relies on O_NONBLOCK: a blocking read would
            // stall here past the deadline.
            for (;;) {
                const ssize_t got = ::read(fd.get(), buf, sizeof buf);
                if (got > 0) {
                    if (keep) {
                        // `out` never exceeds the limit, so the subtraction cannot wrap. With a
                        // limit of 100 and 60 bytes held, a chunk of 40 is kept and one of 41
                        // overflows.
                        if (static_cast<std::size_t>(got) > outputLimit - out.size()) {
                            overflowed = true;
                            return;
                        }
                        out.append(buf, static_cast<std::size_t>(got));
                    } else if (result.errorOutput.size() < 65536)
                        result.errorOutput.append(buf, std::min<std::size_t>(static_cast<std::size_t>(got),
                                                                             65536 - result.errorOutput.size()));
                    // Standard error past 64 KiB is still read, then dropped, so that a full pipe
                    // does not block the program.
                    continue;
                }
                // Zero bytes mean that every write end is closed; resetting the descriptor takes
                // the pipe out of the next poll.
                if (got == 0) fd.reset();
                else if (errno == EINTR) continue;
                else if (errno != EAGAIN) fd.reset();
                return;
            }
        };
        if (ready > 0) {
            drain(outRead, outIdx, true);
            if (overflowed) {
                ::kill(-pid, SIGKILL);
                break;
            }
            drain(errRead, errIdx, false);
        }
        if (!pidFd || (pidIdx >= 0 && (fds[pidIdx].revents & POLLIN))) reap(false);
    }
    // After a kill this waits for the end, which records the signal and leaves no zombie. It does
    // nothing when the program is already reaped.
    reap(true);
    if (overflowed)
        return unexpected(AppError::ioFailure(path + " printed more than " + std::to_string(outputLimit) +
                                              " bytes; it was stopped"));
    result.output = std::move(out);
    return result;
}

} // namespace Shell

} // namespace nerul
