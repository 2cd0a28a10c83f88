#pragma once
// Paints a painted item into one image of its own and shows that image through an image node.
//
// The software renderer's node for a painted item keeps two images of the item's size: the one it paints
// into and a copy held by the texture it hands out, which stays alive though nothing draws it. For a
// large item (the window's star field, the treemap) that second image is megabytes of memory for nothing.
// An item whose `updatePaintNode` returns `paintIntoImageNode(*this, oldNode)` keeps one image: the texture
// shares its pixels, and it is released before each repaint, so the image is painted in place and never
// copied. The item's `paint`, fill colour, opaque painting, antialiasing, smoothing and texture size keep
// their meaning. An item that draws only inside part of itself can name that part (`content`, in item
// coordinates): the image then covers only it, and the rest of the item shows nothing.

#include <QImage>
#include <QRectF>

class QQuickPaintedItem;
class QSGNode;

namespace nerul {

QSGNode* paintIntoImageNode(QQuickPaintedItem& item, QSGNode* oldNode, const QRectF& content = {});

/// The pixels of a painted image without the paint engine its painter left on it. An image keeps that
/// engine, with the buffers it grew while drawing (often more than the pixels of a small picture), for as
/// long as it lives: pictures kept in caches keep the copy.
inline QImage withoutPaintEngine(const QImage& painted) {
    return painted.copy();
}

} // namespace nerul
