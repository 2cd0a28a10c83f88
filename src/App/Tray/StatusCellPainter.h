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

/// The item's square picture, `size` pixels square: the first cell's figure (`TrayRules::badgeText`) in
/// bold digits as large as the square allows, on a rounded plate that sets it apart from any panel: a dark
/// plate under light digits (white and automatic themes), a light one under dark digits (black theme), the
/// accent colour under white or dark digits, whichever stands out more (accent theme); while an alert is
/// up, the alert colour under white. A transparent image without cells.
QImage paintStatusBadge(const std::vector<TrayRules::Cell>& cells, MenuBarTheme theme, QColor accent,
                        int size, bool attention);

/// The alert colour of the plate that marks the item's picture while an alert is up.
inline constexpr QRgb kAttentionPlate = qRgb(0xE0, 0x48, 0x48);

} // namespace nerul
