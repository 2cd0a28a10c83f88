#pragma once
// Posting of the in-process notifications from QML: `NotificationCenter.post("Nerul.openSettings")`
// posts the name with no object.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class NotificationPoster : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(NotificationCenter)
    QML_SINGLETON
public:
    explicit NotificationPoster(QObject* parent = nullptr) : QObject(parent) {}
    Q_INVOKABLE void post(const QString& name) const;
};

} // namespace nerul
