/*
 * Answers name queries from two sources: the running applications and a walk over the numeric
 * folders of the process table. Nothing is kept between calls. findProcess tries the applications
 * first and stops at the first match, whereas runningNames collects lower-cased names from both
 * sources. The two report an unreadable table differently from "no match", a distinction that
 * hasProcess folds into false.
 */
#include "Platform/ProcessSnapshot.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/TextUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace nerul {

namespace {

// Accepts digits only, so entries such as "." and "self" are skipped; an empty name is rejected.
bool isPid(const char* s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The comm text without its line feed; empty when unreadable.
std::string readComm(int dirFd, const char* pid) {
    // The path is relative to the open table folder, so dirFd must stay open during the call.
    const std::string path = std::string(pid) + "/comm";
    const UniqueFd fd(::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    char buf[256];
    ssize_t n;
    do {
        n = ::read(fd.get(), buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return {};
    std::string comm(buf, static_cast<std::size_t>(n));
    while (!comm.empty() && comm.back() == '\n')
        comm.pop_back();
    return comm;
}

// The file name of the process's executable; empty when unreadable.
std::string executableName(int dirFd, const char* pid) {
    const std::string path = std::string(pid) + "/exe";
    char buf[PATH_MAX];
    const ssize_t n = ::readlinkat(dirFd, path.c_str(), buf, sizeof buf);
    // readlinkat cuts a long target without reporting it, so a completely filled buffer counts as
    // unreadable.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    std::string_view target(buf, static_cast<std::size_t>(n));
    constexpr std::string_view deleted = " (deleted)";
    // Linux appends this suffix once the executable's file is removed: "/usr/bin/foo (deleted)"
    // still gives "foo".
    if (target.size() > deleted.size() && target.ends_with(deleted)) target.remove_suffix(deleted.size());
    return FSUtil::lastPathComponent(target);
}

} // namespace

ProcessSnapshot::ProcessSnapshot(std::shared_ptr<const RunningApplications> applications,
                                 std::string procRoot)
    : applications_(std::move(applications)), procRoot_(std::move(procRoot)) {}

std::optional<bool> ProcessSnapshot::findProcess(std::string_view name) const {
    if (name.empty()) return false; // names nothing
    for (const auto& app : applications_->list()) {
        if (app.localizedName == name) return true;
        if (app.bundleIdentifier && app.bundleIdentifier->find(name) != std::string::npos) return true;
        if (app.executablePath && FSUtil::lastPathComponent(*app.executablePath) == name) return true;
    }
    DIR* d = ::opendir(procRoot_.c_str());
    // Reached only when no application matched, so the answer is unknown rather than false.
    if (!d) return std::nullopt;
    // The descriptor belongs to `d` and becomes invalid at closedir.
    const int dirFd = ::dirfd(d);
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        if (!isPid(e->d_name)) continue;
        if (readComm(dirFd, e->d_name) == name || executableName(dirFd, e->d_name) == name) {
            found = true;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::optional<std::unordered_set<std::string>> ProcessSnapshot::runningNames() const {
    return runningNames(applications_->list());
}

std::optional<std::unordered_set<std::string>>
ProcessSnapshot::runningNames(const std::vector<RunningApplication>& apps) const {
    std::unordered_set<std::string> names;
    // Lower-casing happens here, so callers must look names up in lower case; findProcess compares
    // case-sensitively instead.
    const auto add = [&](std::string_view name) {
        if (!name.empty()) names.insert(asciiLowercase(name));
    };
    for (const auto& app : apps) {
        add(app.localizedName);
        if (app.bundleIdentifier) {
            add(*app.bundleIdentifier);
            const auto dot = app.bundleIdentifier->rfind('.');
            // "org.example.Viewer" adds both "org.example.viewer" and "viewer"; an identifier
            // ending in a dot adds no second name.
            if (dot != std::string::npos) add(std::string_view(*app.bundleIdentifier).substr(dot + 1));
        }
        if (app.executablePath) add(FSUtil::lastPathComponent(*app.executablePath));
    }
    DIR* d = ::opendir(procRoot_.c_str());
    if (!d) {
        // With applications known, a partial set is still returned.
        if (apps.empty()) return std::nullopt;
        return names;
    }
    const int dirFd = ::dirfd(d);
    bool any = false;
    while (const dirent* e = ::readdir(d)) {
        if (!isPid(e->d_name)) continue;
        any = true;
        add(readComm(dirFd, e->d_name));
        add(executableName(dirFd, e->d_name));
    }
    ::closedir(d);
    // A table that opens but lists no process counts as unreadable, unless applications supplied
    // names.
    if (!any && apps.empty()) return std::nullopt;
    return names;
}

bool ProcessSnapshot::hasProcess(std::string_view name) const {
    return findProcess(name).value_or(false);
}

bool ProcessSnapshot::hasAnyProcess() const {
    DIR* d = ::opendir(procRoot_.c_str());
    if (!d) return false;
    bool any = false;
    while (const dirent* e = ::readdir(d))
        if (isPid(e->d_name)) {
            any = true;
            break;
        }
    ::closedir(d);
    return any;
}

} // namespace nerul
