// Cost of the animated elemental sigil: one frame painted into an image, and the processor time of an
// offscreen window showing only a 92-point sigil animating at its full frame rate with the software
// renderer. DOVREK_BENCH_SECONDS sets how long the window runs (20 s unless set). With
// DOVREK_SIGIL_FRAMES=dir the frame benchmark also saves its first 60 frames of each state there
// (dir/state<N>-<frame>.png), to compare two builds frame by frame.
// Under `valgrind --tool=callgrind --collect-atstart=no` the window benchmark counts only its measured
// frames, so instructions per frame compare two builds whatever else the machine is doing.

#include "App/ElementalSigil.h"
#include "App/ElementalTheme.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

Q_IMPORT_QML_PLUGIN(NerulPlugin)

namespace {

QGuiApplication& app() {
    static int argc = 1;
    static char name[] = "bench_sigil";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    static QGuiApplication* instance = new QGuiApplication(argc, argv);
    return *instance;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_SigilFrame(benchmark::State& state) {
    app();
    nerul::ElementalSigilItem sigil;
    sigil.setTheme(nerul::ElementalTheme::water());
    sigil.setSize(92);
    sigil.setSigilState(nerul::ElementalSigilItem::SigilStateValue(state.range(0)));
    const int side = int(2.1 * 92);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    const QString frames = qEnvironmentVariable("DOVREK_SIGIL_FRAMES");
    double t = 1000;
    int n = 0;
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        sigil.paintFrame(&p, QPointF(side / 2.0, side / 2.0), t);
        p.end();
        if (!frames.isEmpty() && n < 60)
            image.save(QStringLiteral("%1/state%2-%3.png")
                           .arg(frames)
                           .arg(state.range(0))
                           .arg(n, 2, 10, QLatin1Char('0')));
        ++n;
        t += 1.0 / 30;
    }
}
BENCHMARK(BM_SigilFrame)->DenseRange(0, 3)->ArgName("state")->Unit(benchmark::kMicrosecond);

void BM_SigilWindowCpu(benchmark::State& state) {
    app();
    const double seconds = qEnvironmentVariableIsSet("DOVREK_BENCH_SECONDS")
                               ? qEnvironmentVariable("DOVREK_BENCH_SECONDS").toDouble()
                               : 20.0;
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(&engine);
    const QByteArray source = QByteArrayLiteral(R"(
import QtQuick
import Nerul
Window {
    width: 240; height: 240; visible: true; color: Theme.spaceDeep
    ElementalSigilView { anchors.centerIn: parent; size: 92; theme: ElementalThemes.water; sigilState: )") +
                              QByteArray::number(state.range(0)) + QByteArrayLiteral(" }\n}\n");
    component.setData(source, QUrl(QStringLiteral("qrc:/Nerul/BenchSigil.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        state.SkipWithError(qPrintable(component.errorString()));
        return;
    }
    int frames = 0;
    QObject::connect(window, &QQuickWindow::afterRendering, [&] { ++frames; });
    for (auto _ : state) {
        QElapsedTimer wall;
        // Let start-up settle, and every step of the breath be drawn once, before measuring.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(); });
        QCoreApplication::exec();
        frames = 0;
        const double cpu0 = cpuSeconds();
        wall.start();
        QTimer::singleShot(int(seconds * 1000), [] { QCoreApplication::exit(); });
        CALLGRIND_TOGGLE_COLLECT;
        QCoreApplication::exec();
        CALLGRIND_TOGGLE_COLLECT;
        const double cpu = cpuSeconds() - cpu0;
        const double elapsed = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / elapsed;
        state.counters["frames_per_second"] = frames / elapsed;
        state.counters["frames"] = frames;
    }
}
BENCHMARK(BM_SigilWindowCpu)
    ->DenseRange(0, 3)
    ->ArgName("state")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
