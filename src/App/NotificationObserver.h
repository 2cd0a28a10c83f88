/*
 * Two QML types wrap the shared notification center, one to listen and one to post. Setting `name`
 * or `enabled` on the observer renews its registration.
 */
#pragma once
// The in-process notifications for QML: `NotificationObserver { name: "Nerul.openSettings"; onPosted: … }`
// observes one name while it exists; `NotificationCenter.post(name)` posts with no object.

#include "Core/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class NotificationObserver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit NotificationObserver(QObject* parent = nullptr);
    QString name() const { return name_; }
    void setName(const QString& n);
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

signals:
    void posted();
    void nameChanged();
    void enabledChanged();

private:
    // Not needed at construction, because the name starts empty and an empty name is not
    // registered.
    void reregister();
    QString name_;
    bool enabled_ = true;
    ObserverRegistration registration_;
};

// QML sees this class as `NotificationCenter`, while in C++ that name belongs to the center it
// forwards to.
class NotificationPoster : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotificationCenter)
    QML_SINGLETON
public:
    explicit NotificationPoster(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void post(const QString& name) const;
};

} // namespace nerul
