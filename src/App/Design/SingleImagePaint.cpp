#include "App/Design/SingleImagePaint.h"

#include <QImage>
#include <QPainter>
#include <QQuickPaintedItem>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>
#include <memory>

namespace nerul {

namespace {

// Holds the image, the texture that shares its pixels and the image node that shows it.
class ImageHolderNode : public QSGNode {
public:
    // The image node keeps its pointer to a released texture only until the next texture is set, before
    // anything is drawn; it never owns or reads it on the way.
    void releaseTexture() { texture.reset(); }

    QImage image;
    std::unique_ptr<QSGTexture> texture;
    QSGImageNode* imageNode = nullptr; // a child, owned as such
};

} // namespace

QSGNode* paintIntoImageNode(QQuickPaintedItem& item, QSGNode* oldNode, const QRectF& content) {
    auto* holder = static_cast<ImageHolderNode*>(oldNode);
    QQuickWindow* window = item.window();
    if (!window || item.width() <= 0 || item.height() <= 0) {
        delete holder;
        return nullptr;
    }
    QSize whole = item.textureSize();
    if (whole.isEmpty()) {
        const qreal dpr = window->effectiveDevicePixelRatio();
        whole = QSize(int(std::ceil(item.width() * dpr)), int(std::ceil(item.height() * dpr)));
    }
    const qreal sx = whole.width() / item.width(), sy = whole.height() / item.height();
    // The pixels of the texture painted: all of them, or those the content touches.
    QRect pixels(QPoint(0, 0), whole);
    if (content.isValid())
        pixels &= QRectF(content.x() * sx, content.y() * sy, content.width() * sx, content.height() * sy)
                      .toAlignedRect();
    if (pixels.isEmpty()) {
        delete holder;
        return nullptr;
    }
    const QSize size = pixels.size();
    if (!holder) {
        holder = new ImageHolderNode;
        holder->imageNode = window->createImageNode();
        holder->imageNode->setOwnsTexture(false);
        holder->appendChildNode(holder->imageNode);
    }
    // The texture shares the image's pixels: let it go first, so painting does not copy them.
    holder->releaseTexture();
    const bool opaque = item.opaquePainting();
    const auto format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    if (holder->image.size() != size || holder->image.format() != format) {
        holder->image = QImage(); // the old pixels go before the new ones are taken
        holder->image = QImage(size, format);
    }
    holder->image.fill(opaque ? item.fillColor().rgb() : 0u);
    {
        QPainter painter(&holder->image);
        if (!opaque && item.fillColor().alpha() > 0) painter.fillRect(holder->image.rect(), item.fillColor());
        if (item.antialiasing())
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
        painter.translate(-pixels.topLeft());
        painter.scale(sx, sy);
        item.paint(&painter);
    }
    holder->texture.reset(window->createTextureFromImage(
        holder->image, opaque ? QQuickWindow::CreateTextureOptions() : QQuickWindow::TextureHasAlphaChannel));
    holder->imageNode->setTexture(holder->texture.get());
    holder->imageNode->setRect(
        QRectF(pixels.x() / sx, pixels.y() / sy, pixels.width() / sx, pixels.height() / sy));
    holder->imageNode->setFiltering(item.smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return holder;
}

} // namespace nerul
