/*
 * Builds a small world under one temporary folder and runs cleaning engines against it. The
 * constructor lays out the folders and creates the Trash and history; services() and platform()
 * then hand the same runner, paths and Trash to each engine. Tests adjust the fixture first and
 * call engine() or run() afterwards, since both read its state at that moment. The free functions
 * at the end turn events and items into plain strings that tests can compare.
 */
#include "CleaningFixture.h"

#include "Core/FSUtil.h"

#include <filesystem>

namespace nerul::test {

CleaningFixture::CleaningFixture() {
    // Git lists no tracked file; every other tool exits with status 1.
    runner->answerOthers(
        [git = paths.git](const ScriptedToolRunner::Call& call) -> Expected<ShellResult, AppError> {
            // The git path was copied when the lambda was made, so changing paths.git later makes
            // git exit with 1 here too.
            return ScriptedToolRunner::exited(call.path == git ? 0 : 1);
        });
    home = root.dir("home");
    tempDir = root.dir("tmp") + "/";
    procRoot = root.dir("proc");
    root.write("proc/1/comm", "init\n");
    dataHome = root.dir("data");
    paths.systemVersionPlist = root.write("System/SystemVersion.plist", "<plist/>");
    paths.macInstallData = root / "macOS Install Data";
    paths.procRoot = procRoot;
    // The Trash needs dataHome from above, and the history needs the Trash, so this order matters.
    trash = std::make_shared<FreedesktopTrash>(dataHome, clock);
    history = std::make_shared<CleanHistoryStore>(root / "support/clean-history.json", trash, clock);
    MainQueue::setShared(&mainQueue);
}

// Queued work runs while the members it may use still exist; only then is the shared pointer
// cleared, because mainQueue dies with the fixture.
CleaningFixture::~CleaningFixture() {
    mainQueue.drain();
    MainQueue::setShared(nullptr);
}

std::string CleaningFixture::homeFile(const std::string& relative, std::size_t size) const {
    return root.file("home/" + relative, size);
}

std::string CleaningFixture::homeDir(const std::string& relative) const {
    return root.dir("home/" + relative);
}

CleanEngine::Services CleaningFixture::services() const {
    CleanEngine::Services s;
    s.home = home;
    s.tempDir = tempDir;
    s.applications = apps;
    // The lambda owns a copy, so it can outlive the fixture, and variables set after this call are
    // not seen. A variable set to "" is returned as "", not as absent.
    const auto env = environment;
    s.environment = [env](const std::string& name) -> std::optional<std::string> {
        if (auto it = env.find(name); it != env.end()) return it->second;
        return std::nullopt;
    };
    s.paths = paths;
    s.clock = clock;
    s.runner = runner;
    s.history = history;
    return s;
}

std::shared_ptr<const SafetyPlatform> CleaningFixture::platform() const {
    return std::make_shared<SafetyPlatform>(SafetyScope::clean,
                                            SafetyServices{.homePath = home,
                                                           .settings = language.settings(),
                                                           .journal = journal.ptr(),
                                                           .trash = trash,
                                                           .runner = runner,
                                                           .paths = paths});
}

// Each call makes a new platform and engine, but the Trash, history and runner behind them are
// shared, so a second engine sees what the first one did.
std::unique_ptr<CleanEngine> CleaningFixture::engine(CleanRuleRegistry registry) const {
    return std::make_unique<CleanEngine>(std::move(registry), std::nullopt, platform(), services());
}

RuleItems CleaningFixture::run(const CleanRule& rule, std::stop_token stop) {
    reports.clear();
    // The engine has an empty registry, as the rule is called directly. It stays in scope until
    // the scan returns, because the context was made by it.
    const auto e = engine();
    const ScanContext context = e->makeContext(
        rule.title(),
        [this](std::string_view text) {
            reports.emplace_back(text);
            return true;
        },
        std::move(stop));
    return rule.scan(context);
}

// Replaces only these five folders; the process table, plist and tool paths stay as the fixture
// set them. Call it before engine() or run().
void CleaningFixture::useLinuxFolders() {
    const PlatformPaths linux = PlatformPaths::linuxDefaults(home);
    paths.xdgCacheHome = linux.xdgCacheHome;
    paths.xdgConfigHome = linux.xdgConfigHome;
    paths.xdgDataHome = linux.xdgDataHome;
    paths.xdgStateHome = linux.xdgStateHome;
    paths.flatpakAppsHome = linux.flatpakAppsHome;
}

// Turning the table off also deletes processes added with addProcess(); turning it on again brings
// back only pid 1.
void CleaningFixture::setProcessTableReadable(bool readable) {
    std::error_code ec;
    if (readable) {
        root.write("proc/1/comm", "init\n");
    } else {
        std::filesystem::remove_all(procRoot, ec);
    }
}

// For pid 42 this writes proc/42/comm, ending in a newline as on Linux, and links proc/42/exe only
// when an executable is given.
void CleaningFixture::addProcess(int pid, const std::string& comm, const std::string& executable) const {
    const std::string base = "proc/" + std::to_string(pid) + "/";
    root.write(base + "comm", comm + "\n");
    if (!executable.empty()) root.symlink(base + "exe", executable);
}

// Counts back from the fake clock, not real time: 2 days is 172800 seconds earlier, and a negative
// value lies in the future.
void CleaningFixture::setAge(const std::string& path, double days) const {
    setModificationTime(path, secondsSince1970(clock->now()) - days * 86400);
}

std::vector<ScanEvent> collect(EventStream<ScanEvent>& stream) {
    std::vector<ScanEvent> out;
    while (auto e = stream.next())
        out.push_back(std::move(*e));
    return out;
}

// Works on its own copy and keeps the remaining events in order.
std::vector<ScanEvent> withoutScanning(std::vector<ScanEvent> events) {
    std::erase_if(events, [](const ScanEvent& e) { return std::holds_alternative<ScanEvents::Scanning>(e); });
    return events;
}

std::string describe(const ScanEvent& event) {
    return std::visit(
        [](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            // decay_t strips const and the reference from the visited type; without it no branch
            // would match. Any type not named here ends up as "cancelled", so a new event type
            // needs its own branch.
            if constexpr (std::is_same_v<T, ScanEvents::ScanStarted>)
                return "started";
            else if constexpr (std::is_same_v<T, ScanEvents::Log>)
                return "log:" + e.message;
            else if constexpr (std::is_same_v<T, ScanEvents::Phase>)
                return "phase:" + e.ruleID;
            else if constexpr (std::is_same_v<T, ScanEvents::Scanning>)
                return "scanning:" + e.path;
            else if constexpr (std::is_same_v<T, ScanEvents::Found>)
                return "found:" + e.path + ":" + std::to_string(e.size) + ":" + e.ruleID;
            else if constexpr (std::is_same_v<T, ScanEvents::Progress>)
                return "progress:" + std::to_string(e.itemsFound) + ":" + std::to_string(e.bytesFound);
            else if constexpr (std::is_same_v<T, ScanEvents::ScanCompleted>)
                return "completed:" + std::to_string(e.result.candidates.size());
            else if constexpr (std::is_same_v<T, ScanEvents::Failed>)
                return "failed:" + e.message;
            else
                return "cancelled";
        },
        event);
}

std::vector<std::string> describeAll(const std::vector<ScanEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events)
        out.push_back(describe(e));
    return out;
}

std::vector<std::string> names(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(FSUtil::lastPathComponent(i.url));
    return out;
}

// For scans whose order is not fixed. Duplicates stay, and the order is bytewise, so "B" comes
// before "a".
std::vector<std::string> sortedNames(const std::vector<FileItem>& items) {
    auto out = names(items);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace nerul::test
