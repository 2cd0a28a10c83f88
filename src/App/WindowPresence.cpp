/*
 * Folds the window's own signals, the application's focus change and two filtered event types into
 * one signal without arguments, after which a listener asks the static queries again. The object
 * is a child of its window, so it is deleted with it and later lookups find it there.
 */
#include "App/WindowPresence.h"

#include <QEvent>
#include <QGuiApplication>

namespace nerul {

WindowPresence::WindowPresence(QWindow* window) : QObject(window) {
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &WindowPresence::changed);
    connect(window, &QWindow::activeChanged, this, &WindowPresence::changed);
    // Focus moving into or out of a transient child leaves the window's own activation signal silent.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowPresence::changed);
}

WindowPresence* WindowPresence::of(QWindow* window) {
    if (auto* existing = window->findChild<WindowPresence*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowPresence(window);
}

bool WindowPresence::isShown(const QWindow* window) {
    return window && window->isVisible() && window->isExposed() &&
           window->visibility() != QWindow::Minimized;
}

bool WindowPresence::isActive(const QWindow* window) {
    if (!window) return false;
    for (const QWindow* w = QGuiApplication::focusWindow(); w; w = w->transientParent())
        if (w == window) return true;
    return window->isActive();
}

bool WindowPresence::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Expose || event->type() == QEvent::WindowStateChange) emit changed();
    // False lets the event travel on to the window; true would swallow the expose it needs for
    // drawing.
    return false;
}

} // namespace nerul
