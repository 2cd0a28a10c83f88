import QtQuick
import Nerul

// The backdrop of the main window's pages and of the settings window: the deep space colours in a
// gradient from the top-leading to the bottom-trailing corner.
GradientFillItem {
    colors: [Theme.spaceDeep, Theme.spaceMid, Theme.spaceDeep]
}
