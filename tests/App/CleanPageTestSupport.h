#pragma once
// What the clean page's Qt tests share: a scripted cleaning engine whose scans yield exactly the events a
// test pushes, builders for items and candidates, and a view model wired to a manual clock, an in-memory
// settings store and a private task activity center.

#include "App/Clean/CleanViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/TimerClock.h"
#include "Core/SettingsStore.h"
#include "ScriptedEvents.h"

#include <QCoreApplication>
#include <QtTest>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul::test {

class ScriptedEngine final : public CleanViewModel::Engine {
public:
    // The events of each scan, fed by the test.
    using Script = Scripted<ScanEvent>::Script;

    using ExecuteBody = std::function<Expected<CleanResult, AppError>(
        const std::vector<FileItem>&, DeletionMode, const CleanEngine::Progress&, std::stop_token)>;

    int rules = 3;
    ExecuteBody onExecute;

    int ruleCount() const override { return rules; }
    /// A rule's description as a real engine would word it for the folders of its home.
    std::string ruleDescription(const std::string& id) const override { return id + " in ~/alt cache"; }
    void setPaused(bool paused) override {
        std::lock_guard g(m_);
        pauseCalls_.push_back(paused);
    }
    EventStream<ScanEvent> scan() override { return scans_.stream(); }
    Expected<CleanResult, AppError> execute(const std::vector<FileItem>& selection, DeletionMode mode,
                                            CleanEngine::Progress progress, std::stop_token stop) override {
        {
            std::lock_guard g(m_);
            executed_.push_back(selection);
            modes_.push_back(mode);
        }
        if (onExecute) return onExecute(selection, mode, progress, stop);
        if (progress) progress(static_cast<int>(selection.size()), static_cast<int>(selection.size()));
        CleanResult r;
        r.removedCount = static_cast<int>(selection.size());
        for (const auto& i : selection)
            r.freedBytes += i.size;
        return r;
    }

    std::shared_ptr<Script> script(std::size_t index) { return scans_.at(index); }
    std::shared_ptr<Script> lastScript() { return scans_.last(); }
    std::size_t scanCount() { return scans_.count(); }
    std::vector<bool> pauseCalls() {
        std::lock_guard g(m_);
        return pauseCalls_;
    }
    std::vector<std::vector<FileItem>> executed() {
        std::lock_guard g(m_);
        return executed_;
    }

private:
    std::mutex m_;
    Scripted<ScanEvent> scans_;
    std::vector<bool> pauseCalls_;
    std::vector<std::vector<FileItem>> executed_;
    std::vector<DeletionMode> modes_;
};

inline FileItem makeItem(const std::string& path, std::int64_t size, RiskTier tier = RiskTier::regenerable,
                         const std::string& owner = "Owner", bool inUse = false) {
    FileItem i;
    i.id = Uuid::make();
    i.url = path;
    i.size = size;
    i.fileCount = 1;
    i.tier = tier;
    i.owner = owner;
    i.inUse = inUse;
    i.reason = "Rebuilt on demand";
    return i;
}

inline CleanCandidate makeCandidate(const std::string& rule, std::vector<FileItem> items,
                                    RiskTier tier = RiskTier::regenerable) {
    return CleanCandidate{rule, 0, tier, std::move(items)};
}

inline CleanScanResult makeResult(std::vector<CleanCandidate> candidates, int protectedCount = 0) {
    CleanScanResult r;
    r.candidates = std::move(candidates);
    r.protectedCount = protectedCount;
    r.scanDate = dateFromSeconds(1'800'000'000.0);
    return r;
}

/// A view model on a scripted engine, a manual clock, an in-memory store and its own task activity center.
struct VMHarness {
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    TaskActivityCenter activity{nullptr};
    std::vector<CleanResult> recorded;
    std::unique_ptr<CleanViewModel> vm;

    VMHarness() {
        CleanViewModel::Environment env;
        env.engine = engine;
        env.clock = clock;
        env.settings = store;
        env.activity = &activity;
        env.recordClean = [this](const CleanResult& r) { recorded.push_back(r); };
        vm = std::make_unique<CleanViewModel>(std::move(env));
    }
    ~VMHarness() { vm.reset(); }

    std::int64_t running() const {
        const auto it = activity.activeTasks().find(Page::clean);
        return it == activity.activeTasks().end() ? 0 : it->second;
    }
    /// Pushes events to the current scan and waits until the view model has handled them.
    bool push(std::vector<ScanEvent> events) {
        const auto target = vm->eventsHandled() + events.size();
        auto script = engine->lastScript();
        for (auto& e : events)
            script->push(std::move(e));
        return QTest::qWaitFor([&] { return vm->eventsHandled() >= target; }, 5000);
    }
    /// Ends the current scan's stream and waits until its task is over.
    bool finish() {
        engine->lastScript()->push(std::nullopt);
        return QTest::qWaitFor([&] { return running() == 0; }, 5000);
    }
    /// Runs a scan that completes with `result`.
    bool scanTo(const CleanScanResult& result) {
        vm->startScan();
        return push({ScanEvents::ScanStarted{}, ScanEvents::ScanCompleted{result}}) && finish();
    }
};

} // namespace nerul::test
