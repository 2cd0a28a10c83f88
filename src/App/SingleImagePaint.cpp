#include "App/SingleImagePaint.h"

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

QSGNode* paintIntoImageNode(QQuickPaintedItem& item, QSGNode* oldNode) {
    auto* holder = static_cast<ImageHolderNode*>(oldNode);
    QQuickWindow* window = item.window();
    if (!window || item.width() <= 0 || item.height() <= 0) {
        delete holder;
        return nullptr;
    }
    QSize size = item.textureSize();
    if (size.isEmpty()) {
        const qreal dpr = window->effectiveDevicePixelRatio();
        size = QSize(int(std::ceil(item.width() * dpr)), int(std::ceil(item.height() * dpr)));
    }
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
        painter.scale(size.width() / item.width(), size.height() / item.height());
        item.paint(&painter);
    }
    holder->texture.reset(window->createTextureFromImage(
        holder->image, opaque ? QQuickWindow::CreateTextureOptions() : QQuickWindow::TextureHasAlphaChannel));
    holder->imageNode->setTexture(holder->texture.get());
    holder->imageNode->setRect(QRectF(0, 0, item.width(), item.height()));
    holder->imageNode->setFiltering(item.smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    return holder;
}

} // namespace nerul
