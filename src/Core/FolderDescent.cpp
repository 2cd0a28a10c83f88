#include "Core/FolderDescent.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace nerul {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Every name of the open folder `fd` except "." and ".."; the descriptor itself stays open.
int readNames(int fd, std::vector<std::string>& out) {
    const int listFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (listFd < 0) return errno;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        const int err = errno;
        ::close(listFd);
        return err;
    }
    ::rewinddir(dir);
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        out.emplace_back(n);
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    return err;
}

} // namespace

FolderDescent::FolderDescent(std::size_t maxOpen) : maxOpen_(std::max<std::size_t>(maxOpen, 2)) {}

FolderDescent::~FolderDescent() {
    for (auto& f : frames_)
        closeFrame(f);
}

void FolderDescent::closeFrame(Frame& f) {
    if (f.fd < 0) return;
    ::close(f.fd);
    f.fd = -1;
    --open_;
}

void FolderDescent::keepWithinBound(std::size_t keepFrom) {
    // The shallowest open folders below the root go first; `keepFrom` and deeper stay.
    while (open_ > maxOpen_ && shallowestOpen_ < keepFrom) {
        closeFrame(frames_[shallowestOpen_]);
        ++shallowestOpen_;
    }
}

int FolderDescent::push(int fd, std::string name, const struct stat* expected) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    if (expected && (st.st_dev != expected->st_dev || st.st_ino != expected->st_ino)) {
        ::close(fd);
        return ESTALE; // replaced between the caller's look and the open
    }
    Frame f;
    f.name = std::move(name);
    f.device = st.st_dev;
    f.inode = st.st_ino;
    f.fd = fd;
    ++open_;
    if (const int err = readNames(fd, f.names)) {
        closeFrame(f);
        return err;
    }
    frames_.push_back(std::move(f));
    keepWithinBound(frames_.size() - 1);
    return 0;
}

int FolderDescent::enterRoot(const std::string& path, const struct stat* expected) {
    for (auto& f : frames_)
        closeFrame(f);
    frames_.clear();
    shallowestOpen_ = 1;
    const int fd = ::open(path.c_str(), kFolderFlags);
    if (fd < 0) return errno;
    return push(fd, path, expected);
}

int FolderDescent::enter(const char* name) {
    const int parent = folder();
    if (parent < 0) return -parent;
    const int fd = ::openat(parent, name, kFolderFlags);
    if (fd < 0) return errno;
    return push(fd, name, nullptr);
}

void FolderDescent::leave() {
    if (frames_.empty()) return;
    closeFrame(frames_.back());
    frames_.pop_back();
    shallowestOpen_ = std::min(shallowestOpen_, std::max<std::size_t>(frames_.size(), 1));
}

const char* FolderDescent::nextName() {
    Frame& f = frames_.back();
    if (f.next >= f.names.size()) return nullptr;
    return f.names[f.next++].c_str();
}

int FolderDescent::folder() {
    const std::size_t top = frames_.size() - 1;
    if (frames_[top].fd >= 0) return frames_[top].fd;
    // Open again from the deepest open folder above (the root at worst), one name at a time.
    std::size_t k = top;
    while (frames_[k - 1].fd < 0)
        --k;
    for (; k <= top; ++k) {
        Frame& f = frames_[k];
        const int fd = ::openat(frames_[k - 1].fd, f.name.c_str(), kFolderFlags);
        if (fd < 0) return -errno;
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_dev != f.device || st.st_ino != f.inode) {
            ::close(fd);
            return -ESTALE;
        }
        f.fd = fd;
        ++open_;
        shallowestOpen_ = std::min(shallowestOpen_, k);
        keepWithinBound(k); // never the parent of the next step
    }
    return frames_[top].fd;
}

} // namespace nerul
