/*
 * Builds seven constant page themes and picks one for a page. A theme is put together by make
 * inside its own accessor on the first call and kept in a function-local static, so later calls
 * hand out a reference to the same object. QML enters through forPage, which parses the raw page
 * value and passes a recognised page to element, whose switch pairs pages with themes.
 * adaptiveAccent is the one step that depends on the appearance, and it finds its colours by the
 * theme's elementName.
 */
#include "App/Design/ElementalTheme.h"

#include "App/Shell/Page.h"

namespace nerul {

namespace {

// Channels are fractions from 0 to 1 and alpha is fixed at 1, so every colour made here is opaque.
// For example, 0.5569 comes out as about 142 of 255.
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b), 1.0f);
}

// Arguments are matched by position only: six texts, then six colours, then the flag. Two
// neighbours of the same type can be swapped without a compile error, so keep this order in every
// call.
ElementalTheme make(const char* name, const char* chineseName, const char* elementName, const char* trigram,
                    const char* trigramName, const char* direction, QColor base, QColor deep, QColor band1,
                    QColor band2, QColor accent, QColor halo, bool luminous) {
    ElementalTheme t;
    t.name = QString::fromUtf8(name);
    t.chineseName = QString::fromUtf8(chineseName);
    t.elementName = QString::fromUtf8(elementName);
    t.trigram = QString::fromUtf8(trigram);
    t.trigramName = QString::fromUtf8(trigramName);
    t.direction = QString::fromUtf8(direction);
    t.base = base;
    t.deep = deep;
    t.band1 = band1;
    t.band2 = band2;
    t.accent = accent;
    t.halo = halo;
    t.isLuminous = luminous;
    return t;
}

// One row of the adaptiveAccent table: light is the shade for a light appearance, dark the one for
// a dark appearance.
struct AccentPair {
    const char* elementName;
    QColor light, dark;
};

} // namespace

const ElementalTheme& ElementalTheme::taiji() {
    static const ElementalTheme t = make(
        "TAIJI", "太极 · 归元", "太极", "☯", "太极", "中央万象", rgb(0.68, 0.42, 0.96), rgb(0.10, 0.05, 0.22),
        rgb(0.32, 0.80, 0.98), rgb(0.96, 0.88, 1.00), rgb(0.84, 0.58, 1.00), rgb(0.70, 0.45, 0.96), true);
    return t;
}

const ElementalTheme& ElementalTheme::water() {
    static const ElementalTheme t = make(
        "WATER", "水 · 润下涤垢", "坎水", "☵", "坎", "正北", rgb(0.08, 0.68, 0.76), rgb(0.01, 0.12, 0.18),
        rgb(0.20, 0.84, 0.86), rgb(0.86, 0.98, 1.00), rgb(0.35, 0.92, 0.96), rgb(0.10, 0.78, 0.82), false);
    return t;
}

const ElementalTheme& ElementalTheme::wood() {
    static const ElementalTheme t = make(
        "WOOD", "木 · 曲直条达", "震木", "☳", "震", "正东", rgb(0.16, 0.78, 0.52), rgb(0.02, 0.18, 0.10),
        rgb(0.38, 0.90, 0.62), rgb(0.82, 1.00, 0.88), rgb(0.45, 0.96, 0.68), rgb(0.20, 0.82, 0.56), false);
    return t;
}

const ElementalTheme& ElementalTheme::fire() {
    static const ElementalTheme t = make(
        "FIRE", "火 · 炎上炼化", "离火", "☲", "离", "正南", rgb(0.96, 0.24, 0.36), rgb(0.24, 0.03, 0.08),
        rgb(1.00, 0.55, 0.22), rgb(1.00, 0.88, 0.68), rgb(1.00, 0.42, 0.32), rgb(0.95, 0.28, 0.38), true);
    return t;
}

const ElementalTheme& ElementalTheme::metal() {
    static const ElementalTheme t = make(
        "METAL", "金 · 从革锐察", "兑金", "☱", "兑", "正西", rgb(0.70, 0.76, 0.90), rgb(0.12, 0.14, 0.22),
        rgb(0.84, 0.88, 0.98), rgb(0.98, 0.99, 1.00), rgb(0.88, 0.94, 1.00), rgb(0.68, 0.78, 0.98), false);
    return t;
}

const ElementalTheme& ElementalTheme::earth() {
    static const ElementalTheme t = make(
        "EARTH", "土 · 厚德厚载", "坤土", "☷", "坤", "中央厚德", rgb(0.86, 0.58, 0.22), rgb(0.22, 0.12, 0.03),
        rgb(0.94, 0.74, 0.28), rgb(0.98, 0.90, 0.68), rgb(1.00, 0.76, 0.30), rgb(0.88, 0.62, 0.20), false);
    return t;
}

const ElementalTheme& ElementalTheme::none() {
    // The system grey: the mid grey of the desktop palettes (0.56 in sRGB).
    static const QColor grey = rgb(0.5569, 0.5569, 0.5765);
    static const ElementalTheme t =
        make("", "", "", "", "", "", Qt::white, Qt::black, grey, grey, grey, Qt::white, false);
    return t;
}

QColor ElementalTheme::adaptiveAccent(bool dark) const {
    // The first column has to equal the elementName given to make above, character for character.
    // The dark column repeats each theme's accent, so a change to an accent must be made in both
    // places.
    static const AccentPair pairs[] = {
        {"太极", rgb(0.46, 0.22, 0.82), rgb(0.84, 0.58, 1.00)},
        {"坎水", rgb(0.02, 0.48, 0.58), rgb(0.35, 0.92, 0.96)},
        {"震木", rgb(0.08, 0.54, 0.34), rgb(0.45, 0.96, 0.68)},
        {"离火", rgb(0.82, 0.18, 0.28), rgb(1.00, 0.42, 0.32)},
        {"兑金", rgb(0.28, 0.36, 0.55), rgb(0.88, 0.94, 1.00)},
        {"坤土", rgb(0.68, 0.42, 0.10), rgb(1.00, 0.76, 0.30)},
    };
    // A theme whose elementName has no row falls through to its own accent for both appearances.
    for (const auto& p : pairs)
        if (elementName == QString::fromUtf8(p.elementName)) return dark ? p.dark : p.light;
    return accent;
}

// Returns a copy, which lets the shared constants stay untouched by whatever QML does with the
// value.
ElementalTheme ElementalThemes::forPage(const QString& raw) const {
    const auto page = pageFromRaw(raw.toStdString());
    return page ? element(*page) : ElementalTheme::none();
}

const ElementalTheme& element(Page p) {
    // There is no default label, so a compiler that checks enum switches can point out a page
    // added without a theme. The return after the switch covers values outside the enumeration.
    switch (p) {
    case Page::home:
        return ElementalTheme::taiji();
    case Page::status:
        return ElementalTheme::earth();
    case Page::clean:
        return ElementalTheme::water();
    case Page::analyze:
        return ElementalTheme::metal();
    case Page::software:
        return ElementalTheme::wood();
    case Page::optimize:
        return ElementalTheme::fire();
    }
    return ElementalTheme::none();
}

} // namespace nerul
