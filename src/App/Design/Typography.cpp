/*
 * Picks the font of the poetic lines by walking two ordered lists of family names against the
 * installed ones. `poetry` builds on `poetryFamily`, which remembers its choice, and asks
 * `isDisplayFace` whether to thin the result.
 */
#include "App/Design/Typography.h"

#include <QFontDatabase>

namespace nerul {

namespace {
const QStringList displayFaces = {QStringLiteral("STXinwei"), QStringLiteral("STKaiti"),
                                  QStringLiteral("Kaiti SC"), QStringLiteral("Songti SC"),
                                  QStringLiteral("STSong")};
const QStringList serifFallbacks = {QStringLiteral("Noto Serif CJK SC"),
                                    QStringLiteral("Source Han Serif SC"), QStringLiteral("AR PL UMing CN")};
} // namespace

QString Typography::poetryFamilyFrom(const QStringList& installed) {
    for (const auto& face : displayFaces)
        if (installed.contains(face)) return face;
    for (const auto& face : serifFallbacks)
        if (installed.contains(face)) return face;
    return QStringLiteral("serif");
}

bool Typography::isDisplayFace(const QString& family) {
    return displayFaces.contains(family);
}

QString Typography::poetryFamily() const {
    // Scanned at the first call and kept for the process, in line with the property being
    // CONSTANT: a font installed later is not noticed.
    static const QString family = poetryFamilyFrom(QFontDatabase::families());
    return family;
}

QFont Typography::poetry(qreal size) const {
    QFont font(poetryFamily());
    font.setStyleHint(QFont::Serif);
    // `setPixelSize` needs a value above zero, so a size of 0.3, which rounds to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    if (!isDisplayFace(font.family())) font.setWeight(QFont::Light);
    return font;
}

} // namespace nerul
