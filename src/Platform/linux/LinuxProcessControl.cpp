#include "Platform/linux/LinuxProcessControl.h"

#include "Core/FileIO.h"

#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nerul {

namespace {

constexpr int ioprioWhoProcess = 1; // IOPRIO_WHO_PROCESS: one thread id
constexpr int ioprioClassShift = 13;
constexpr int ioprioClassIdle = 3;
constexpr int ioprioNone = 0; // class "none": derived from the processor priority again

int pidfdOpen(std::int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int pidfdSendSignal(int fd, int sig) {
#ifdef SYS_pidfd_send_signal
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
#else
    (void)fd;
    (void)sig;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

LinuxProcessControl::LinuxProcessControl(std::shared_ptr<LinuxProcessTable> table)
    : table_(std::move(table)) {}

int LinuxProcessControl::probe(std::int32_t pid) {
    if (pid <= 0) return ESRCH;
    return ::kill(pid, 0) == 0 ? 0 : errno;
}

int LinuxProcessControl::sendSignal(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) {
    if (pid <= 0) return ESRCH;
    const int sig = signalNumber(signal);
    // The pidfd pins the process that holds the pid now; the start time read afterwards tells whether
    // that is still the expected one.
    const UniqueFd fd(pidfdOpen(pid));
    if (!fd && errno == ESRCH) return ESRCH;
    // Without a pidfd (an older kernel, no descriptor left) the check and the signal are two steps.
    const auto st = table_->stat(pid);
    if (!st || st->startTime != startTime) return ESRCH;
    if (fd) {
        const int result = pidfdSendSignal(fd.get(), sig) != 0 ? errno : 0;
        if (result != ENOSYS) return result;
    }
    return ::kill(pid, sig) == 0 ? 0 : errno;
}

int LinuxProcessControl::applyToThreads(std::int32_t pid, int nice, int ioPriority) {
    if (pid <= 0) return ESRCH;
    const auto tids = table_->threadIds(pid);
    if (tids.empty()) return ESRCH;
    for (const auto tid : tids) {
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) != 0) {
            if (errno == ESRCH) continue; // the thread ended meanwhile
            return errno;
        }
        if (::syscall(SYS_ioprio_set, ioprioWhoProcess, tid, ioPriority) != 0) {
            if (errno == ESRCH) continue;
            return errno;
        }
    }
    return 0;
}

int LinuxProcessControl::setBackground(std::int32_t pid) {
    return applyToThreads(pid, 19, ioprioClassIdle << ioprioClassShift);
}

int LinuxProcessControl::restoreNormalPriority(std::int32_t pid) {
    return applyToThreads(pid, 0, ioprioNone);
}

std::optional<ProcessRunState> LinuxProcessControl::runState(std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const auto st = table_->stat(pid);
    if (!st) return std::nullopt;
    // getpriority answers -1 for nice -1 as well as for a failure: only errno tells them apart.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
    if (nice == -1 && errno != 0) return std::nullopt;
    // 'T' is a stop by signal, 't' a stop under a tracer.
    return ProcessRunState{st->startTime, st->state == 'T' || st->state == 't', nice};
}

} // namespace nerul
