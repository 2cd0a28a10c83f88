/*
 * Lists the running processes with their CPU share, memory, user and name, and decides which ones
 * count as part of the system. Sampling compares each process's total CPU time with the reading of
 * the pass before, so the first pass reports 0 % throughout. Names and owners are kept between
 * passes and refreshed when the pid's start time or command changes. These maps have no lock here,
 * so passes on one monitor must not overlap. The system checks are separate from sampling: one
 * works on the texts of a record, the other on an identity read from the system.
 */
#include "Monitor/ProcessMonitor.h"

#include "Core/FSUtil.h"
#include "Core/Utf8.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace nerul {

namespace {

// User ids below this count as system accounts in both system checks.
constexpr std::uint32_t firstRegularUid = 1000;

/// The user id of a login name, looked up once per name.
std::optional<std::uint32_t> uidOfUser(std::string_view user) {
    // The checks can be called from several threads, so the cache has its own mutex. It is
    // released during the account lookup, which may be slow; two threads may then look up the same
    // name, and the first result stored is kept. A name that was not found is remembered too, as
    // an empty value.
    static std::mutex m;
    static std::unordered_map<std::string, std::optional<std::uint32_t>> cache;
    const std::string key(user);
    {
        std::lock_guard lock(m);
        if (const auto it = cache.find(key); it != cache.end()) return it->second;
    }
    passwd pw{};
    passwd* result = nullptr;
    std::string buf(16384, '\0');
    std::optional<std::uint32_t> uid;
    // A return of 0 with a null result means there is no such user, so both are tested. Only the
    // number is copied out, because the other fields of pw point into buf.
    if (::getpwnam_r(key.c_str(), &pw, buf.data(), buf.size(), &result) == 0 && result) uid = pw.pw_uid;
    std::lock_guard lock(m);
    // Starting afresh beyond 4096 names keeps the cache bounded; dropped names are simply looked
    // up again.
    if (cache.size() > 4096) cache.clear();
    cache.emplace(key, uid);
    return uid;
}

// Returns a view into the caller's text, valid only as long as that text. Without a slash the
// whole text is the name.
std::string_view baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

/// The executable's path without the " (deleted)" the kernel appends once the file was replaced.
std::string_view liveExecutable(std::string_view path) {
    // "/usr/bin/sway (deleted)" becomes "/usr/bin/sway", so a compositor still running after an
    // upgrade is recognised. A text that is nothing but the suffix stays as it is.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted)
        return path.substr(0, path.size() - deleted.size());
    return path;
}

bool isSessionName(std::string_view name) {
    return !name.empty() && ProcessMonitor::sessionProcessNames().contains(name);
}

} // namespace

ProcessMonitor::ProcessMonitor(std::shared_ptr<ProcessTable> table, std::shared_ptr<RunningApplications> apps,
                               std::shared_ptr<Clock> clock, ProcessorCount onlineProcessors)
    : table_(std::move(table)), apps_(std::move(apps)), clock_(std::move(clock)),
      onlineProcessors_(std::move(onlineProcessors)) {}

// sysconf returns -1 on failure, which becomes 1; the upper limit keeps the conversion to int in
// range.
int ProcessMonitor::systemOnlineProcessors() {
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    return n < 1 ? 1 : static_cast<int>(std::min<long>(n, 1 << 20));
}

// Matched exactly, case included. The views point to string literals, so they stay valid for the
// whole run.
const std::unordered_set<std::string_view>& ProcessMonitor::protectedNames() {
    static const std::unordered_set<std::string_view> names = {
        "kernel_task",
        "launchd",
        "launchd_compat",
        "loginwindow",
        "WindowServer",
        "hidd",
        "Dock",
        "SystemUIServer",
        "coreaudiod",
        "powerd",
        "trustd",
        "sandboxd",
        "mds_stores",
        "mds",
        "UserEventAgent",
        "syslogd",
        "configd",
        "netbiosd",
        "securityd",
        "keychaind",
        "cfprefsd",
        "opendirectoryd",
        "diskarbitrationd",
        "notifyd",
        "dynamic_pager",
        "bluetoothd",
        "controlcenter",
        "Spotlight",
        "SpeechRecognitionServer",
        "universalAccessAuthWarn",
        "Wallpaper",
        "distnoted",
        "logd",
        "fseventsd",
        "revisiond",
        "syspolicyd",
        "amfid",
        "tccd",
        "airportd",
        "containermanagerd",
        "runningboardd",
        "symptomsd",
        "authd",
        "timed",
        "Nerul",
        "Dovrek",
    };
    return names;
}

// Compared with the process name and with the executable's file name. Linux cuts a command name to
// 15 characters, so a longer entry such as gnome-session-binary can match only through the
// executable when the name is that command.
const std::unordered_set<std::string_view>& ProcessMonitor::sessionProcessNames() {
    static const std::unordered_set<std::string_view> names = {
        // display servers
        "X",
        "Xorg",
        "Xorg.bin",
        "Xwayland",
        "Xvnc",
        "Xtigervnc",
        // compositors, window managers and desktop shells
        "gnome-shell",
        "mutter",
        "kwin",
        "kwin_x11",
        "kwin_wayland",
        "plasmashell",
        "weston",
        "sway",
        "Hyprland",
        "wayfire",
        "labwc",
        "river",
        "niri",
        "cosmic-comp",
        "xfwm4",
        "marco",
        "muffin",
        "cinnamon",
        "budgie-wm",
        "openbox",
        "i3",
        "awesome",
        "picom",
        "compton",
        "gala",
        "enlightenment",
        // session and display managers
        "gnome-session",
        "gnome-session-binary",
        "gnome-session-ctl",
        "ksmserver",
        "startplasma-x11",
        "startplasma-wayland",
        "plasma_session",
        "xfce4-session",
        "mate-session",
        "cinnamon-session",
        "lxsession",
        "lxqt-session",
        "budgie-session",
        "gdm",
        "gdm3",
        "gdm-session-worker",
        "gdm-x-session",
        "gdm-wayland-session",
        "sddm",
        "sddm-helper",
        "lightdm",
        "lxdm",
        "login",
        "systemd-logind",
        // audio
        "pipewire",
        "pipewire-pulse",
        "pipewire-media-session",
        "wireplumber",
        "pulseaudio",
        "jackd",
        "jackdbus",
        // message bus
        "dbus-daemon",
        "dbus-broker",
        "dbus-broker-launch",
        // service manager
        "systemd",
    };
    return names;
}

// Works on a record's texts, where the name may be a localized application title; the path then
// still reveals a session process. An empty path or user skips its tests instead of deciding the
// answer, so missing data alone does not make a process a system one. The cheap comparisons come
// first and the account lookup last.
bool ProcessMonitor::isSystemProcess(std::string_view name, std::string_view user, std::int32_t pid,
                                     std::string_view path) {
    if ((pid >= 1 && pid <= 100) || pid == static_cast<std::int32_t>(::getpid())) return true;
    if (protectedNames().contains(name)) return true;
    if (!path.empty()) {
        // The trailing slash matters: /sbin/init matches, /sbinary/tool does not. A path shorter
        // than a prefix simply compares unequal.
        for (std::string_view prefix : {"/System/", "/usr/libexec/", "/usr/sbin/", "/sbin/"})
            if (path.substr(0, prefix.size()) == prefix) return true;
    }
    if (!user.empty() && (user == "root" || user.front() == '_')) return true;
    // What keeps a desktop session running, and the accounts of the system's own services.
    if (isSessionName(name) || (!path.empty() && isSessionName(baseName(liveExecutable(path))))) return true;
    if (!user.empty() && user != "unknown") {
        // A user name without an account proves nothing and is let through.
        if (const auto uid = uidOfUser(user); uid && *uid < firstRegularUid) return true;
    }
    return false;
}

// The stricter check, on what was read from the system: an owner that could not be read counts as
// a system one, whereas the check on a record lets an unknown user pass. Both the command and the
// executable's file name are compared with both lists, since either may differ from the listed
// name.
bool ProcessMonitor::isSystemIdentity(const ProcessIdentity& identity) {
    if (identity.kernelThread) return true;
    if (!identity.uid || *identity.uid < firstRegularUid) return true;
    if (identity.pid >= 1 && identity.pid <= 100) return true;
    if (identity.pid == static_cast<std::int32_t>(::getpid())) return true;
    if (isSessionName(identity.comm) || protectedNames().contains(identity.comm)) return true;
    if (!identity.executable.empty()) {
        const auto exe = baseName(liveExecutable(identity.executable));
        if (isSessionName(exe) || protectedNames().contains(exe)) return true;
    }
    return false;
}

// Only names that were found enter the cache. "unknown" is returned without being stored, so that
// a later pass can ask again.
std::string ProcessMonitor::userFor(std::int32_t pid, bool kernelThread) {
    // Kernel threads all run as root and have no executable: nothing to read for them.
    const auto uid = kernelThread ? std::optional<std::uint32_t>(0) : table_->ownerUid(pid);
    if (!uid) return "unknown";
    if (const auto it = userCache_.find(*uid); it != userCache_.end()) return it->second;
    auto name = table_->userName(*uid);
    if (!name) return "unknown";
    userCache_.emplace(*uid, *name);
    return *name;
}

// When two entries share a pid, the first one's name is kept.
std::unordered_map<std::int32_t, std::string>
ProcessMonitor::applicationNames(const RunningApplications& apps) {
    std::unordered_map<std::int32_t, std::string> names;
    for (auto& app : apps.processes())
        if (app.pid > 0 && !app.localizedName.empty()) names.emplace(app.pid, std::move(app.localizedName));
    return names;
}

// The application's title comes first, then the executable's file name, then the command. With
// none of them the result is empty and the caller decides: sample() shows the pid instead, the
// memory provider leaves the process out.
std::optional<std::string>
ProcessMonitor::displayName(std::int32_t pid, const std::string& path, const std::string& comm,
                            const std::unordered_map<std::int32_t, std::string>& appNames) {
    if (const auto app = appNames.find(pid); app != appNames.end()) return app->second;
    if (!path.empty()) return FSUtil::lastPathComponent(path);
    if (!comm.empty()) return utf8Replacing(comm);
    return std::nullopt;
}

// The reference points into identities_ and holds until that entry is erased, which sample() does
// only after its loop.
const ProcessMonitor::Identity& ProcessMonitor::identityOf(std::int32_t pid, const ProcessStat& st) {
    // What names a process does not change while it lives: read it once per pid, start time and command
    // (an exec keeps the first two but gives a new command).
    auto [it, added] = identities_.try_emplace(pid);
    Identity& id = it->second;
    // Stamped even when nothing is read again; without it the clean-up in sample() would drop a
    // live process.
    id.pass = pass_;
    if (!added && id.startTime == st.startTime && id.comm == st.comm) {
        if (id.user == "unknown")
            id.user = userFor(pid, st.kernelThread); // a user unknown so far is asked again
        return id;
    }
    id.startTime = st.startTime;
    id.comm = st.comm;
    // The entry may come from an earlier process with this pid, or from before an exec. Clearing
    // first keeps old values from surviving when the new ones cannot be read.
    id.path.clear();
    id.applicationName.reset();
    if (!st.kernelThread) {
        if (auto path = table_->executablePath(pid)) id.path = utf8Replacing(*path);
        if (auto app = apps_->application(pid); app && !app->localizedName.empty())
            id.applicationName = std::move(app->localizedName);
    }
    id.user = userFor(pid, st.kernelThread);
    return id;
}

std::vector<ProcessRecord> ProcessMonitor::sample() {
    const auto pids = table_->listAllPids();
    // Returns before the pass number moves and before the clean-up, so a failed listing costs no
    // stored readings; the next pass measures over the longer interval.
    if (!pids || pids->empty()) return {};

    const Date now = clock_->now();
    // One fully used processor is 100 %, so eight processors allow up to 800 %. A missing or zero
    // count is taken as one.
    const double cpuCap = 100.0 * std::max(1, onlineProcessors_ ? onlineProcessors_() : 1);

    ++pass_;
    std::vector<ProcessRecord> records;
    records.reserve(pids->size());

    for (const auto pid : *pids) {
        if (pid <= 0) continue;
        const auto st = table_->stat(pid);
        // A process that has exited is gone for the user even while its parent has not collected it yet.
        if (!st || st->state == 'Z' || st->state == 'X') continue;

        ProcessRecord r;
        r.id = pid;
        r.startTime = st->startTime;
        r.memoryMB = static_cast<double>(st->residentBytes) / 1'048'576.0;
        const std::uint64_t total = st->totalTimeNs;

        double cpu = 0;
        // A previous reading counts only for the same process: a pid handed to a new process starts over.
        auto [last, added] = lastCpuTimes_.try_emplace(pid);
        if (!added && last->second.startTime == st->startTime) {
            const double dt = secondsBetween(now, last->second.at);
            // Over a very short interval the quotient would be mostly noise, so the share stays 0.
            if (dt > 0.2) {
                // If the total went backwards, the unsigned difference would wrap to a huge
                // number; it counts as 0 instead.
                const std::uint64_t delta = total >= last->second.time ? total - last->second.time : 0;
                // 1.5 s of CPU time used within 2 s gives 75 %.
                cpu = static_cast<double>(delta) / (dt * 1'000'000'000.0) * 100.0;
            }
        }
        // Stored only now, since the calculation above needs the old reading.
        last->second = CpuTime{total, now, st->startTime};

        const auto& id = identityOf(pid, *st);
        r.path = id.path;
        if (id.applicationName)
            r.name = *id.applicationName;
        else
            r.name = displayName(pid, r.path, st->comm, {}).value_or("PID " + std::to_string(pid));
        r.user = id.user;
        // clamp would pass a NaN through, and the sort below needs values that compare
        // consistently.
        r.cpu = std::isnan(cpu) ? 0.0 : std::clamp(cpu, 0.0, cpuCap);
        records.push_back(std::move(r));
    }

    // Processes that ended, or could not be read in this pass, are forgotten.
    for (auto it = identities_.begin(); it != identities_.end();) {
        if (it->second.pass == pass_) {
            ++it;
            continue;
        }
        // Each pid that got a CPU reading also got an identity in the same step, so walking the
        // identities clears both maps. Exited processes were skipped before the stamp and go as
        // well.
        lastCpuTimes_.erase(it->first);
        it = identities_.erase(it);
    }
    // Processes with equal shares, such as the many at 0 %, stay in the order of the listing.
    std::stable_sort(records.begin(), records.end(),
                     [](const ProcessRecord& a, const ProcessRecord& b) { return a.cpu > b.cpu; });
    return records;
}

} // namespace nerul
