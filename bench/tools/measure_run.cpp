// Runs one program and reports what it cost, read from the program's own resource usage: the wall time
// from just before the fork to the return of wait4, the user and system processor time and the peak
// resident set of the program (and of any children it waited for). The side-by-side scripts measure
// every program, ours and the peers alike, through this one wrapper.
//   measure_run [-o FILE] [-q] -- PROGRAM [ARGS...]
// The report is one line, "wall=S user=S sys=S cpu=S maxrss_kib=N status=N", appended to FILE (standard
// error without -o). -q sends the program's standard output to /dev/null. The exit status is the
// program's (128 + the signal number when a signal ended it).
//
// The wrapper forks (never vfork): a child shares nothing of its parent's pages but the few this small
// program dirtied, so the peak resident set reported is the program's, not a large parent's.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int usage(const char* self) {
    std::fprintf(stderr, "usage: %s [-o FILE] [-q] -- PROGRAM [ARGS...]\n", self);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const char* out = nullptr;
    bool quiet = false;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "-q") == 0) {
            quiet = true;
        } else {
            break;
        }
    }
    if (i >= argc) return usage(argv[0]);

    const double start = now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        return 125;
    }
    if (pid == 0) {
        if (quiet) {
            const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            if (null >= 0) ::dup2(null, STDOUT_FILENO);
        }
        ::execvp(argv[i], argv + i);
        std::fprintf(stderr, "measure_run: cannot run %s: %s\n", argv[i], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    while (::wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 125;
        }
    }
    const double wall = now() - start;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    FILE* report = out ? std::fopen(out, "a") : stderr;
    if (!report) {
        std::perror(out);
        return 125;
    }
    std::fprintf(report, "wall=%.6f user=%.6f sys=%.6f cpu=%.6f maxrss_kib=%ld status=%d\n", wall, seconds(ru.ru_utime),
                 seconds(ru.ru_stime), seconds(ru.ru_utime) + seconds(ru.ru_stime), ru.ru_maxrss, code);
    if (out) std::fclose(report);
    return code;
}
