/*
 * Puts a real SoftwareViewModel on an engine that answers from plain fields and writes down what
 * it was asked to do. A test builds a SoftwareHarness, fills the engine's fields with records from
 * the builders, drives the view model and then reads the recorded calls. Answers are read when a
 * call arrives, so a test can change them between two steps. The mutex m covers the fields that
 * tests and engine calls may touch at the same time, and no engine method holds it while it waits
 * on a gate or runs a callback.
 */
#pragma once
// What the software page's Qt tests share: a software engine whose answers the test sets (and can hold
// back with a gate), record builders, and a view model over it with a manual clock.

#include "App/Software/SoftwareViewModel.h"
#include "App/Shell/TimerClock.h"

#include <QtTest>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace nerul::test {

/// A latch that holds engine calls until the test opens it.
class Gate {
public:
    void open() {
        {
            std::lock_guard g(m_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Blocks the calling thread, so open() must come from another one. The predicate covers a gate
    // opened before anyone waits as well as spurious wake-ups. Nothing sets open_ back to false,
    // so a gate serves for one hold, and later waits return at once.
    void wait() {
        std::unique_lock l(m_);
        cv_.wait(l, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

class FakeSoftwareEngine final : public SoftwareViewModel::Engine {
public:
    // Not recursive: a test that holds it while calling a method that locks it would deadlock.
    std::mutex m;
    std::vector<AppRecord> apps;
    std::vector<SoftwareViewModel::SizeMap> sizeBatches;
    std::map<std::string, Date> lastUsed;
    std::map<std::string, AppSizeBreakdown> breakdowns;
    // An app with no entry here is answered without waiting.
    std::map<std::string, std::shared_ptr<Gate>> breakdownGates; ///< by identifier
    std::function<UninstallPlan(const AppRecord&)> plan;
    std::function<Expected<CleanResult, CleanRuleError>(const UninstallPlan&, const UninstallEngine::Progress&)>
        execute_;
    std::optional<SoftwareViewModel::RunningMatch> running;
    bool forceQuitSucceeds = true;
    std::vector<SoftwareViewModel::RunningMatch> forceQuits;
    std::vector<ResidualItem> leftovers;
    std::set<Uuid> leftoverFails;  ///< items the cleaner leaves alone (in use)
    std::set<Uuid> leftoverBreaks; ///< items whose move fails
    std::vector<std::string> places{"~/.config", "~/.local/share", "~/.cache", "~/.local/state",
                                    "~/.var/app"};
    std::vector<std::vector<ResidualItem>> cleanRuns;
    HomebrewUpdateProvider::CaskMap casks;
    std::vector<UpdateInfo> feeds;
    std::vector<UpdateInfo> desktop;
    std::vector<LoginItemRecord> login;
    std::optional<std::string> toggleError;
    std::vector<std::string> toggled;
    std::vector<std::string> revealed;
    int scans = 0;

    std::vector<AppRecord> scan() override {
        std::lock_guard g(m);
        ++scans;
        return apps;
    }
    // The batches are copied under the lock and delivered in order after it is released, so the
    // callback may call back into the engine. The records and the stop token are ignored: every
    // batch is delivered.
    void fillBundleSizes(const std::vector<AppRecord>&, const std::function<void(const SoftwareViewModel::SizeMap&)>& f,
                         std::stop_token) override {
        std::vector<SoftwareViewModel::SizeMap> batches;
        {
            std::lock_guard g(m);
            batches = sizeBatches;
        }
        for (const auto& b : batches)
            f(b);
    }
    std::map<std::string, Date> batchLastUsed(const std::vector<std::string>&) override {
        std::lock_guard g(m);
        return lastUsed;
    }
    // The gate is picked up under the lock but waited on outside it, so the test can still lock m
    // and other calls go on while this one is held.
    AppSizeBreakdown sizeBreakdown(const AppRecord& app, const std::map<std::string, int>&) override {
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard g(m);
            if (auto it = breakdownGates.find(app.id); it != breakdownGates.end()) gate = it->second;
        }
        if (gate) gate->wait();
        // Read only after the gate has opened, so a breakdown the test sets during the hold is the
        // one returned. An unknown identifier yields a default breakdown, and operator[] adds it
        // to the map.
        std::lock_guard g(m);
        return breakdowns[app.id];
    }
    // Without a plan function the result names the app and lists nothing to delete.
    UninstallPlan makePlan(const AppRecord& app, const std::map<std::string, int>&,
                           const std::vector<AppRecord>&) override {
        if (plan) return plan(app);
        UninstallPlan p;
        p.app = app;
        return p;
    }
    // Without execute_ every uninstall succeeds with a default result. The function runs without m
    // held, so it may wait or lock m itself.
    Expected<CleanResult, CleanRuleError> execute(const UninstallPlan& p, const UninstallEngine::Progress& progress,
                                                  std::stop_token) override {
        if (execute_) return execute_(p, progress);
        return CleanResult{};
    }
    std::optional<SoftwareViewModel::RunningMatch> runningApp(const AppRecord&) override {
        std::lock_guard g(m);
        return running;
    }
    // The request is recorded even when the answer is a refusal.
    bool forceQuit(const SoftwareViewModel::RunningMatch& match) override {
        std::lock_guard g(m);
        forceQuits.push_back(match);
        return forceQuitSucceeds;
    }
    std::vector<ResidualItem> orphanLeftovers(const std::set<std::string>&) override {
        std::lock_guard g(m);
        return leftovers;
    }
    // Gives one outcome per item, in the order asked. An item in both sets gets the text "in use"
    // but still carries the breaks flag, because only the text gives leftoverFails precedence.
    std::vector<SoftwareViewModel::LeftoverOutcome> cleanLeftovers(const std::vector<ResidualItem>& items) override {
        std::lock_guard g(m);
        cleanRuns.push_back(items);
        std::vector<SoftwareViewModel::LeftoverOutcome> out;
        for (const auto& i : items) {
            const bool fails = leftoverFails.count(i.id) > 0;
            const bool breaks = leftoverBreaks.count(i.id) > 0;
            out.push_back({i.id, !fails && !breaks,
                           fails    ? "in use"
                           : breaks ? "Operation failed: no trash"
                                    : "",
                           breaks});
        }
        return out;
    }
    std::vector<std::string> leftoverPlaces() override {
        std::lock_guard g(m);
        return places;
    }
    HomebrewUpdateProvider::CaskMap outdatedCasks() override { return casks; }
    // Keeps the order of feeds and drops those that match no candidate: feeds for a and b with
    // only b installed give b alone.
    std::vector<UpdateInfo> feedUpdates(const std::vector<AppRecord>& candidates) override {
        std::vector<UpdateInfo> out;
        for (const auto& f : feeds)
            for (const auto& c : candidates)
                if (c.id == f.id) out.push_back(f);
        return out;
    }
    std::vector<UpdateInfo> desktopUpdates(const std::vector<AppRecord>&) override { return desktop; }
    UpdateSources sources; ///< what a check consults
    UpdateSources updateSources(const std::vector<AppRecord>&) override { return sources; }
    std::vector<LoginItemRecord> loginItems() override {
        std::lock_guard g(m);
        return login;
    }
    // With toggleError set, the request is recorded but login stays unchanged. Otherwise the
    // matching record flips, which the next loginItems() shows; an identifier with no match still
    // counts as success.
    std::optional<std::string> toggleLoginItem(const LoginItemRecord& item) override {
        std::lock_guard g(m);
        toggled.push_back(item.id);
        if (toggleError) return toggleError;
        for (auto& l : login)
            if (l.id == item.id) l.disabled = !l.disabled;
        return std::nullopt;
    }
    void reveal(const std::string& path) override { revealed.push_back(path); }
};

inline AppRecord app(std::string id, std::string name, std::int64_t bundleSize = 0,
                     AppSource source = AppSource::local) {
    AppRecord r;
    r.id = std::move(id);
    r.name = std::move(name);
    // Built from r.name because the parameter was moved from above: the name "Foo" gives
    // /opt/apps/Foo.app.
    r.bundleURL = "/opt/apps/" + r.name + ".app";
    r.bundleSize = bundleSize;
    r.source = source;
    return r;
}

inline ResidualItem leftover(std::string url, std::int64_t size, double confidence, std::string owner = "org.gone.App",
                             ResidualKind kind = ResidualKind::caches) {
    ResidualItem i;
    // Made here, so a test fills leftoverFails and leftoverBreaks from the returned item's id.
    i.id = Uuid::make();
    i.url = std::move(url);
    i.size = size;
    i.confidence = confidence;
    i.owner = std::move(owner);
    i.kind = kind;
    return i;
}

/// A plan whose bundle comes first, then one data item per extra size.
inline UninstallPlan planFor(const AppRecord& a, std::vector<std::int64_t> extra = {}) {
    UninstallPlan p;
    p.app = a;
    // The bundle counts as 100 whatever a.bundleSize says.
    p.deletable.push_back(leftover(a.bundleURL, 100, 1, a.id, ResidualKind::application));
    for (std::size_t i = 0; i < extra.size(); ++i)
        p.deletable.push_back(leftover("/home/u/.cache/" + a.id + std::to_string(i), extra[i], 1, a.id));
    // The total follows from the items: extras of 30 and 20 give 100 + 30 + 20 = 150.
    for (const auto& d : p.deletable)
        p.totalDeletable += d.size;
    return p;
}

struct SoftwareHarness {
    std::shared_ptr<FakeSoftwareEngine> engine = std::make_shared<FakeSoftwareEngine>();
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    // Declared last, so it is destroyed before the harness lets go of the engine and the clock.
    std::unique_ptr<SoftwareViewModel> vm;

    explicit SoftwareHarness(std::vector<std::string> args = {"/usr/bin/dovrek"}) {
        SoftwareViewModel::Environment env;
        env.engine = engine;
        env.clock = clock;
        env.arguments = std::move(args);
        vm = std::make_unique<SoftwareViewModel>(std::move(env));
    }
    /// Loads the inventory and waits for the final list.
    void loadWith(std::vector<AppRecord> apps) {
        {
            // The lock must end before load(), since scan() takes the same mutex.
            std::lock_guard g(engine->m);
            engine->apps = std::move(apps);
        }
        vm->load();
        // Runs the event loop while it waits. On a timeout it returns from this helper only, so
        // the calling test carries on unless it checks for the failure.
        QTRY_VERIFY(vm->inventoryDated());
    }
};

inline std::vector<std::string> names(const std::vector<AppRecord>& list) {
    std::vector<std::string> out;
    for (const auto& a : list)
        out.push_back(a.name);
    return out;
}

} // namespace nerul::test
