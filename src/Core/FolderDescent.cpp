#include "Core/FolderDescent.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace nerul {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Every name of the folder `fd`, opened just now, except "." and ".."; the descriptor itself stays open
// and no other is opened, so a descent holds exactly the folders it counts.
int readNames(int fd, std::vector<std::string>& out) {
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0) return errno;
        if (n == 0) return 0;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            out.emplace_back(name);
        }
    }
}

} // namespace

OpenFolderBudget::OpenFolderBudget(std::size_t capacity)
    : capacity_(std::max(capacity, FolderDescent::minimumShare)) {}

bool OpenFolderBudget::takeNow(std::size_t n) {
    std::size_t used = used_.load();
    do {
        if (used + n > capacity_) return false;
    } while (!used_.compare_exchange_weak(used, used + n));
    return true;
}

bool OpenFolderBudget::tryTake() {
    return takeNow(1);
}

bool OpenFolderBudget::take(std::size_t n, std::stop_token stop) {
    if (takeNow(n)) return true;
    std::unique_lock g(m_);
    ++waiting_;
    const bool taken = freed_.wait(g, stop, [&] { return takeNow(n); });
    --waiting_;
    return taken;
}

void OpenFolderBudget::give(std::size_t n) {
    if (n == 0) return;
    used_.fetch_sub(n);
    if (waiting_.load() > 0) {
        std::lock_guard g(m_); // a waiter is either before its test or asleep, never in between
        freed_.notify_all();
    }
}

FolderDescent::FolderDescent(std::size_t maxOpen, OpenFolderBudget* budget, std::stop_token stop)
    : maxOpen_(std::max<std::size_t>(maxOpen, 2)), budget_(budget), stop_(std::move(stop)) {}

FolderDescent::~FolderDescent() {
    closeAll();
}

void FolderDescent::closeAll() {
    for (auto& f : frames_)
        closeFrame(f);
    frames_.clear();
    if (budget_) budget_->give(std::exchange(held_, 0));
}

bool FolderDescent::makeRoom(std::size_t keepFrom) {
    if (!budget_ || open_ < held_) return true;
    if (budget_->tryTake()) {
        ++held_;
        return true;
    }
    // None to spare: the shallowest open folder below the root makes way (the root, `keepFrom` and
    // deeper stay open).
    while (shallowestOpen_ < keepFrom) {
        Frame& f = frames_[shallowestOpen_++];
        if (f.fd >= 0) {
            closeFrame(f);
            return true;
        }
    }
    return false;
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
    // What the budget gave beyond this descent's share and its open folders goes back.
    if (budget_) {
        const std::size_t keep = std::max(open_, minimumShare);
        if (held_ > keep) budget_->give(held_ - keep);
        held_ = std::min(held_, keep);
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

int FolderDescent::enterRoot(const std::string& path, const struct stat* expected, int at) {
    closeAll();
    shallowestOpen_ = 1;
    if (budget_) {
        if (!budget_->take(minimumShare, stop_)) return ECANCELED;
        held_ = minimumShare;
    }
    const int fd = ::openat(at, path.c_str(), kFolderFlags);
    if (fd < 0) return errno;
    return push(fd, path, expected);
}

int FolderDescent::enter(const char* name) {
    const int parent = folder();
    if (parent < 0) return -parent;
    if (!makeRoom(frames_.size() - 1)) return EMFILE;
    const int fd = ::openat(parent, name, kFolderFlags);
    if (fd < 0) return errno;
    return push(fd, name, nullptr);
}

void FolderDescent::leave() {
    if (frames_.empty()) return;
    closeFrame(frames_.back());
    frames_.pop_back();
    if (frames_.empty()) {
        closeAll(); // the share goes back as soon as the descent is over
        return;
    }
    shallowestOpen_ = std::min(shallowestOpen_, std::max<std::size_t>(frames_.size(), 1));
    keepWithinBound(frames_.size());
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
        if (!makeRoom(k - 1)) return -EMFILE;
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
