/*
 * Lays out the visible children as equal columns of one height during the polish step. Changes to
 * spacing, size, children, their visibility or their implicit height merely request a polish, so
 * several changes before a frame share one layout. updatePolish first measures the children and
 * publishes the implicit size, then places them within the actual size.
 */
#include "App/Design/EqualHeightHStack.h"

#include "App/Design/DrawingGeometry.h"

namespace nerul {

EqualHeightHStack::EqualHeightHStack(QQuickItem* parent) : QQuickItem(parent) {}

void EqualHeightHStack::setSpacing(qreal s) {
    if (spacing_ == s) return;
    spacing_ = s;
    emit spacingChanged();
    polish();
}

QList<QQuickItem*> EqualHeightHStack::arrangedChildren() const {
    QList<QQuickItem*> out;
    for (auto* child : childItems())
        if (child->isVisible()) out << child;
    return out;
}

void EqualHeightHStack::updatePolish() {
    // Resizing children can set off signals while the pass runs; the flag keeps a nested call from
    // starting a second layout.
    if (laying_) return;
    laying_ = true;
    const auto children = arrangedChildren();
    const int n = int(children.size());
    const std::optional<double> proposal =
        widthValid() || width() > 0 ? std::optional<double>(width()) : std::nullopt;
    const auto size = equalHeightSize(proposal, n, spacing_, [&](int i, std::optional<double> w) {
        auto* child = children[i];
        if (w) {
            // The width goes in before the height is read, since wrapping text has a different
            // implicit height at each width.
            child->setWidth(*w);
        } else {
            // Without a proposed width the child returns to its natural width, dropping the one an
            // earlier pass set.
            child->resetWidth();
        }
        return child->implicitHeight();
    });
    setImplicitWidth(size.width);
    setImplicitHeight(size.height);
    // Read width and height only now: where none was set explicitly, they follow the implicit size
    // just assigned.
    const auto frames = equalHeightPlacement(QRectF(0, 0, width(), height()), n, spacing_);
    for (int i = 0; i < n; ++i) {
        children[i]->setPosition(frames[std::size_t(i)].topLeft());
        children[i]->setSize(frames[std::size_t(i)].size());
    }
    laying_ = false;
}

void EqualHeightHStack::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange && value.item) {
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(value.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildRemovedChange && value.item) disconnect(value.item, nullptr, this, nullptr);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
}

void EqualHeightHStack::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move leaves the columns as they are.
    if (newGeometry.size() != oldGeometry.size()) polish();
}

} // namespace nerul
