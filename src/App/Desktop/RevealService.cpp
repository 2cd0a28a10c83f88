/*
 * Asks the session bus's file manager to show a file, and opens the folder holding it when that
 * fails. reveal() works out both URLs first and gives the backend a callback, which runs at once
 * when the bus is down and otherwise when the reply, an error or the timeout comes in.
 */
#include "App/Desktop/RevealService.h"

#include "App/Shell/SharedObject.h"
#include "App/Desktop/Workspace.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QQmlEngine>

namespace nerul {

RevealService::Backend RevealService::Backend::desktop() {
    Backend b;
    b.showItems = [](const QString& uri, std::function<void(bool)> done) {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            done(false);
            return;
        }
        auto call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{uri} << QString();
        // The call gives up after 3 seconds, which counts as an error. The application owns the
        // watcher, so a service destroyed meanwhile doesn't cancel the answer.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [done = std::move(done)](QDBusPendingCallWatcher* w) {
                             done(!w->isError());
                             // Deferred, because the watcher is still emitting the signal that
                             // runs this lambda.
                             w->deleteLater();
                         });
    };
    b.openFolder = [](const QUrl& folder) { return Workspace::open(folder); };
    return b;
}

RevealService::RevealService(Backend backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {}

RevealService& RevealService::shared() {
    return SharedObject<RevealService>::get([] { return new RevealService(Backend::desktop()); });
}

void RevealService::setShared(RevealService* service) {
    SharedObject<RevealService>::install(service);
}

RevealService* RevealService::create(QQmlEngine*, QJSEngine*) {
    auto* s = &shared();
    // An object returned from create() would otherwise belong to the QML engine, which would
    // delete the shared service along with itself.
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

void RevealService::reveal(const QString& path) {
    if (path.isEmpty()) return;
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // For "/a/b.txt" this is "/a".
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
    // The answer may come after the service is gone, so the callback holds a guarded pointer and
    // its own copy of the folder.
    backend_.showItems(uri, [self = QPointer<RevealService>(this), folder](bool shown) {
        if (!shown && self) self->backend_.openFolder(folder);
    });
}

} // namespace nerul
