// Dovrek: entry point.

#include "App/Shell/AppDelegate.h"
#include "App/Shell/AppServices.h"
#include "App/Desktop/DesktopIdentity.h"
#include "App/Desktop/X11Colormaps.h"
#include "App/Home/HomeViewModel.h"
#include "App/Shell/QuickBackend.h"
#include "App/Shell/SingleInstance.h"
#include "App/Shell/WindowManager.h"
#include "App/Shell/WindowPresence.h"

#include <QApplication>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQmlIncubationController>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

namespace {

int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the process through the event loop, so everything shuts down in order. They
// always quit, also while the tray keeps the application running.
void installTerminationHandlers(QApplication& app, nerul::AppDelegate& delegate) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &delegate, [&delegate] {
        char c;
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        delegate.terminate(nerul::AppDelegate::TerminationOrigin::signal);
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

// With DOVREK_STARTUP_TRACE set, each step of the start goes to standard error as
// "startup <step> <wall ns since 1970> <process cpu µs> <minor page faults>", for finding where a start
// spends its time.
bool tracing() {
    static const bool on = !qEnvironmentVariableIsEmpty("DOVREK_STARTUP_TRACE");
    return on;
}

void mark(const char* step) {
    if (!tracing()) return;
    timespec wall{}, cpu{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "startup %s %lld %lld %ld\n", step,
                 static_cast<long long>(wall.tv_sec) * 1'000'000'000LL + wall.tv_nsec,
                 static_cast<long long>(cpu.tv_sec) * 1'000'000LL + cpu.tv_nsec / 1000, usage.ru_minflt);
}

// Icons of other programs (installed applications, running processes) are drawn from their own files, some
// of which the SVG reader finds fault with ("Could not resolve property"). Its remarks on a file on disk are
// about another program's artwork, not a problem of this one, and stay out of standard error; remarks on the
// application's own images (resources, or their data in memory) still go through.
QtMessageHandler forwardMessage = nullptr;

void filterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && context.category && std::strcmp(context.category, "qt.svg") == 0 &&
        message.startsWith(QLatin1Char('/')))
        return;
    if (forwardMessage)
        forwardMessage(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Runs `step` at the first emission of `signal` of the main window, on the thread that emits it.
template <class Signal, class Step>
void onceOnMainWindow(QQmlApplicationEngine& engine, Signal signal, Step step) {
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return;
    QObject::connect(window, signal, window, step,
                     Qt::ConnectionType(Qt::DirectConnection | Qt::SingleShotConnection));
}

// With DOVREK_REPORT_FIRST_FRAME set, the wall-clock time (nanoseconds since 1970) at which the main
// window shows its first frame goes to standard error as "first-frame <ns>", for the start-up benchmark.
void reportFirstFrame(QQmlApplicationEngine& engine) {
    if (qEnvironmentVariableIsEmpty("DOVREK_REPORT_FIRST_FRAME")) return;
    onceOnMainWindow(engine, &QQuickWindow::frameSwapped, [] {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::fprintf(stderr, "first-frame %lld\n",
                     static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stderr);
    });
}

// The steps of the first frame, while tracing; with DOVREK_STARTUP_TRACE=exit the process ends right after
// it, so a profile of the start holds nothing else.
void traceFirstFrame(QQmlApplicationEngine& engine) {
    if (!tracing()) return;
    // The first frame that shows the Overview's live figures: the first after its cards change.
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (auto* home = window ? window->findChild<nerul::HomeViewModel*>() : nullptr) {
        QObject::connect(
            home, &nerul::HomeViewModel::cardsChanged, window,
            [&engine] {
                onceOnMainWindow(engine, &QQuickWindow::frameSwapped, [] {
                    mark("figures");
                    std::fflush(stderr);
                });
            },
            Qt::SingleShotConnection);
    }
    onceOnMainWindow(engine, &QQuickWindow::beforeSynchronizing, [] { mark("sync"); });
    onceOnMainWindow(engine, &QQuickWindow::beforeRendering, [] { mark("render"); });
    onceOnMainWindow(engine, &QQuickWindow::afterRendering, [] { mark("rendered"); });
    onceOnMainWindow(engine, &QQuickWindow::frameSwapped,
                     [exitAfter = qgetenv("DOVREK_STARTUP_TRACE") == "exit"] {
                         mark("frame");
                         std::fflush(stderr);
                         if (exitAfter) ::_exit(0);
                     });
}

// Reads the installed fonts on a thread of their own while the main thread loads the interface: fontconfig's
// set-up and the font list are shared by all threads, so the first text laid out finds them ready. (Each
// thread opens its own font files: opening the first frame's fonts here as well was measured to gain
// nothing.)
std::jthread prepareFonts() {
    return std::jthread([] { QFontDatabase::families(); });
}

// Runs `work` once, just after the main window's first frame (or after a second when it shows none), so
// what the first frame does not need does not delay it.
void afterFirstFrame(QQmlApplicationEngine& engine, std::function<void()> work) {
    struct Pending {
        std::function<void()> work;
        QMetaObject::Connection frame;
    };
    auto pending = std::make_shared<Pending>(Pending{std::move(work), {}});
    const auto run = [pending] {
        QObject::disconnect(pending->frame);
        if (!pending->work) return;
        std::exchange(pending->work, nullptr)();
    };
    QTimer::singleShot(1000, QCoreApplication::instance(), run);
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (window)
        pending->frame = QObject::connect(window, &QQuickWindow::frameSwapped, QCoreApplication::instance(),
                                          run, Qt::QueuedConnection);
}

} // namespace

int main(int argc, char* argv[]) {
    mark("main");
    forwardMessage = qInstallMessageHandler(filterMessage);
    // Every control the pages show draws its own look on top of the Basic style: loading the desktop style
    // as well would only map its libraries and images. A style the user names still wins.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE")) qputenv("QT_QUICK_CONTROLS_STYLE", "Basic");
    QApplication app(argc, argv);
    mark("application");
    QApplication::setApplicationName(QStringLiteral("Dovrek"));
    QApplication::setOrganizationDomain(QStringLiteral("dovrek.io"));
    QApplication::setDesktopFileName(QString::fromLatin1(nerul::appIdentifier));
    nerul::selectQuickBackend();
    // Under X11 every window can be read back from the screen as it shows there.
    nerul::X11Colormaps::install();
    // Decorations rest in a window left alone for a while: a still window costs nothing.
    nerul::WindowPresence::setTimesInput(true);

    // A second start shows the running instance's window and ends here.
    nerul::SingleInstance instance(QDBusConnection::sessionBus(), QString::fromLatin1(nerul::appIdentifier));
    if (instance.claim() == nerul::SingleInstance::Role::secondary) return 0;
    mark("single-instance");
    const std::jthread fonts = prepareFonts();

    int rc = 0;
    {
        // Owns the settings, the main queue and the Qt layer's process-wide objects; they go, in a fixed
        // order, after the delegate and the windows and before the application object.
        nerul::AppServices services(std::vector<std::string>(argv, argv + argc));
        mark("services");

        const std::unique_ptr<nerul::AppDelegate> madeDelegate = services.makeDelegate();
        nerul::AppDelegate& delegate = *madeDelegate;
        instance.setActivationHandler([&delegate] { delegate.applicationShouldHandleReopen(true); });
        const auto forgetActivation = qScopeGuard([&instance] { instance.setActivationHandler({}); });
        installTerminationHandlers(app, delegate);

        QQmlApplicationEngine engine;
        const QUrl mainUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Shell/Main.qml"));
        nerul::WindowManager::shared().setNewWindowAction([&engine, mainUrl] { engine.load(mainUrl); });
        nerul::WindowManager::shared().setLaunchArguments(QCoreApplication::arguments());
        mark("delegate");
        engine.load(mainUrl);
        mark("loaded");
        if (engine.rootObjects().isEmpty()) return 1;
        reportFirstFrame(engine);
        traceFirstFrame(engine);
        // The icon loads the image readers; windows take it up when it is set.
        afterFirstFrame(engine, [] { nerul::applyApplicationIcon(); });

        QMetaObject::invokeMethod(
            &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); }, Qt::QueuedConnection);
        rc = QApplication::exec();
        nerul::WindowManager::shared().setNewWindowAction({});
        // A list's item still being made in the background (one beyond the visible part) is finished
        // before the engine goes, so the engine is not destroyed under it.
        if (auto* incubation = engine.incubationController())
            for (int i = 0; i < 20 && incubation->incubatingObjectCount() > 0; ++i)
                incubation->incubateFor(50);
    }
    return rc;
}
