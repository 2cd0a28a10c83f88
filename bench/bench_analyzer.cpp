// The GUI-thread work of the disk analysis page on a tree of 1,000,000 nodes, measured on the view model
// and the treemap item without a window: opening a folder of 10,000 children (the sort, the lists, the
// columns) and showing the treemap of the root and of that folder (layout and one painted frame).
//   build/bench/bench_analyzer

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Analyze/TreemapGridItem.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/fake/FakeTrash.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace nerul;

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_analyzer";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

/// A scanner that hands over a tree built in memory, as a completed scan would.
class TreeScanner final : public AnalyzeViewModel::Scanner {
public:
    FileNodePtr tree;
    EventStream<DiskScanEvent> scan(const std::string&) override {
        return EventStream<DiskScanEvent>([t = tree](EventStream<DiskScanEvent>::Continuation& out) {
            out.yield(DiskScanEvents::Started{});
            out.yield(DiskScanEvents::Completed{t, t->size(), t->fileCount(), 100});
        });
    }
    void cancel() override {}
};
class NoFinder final : public AnalyzeViewModel::Finder {
public:
    EventStream<DuplicateFindEvent> find(const FileNodePtr&, std::int64_t) override { return {}; }
    void cancel() override {}
};

/// 100 folders of 10,000 file nodes each under /bench: 1,000,101 nodes, loaded into a view model.
struct Setup {
    QTemporaryDir dir;
    TaskActivityCenter activity{nullptr};
    std::unique_ptr<AnalyzeViewModel> vm;
    FileNodePtr root = FileNode::makeRoot("/bench");
    std::vector<FileNode*> folders;

    Setup() {
        app();
        for (int f = 0; f < 100; ++f) {
            FileNode* folder = root->addChild("folder-" + std::to_string(f), true);
            folders.push_back(folder);
            for (int i = 0; i < 10'000; ++i) {
                FileNode* n = folder->addChild("file-" + std::to_string(i) + ".bin", false);
                n->setSize(262'144 + (std::int64_t(i) * 7919 + f) % 50'000'000);
            }
        }
        DiskScanner::recomputeSizes(*root);
        auto scanner = std::make_shared<TreeScanner>();
        scanner->tree = root;
        AnalyzeViewModel::Environment env;
        env.scanner = scanner;
        env.finder = std::make_shared<NoFinder>();
        env.volumes = std::make_shared<FakeVolumeStats>();
        env.clock = std::make_shared<ManualTimerClock>();
        env.activity = &activity;
        env.journal = std::make_shared<OperationJournal>(dir.filePath("journal.jsonl").toStdString());
        auto settings = std::make_shared<SettingsStore>();
    SafetyServices services;
        services.homePath = dir.path().toStdString();
        services.settings = settings;
        services.journal = env.journal;
        services.trash = std::make_shared<FakeTrash>(dir.filePath("trash").toStdString());
        env.safety = std::make_shared<SafetyPlatform>(SafetyScope::clean, services);
        env.settings = settings;
        env.homePath = dir.path().toStdString();
        env.accessProbe = [] { return true; };
        env.arguments = {"bench_analyzer"};
        env.previewer = [](const QString&, std::function<void(bool)> done) { done(true); };
        vm = std::make_unique<AnalyzeViewModel>(std::move(env));
        vm->scan(std::string("/bench"));
        while (vm->state().kind != AnalyzeViewModel::ScanState::Kind::results)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

// Opening a folder of 10,000 children: finding it, sorting its children once, the sidebar, the child list
// and the column browser's columns.
void BM_OpenFolderOf10000(benchmark::State& state) {
    auto& s = setup();
    std::size_t i = 0;
    for (auto _ : state) {
        s.vm->navigateTo(QString::fromStdString(s.folders[i++ % s.folders.size()]->path()));
        benchmark::DoNotOptimize(s.vm->orderedChildren().data());
    }
    state.counters["children"] = double(s.vm->orderedChildren().size());
}
BENCHMARK(BM_OpenFolderOf10000)->Unit(benchmark::kMillisecond);

// Showing a treemap: the layout for the item's size and one painted frame (software, 1200 x 700).
void treemapFrame(benchmark::State& state, bool ofRoot) {
    auto& s = setup();
    if (ofRoot) s.vm->goToRoot();
    else s.vm->navigateTo(QString::fromStdString(s.folders.front()->path()));
    TreemapGridItem item;
    item.setViewModel(s.vm.get());
    QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
    int width = 1200;
    for (auto _ : state) {
        item.relayout(QSizeF(width, 700)); // a new size each time: a real layout
        width = width == 1200 ? 1199 : 1200;
        image.fill(Qt::transparent);
        QPainter p(&image);
        item.paint(&p);
    }
    state.counters["tiles"] = double(item.tileCount());
}
void BM_TreemapOfRoot(benchmark::State& state) {
    treemapFrame(state, true);
}
void BM_TreemapOfFolderOf10000(benchmark::State& state) {
    treemapFrame(state, false);
}
BENCHMARK(BM_TreemapOfRoot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreemapOfFolderOf10000)->Unit(benchmark::kMillisecond);

} // namespace
