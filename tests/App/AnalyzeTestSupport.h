#pragma once
// What the analyze page's Qt tests share: a scripted scanner and duplicate finder whose streams yield
// exactly the events a test pushes, builders for small trees, and a view model wired to a manual clock, a
// private task activity center, a fake volume list, a journal and a Trash in a temporary home.

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/TimerClock.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"
#include "ScriptedEvents.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul::test {

class ScriptedScanner final : public AnalyzeViewModel::Scanner {
public:
    Scripted<DiskScanEvent> scripts;
    std::vector<std::string> roots;
    int cancels = 0;
    EventStream<DiskScanEvent> scan(const std::string& root) override {
        roots.push_back(root);
        return scripts.stream();
    }
    void cancel() override { ++cancels; }
};

class ScriptedFinder final : public AnalyzeViewModel::Finder {
public:
    Scripted<DuplicateFindEvent> scripts;
    std::vector<std::int64_t> minSizes;
    int cancels = 0;
    EventStream<DuplicateFindEvent> find(const FileNodePtr&, std::int64_t minSize) override {
        minSizes.push_back(minSize);
        return scripts.stream();
    }
    void cancel() override { ++cancels; }
};

/// A folder node with `size` bytes of its own files folded in (added to the tree by `recompute`).
inline FileNode* folder(FileNode* parent, const std::string& name) {
    return parent->addChild(name, true);
}
inline FileNode* file(FileNode* parent, const std::string& name, std::int64_t size) {
    FileNode* f = parent->addChild(name, false);
    f->setSize(size);
    return f;
}

inline void writeFile(const std::string& path, std::size_t bytes, char fill = 'x') {
    std::ofstream out(path, std::ios::binary);
    out << std::string(bytes, fill);
}

/// A view model on scripted engines (or the given real ones) in a temporary home.
struct AnalyzeHarness {
    QTemporaryDir home;
    std::shared_ptr<ScriptedScanner> scanner = std::make_shared<ScriptedScanner>();
    std::shared_ptr<ScriptedFinder> finder = std::make_shared<ScriptedFinder>();
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    std::shared_ptr<FakeVolumeStats> volumes = std::make_shared<FakeVolumeStats>();
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::shared_ptr<OperationJournal> journal;
    std::shared_ptr<FakeTrash> trash;
    TaskActivityCenter activity{nullptr};
    std::vector<QString> previews;
    bool accessGranted = true;
    std::unique_ptr<AnalyzeViewModel> vm;

    struct Options {
        std::vector<std::string> arguments;
        std::shared_ptr<AnalyzeViewModel::Scanner> scanner;
        std::shared_ptr<AnalyzeViewModel::Finder> finder;
        /// The real permission probe on the temporary home instead of `accessGranted`.
        bool realProbe = false;
        /// In place of `volumes`.
        std::shared_ptr<VolumeStats> volumes;
        /// The home folder the safety gate judges by, in place of the temporary one: for a tree at a
        /// made-up place ("/home/ada") whose items the gate is to let go.
        std::string gateHome;
        /// The gate the application makes for the home (its XDG folders read from the environment, the
        /// Trash where they put it) in place of one on the fake Trash.
        bool sessionGate = false;
    };

    AnalyzeHarness() : AnalyzeHarness(Options{}) {}
    explicit AnalyzeHarness(Options options) {
        journal = std::make_shared<OperationJournal>(path("support/journal.jsonl"));
        trash = std::make_shared<FakeTrash>(path("trash"));
        AnalyzeViewModel::Environment env;
        env.scanner = options.scanner ? options.scanner : scanner;
        env.finder = options.finder ? options.finder : finder;
        env.volumes = options.volumes ? options.volumes : volumes;
        env.clock = clock;
        env.activity = &activity;
        env.journal = journal;
        SafetyServices services;
        services.homePath = options.gateHome.empty() ? home.path().toStdString() : options.gateHome;
        services.settings = store;
        services.journal = journal;
        services.trash = trash;
        env.safety = std::make_shared<SafetyPlatform>(SafetyScope::clean, services);
        if (options.sessionGate) {
            const std::string h = home.path().toStdString();
            env.safety = std::make_shared<SafetyPlatform>(
                SafetyScope::clean, linuxSafetyServices(h, PlatformPaths::fromEnvironment(h), store, journal,
                                                        Clock::system(), nullptr));
        }
        env.settings = store;
        env.homePath = home.path().toStdString();
        if (!options.realProbe) env.accessProbe = [this] { return accessGranted; };
        env.arguments = options.arguments.empty() ? std::vector<std::string>{"/usr/bin/dovrek"} : options.arguments;
        env.previewer = [this](const QString& uri, std::function<void(bool)> done) {
            previews.push_back(uri);
            done(false);
        };
        vm = std::make_unique<AnalyzeViewModel>(std::move(env));
    }
    ~AnalyzeHarness() { vm.reset(); }

    std::string path(const std::string& relative) const { return home.filePath(QString::fromStdString(relative)).toStdString(); }

    std::int64_t running() const {
        const auto it = activity.activeTasks().find(Page::analyze);
        return it == activity.activeTasks().end() ? 0 : it->second;
    }
    /// Pushes events to the current scan and waits until the view model has handled them.
    bool push(std::vector<DiskScanEvent> events) {
        const auto target = vm->eventsHandled() + events.size();
        auto script = scanner->scripts.last();
        for (auto& e : events)
            script->push(std::move(e));
        return QTest::qWaitFor([&] { return vm->eventsHandled() >= target; }, 5000);
    }
    bool pushDuplicates(std::vector<DuplicateFindEvent> events) {
        const auto target = vm->eventsHandled() + events.size();
        auto script = finder->scripts.last();
        for (auto& e : events)
            script->push(std::move(e));
        return QTest::qWaitFor([&] { return vm->eventsHandled() >= target; }, 5000);
    }
    /// Ends the current scan's stream and waits until its task is over.
    bool finishScan() {
        scanner->scripts.last()->push(std::nullopt);
        return QTest::qWaitFor([&] { return running() == 0; }, 5000);
    }
    bool finishDuplicates() {
        finder->scripts.last()->push(std::nullopt);
        return QTest::qWaitFor([&] { return !vm->findingDuplicates(); }, 5000);
    }
    /// Scans and completes with `root`.
    bool scanTo(const FileNodePtr& root) {
        vm->scan(root->path());
        const std::int64_t total = DiskScanner::recomputeSizes(*root);
        return push({DiskScanEvents::Started{}, DiskScanEvents::Completed{root, total, root->fileCount(), 0}}) &&
               finishScan();
    }
    std::vector<OperationRecord> records() const { return journal->loadAll(); }
};

} // namespace nerul::test
