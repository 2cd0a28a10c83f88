#pragma once
// What the page tests share once a window of the application's QML is up: items found by object name (any,
// or only those shown), their text, a click, the sheets (popups) by name and screenshots into
// DOVREK_SCREENSHOT_DIR.

#include "App/Shell/WindowPresence.h"
#include "QtTestSupport.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace nerul::test {

struct QuickPage {
    /// Where a shown item may also be found besides the window's content.
    enum class Sheets {
        none,    ///< the window's content only
        overlay, ///< also the window's overlay layer (open popups)
        popups,  ///< also the content of every popup of the root object that is shown
    };

    QQuickWindow* window = nullptr;
    QQmlApplicationEngine* engine = nullptr; ///< for the popups; may stay null when none are looked for
    Sheets sheets = Sheets::none;

    /// Loads the application's main window into `qml` and waits until it is exposed and has shown its first
    /// frame (the slow decorations are drawn from the next) and, with `activate`, until it is active. False
    /// when it did not load (or not as exactly one window) or did not show.
    bool loadMain(QQmlApplicationEngine& qml, Sheets where = Sheets::none, bool activate = true) {
        engine = &qml;
        sheets = where;
        window = loadMainWindow(qml);
        if (!window || !QTest::qWaitForWindowExposed(window) ||
            !QTest::qWaitFor([this] { return WindowPresence::showedAFrame(window); }))
            return false;
        if (!activate) return true;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window);
    }

    /// The first item of that name, shown or not; fails the whole test when there is none.
    QQuickItem* find(const QString& name) const {
        auto* item = searchItem(window->contentItem(), name);
        if (!item) qFatal("no item %s", qPrintable(name));
        return item;
    }

    /// The visible item of that name (several views share names, one of them shown); null when none is.
    QQuickItem* shown(const QString& name) const {
        if (auto* found = shownItem(window->contentItem(), name)) return found;
        if (sheets == Sheets::overlay) {
            if (auto* overlay = window->property("overlay").value<QQuickItem*>())
                return shownItem(overlay, name);
        } else if (sheets == Sheets::popups && engine) {
            for (auto* popup : engine->rootObjects().first()->findChildren<QObject*>())
                if (auto* item = qobject_cast<QQuickItem*>(popup->property("contentItem").value<QObject*>()))
                    if (auto* found = shownItem(item, name)) return found;
        }
        return nullptr;
    }
    bool isShown(const QString& name) const { return shown(name) != nullptr; }

    /// The shown item's text, or "<hidden NAME>".
    QString text(const QString& name) const {
        auto* item = shown(name);
        return item ? item->property("text").toString() : QStringLiteral("<hidden %1>").arg(name);
    }

    /// A click by the pointer at the centre of the shown item.
    void mouseClick(QQuickItem* item) const {
        const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, c.toPoint());
    }

    /// The popup (sheet, menu) of that name; null when there is none (a page may make its sheets only
    /// while they are presented).
    QObject* popup(const QString& name) const {
        for (auto* o : engine->rootObjects().first()->findChildren<QObject*>(name))
            if (o->metaObject()->indexOfProperty("opened") >= 0) return o;
        return nullptr;
    }
    bool opened(const QString& name) const {
        auto* p = popup(name);
        return p && p->property("opened").toBool();
    }

    /// Saves the window as `file`.png in DOVREK_SCREENSHOT_DIR when it is set; with `parkPointer` the
    /// pointer first moves to the window's corner, so no hover shows.
    void snap(const QString& file, bool parkPointer = false) const {
        const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        if (parkPointer) QTest::mouseMove(window, QPoint(window->width() - 2, window->height() - 2));
        QCoreApplication::processEvents();
        window->grabWindow().save(dir + "/" + file + ".png");
    }
};

} // namespace nerul::test
