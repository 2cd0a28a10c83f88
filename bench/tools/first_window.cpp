// Starts a program on the current X display and times it from outside, the same way whatever the program
// is: from just before the fork to the moment a top-level window of that process (or of a process it
// started) is viewable, that is mapped by the window manager with all its ancestors. The watch is
// event-driven (the root window's structure and _NET_CLIENT_LIST changes, then the window's own map),
// with a look every 25 ms besides; it starts no process while the program starts.
//   first_window [--timeout S] [--hold S] -- PROGRAM [ARGS...]
// Prints "pid=N window_ms=X cpu_ms=Y" when the window is viewable (cpu_ms: the process's user + system
// time up to then, from /proc/PID/stat), then after --hold seconds (default 0) "rss_kib=N hwm_kib=N" from
// /proc/PID/status of the window's process, and stops the program's process group (SIGTERM, then SIGKILL
// after 5 s). The program's standard output and error go to /dev/null. Exit status 0 when a window was
// seen, 1 when the program ended or the timeout passed first.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

/// The parent of a process, 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) != 2) return 0;
    return ppid;
}

bool descendsFrom(pid_t pid, pid_t ancestor) {
    for (int depth = 0; pid > 1 && depth < 16; ++depth) {
        if (pid == ancestor) return true;
        pid = parentOf(pid);
    }
    return false;
}

/// User + system time of a process in milliseconds (fields 14 and 15 of /proc/PID/stat).
double cpuMs(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return -1;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 are skipped: state, ppid, pgrp, session, tty, tpgid, flags and four fault counters.
    if (std::sscanf(text.c_str() + close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return -1;
    return 1000.0 * static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long statusKib(pid_t pid, const char* field) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(f, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
    return -1;
}

struct Watch {
    Display* dpy;
    Window root;
    Atom clientList, wmPid;
    pid_t child;
    std::set<Window> selected;

    std::vector<Window> clients() const {
        std::vector<Window> out;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, root, clientList, 0, 1 << 16, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* w = reinterpret_cast<const unsigned long*>(data);
            out.assign(w, w + count);
        }
        if (data) XFree(data);
        if (type != None) return out;
        // No window manager list: the top-level windows and their children (frames and what they hold).
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned int nkids = 0;
        if (XQueryTree(dpy, root, &r, &parent, &kids, &nkids)) {
            for (unsigned int i = 0; i < nkids; ++i) {
                out.push_back(kids[i]);
                Window r2 = 0, p2 = 0, *inner = nullptr;
                unsigned int ninner = 0;
                if (XQueryTree(dpy, kids[i], &r2, &p2, &inner, &ninner)) {
                    out.insert(out.end(), inner, inner + ninner);
                    if (inner) XFree(inner);
                }
            }
            if (kids) XFree(kids);
        }
        return out;
    }

    pid_t pidOf(Window w) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        pid_t pid = 0;
        if (XGetWindowProperty(dpy, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
                Success &&
            data && count == 1 && format == 32)
            pid = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    /// The process of a viewable window of the program, 0 when it shows none yet.
    pid_t viewable() {
        for (const Window w : clients()) {
            const pid_t owner = pidOf(w);
            if (owner <= 0 || !descendsFrom(owner, child)) continue;
            if (selected.insert(w).second) XSelectInput(dpy, w, StructureNotifyMask);
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return owner;
        }
        return 0;
    }
};

void stopGroup(pid_t child) {
    ::kill(-child, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child) return;
        ::usleep(10000);
    }
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char** argv) {
    double timeout = 60, hold = 0;
    int i = 1;
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        }
        if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeout = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            hold = std::atof(argv[++i]);
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr, "usage: %s [--timeout S] [--hold S] -- PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "first_window: no X display\n");
        return 2;
    }
    ::fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignoreXErrors);
    Watch watch{dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False),
                XInternAtom(dpy, "_NET_WM_PID", False), 0, {}};
    XSelectInput(dpy, watch.root, SubstructureNotifyMask | PropertyChangeMask);
    XSync(dpy, False);

    const double start = now();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[i], argv + i);
        ::_exit(127);
    }
    ::setpgid(child, child);
    watch.child = child;

    pid_t owner = 0;
    double shown = 0;
    while (!owner) {
        while (XPending(dpy)) {
            XEvent e;
            XNextEvent(dpy, &e);
        }
        owner = watch.viewable();
        if (owner) {
            shown = now();
            break;
        }
        if (::waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "first_window: %s ended before showing a window\n", argv[i]);
            return 1;
        }
        if (now() - start > timeout) {
            std::fprintf(stderr, "first_window: no window of %s within %.0f s\n", argv[i], timeout);
            stopGroup(child);
            return 1;
        }
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        ::poll(&p, 1, 25);
    }
    std::printf("pid=%d window_ms=%.1f cpu_ms=%.0f\n", owner, 1000 * (shown - start), cpuMs(owner));
    std::fflush(stdout);
    if (hold > 0) {
        ::usleep(static_cast<useconds_t>(hold * 1e6));
        std::printf("rss_kib=%ld hwm_kib=%ld\n", statusKib(owner, "VmRSS"), statusKib(owner, "VmHWM"));
        std::fflush(stdout);
    }
    stopGroup(child);
    XCloseDisplay(dpy);
    return 0;
}
