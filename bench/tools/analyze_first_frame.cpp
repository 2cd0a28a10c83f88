// From the start of a scan to the first painted treemap frame, as the analyze page does it: the view
// model scans the folder with the real scanner, and once the tree is shown a window offscreen (software
// renderer) paints the treemap of its root. Prints the seconds taken, the peak resident memory and the
// nodes of the tree the page holds (counted after the frame).
//   analyze_first_frame FOLDER

#include "App/Analyze/AnalyzeViewModel.h"
#include "App/Shell/TaskActivityCenter.h"
#include "App/Analyze/TreemapGridItem.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "DiskAnalyzer/DiskScanner.h"
#include "DiskAnalyzer/DuplicateFinder.h"
#include "Platform/linux/LinuxPlatform.h"
#include "Platform/linux/LinuxVolumeStats.h"
#include "Platform/fake/FakeTrash.h"
#include "Safety/OperationJournal.h"
#include "Safety/SafetyPlatform.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

using namespace nerul;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: analyze_first_frame FOLDER\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    TaskActivityCenter activity(nullptr);

    AnalyzeViewModel::Environment env;
    env.scanner = AnalyzeViewModel::Scanner::of(std::make_shared<DiskScanner>(DiskScanner::Environment{
        LinuxPlatform::walkFileSystem(), FSUtil::homeDirectory(), Clock::system(), 0}));
    env.finder = AnalyzeViewModel::Finder::of(std::make_shared<DuplicateFinder>());
    env.volumes = std::make_shared<LinuxVolumeStats>();
    env.clock = TimerClock::system();
    env.homePath = FSUtil::homeDirectory();
    for (const QString& a : QCoreApplication::arguments())
        env.arguments.push_back(a.toStdString());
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
    env.accessProbe = [] { return true; };
    AnalyzeViewModel vm(std::move(env));

    QQuickWindow window;
    window.resize(1200, 700);
    TreemapGridItem item(window.contentItem());
    item.setSize(QSizeF(1200, 700));
    item.setViewModel(&vm);
    window.show();

    QElapsedTimer timer;
    double seconds = -1;
    QObject::connect(&vm, &AnalyzeViewModel::stateChanged, &app, [&] {
        const auto kind = vm.state().kind;
        if (kind == AnalyzeViewModel::ScanState::Kind::results || kind == AnalyzeViewModel::ScanState::Kind::partial) {
            const QImage frame = window.grabWindow(); // renders the scene with the tree's treemap
            seconds = double(timer.nsecsElapsed()) / 1e9;
            std::printf("tiles=%d frame=%dx%d\n", item.tileCount(), frame.width(), frame.height());
            app.quit();
        } else if (kind == AnalyzeViewModel::ScanState::Kind::failed) {
            std::fprintf(stderr, "scan failed: %s\n", vm.state().message.c_str());
            app.exit(1);
        }
    });
    timer.start();
    vm.scan(std::string(argv[1]));
    const int rc = app.exec();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::int64_t nodes = 0;
    std::vector<const FileNode*> stack;
    if (vm.rootNode()) stack.push_back(vm.rootNode().get());
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        ++nodes;
        stack.insert(stack.end(), n->children().begin(), n->children().end());
    }
    std::printf("first_frame_seconds=%.3f peak_rss_kib=%ld total_bytes=%lld nodes=%lld\n", seconds, usage.ru_maxrss,
                static_cast<long long>(vm.totalBytes()), static_cast<long long>(nodes));
    return rc;
}
