// Dovrek: entry point.

#include "App/QtMainQueue.h"
#include "Core/MainQueue.h"
#include "Core/SettingsStore.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QSocketNotifier>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

namespace {

// The handler writes to end 1 and the notifier watches end 0. They are globals because a signal
// handler receives no context pointer.
int signalPipe[2] = {-1, -1};

// Only async-signal-safe calls such as write are allowed here, so quitting is left to the event
// loop.
void onTerminationSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the process through the event loop, so everything shuts down in order.
void installTerminationHandlers(QApplication& app) {
    // Without the socket pair no handler is installed, and both signals keep their former action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char c;
        // The byte must be taken out, or the socket stays readable and the notifier fires again.
        [[maybe_unused]] const auto n = ::read(signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dovrek"));
    QApplication::setOrganizationDomain(QStringLiteral("dovrek.io"));
    QApplication::setDesktopFileName(QStringLiteral("io.dovrek.Dovrek"));

    std::vector<std::string> args(argv, argv + argc);
    auto store = std::make_shared<nerul::SettingsStore>(nerul::SettingsStore::defaultPath());
    store->setArguments(args);
    nerul::SettingsStore::setStandard(store);

    // Declared before the engine, so on return the engine and its QML objects are destroyed while
    // the queue still exists.
    nerul::QtMainQueue mainQueue;
    nerul::MainQueue::setShared(&mainQueue);
    installTerminationHandlers(app);

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Nerul/Main.qml")));
    // The load call returns nothing; an empty root list is how a failed load shows.
    if (engine.rootObjects().isEmpty()) return 1;
    const int rc = QApplication::exec();
    nerul::MainQueue::setShared(nullptr);
    return rc;
}
