#include "App/Shell/KeyboardNavigation.h"

#include "App/Shell/SharedObject.h"
#include "App/Shell/WindowManager.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace nerul {

namespace {

// Room left between a focused item and the edge of the viewport: its focus ring and a little air.
constexpr double kEdgeRoom = 8;

bool isFlickable(const QQuickItem* item) {
    return item->inherits("QQuickFlickable");
}

// The move along one axis of a viewport `extent` long that brings [low, high] (in the viewport's
// coordinates) inside it; 0 when it is inside, or when it is longer than the viewport and covers it.
double moveToShow(double low, double high, double extent) {
    if (low >= 0 && high <= extent) return 0;
    if (low < 0 && high > extent) return 0;
    if (low < 0) return low;
    return std::min(high - extent, low); // an item longer than the viewport shows its start
}

// Moves `flick` by `delta` along one axis, kept within the flickable's bounds; whether it moved.
bool moveFlickable(QQuickItem* flick, double delta, bool vertical) {
    if (delta == 0) return false;
    const char* pos = vertical ? "contentY" : "contentX";
    const double origin = flick->property(vertical ? "originY" : "originX").toDouble();
    const double length = flick->property(vertical ? "contentHeight" : "contentWidth").toDouble();
    const double before = flick->property(vertical ? "topMargin" : "leftMargin").toDouble();
    const double after = flick->property(vertical ? "bottomMargin" : "rightMargin").toDouble();
    const double extent = vertical ? flick->height() : flick->width();
    const double low = origin - before;
    const double high = std::max(low, origin + length + after - extent);
    const double current = flick->property(pos).toDouble();
    const double next = std::clamp(current + delta, low, high);
    if (next == current) return false;
    flick->setProperty(pos, next);
    return true;
}

bool isSearchField(const QQuickItem* item) {
    return item->property("searchField").toBool();
}

// The first search field shown under `from` within `window`'s area; popups' layer is skipped.
QQuickItem* findSearchField(QQuickItem* from, const QRectF& area) {
    if (!from->isVisible() || from->inherits("QQuickOverlay")) return nullptr;
    if (isSearchField(from) && from->isEnabled() && from->width() > 0 && from->height() > 0 &&
        from->mapRectToScene(QRectF(0, 0, from->width(), from->height())).intersects(area))
        return from;
    for (auto* child : from->childItems())
        if (auto* found = findSearchField(child, area)) return found;
    return nullptr;
}

// The popup's item that holds `item`, or null when the item is in no popup.
QQuickItem* popupAround(QQuickItem* item) {
    for (auto* p = item; p; p = p->parentItem())
        if (p->inherits("QQuickPopupItem")) return p;
    return nullptr;
}

} // namespace

KeyboardNavigation::KeyboardNavigation(QObject* parent) : QObject(parent) {}

KeyboardNavigation& KeyboardNavigation::shared() {
    return SharedObject<KeyboardNavigation>::get([] { return new KeyboardNavigation(); });
}

KeyboardNavigation* KeyboardNavigation::create(QQmlEngine*, QJSEngine*) {
    auto* k = &shared();
    QQmlEngine::setObjectOwnership(k, QQmlEngine::CppOwnership);
    return k;
}

void KeyboardNavigation::follow(QObject* object) {
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) return;
    followed_.removeAll(nullptr);
    if (followed_.contains(window)) return;
    followed_.append(window);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, [w = QPointer<QQuickWindow>(window)] {
        if (!w) return;
        auto* item = w->activeFocusItem();
        if (!item) return;
        // A press of the pointer chose this item where it is: moving it now would take it away from under
        // the pointer before the release.
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
        if (item->property("focusReason").toInt() == Qt::MouseFocusReason) return;
        scrollIntoView(item);
    });
}

bool KeyboardNavigation::scrollIntoView(QQuickItem* item) {
    if (!item || !item->window()) return false;
    bool moved = false;
    for (auto* flick = item->parentItem(); flick; flick = flick->parentItem()) {
        if (!isFlickable(flick)) continue;
        const QRectF r = item->mapRectToItem(
            flick, QRectF(-kEdgeRoom, -kEdgeRoom, item->width() + 2 * kEdgeRoom, item->height() + 2 * kEdgeRoom));
        moved |= moveFlickable(flick, moveToShow(r.top(), r.bottom(), flick->height()), true);
        moved |= moveFlickable(flick, moveToShow(r.left(), r.right(), flick->width()), false);
    }
    return moved;
}

// The topmost modal popup open in `window`, or null: what lies under it cannot be reached.
static QQuickItem* topModalPopup(QQuickWindow* window) {
    for (auto* layer : window->contentItem()->childItems()) {
        if (!layer->inherits("QQuickOverlay")) continue;
        const auto popups = layer->childItems();
        for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
            QQuickItem* item = *it;
            if (!item->isVisible() || !item->inherits("QQuickPopupItem")) continue;
            const QObject* popup = item->parent();
            if (popup && popup->property("modal").toBool()) return item;
        }
    }
    return nullptr;
}

QQuickItem* KeyboardNavigation::searchFieldOf(QQuickWindow* window) {
    if (!window) return nullptr;
    const QRectF area(0, 0, window->width(), window->height());
    if (auto* focus = window->activeFocusItem())
        if (auto* popup = popupAround(focus)) return findSearchField(popup, area);
    if (auto* modal = topModalPopup(window)) return findSearchField(modal, area);
    return findSearchField(window->contentItem(), area);
}

bool KeyboardNavigation::focusSearch() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    if (!window) window = qobject_cast<QQuickWindow*>(WindowManager::shared().mainWindow());
    auto* field = searchFieldOf(window);
    if (!field) return false;
    field->forceActiveFocus(Qt::ShortcutFocusReason);
    QMetaObject::invokeMethod(field, "selectAll");
    return true;
}

} // namespace nerul
