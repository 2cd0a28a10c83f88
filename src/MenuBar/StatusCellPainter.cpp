/*
 * Renders a row of text cells with separators into one transparent image of the given height.
 * Fonts are measured first, shrunk or kept by `fontScale`, and measured again; the layout built
 * from those heights then sets the image's width. Layout and drawing work in logical units, and
 * the painter's zoom turns them into pixels.
 */
#include "MenuBar/StatusCellPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace nerul {

namespace {

using namespace TrayRules;

/// 72 dots per inch: a point of the fonts is one pixel of the image.
constexpr int kDotsPerMeter72 = 2835;

QFont makeFont(double size, QFont::Weight weight) {
    QFont f;
    f.setPointSizeF(size);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Measured against `device`, because a font's size in pixels depends on the resolution of what it
// is drawn on.
double lineHeight(const QFont& f, QPaintDevice* device) {
    const QFontMetricsF m(f, device);
    return m.ascent() + m.descent() + m.leading();
}

} // namespace

QImage paintStatusCells(const std::vector<Cell>& cells, const StatusCellStyle& style, int height) {
    if (cells.empty() || height <= 0) return {};
    // Stands in for the final image while measuring: that one's width is known only after the
    // layout, which needs the line heights. Both must have the same resolution, or the text would
    // not fit its boxes.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    probe.setDotsPerMeterX(kDotsPerMeter72);
    probe.setDotsPerMeterY(kDotsPerMeter72);

    QFont value = makeFont(kValueSize, QFont::Normal);
    QFont label = makeFont(kLabelSize, QFont::Medium);
    QFont rate = makeFont(kRateSize, QFont::Normal);
    const double natural = lineHeight(value, &probe) + kLineGap + lineHeight(label, &probe);
    // Hosts ask for icons from 16 to 64 pixels high; cells drawn for a 22-pixel bar grow with larger sizes.
    const double zoom = std::max(1.0, height / 22.0);
    // A height of 44 gives zoom 2 and 22 logical units; a height of 16 keeps zoom 1 and 16 units,
    // leaving any fitting to the font scale.
    const double logicalHeight = height / zoom;
    const double scale = fontScale(logicalHeight, natural);
    if (scale != 1) {
        value.setPointSizeF(kValueSize * scale);
        label.setPointSizeF(kLabelSize * scale);
        rate.setPointSizeF(kRateSize * scale);
    }
    // Measured after the fonts took their final size, so the layout matches what is drawn.
    const LineHeights lines{lineHeight(value, &probe), lineHeight(label, &probe), lineHeight(rate, &probe)};
    const CellLayout layout = layoutCells(cells, logicalHeight, style.compact, lines);

    // Rounded up so that a fractional width does not cut off the last cell's edge.
    QImage image(static_cast<int>(std::ceil(layout.width * zoom)), height,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);
    const auto colours = cellColours(style.theme, style.dark, style.accent.rgb());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(zoom, zoom);
    for (const auto& box : layout.texts) {
        p.setFont(box.font == TextBox::Font::value ? value : box.font == TextBox::Font::label ? label : rate);
        p.setPen(QColor::fromRgba(box.primary ? colours.primary : colours.secondary));
        p.drawText(box.rect,
                   (box.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromStdString(box.text));
    }
    p.setPen(QPen(QColor::fromRgba(colours.separator), kSeparatorWidth));
    for (const auto& line : layout.separators)
        p.drawLine(line);
    return image;
}

} // namespace nerul
