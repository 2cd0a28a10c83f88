import QtQuick
import QtQuick.Controls
import Nerul

// A small borderless button showing one symbol.
ToolButton {
    id: b
    property string symbol
    property color tint: Theme.textSecondary
    implicitWidth: 24
    implicitHeight: 24
    focusPolicy: Qt.StrongFocus
    background: Rectangle {
        radius: 4
        color: b.hovered ? Theme.glassSurfaceHover : "transparent"
        border.color: b.visualFocus ? Theme.infoBlue : "transparent"
    }
    contentItem: SymbolIcon { name: b.symbol; color: b.tint }
}
