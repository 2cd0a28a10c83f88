#pragma once
// Small display rules of the shared views, for QML: which colour token a tag takes, how a progress
// fraction and a page's shortcut read.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace nerul {

class ViewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit ViewRules(QObject* parent = nullptr) : QObject(parent) {}

    /// Colour token of a risk tier's tag: "success", "warning" or "danger" (empty for an unknown tier).
    Q_INVOKABLE static QString tierColorToken(const QString& tier);
    /// Colour token of a risk level's badge.
    Q_INVOKABLE static QString riskColorToken(const QString& level);
    /// A progress fraction as its percentage text ("42%"), rounded half away from zero.
    Q_INVOKABLE static QString percentText(double progress);
    /// The page's position in the sidebar counted from 1, or 0 for an unknown page.
    Q_INVOKABLE static int pagePosition(const QString& page);
    /// The shortcut that opens a page, as the keyboard here shows it ("Ctrl+3").
    Q_INVOKABLE static QString pageShortcutText(const QString& page);
    /// The shortcut of the settings window.
    Q_INVOKABLE static QString settingsShortcutText() { return QStringLiteral("Ctrl+,"); }
};

} // namespace nerul
