#pragma once
// The text lookup for QML: `L10n.tr("nav.home")`. Bindings that pass `L10n.language` as a second
// argument are re-evaluated when the interface language changes.

#include "Core/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class L10nBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(L10n)
    QML_SINGLETON
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
public:
    static L10nBridge* instance();
    static L10nBridge* create(QQmlEngine*, QJSEngine*);

    QString language() const;
    Q_INVOKABLE QString tr(const QString& key, const QString& languageDependency = {}) const;
    /// Fills a looked-up format text ("%@", "%d", …) with arguments.
    Q_INVOKABLE QString format(const QString& key, const QVariantList& args,
                               const QString& languageDependency = {}) const;

signals:
    void languageChanged();

private:
    explicit L10nBridge(QObject* parent = nullptr);

    ObserverRegistration languageObserver_;
};

} // namespace nerul
