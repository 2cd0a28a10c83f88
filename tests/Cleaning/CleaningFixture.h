#pragma once
// What the cleaning tests share: a fixture home in a temporary folder, fake running applications, a fake
// clock, a freedesktop Trash and a clean history inside the fixture, a private journal, a manual main queue,
// and an engine built on all of them. Rule tests make their files under `home` and call `run(rule)`.

#include "Cleaning/CleanEngine.h"
#include "Cleaning/CleanHistoryStore.h"
#include "Cleaning/CleanRule.h"
#include "Core/Clock.h"
#include "Core/MainQueue.h"
#include "Core/Shell.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/linux/FreedesktopTrash.h"
#include "support/TestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace nerul {
inline void PrintTo(const CleanResult::SkipEntry& e, std::ostream* os) {
    *os << "{" << e.label << ": " << e.reason << "}";
}
} // namespace nerul

namespace nerul::test {

/// A rule whose search is a function; its identity and grading come from `row`.
class ScriptedRule final : public CleanRule {
public:
    using Body = std::function<RuleItems(const ScriptedRule& self, const ScanContext& context)>;
    ScriptedRule(CleanRuleRow row, Body body) : CleanRule(row), body_(std::move(body)) {}
    RuleItems scan(const ScanContext& context) const override { return body_(*this, context); }

private:
    Body body_;
};

class CleaningFixture {
public:
    CleaningFixture();
    ~CleaningFixture();
    CleaningFixture(const CleaningFixture&) = delete;
    CleaningFixture& operator=(const CleaningFixture&) = delete;

    TempDir root;
    ScopedLanguage language{"en"};
    ScopedJournal journal;
    ManualMainQueue mainQueue;

    std::string home;     ///< root/home: the user's home folder
    std::string tempDir;  ///< root/tmp/: the user's temporary folder
    std::string procRoot; ///< root/proc: a process table with one process (pid 1, "init")
    std::string dataHome; ///< root/data: $XDG_DATA_HOME (the Trash)
    PlatformPaths paths; ///< systemVersionPlist exists (root/System/SystemVersion.plist); other paths in root
    std::map<std::string, std::string> environment; ///< the variables the engine sees (none by default)

    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    /// Every program "ran, printed nothing, exit status 1" (lsof: the file is open nowhere; git: not
    /// tracked) unless a test answers otherwise.
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FreedesktopTrash> trash;
    std::shared_ptr<CleanHistoryStore> history;

    /// A file of `size` bytes (parents made) below the home folder; its path.
    std::string homeFile(const std::string& relative, std::size_t size) const;
    std::string homeDir(const std::string& relative) const;
    std::string homePath(const std::string& relative) const { return home + "/" + relative; }

    /// The engine's services on this fixture.
    CleanEngine::Services services() const;
    /// The safety platform of scope clean around the fixture home, with the fixture's Trash and locations.
    std::shared_ptr<const SafetyPlatform> platform() const;
    /// An engine over `registry` (by default none of the catalogue's rules).
    std::unique_ptr<CleanEngine> engine(CleanRuleRegistry registry = CleanRuleRegistry::of({})) const;

    /// Runs one rule as the engine would, with a fresh context (titled by the rule) and a reporter that
    /// collects the progress texts in `reports`.
    RuleItems run(const CleanRule& rule, std::stop_token stop = {});
    std::vector<std::string> reports;

    /// Looks in the Linux folders below the fixture home too (~/.cache, ~/.config, ~/.local/share,
    /// ~/.local/state, ~/.var/app), as the application does for the real home.
    void useLinuxFolders();
    /// Makes the process table unreadable (none) or readable again.
    void setProcessTableReadable(bool readable);
    /// Adds a process to the fixture's process table: its comm and, when given, its executable.
    void addProcess(int pid, const std::string& comm, const std::string& executable = {}) const;
    /// Sets the modification time of `path` (a link itself) to `days` before the fixture clock's now.
    void setAge(const std::string& path, double days) const;
};

/// Every event of a stream until it ends.
std::vector<ScanEvent> collect(EventStream<ScanEvent>& stream);
/// The events without `Scanning` (whose number depends on timing).
std::vector<ScanEvent> withoutScanning(std::vector<ScanEvent> events);
/// A short readable form of an event, for comparing sequences: "started", "log:Scan started",
/// "phase:usercache", "found:name:size:rule", "progress:items:bytes", "completed:candidates", "cancelled".
std::string describe(const ScanEvent& event);
std::vector<std::string> describeAll(const std::vector<ScanEvent>& events);

/// The last path components of items, in order.
std::vector<std::string> names(const std::vector<FileItem>& items);
/// The same, sorted.
std::vector<std::string> sortedNames(const std::vector<FileItem>& items);

} // namespace nerul::test
