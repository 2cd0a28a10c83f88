#pragma once
// What the keyboard needs across every view: an item that takes the focus is scrolled into view in the
// scrolling areas around it, and Ctrl+F finds the search field of what is on screen. A search field says so
// with a declared property `searchField: true`. GUI thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QQuickWindow;

namespace nerul {

class KeyboardNavigation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static KeyboardNavigation& shared();
    static KeyboardNavigation* create(QQmlEngine*, QJSEngine*);

    /// From now on, whenever the focus in `window` moves to an item by the keyboard (or by the program), that
    /// item is scrolled into view. Following a window again does nothing.
    Q_INVOKABLE void follow(QObject* window);

    /// Moves every flickable around `item`, innermost first, just so far that the item (with room for its
    /// focus ring) lies inside its viewport, within the flickable's bounds. An item taller or wider than a
    /// viewport that it already fills is left where it is. True when something moved.
    static bool scrollIntoView(QQuickItem* item);

    /// The search field on screen in `window`: inside the popup that holds the focus, else in the window's
    /// content outside any popup; the first one shown in the order of the items. Null when none is shown.
    static QQuickItem* searchFieldOf(QQuickWindow* window);
    /// Puts the focus in the search field on screen in the focused application window, its text selected;
    /// false (and nothing changes) when that window shows none.
    static bool focusSearch();

private:
    explicit KeyboardNavigation(QObject* parent = nullptr);
    QList<QPointer<QQuickWindow>> followed_;
};

} // namespace nerul
