// Cost of the clean page's candidate checkbox on a large candidate: selecting and then deselecting every
// item of one candidate of N items, with everything the page reads after each change (the selected
// count, size and summary, the risk text and the row's checkbox and figures).

#include "App/Clean/CleanCandidateListModel.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Shell/TimerClock.h"
#include "Core/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

using namespace nerul;

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "bench_cleanpage";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// A cleaning engine whose one scan finds a single candidate of the given items.
class OneCandidateEngine final : public CleanViewModel::Engine {
public:
    explicit OneCandidateEngine(std::vector<FileItem> items) : items_(std::move(items)) {}
    int ruleCount() const override { return 1; }
    void setPaused(bool) override {}
    EventStream<ScanEvent> scan() override {
        return EventStream<ScanEvent>([items = items_](EventStream<ScanEvent>::Continuation& out) {
            CleanScanResult result;
            result.candidates.push_back(CleanCandidate{"usercache", 0, RiskTier::regenerable, items});
            out.yield(ScanEvents::ScanStarted{});
            out.yield(ScanEvents::ScanCompleted{std::move(result)});
        });
    }
    Expected<CleanResult, AppError> execute(const std::vector<FileItem>&, DeletionMode, CleanEngine::Progress,
                                            std::stop_token) override {
        return CleanResult{};
    }

private:
    std::vector<FileItem> items_;
};

void BM_SelectAndDeselectCandidate(benchmark::State& state) {
    app();
    std::vector<FileItem> items(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].id = Uuid::make();
        items[i].url = "/home/u/.cache/item" + std::to_string(i);
        items[i].size = 4096 + static_cast<std::int64_t>(i);
        items[i].fileCount = 1;
    }
    TaskActivityCenter activity(nullptr);
    CleanViewModel::Environment env;
    env.engine = std::make_shared<OneCandidateEngine>(std::move(items));
    env.clock = std::make_shared<ManualTimerClock>();
    env.settings = std::make_shared<SettingsStore>();
    env.activity = &activity;
    env.recordClean = [](const CleanResult&) {};
    CleanViewModel vm(std::move(env));
    vm.startScan();
    QElapsedTimer waited;
    waited.start();
    while (!vm.hasScanResult() && waited.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!vm.hasScanResult()) {
        state.SkipWithError("the scan did not finish");
        return;
    }
    auto* rows = vm.candidates();
    const QModelIndex row = rows->index(0);
    // What the page reads after a change of the selection.
    const auto readFigures = [&] {
        benchmark::DoNotOptimize(vm.selectedCount());
        benchmark::DoNotOptimize(vm.selectionSummaryText());
        benchmark::DoNotOptimize(vm.selectedBytesText());
        benchmark::DoNotOptimize(vm.selectionRiskText());
        benchmark::DoNotOptimize(rows->data(row, CleanCandidateListModel::CheckedRole));
        benchmark::DoNotOptimize(rows->data(row, CleanCandidateListModel::FiguresRole));
    };
    for (auto _ : state) {
        vm.setCandidateSelected(0, true);
        readFigures();
        if (vm.selectedCount() != state.range(0)) state.SkipWithError("not every item was selected");
        vm.setCandidateSelected(0, false);
        readFigures();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_SelectAndDeselectCandidate)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond);

} // namespace
