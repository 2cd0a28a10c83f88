/*
 * Connects QML objects to the shared notification center: a change of name or enabled state renews
 * the registration, and a matching notification is passed on as the `posted` signal.
 */
#include "App/NotificationObserver.h"

#include <QPointer>

namespace nerul {

NotificationObserver::NotificationObserver(QObject* parent) : QObject(parent) {}

void NotificationObserver::setName(const QString& n) {
    if (name_ == n) return;
    name_ = n;
    emit nameChanged();
    reregister();
}

void NotificationObserver::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    emit enabledChanged();
    reregister();
}

void NotificationObserver::reregister() {
    // Dropped before the test below, so that disabling the observer or clearing its name leaves no
    // registration behind.
    registration_.reset();
    if (!enabled_ || name_.isEmpty()) return;
    auto& center = NotificationCenter::shared();
    // Becomes null when the observer is destroyed, so the callback does not use a dangling
    // pointer.
    QPointer<NotificationObserver> self(this);
    const auto token = center.addObserver(name_.toStdString(), [self](const Notification&) {
        // Posters post on the main thread; a post from elsewhere is handed over to it.
        if (self) QMetaObject::invokeMethod(self.data(), &NotificationObserver::posted, Qt::AutoConnection);
    });
    registration_ = ObserverRegistration(center, token);
}

void NotificationPoster::post(const QString& name) const {
    NotificationCenter::shared().post(name.toStdString());
}

} // namespace nerul
