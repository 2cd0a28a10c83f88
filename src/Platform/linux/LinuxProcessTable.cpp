#include "Platform/linux/LinuxProcessTable.h"

#include "Core/TextUtil.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace nerul {

namespace {

constexpr unsigned long kernelThreadFlag = 0x00200000; // PF_KTHREAD

template <class T> bool parseNumber(std::string_view s, T& out) {
    const auto* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

/// Reads a small file from its start into `buf`; returns the length or -1. procfs hands out a whole small
/// file in one read: a short read is its end, and stopping there saves the extra call that would only
/// report it.
long readFromStart(int fd, char* buf, std::size_t size) {
    std::size_t total = 0;
    while (total < size) {
        const std::size_t wanted = size - total;
        const ssize_t n = ::pread(fd, buf + total, wanted, static_cast<off_t>(total));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        total += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < wanted) break;
    }
    return static_cast<long>(total);
}

std::optional<std::int32_t> pidFromName(const char* name) {
    std::int32_t pid = 0;
    const std::string_view s(name);
    if (s.empty() || !parseNumber(s, pid) || pid <= 0) return std::nullopt;
    return pid;
}

} // namespace

LinuxProcessTable::LinuxProcessTable(std::string procRoot, long clockTicksPerSecond, long pageSize,
                                     std::size_t keptDescriptors)
    : root_(std::move(procRoot)),
      ticks_(clockTicksPerSecond > 0 ? clockTicksPerSecond : ::sysconf(_SC_CLK_TCK)),
      pageSize_(pageSize > 0 ? pageSize : ::sysconf(_SC_PAGESIZE)), keptLimit_(keptDescriptors) {
    if (ticks_ <= 0) ticks_ = 100;
    if (pageSize_ <= 0) pageSize_ = 4096;
    rootFd_.reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

LinuxProcessTable::~LinuxProcessTable() = default;

long LinuxProcessTable::readFile(const std::string& relative, char* buf, std::size_t size) const {
    if (!rootFd_) return -1;
    const UniqueFd fd(::openat(rootFd_.get(), relative.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return -1;
    return readFromStart(fd.get(), buf, size);
}

UniqueFd LinuxProcessTable::openFile(std::int32_t pid, File file) const {
    if (!rootFd_) return UniqueFd();
    const auto relative = std::to_string(pid) + (file == File::stat ? "/stat" : "/status");
    return UniqueFd(::openat(rootFd_.get(), relative.c_str(), O_RDONLY | O_CLOEXEC));
}

std::size_t LinuxProcessTable::keptDescriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    if (limit.rlim_cur == RLIM_INFINITY) return maxKeptDescriptors;
    return static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 4, maxKeptDescriptors));
}

std::size_t LinuxProcessTable::keptDescriptors() const {
    std::lock_guard lock(keptMutex_);
    return keptCount_;
}

void LinuxProcessTable::forget(std::unordered_map<std::int32_t, KeptFiles>::iterator it) {
    keptCount_ -= (it->second.stat ? 1 : 0) + (it->second.status ? 1 : 0);
    kept_.erase(it);
}

void LinuxProcessTable::sweep(const std::vector<std::int32_t>& pids) {
    std::lock_guard lock(keptMutex_);
    for (auto it = kept_.begin(); it != kept_.end();) {
        const auto next = std::next(it);
        if (!it->second.read || !std::binary_search(pids.begin(), pids.end(), it->first))
            forget(it);
        else
            it->second.read = false;
        it = next;
    }
}

std::optional<std::vector<std::int32_t>> LinuxProcessTable::listAllPids() {
    if (!rootFd_) return std::nullopt;
    DIR* dir = openFolderAt(rootFd_.get(), ".");
    if (!dir) return std::nullopt;
    std::vector<std::int32_t> pids;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
        if (const auto pid = pidFromName(e->d_name)) pids.push_back(*pid);
    }
    ::closedir(dir);
    std::sort(pids.begin(), pids.end());
    if (keptLimit_ > 0) sweep(pids);
    return pids;
}

std::optional<ProcessStat> LinuxProcessTable::parseStat(std::string_view text, long ticks, long pageSize) {
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    ProcessStat st;
    st.comm = std::string(text.substr(open + 1, close - open - 1));
    // Fields after the command name, numbered from the state (field 3 of the file), separated by blanks.
    std::string_view fields[22];
    std::size_t count = 0;
    const char* at = text.data() + close + 1;
    const char* const end = text.data() + text.size();
    while (count < 22) {
        while (at < end && (*at == ' ' || *at == '\n'))
            ++at;
        if (at == end) break;
        const char* from = at;
        while (at < end && *at != ' ' && *at != '\n')
            ++at;
        fields[count++] = std::string_view(from, static_cast<std::size_t>(at - from));
    }
    if (count < 22 || fields[0].size() != 1) return std::nullopt;
    st.state = fields[0][0];
    unsigned long flags = 0;
    std::uint64_t utime = 0, stime = 0, rss = 0;
    std::int64_t rssSigned = 0;
    if (!parseNumber(fields[1], st.parentId) || !parseNumber(fields[6], flags) ||
        !parseNumber(fields[11], utime) || !parseNumber(fields[12], stime) ||
        !parseNumber(fields[19], st.startTime) || !parseNumber(fields[21], rssSigned))
        return std::nullopt;
    rss = rssSigned > 0 ? static_cast<std::uint64_t>(rssSigned) : 0;
    st.kernelThread = (flags & kernelThreadFlag) != 0;
    const auto t = static_cast<std::uint64_t>(ticks);
    const std::uint64_t sum = utime + stime;
    st.totalTimeNs = sum / t * 1'000'000'000ULL + sum % t * 1'000'000'000ULL / t;
    st.residentBytes = rss * static_cast<std::uint64_t>(pageSize);
    return st;
}

std::optional<ProcessStat> LinuxProcessTable::stat(std::int32_t pid) {
    char buf[1024];
    const auto parse = [&](long n) {
        return n <= 0 ? std::nullopt
                      : parseStat(std::string_view(buf, static_cast<std::size_t>(n)), ticks_, pageSize_);
    };
    if (keptLimit_ == 0) return parse(readFile(std::to_string(pid) + "/stat", buf, sizeof buf));

    std::lock_guard lock(keptMutex_);
    if (const auto it = kept_.find(pid); it != kept_.end()) {
        auto st = parse(readFromStart(it->second.stat.get(), buf, sizeof buf));
        if (st && st->startTime == it->second.startTime) {
            it->second.read = true;
            return st;
        }
        // The process is gone (its files read nothing), or the file no longer describes the process it
        // was opened for: open it afresh below.
        forget(it);
    }
    auto fd = openFile(pid, File::stat);
    if (!fd) return std::nullopt;
    auto st = parse(readFromStart(fd.get(), buf, sizeof buf));
    if (st && keptCount_ < keptLimit_) {
        auto& kept = kept_[pid];
        kept.startTime = st->startTime;
        kept.stat = std::move(fd);
        ++keptCount_;
    }
    return st;
}

long LinuxProcessTable::readStatus(std::int32_t pid, char* buf, std::size_t size) {
    if (keptLimit_ > 0) {
        std::lock_guard lock(keptMutex_);
        // Only a process whose stat is kept keeps its status: the two belong to the same process.
        if (const auto it = kept_.find(pid); it != kept_.end()) {
            auto& kept = it->second;
            if (!kept.status && keptCount_ < keptLimit_) {
                kept.status = openFile(pid, File::status);
                if (kept.status) ++keptCount_;
            }
            if (kept.status) {
                const long n = readFromStart(kept.status.get(), buf, size);
                if (n > 0) return n;
                forget(it); // gone
            }
        }
    }
    return readFile(std::to_string(pid) + "/status", buf, size);
}

std::optional<std::string> LinuxProcessTable::executablePath(std::int32_t pid) {
    if (!rootFd_) return std::nullopt;
    char buf[4096];
    const ssize_t n = ::readlinkat(rootFd_.get(), (std::to_string(pid) + "/exe").c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    return std::string(buf, static_cast<std::size_t>(n));
}

namespace {

/// Where the line of `key` (with its colon) starts its value in a status text, looking from `from` on
/// (the kernel writes the fields in one order) and then from the start; npos when it has none.
std::size_t statusValue(std::string_view text, std::string_view key, std::size_t from = 0) {
    for (const std::size_t start : {std::min(from, text.size()), std::size_t{0}}) {
        for (std::size_t at = start; at < text.size();) {
            const void* hit = ::memmem(text.data() + at, text.size() - at, key.data(), key.size());
            if (!hit) break;
            const auto pos = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            if (pos == 0 || text[pos - 1] == '\n') return pos + key.size();
            at = pos + 1; // inside a line (a name that spells a key)
        }
        if (start == 0) break;
    }
    return std::string_view::npos;
}

/// The number that starts after blanks at `at`; its end goes to `at`.
template <class T> bool numberAt(std::string_view text, std::size_t& at, T& out) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    const auto [p, ec] = std::from_chars(text.data() + at, text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    at = static_cast<std::size_t>(p - text.data());
    return true;
}

/// The effective user id from a status text ("Uid:\treal\teffective\tsaved\tfs"), and where its line is.
std::optional<std::uint32_t> effectiveUid(std::string_view text, std::size_t* found = nullptr) {
    std::size_t at = statusValue(text, "Uid:");
    std::uint32_t real = 0, uid = 0;
    if (at == std::string_view::npos || !numberAt(text, at, real) || !numberAt(text, at, uid)) return std::nullopt;
    if (found) *found = at;
    return uid;
}

/// A count of kibibytes ("RssAnon:\t  1500 kB") in bytes, looked for from `from` on.
std::optional<std::uint64_t> kibibytes(std::string_view text, std::string_view key, std::size_t& from) {
    std::size_t at = statusValue(text, key, from);
    std::uint64_t kb = 0;
    if (at == std::string_view::npos || !numberAt(text, at, kb)) return std::nullopt;
    from = at;
    return kb * 1024;
}

/// The process's own anonymous memory plus what went to swap, from the kernel's running counters in
/// status: the figures smaps_rollup adds up ("Anonymous", "Swap"), without its walk over every page
/// table (several times the cost of the whole rest of a process pass for a large process), and readable
/// for every process, not only the owner's.
std::optional<std::uint64_t> anonymousAndSwap(std::string_view text, std::size_t from = 0) {
    const auto anon = kibibytes(text, "RssAnon:", from);
    if (!anon) return std::nullopt;
    return *anon + kibibytes(text, "VmSwap:", from).value_or(0);
}

} // namespace

std::optional<std::uint32_t> LinuxProcessTable::ownerUid(std::int32_t pid) {
    char buf[4096];
    const long n = readStatus(pid, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    return effectiveUid(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::optional<std::uint64_t> LinuxProcessTable::footprintBytes(std::int32_t pid) {
    char buf[4096];
    const long n = readStatus(pid, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    return anonymousAndSwap(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::pair<std::optional<std::uint32_t>, std::optional<std::uint64_t>>
LinuxProcessTable::ownerAndFootprint(std::int32_t pid) {
    char buf[4096];
    const long n = readStatus(pid, buf, sizeof buf);
    if (n <= 0) return {};
    const std::string_view text(buf, static_cast<std::size_t>(n));
    std::size_t uidLine = 0;
    auto uid = effectiveUid(text, &uidLine);
    return {uid, anonymousAndSwap(text, uidLine)};
}

std::optional<std::string> LinuxProcessTable::userName(std::uint32_t uid) {
    passwd pw{};
    passwd* result = nullptr;
    std::string buf(16384, '\0');
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) != 0 || !result || !pw.pw_name)
        return std::nullopt;
    return std::string(pw.pw_name);
}

std::shared_ptr<LinuxProcessTable> LinuxProcessTable::shared() {
    static const auto table = std::make_shared<LinuxProcessTable>();
    return table;
}

std::vector<std::int32_t> LinuxProcessTable::threadIds(std::int32_t pid) {
    std::vector<std::int32_t> tids;
    if (!rootFd_) return tids;
    DIR* dir = openFolderAt(rootFd_.get(), (std::to_string(pid) + "/task").c_str());
    if (!dir) return tids;
    while (const dirent* e = ::readdir(dir))
        if (const auto tid = pidFromName(e->d_name)) tids.push_back(*tid);
    ::closedir(dir);
    std::sort(tids.begin(), tids.end());
    return tids;
}

} // namespace nerul
