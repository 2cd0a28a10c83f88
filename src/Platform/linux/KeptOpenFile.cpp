#include "Platform/linux/KeptOpenFile.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace nerul {

namespace {

// Reads from offset 0 to the end into `out`; false on a read error. The buffer is kept from call to call,
// so a file that fits takes one pread: procfs and sysfs fill a read whole up to the end of the file, and
// a read that comes back short ends there.
bool readWhole(int fd, std::string& out) {
    if (out.capacity() < 4096) out.reserve(4096);
    out.resize(out.capacity());
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        const std::size_t asked = out.size() - used;
        const ssize_t n = ::pread(fd, out.data() + used, asked, static_cast<off_t>(used));
        if (n < 0) {
            if (errno == EINTR) continue;
            out.clear();
            return false;
        }
        used += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < asked) break;
    }
    out.resize(used);
    return true;
}

} // namespace

KeptOpenFile::KeptOpenFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string_view> KeptOpenFile::read() {
    // A kept descriptor can go stale (a device or interface went away): then open the path once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!fd_) {
            fd_.reset(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd_) return std::nullopt;
        }
        if (readWhole(fd_.get(), buffer_)) return std::string_view(buffer_);
        fd_.reset();
    }
    return std::nullopt;
}

std::optional<std::string> readTrimmedLine(const std::string& path) {
    auto text = readSmallFile(path);
    if (!text) return std::nullopt;
    std::string_view v(*text);
    if (const auto nl = v.find('\n'); nl != std::string_view::npos) v = v.substr(0, nl);
    return std::string(trim(v));
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace nerul
