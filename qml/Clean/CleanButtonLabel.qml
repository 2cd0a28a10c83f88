import QtQuick
import Nerul

// A button's label on the clean page: a symbol before the title.
Row {
    id: label
    property string symbol
    property string text
    property color color: Theme.textPrimary
    property font font
    spacing: 6

    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: label.font.pixelSize + 1
        height: width
        name: label.symbol
        color: label.color
        visible: label.symbol.length > 0
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        font: label.font
        color: label.color
    }
}
