#pragma once
// The text lookup for QML: `L10n.tr("nav.home")`. Bindings that pass `L10n.language` as a second
// argument are re-evaluated when the interface language changes. A language written from right to left
// (Arabic) turns the application's layout direction, and `L10n.rightToLeft` mirrors the views.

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
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY languageChanged)
public:
    static L10nBridge* instance();
    static L10nBridge* create(QQmlEngine*, QJSEngine*);

    QString language() const;
    bool rightToLeft() const;
    /// Whether the language of that code is written from right to left.
    static bool isRightToLeft(const QString& languageCode);
    Q_INVOKABLE QString tr(const QString& key, const QString& languageDependency = {}) const;
    /// The text of `key` as a window's title, without the direction marks `tr` may set it apart with.
    Q_INVOKABLE QString title(const QString& key, const QString& languageDependency = {}) const;
    /// Fills a looked-up format text ("%@", "%d", …) with arguments.
    Q_INVOKABLE QString format(const QString& key, const QVariantList& args,
                               const QString& languageDependency = {}) const;
    /// An integer in the interface language's digits and grouping ("163,884").
    Q_INVOKABLE QString integer(qint64 value, const QString& languageDependency = {}) const;
    /// The word for items after a count of `count`, in the interface language's plural ("item", "items").
    Q_INVOKABLE QString itemUnit(qint64 count, const QString& languageDependency = {}) const;
    /// The label of `key` beside a count of `count`, in the plural form the language has for it
    /// ("item removed" beside 1, "items removed" beside 3).
    Q_INVOKABLE QString countLabel(const QString& key, qint64 count, const QString& languageDependency = {}) const;
    /// A count of items in the interface language and its plural ("1 item", "163,884 items").
    Q_INVOKABLE QString itemCount(qint64 count, const QString& languageDependency = {}) const;

signals:
    void languageChanged();

private:
    explicit L10nBridge(QObject* parent = nullptr);
    void applyLayoutDirection() const;

    ObserverRegistration languageObserver_;
};

} // namespace nerul
