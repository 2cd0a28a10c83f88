/*
 * Draws a named symbol as a tinted SVG icon. Changing the name, colour or weight rebuilds the
 * renderer from edited SVG text, since colour and stroke width are written into the source before
 * it is parsed; painting then only renders the result.
 */
#include "App/Design/SymbolIcon.h"

#include "App/Design/SymbolCatalog.h"
#include "Core/Log.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <unordered_set>

namespace nerul {

SymbolIcon::SymbolIcon(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(16, 16);
}

SymbolIcon::~SymbolIcon() = default;

void SymbolIcon::setName(const QString& n) {
    if (name_ == n) return;
    name_ = n;
    reload();
}

void SymbolIcon::setColor(const QColor& c) {
    if (color_ == c) return;
    color_ = c;
    reload();
}

void SymbolIcon::setWeight(int w) {
    if (weight_ == w) return;
    weight_ = w;
    reload();
}

bool SymbolIcon::valid() const {
    return renderer_ && renderer_->isValid();
}

// Each bound is inclusive: 400 gives 2.0, the width the files are matched on, and 450 gives 2.25.
double SymbolIcon::strokeWidthForWeight(int weight) {
    if (weight <= 200) return 1.0;
    if (weight <= 300) return 1.5;
    if (weight <= 400) return 2.0;
    if (weight <= 500) return 2.25;
    if (weight <= 600) return 2.5;
    return 2.75;
}

void SymbolIcon::componentComplete() {
    QQuickPaintedItem::componentComplete();
    reload();
}

void SymbolIcon::reload() {
    // Properties set during QML creation wait for componentComplete(), so the file is parsed once,
    // not once per property.
    if (!isComponentComplete()) return;
    renderer_.reset();
    const QString path = SymbolCatalog::resourcePath(name_);
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
        QByteArray svg = file.readAll();
        svg.replace("currentColor", color_.name(QColor::HexRgb).toLatin1());
        svg.replace("stroke-width=\"2\"",
                    QByteArray("stroke-width=\"") + QByteArray::number(strokeWidthForWeight(weight_)) + "\"");
        renderer_ = std::make_unique<QSvgRenderer>(svg);
    } else if (!name_.isEmpty()) {
        // Shared by all icons, so a missing name is logged once per run.
        static std::unordered_set<std::string> reported;
        if (reported.insert(name_.toStdString()).second)
            Log::warn("No icon for the symbol " + name_.toStdString());
    }
    emit changed();
    update();
}

void SymbolIcon::paint(QPainter* painter) {
    if (!valid()) return;
    painter->setRenderHint(QPainter::Antialiasing);
    // The hex colour written into the SVG has no alpha, so it is applied here.
    painter->setOpacity(color_.alphaF());
    // The largest centred square: a 24 × 16 item draws 16 × 16 at x = 4.
    const double side = std::min(width(), height());
    renderer_->render(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

} // namespace nerul
