#pragma once
// What the Qt view tests share: an application model on an in-memory settings store with a temporary home
// and data folder, and colour helpers for pixel checks.

#include "App/Shell/AppModel.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"
#include "Platform/fake/FakeLaunchctl.h"

#include <QColor>
#include <QList>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace nerul::test {

/// Every warning except two that Qt itself prints on this test platform whatever the views do: the
/// offscreen platform cannot raise a window, and the animation timer may be stopped twice when a window
/// hides while a frame is due. For QTest::failOnWarning.
inline QRegularExpression anyWarningButPlatformNoise() {
    return QRegularExpression("^(?!This plugin does not support raise\\(\\)$"
                              "|QUnifiedTimer::stopAnimationDriver: driver is not running$).*");
}

/// Installs, for the life of the object, an English in-memory settings store as the process's store and an
/// application model (fake launch-agent layer, temporary home) as the shared model. The clean page's journal
/// and history go to a temporary XDG_DATA_HOME.
struct TestAppModel {
    QTemporaryDir home;
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>();
    std::unique_ptr<AppModel> model;

    explicit TestAppModel(std::vector<std::string> arguments = {"/usr/bin/dovrek"}) {
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        Settings::appLanguage.set(*store, "en");
        SettingsStore::setStandard(store);
        AppModel::Environment env;
        env.store = store;
        env.arguments = std::move(arguments);
        env.homePath = home.path().toStdString();
        env.launchctl = std::make_shared<FakeLaunchctl>();
        model = std::make_unique<AppModel>(std::move(env));
        AppModel::setShared(model.get());
    }
};

/// The first item of that object name in the visual tree under `from` (items made by repeaters have no
/// object parent, so `findChild` misses them); null when there is none.
inline QQuickItem* searchItem(QQuickItem* from, const QString& name) {
    if (from->objectName() == name) return from;
    for (auto* child : from->childItems())
        if (auto* found = searchItem(child, name)) return found;
    return nullptr;
}

/// Loads the main window into `engine`; the window, or null when it did not load.
inline QQuickWindow* loadMainWindow(QQmlApplicationEngine& engine) {
    engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Shell/Main.qml")));
    if (engine.rootObjects().size() != 1) return nullptr;
    return qobject_cast<QQuickWindow*>(engine.rootObjects().first());
}

inline QColor rgba(double r, double g, double b, double a = 1) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(a));
}

/// `top` painted over an opaque `bottom`.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

inline bool close(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline QString describe(const QColor& c) {
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

/// The first visible item of that object name under `from`, through visible items only; null when none.
inline QQuickItem* shownItem(QQuickItem* from, const QString& name) {
    if (!from->isVisible()) return nullptr;
    if (from->objectName() == name) return from;
    for (auto* child : from->childItems())
        if (auto* found = shownItem(child, name)) return found;
    return nullptr;
}

/// Every visible item of that object name under `from` (itself included), through visible items only, in
/// tree order: an item before its children, children in their stacking order.
inline QList<QQuickItem*> shownItems(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> out;
    if (!from->isVisible()) return out;
    if (from->objectName() == name) out << from;
    for (auto* child : from->childItems())
        out << shownItems(child, name);
    return out;
}

/// How many visible items of that object name lie under `from`, through visible items only.
inline int countShownItems(QQuickItem* from, const QString& name) {
    return static_cast<int>(shownItems(from, name).size());
}

} // namespace nerul::test
