#pragma once
// Draws the status cells into an image for the tray: value over label per cell, or two stacked rate
// lines for the network cell, with thin separators between cells.

#include "App/Tray/TrayRules.h"

#include <QColor>
#include <QImage>

namespace nerul {

struct StatusCellStyle {
    MenuBarTheme theme = MenuBarTheme::automatic;
    bool compact = false;
    bool dark = true; ///< the panel the item sits on is dark
    QColor accent = QColor(0x3d, 0xae, 0xe9);
    friend bool operator==(const StatusCellStyle&, const StatusCellStyle&) = default;
};

/// The cells drawn `height` pixels high and as wide as they need (`TrayRules::requiredWidth`, scaled
/// with the height when the host's bar is lower or higher than the cells' natural height). A transparent
/// image of width 0 without cells.
QImage paintStatusCells(const std::vector<TrayRules::Cell>& cells, const StatusCellStyle& style, int height);

/// The colour of the plate that marks the cells while an alert is up.
inline constexpr QRgb kAttentionPlate = qRgba(0xE0, 0x48, 0x48, 0xA6);
/// The icon drawn over a rounded plate of the alert colour: the same figures, marked for attention.
QImage markForAttention(const QImage& icon);

} // namespace nerul
