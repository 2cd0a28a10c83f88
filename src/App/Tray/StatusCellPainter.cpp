#include "App/Tray/StatusCellPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>
#include <map>
#include <tuple>

namespace nerul {

namespace {

using namespace TrayRules;

/// 72 dots per inch: a point of the fonts is one pixel of the image.
constexpr int kDotsPerMeter72 = 2835;

/// Laid-out texts kept per font; the cells show a few dozen distinct values, so the cache is cleared when it
/// grows past this rather than evicting one by one.
constexpr std::size_t kMaxCachedTexts = 512;

QFont makeFont(double size, QFont::Weight weight) {
    QFont f;
    f.setPointSizeF(size);
    f.setWeight(weight);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

double lineHeight(const QFont& f, QPaintDevice* device) {
    const QFontMetricsF m(f, device);
    return m.ascent() + m.descent() + m.leading();
}

/// The fonts and line heights of one icon height. The cells change every second or so while the fonts
/// stay, so they are chosen and measured once per height (and again when the application's font changes),
/// and every text is laid out once and then drawn from its layout.
struct FontSet {
    QFont value, label, rate;
    LineHeights lines;
    double zoom = 1;
    double logicalHeight = 0;
    /// A text shaped once: its glyphs placed from the top left of its line, and its width.
    struct Shaped {
        QList<QGlyphRun> runs;
        double width = 0;
    };
    std::map<std::pair<int, std::string>, Shaped> texts;
    QImage probe{1, 1, QImage::Format_ARGB32_Premultiplied};

    explicit FontSet(int height) {
        probe.setDotsPerMeterX(kDotsPerMeter72);
        probe.setDotsPerMeterY(kDotsPerMeter72);
        value = makeFont(kValueSize, QFont::Normal);
        label = makeFont(kLabelSize, QFont::Medium);
        rate = makeFont(kRateSize, QFont::Normal);
        const double natural = lineHeight(value, &probe) + kLineGap + lineHeight(label, &probe);
        // Hosts ask for icons from 16 to 64 pixels high; cells drawn for a 22-pixel bar grow with larger
        // sizes.
        zoom = std::max(1.0, height / 22.0);
        logicalHeight = height / zoom;
        const double scale = fontScale(logicalHeight, natural);
        if (scale != 1) {
            value.setPointSizeF(kValueSize * scale);
            label.setPointSizeF(kLabelSize * scale);
            rate.setPointSizeF(kRateSize * scale);
        }
        lines = {lineHeight(value, &probe), lineHeight(label, &probe), lineHeight(rate, &probe)};
    }

    const QFont& font(TextBox::Font f) const {
        return f == TextBox::Font::value ? value : f == TextBox::Font::label ? label : rate;
    }

    /// `s` shaped in font `f` on the image's 72 dots per inch.
    const Shaped& text(TextBox::Font f, const std::string& s) {
        const auto key = std::make_pair(int(f), s);
        auto it = texts.find(key);
        if (it != texts.end()) return it->second;
        if (texts.size() >= kMaxCachedTexts) texts.clear();
        QTextLayout layout(QString::fromStdString(s), font(f), &probe);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        Shaped shaped;
        if (line.isValid()) {
            shaped.width = line.horizontalAdvance();
            shaped.runs = layout.glyphRuns();
        }
        return texts.emplace(key, std::move(shaped)).first->second;
    }
};

FontSet& fontsFor(int height) {
    static std::map<int, FontSet> sets;
    static QFont appFont;
    const QFont current = QGuiApplication::font();
    if (!(current == appFont)) {
        sets.clear();
        appFont = current;
    }
    auto it = sets.find(height);
    if (it == sets.end()) it = sets.emplace(height, FontSet(height)).first;
    return it->second;
}

/// Pixels [from, to) with the share of each covered by the span [lo, hi): whole pixels inside, and the two
/// partly covered ends.
struct Coverage {
    int from, to;
    double first, last; ///< share of the first and the last pixel
};
Coverage coverage(double lo, double hi) {
    const int from = int(std::floor(lo)), to = int(std::ceil(hi));
    if (to - from == 1) return {from, to, hi - lo, hi - lo};
    return {from, to, from + 1 - lo, hi - (to - 1)};
}

/// Fills `area` (device pixels) with `colour`, edge pixels at the share of them the area covers.
void fillCovered(QPainter& p, const QRectF& area, const QColor& colour) {
    const Coverage cx = coverage(area.left(), area.right()), cy = coverage(area.top(), area.bottom());
    auto band = [&](int y0, int y1, double shareY) {
        auto cell = [&](int x0, int x1, double share) {
            if (x1 <= x0 || share <= 0) return;
            QColor c = colour;
            c.setAlphaF(float(colour.alphaF() * share));
            p.fillRect(QRect(x0, y0, x1 - x0, y1 - y0), c);
        };
        if (y1 <= y0 || shareY <= 0) return;
        if (cx.to - cx.from == 1) return cell(cx.from, cx.to, cx.first * shareY);
        cell(cx.from, cx.from + 1, cx.first * shareY);
        cell(cx.from + 1, cx.to - 1, shareY);
        cell(cx.to - 1, cx.to, cx.last * shareY);
    };
    if (cy.to - cy.from == 1) return band(cy.from, cy.to, cy.first);
    band(cy.from, cy.from + 1, cy.first);
    band(cy.from + 1, cy.to - 1, 1);
    band(cy.to - 1, cy.to, cy.last);
}

} // namespace

QImage paintStatusCells(const std::vector<Cell>& cells, const StatusCellStyle& style, int height) {
    if (cells.empty() || height <= 0) return {};
    FontSet& fonts = fontsFor(height);
    const CellLayout layout = layoutCells(cells, fonts.logicalHeight, style.compact, fonts.lines);

    QImage image(static_cast<int>(std::ceil(layout.width * fonts.zoom)), height,
                 QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(kDotsPerMeter72);
    image.setDotsPerMeterY(kDotsPerMeter72);
    image.fill(Qt::transparent);
    const auto colours = cellColours(style.theme, style.dark, style.accent.rgb());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(fonts.zoom, fonts.zoom);
    for (const auto& box : layout.texts) {
        const auto& text = fonts.text(box.font, box.text);
        // As one line of text is drawn at the top of its box: centred on the box or from its left edge.
        const double x = box.centred ? box.rect.x() + (box.rect.width() - text.width) / 2 : box.rect.x();
        p.setPen(QColor::fromRgba(box.primary ? colours.primary : colours.secondary));
        for (const auto& run : text.runs)
            p.drawGlyphRun(QPointF(x, box.rect.y()), run);
    }
    // The separators are thin vertical lines, drawn as the rectangles a pen with square caps covers. Each
    // pixel they touch takes the colour at the share of it they cover, filled as whole pixels: an
    // antialiased fill of a sliver hands its many short spans to the painter's thread pool.
    p.resetTransform();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor separator = QColor::fromRgba(colours.separator);
    const double half = kSeparatorWidth / 2;
    for (const auto& line : layout.separators) {
        const QRectF area(fonts.zoom * (line.x1() - half),
                          fonts.zoom * (std::min(line.y1(), line.y2()) - half), fonts.zoom * kSeparatorWidth,
                          fonts.zoom * (std::abs(line.dy()) + kSeparatorWidth));
        fillCovered(p, area, separator);
    }
    return image;
}

QImage paintStatusBadge(const std::vector<Cell>& cells, MenuBarTheme theme, QColor accent, int size,
                        bool attention) {
    if (size <= 0) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString text = QString::fromStdString(badgeText(cells));
    if (text.isEmpty()) return image;

    QColor plate(0x23, 0x27, 0x2e), ink(Qt::white), rim(255, 255, 255, 70);
    if (attention) {
        plate = QColor::fromRgb(kAttentionPlate);
    } else if (theme == MenuBarTheme::black) {
        plate = QColor(0xf4, 0xf5, 0xf7);
        ink = QColor(0x11, 0x13, 0x16);
        rim = QColor(0, 0, 0, 90);
    } else if (theme == MenuBarTheme::accent) {
        // Dark digits on a light accent, white on a dark one: whichever stands out more.
        const auto linear = [](float c) {
            return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
        };
        const float luminance = 0.2126f * linear(accent.redF()) + 0.7152f * linear(accent.greenF()) +
                                0.0722f * linear(accent.blueF());
        plate = accent;
        if (luminance > 0.18f) ink = QColor(0x11, 0x13, 0x16);
    }

    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The plate fills the square, with a hairline rim that keeps its edge on a panel of its own colour.
    const qreal radius = size * 0.22;
    p.setPen(QPen(rim, 1));
    p.setBrush(plate);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), radius, radius);

    // The digits as large as the square takes them: 60 % of its height, longer figures narrowed down to
    // four fifths of their width before they are made smaller.
    QFont font;
    font.setWeight(QFont::Bold);
    font.setPixelSize(64);
    font.setStyleStrategy(QFont::PreferAntialias);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF box = path.boundingRect();
    if (box.isEmpty()) return image;
    const qreal room = size - 2 * std::max(1.5, size / 10.0);
    qreal scale = size * 0.6 / box.height(), stretch = 1;
    if (box.width() * scale > room) {
        stretch = std::max(0.8, room / (box.width() * scale));
        scale = std::min(scale, room / (box.width() * stretch));
    }
    QTransform place;
    place.translate(size / 2.0, size / 2.0);
    place.scale(stretch * scale, scale);
    place.translate(-box.center().x(), -box.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(place.map(path));
    return image;
}

} // namespace nerul
