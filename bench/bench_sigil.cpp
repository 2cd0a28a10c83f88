// Cost of the animated elemental sigil: one frame painted into an image, and the processor time of an
// offscreen window showing only a 92-point sigil animating at its full frame rate with the software
// renderer. DOVREK_BENCH_SECONDS sets how long the window runs (20 s unless set).
// BM_TurnedRing compares two ways to show one of its dashed rings turning: copying the picture kept for the
// nearest pixel step of the turn (way 0), or turning one picture each frame with nearest-pixel (way 1) or
// smooth (way 2) sampling; `error` is the mean difference, per channel out of 255 over the pixels the ring
// touches, from the ring drawn afresh at the exact angle.
// With DOVREK_SIGIL_FRAMES=dir the frame benchmark also saves its first 60 frames of each state there
// (dir/state<N>-<frame>.png), to compare two builds frame by frame, and BM_TurnedRing one frame of each way
// (dir/ring-way<N>.png) and the ring drawn afresh (dir/ring-exact.png).
// Under `valgrind --tool=callgrind --collect-atstart=no` the window benchmark counts only its measured
// frames, so instructions per frame compare two builds whatever else the machine is doing.

#include "App/Design/ElementalSigil.h"
#include "App/Design/ElementalTheme.h"
#include "App/Design/SpriteCache.h"
#include "App/Shell/AppModel.h"
#include "Core/FSUtil.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeLaunchctl.h"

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

#include <cmath>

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
    // The application model the views reach: the standard settings, and no login item.
    static const bool modelInstalled = [] {
        nerul::AppModel::Environment env;
        env.store = nerul::SettingsStore::standardPtr();
        env.arguments = {name};
        env.homePath = nerul::FSUtil::homeDirectory();
        env.launchctl = std::make_shared<nerul::FakeLaunchctl>();
        nerul::AppModel::setEnvironment(std::move(env));
        return true;
    }();
    (void)modelInstalled;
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

// The inner dashed ring of a 92-point sigil, as the sigil draws it.
void drawInnerDashes(QPainter& p, QPointF c) {
    nerul::dashedCircle(&p, c, 1.05 * 92, QColor(120, 200, 255, 200), 0.8, 4, 6);
}

// Mean difference per channel over the pixels either picture touches.
double meanDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    int touched = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (la[x] == 0 && lb[x] == 0) continue;
            ++touched;
            sum += std::abs(qRed(la[x]) - qRed(lb[x])) + std::abs(qGreen(la[x]) - qGreen(lb[x])) +
                   std::abs(qBlue(la[x]) - qBlue(lb[x])) + std::abs(qAlpha(la[x]) - qAlpha(lb[x]));
        }
    }
    return touched ? sum / (4.0 * touched) : 0;
}

void BM_TurnedRing(benchmark::State& state) {
    app();
    const int way = int(state.range(0)); // 0 kept copies, 1 nearest-pixel turn, 2 smooth turn
    const qreal dpr = 1;
    const double side = 1.2 * 92 + 6;
    nerul::sprites::TurnedRing ring;
    ring.radius = 0.525 * 92;
    ring.period = 360.0 / nerul::dashRepeats(1.05 * 92, 4, 6);
    ring.draw = drawInnerDashes;
    const QImage still = nerul::sprites::makeCentred(side, dpr, drawInnerDashes);
    QImage frame(still.size(), QImage::Format_ARGB32_Premultiplied);
    const QPointF c(frame.width() / 2.0, frame.height() / 2.0);
    auto paint = [&](QImage& into, double angle) {
        into.fill(Qt::transparent);
        QPainter p(&into);
        if (way == 0) {
            nerul::sprites::blitCentred(&p, nerul::sprites::turned(ring, side, angle, dpr), c, dpr);
            return;
        }
        p.setRenderHint(QPainter::SmoothPixmapTransform, way == 2);
        p.translate(c);
        p.rotate(angle);
        p.translate(-c);
        p.drawImage(0, 0, still);
    };
    double angle = 0;
    for (auto _ : state) {
        paint(frame, angle);
        benchmark::DoNotOptimize(frame.constBits());
        angle += 1.7; // about a pixel and a half at the ring, as the processing state turns it each frame
    }
    // How far each way lands from the ring drawn afresh, over a few angles between steps.
    double error = 0;
    QImage exact(frame.size(), QImage::Format_ARGB32_Premultiplied);
    const QString frames = qEnvironmentVariable("DOVREK_SIGIL_FRAMES");
    for (int i = 0; i < 10; ++i) {
        const double a = 0.37 + 1.13 * i;
        paint(frame, a);
        exact.fill(Qt::transparent);
        QPainter p(&exact);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(c);
        p.rotate(a);
        p.translate(-c);
        drawInnerDashes(p, c);
        p.end();
        error += meanDifference(frame, exact) / 10;
        if (!frames.isEmpty() && i == 3) {
            frame.save(QStringLiteral("%1/ring-way%2.png").arg(frames).arg(way));
            exact.save(QStringLiteral("%1/ring-exact.png").arg(frames));
        }
    }
    state.counters["error"] = error;
}
BENCHMARK(BM_TurnedRing)->DenseRange(0, 2)->ArgName("way")->Unit(benchmark::kMicrosecond);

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
    component.setData(source, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/BenchSigil.qml")));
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
