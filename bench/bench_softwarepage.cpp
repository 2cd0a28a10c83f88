// GUI-thread cost of the software page's application list with 1,000 inventory records: one keystroke's
// filter and sort (the search pause elapsing, the list model reset included) under each sort key, one
// size batch's republication (under the name order: the size texts only; under the size order: the new
// order too), and the index made once per inventory (collation keys and case folding).

#include "App/Software/SoftwareViewModel.h"
#include "App/Shell/TimerClock.h"
#include "Core/SettingsKeys.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <random>

namespace {

using namespace nerul;

// The argument count and array are static because QCoreApplication keeps references to them for as
// long as it lives. The instance is made on the first call and never deleted, so later calls
// return the same object and no destructor runs at exit.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_softwarepage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// Builds the same inventory on every run: the generator has a fixed seed, so timings of two runs
// compare equal work. The index ends both the name and the id, which keeps them unique although
// words and vendors repeat; record 40, for example, gets the id "org.vendor3.40" because 40 % 37
// is 3.
std::vector<AppRecord> records(int n) {
    static const char* words[] = {"Photo", "Studio", "Editor", "Music", "Player", "Office", "Terminal", "Viewer",
                                  "Notes", "Mail",  "Chat",   "Maps",  "Writer", "Calc",   "Draw",     "Über"};
    std::mt19937 rng(7);
    std::vector<AppRecord> out;
    for (int i = 0; i < n; ++i) {
        AppRecord r;
        r.name = std::string(words[rng() % 16]) + " " + words[rng() % 16] + " " + std::to_string(i);
        r.id = "org.vendor" + std::to_string(i % 37) + "." + std::to_string(i);
        r.bundleURL = "/opt/" + r.id;
        r.bundleSize = std::int64_t(rng() % 1'000'000'000);
        // Every third record, starting with index 0, stays without a date, so the inventory mixes
        // dated and undated records: 334 of 1,000 are undated. The other dates spread over about
        // 115 days.
        if (i % 3) r.lastUsed = dateFromSeconds(1'700'000'000.0 + double(rng() % 10'000'000));
        out.push_back(std::move(r));
    }
    return out;
}

/// An engine that lists the records and nothing else.
class InventoryEngine final : public SoftwareViewModel::Engine {
public:
    explicit InventoryEngine(std::vector<AppRecord> apps) : apps_(std::move(apps)) {}
    // Returns a copy, so the engine's own list stays whole however often it is scanned.
    std::vector<AppRecord> scan() override { return apps_; }
    // Never calls the progress callback, so no size batch from the engine mixes with the ones a
    // benchmark applies itself.
    void fillBundleSizes(const std::vector<AppRecord>&, const std::function<void(const SoftwareViewModel::SizeMap&)>&,
                         std::stop_token) override {}
    std::map<std::string, Date> batchLastUsed(const std::vector<std::string>&) override { return {}; }
    AppSizeBreakdown sizeBreakdown(const AppRecord&, const std::map<std::string, int>&) override { return {}; }
    UninstallPlan makePlan(const AppRecord& a, const std::map<std::string, int>&,
                           const std::vector<AppRecord>&) override {
        return {a, {}, {}, {}, 0};
    }
    Expected<CleanResult, CleanRuleError> execute(const UninstallPlan&, const UninstallEngine::Progress&,
                                                  std::stop_token) override {
        return CleanResult{};
    }
    std::optional<SoftwareViewModel::RunningMatch> runningApp(const AppRecord&) override { return {}; }
    bool forceQuit(const SoftwareViewModel::RunningMatch&) override { return false; }
    std::vector<ResidualItem> orphanLeftovers(const std::set<std::string>&) override { return {}; }
    std::vector<std::string> leftoverPlaces() override { return {}; }
    std::vector<SoftwareViewModel::LeftoverOutcome> cleanLeftovers(const std::vector<ResidualItem>&) override {
        return {};
    }
    HomebrewUpdateProvider::CaskMap outdatedCasks() override { return {}; }
    std::vector<UpdateInfo> feedUpdates(const std::vector<AppRecord>&) override { return {}; }
    std::vector<UpdateInfo> desktopUpdates(const std::vector<AppRecord>&) override { return {}; }
    UpdateSources updateSources(const std::vector<AppRecord>&) override { return {}; }
    std::vector<LoginItemRecord> loginItems() override { return {}; }
    std::optional<std::string> toggleLoginItem(const LoginItemRecord&) override { return {}; }
    void reveal(const std::string&) override {}

private:
    std::vector<AppRecord> apps_;
};

// A loaded view model together with the clock that drives its timers. Both hold the same clock
// object, so advancing it here moves the view model's time without real waiting.
struct Page {
    std::shared_ptr<ManualTimerClock> clock = std::make_shared<ManualTimerClock>();
    std::unique_ptr<SoftwareViewModel> vm;
    explicit Page(int n) {
        app();
        // Made once per process and shared by each later Page. The language is set before the
        // store becomes the standard one, and both happen before the view model is built.
        static auto store = [] {
            auto s = std::make_shared<SettingsStore>();
            Settings::appLanguage.set(*s, "en");
            SettingsStore::setStandard(s);
            return s;
        }();
        SoftwareViewModel::Environment env;
        env.engine = std::make_shared<InventoryEngine>(records(n));
        env.clock = clock;
        env.arguments = {"bench"};
        vm = std::make_unique<SoftwareViewModel>(std::move(env));
        vm->load();
        // Loading finishes through the event loop, so events are pumped in slices of up to 10 ms
        // until the inventory is dated. Only that condition ends the loop; without the wait,
        // timing could begin on an unfinished list.
        while (!vm->inventoryDated())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

// The page is built and its sort key set before the timed loop, so loading isn't counted.
void keystroke(benchmark::State& state, const char* sortKey) {
    Page page(int(state.range(0)));
    page.vm->setSortKeyName(sortKey);
    // Neighbouring texts differ, also where the cycle wraps from the last to the first, so each
    // round changes the search.
    const QString texts[] = {"ph", "pho", "o", "St", "ü"};
    std::size_t i = 0;
    for (auto _ : state) {
        page.vm->setSearchInput(texts[i++ % 5]);
        page.clock->advance(0.2); // the pause elapses: filter, sort and the list's reset
        benchmark::DoNotOptimize(page.vm->filteredIndexes().size());
    }
}

void sizeBatch(benchmark::State& state, const char* sortKey) {
    Page page(int(state.range(0)));
    page.vm->setSortKeyName(sortKey);
    // Batches are prepared outside the timed loop. Each has exactly eight entries, since k gives
    // every key a different vendor number.
    std::vector<SoftwareViewModel::SizeMap> batches(16);
    std::mt19937 rng(3);
    for (auto& b : batches)
        for (int k = 0; k < 8; ++k) // the size pass reports after every 8th measurement
            b["org.vendor" + std::to_string(k % 37) + "." + std::to_string(rng() % state.range(0))] =
                std::int64_t(rng() % 2'000'000'000) + 1;
    std::size_t i = 0;
    for (auto _ : state) {
        // Taken by reference so the increments last: a size of 5,000 is sent as 9,096 the first
        // time and as 13,192 when its batch returns 16 rounds later.
        auto& batch = batches[i++ % batches.size()];
        for (auto& entry : batch)
            entry.second += 4096; // every batch brings new sizes
        page.vm->applySizes(batch);
        benchmark::DoNotOptimize(page.vm->filteredIndexes().size());
    }
}

void indexBuild(benchmark::State& state) {
    const auto apps = records(int(state.range(0)));
    for (auto _ : state) {
        // Built and destroyed within each round, so the time includes freeing the index; the
        // records are made once beforehand.
        SoftwarePageRules::AppIndex index(apps, "en_US");
        benchmark::DoNotOptimize(index.size());
    }
}

} // namespace

// The second argument only labels the benchmark, while the third is passed on as the sort key. Arg
// sets the record count read through state.range(0).
BENCHMARK_CAPTURE(keystroke, name, "name")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, size, "size")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, lastUsed, "lastUsed")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sizeBatch, name, "name")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sizeBatch, size, "size")->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(indexBuild)->Arg(1000)->Unit(benchmark::kMicrosecond);
