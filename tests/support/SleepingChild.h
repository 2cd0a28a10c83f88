#pragma once
// A real child process for the tests of process actions: it runs `sleep 600`, owned by "nobody" when the
// tests run as root (root's processes are protected, nobody's are ordinary ones root may signal) unless
// `asRoot`; with `ignoreTerm` it ignores SIGTERM (kept across exec). Its id is above the lowest, protected
// ones. Killed and reaped at the end. A child that could not start says why (`failure`) and has no pid.

#include "Core/Shell.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace nerul::test {

class SleepingChild {
public:
    explicit SleepingChild(bool ignoreTerm = false, bool asRoot = false) {
        for (int i = 0; i < 200; ++i) { // the lowest ids are protected: make sure the child gets a higher one
            const pid_t p = ::fork();
            if (p == 0) ::_exit(0);
            ::waitpid(p, nullptr, 0);
            if (p > 150) break;
        }
        const auto sleepTool = Shell::resolveTool("/bin/sleep");
        if (!sleepTool) {
            failure_ = "no /bin/sleep";
            return;
        }
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) {
            failure_ = std::string("no pipe: ") + std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            // What failed, before exec closes the pipe: 's' for the account, 'e' for exec, then errno.
            const auto fail = [&](char step) {
                const int error = errno;
                const char report[] = {step, static_cast<char>(error)};
                (void)!::write(ready[1], report, sizeof report);
                ::_exit(126);
            };
            if (ignoreTerm) ::signal(SIGTERM, SIG_IGN);
            if (::geteuid() == 0 && !asRoot) {
                ::setgroups(0, nullptr);
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) fail('s');
            }
            const char* argv[] = {"sleep", "600", nullptr};
            ::execv(sleepTool->c_str(), const_cast<char* const*>(argv));
            fail('e');
        }
        ::close(ready[1]);
        char report[2];
        ssize_t got;
        while ((got = ::read(ready[0], report, sizeof report)) < 0 && errno == EINTR) {
        }
        ::close(ready[0]); // closed by exec without a word: the child now runs sleep
        if (got > 0) {
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            failure_ = std::string(report[0] == 's' ? "could not run the child as nobody: "
                                                    : "could not start sleep: ") +
                       std::strerror(got > 1 ? static_cast<unsigned char>(report[1]) : 0);
        }
    }
    ~SleepingChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return pid_; }
    /// Why the child did not start; empty when it runs.
    const char* failure() const { return failure_.c_str(); }
    /// Waits for the next change of state (stopped, continued, ended); the wait status.
    int waitState() {
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED | WCONTINUED);
        if (WIFSIGNALED(status) || WIFEXITED(status)) reaped_ = true;
        return status;
    }
    /// Waits until the child has ended, leaving it unreaped; the signal that ended it.
    int awaitEnd() {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        return info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED ? info.si_status : 0;
    }
    /// True while the child has neither ended nor stopped.
    bool running() {
        siginfo_t info{};
        info.si_pid = 0;
        ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        return info.si_pid == 0;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string failure_;
};

} // namespace nerul::test
