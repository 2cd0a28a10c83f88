import QtQuick
import Nerul

// A one-line notice for data this machine does not provide: a minus sign and the reason.
Row {
    property string reason
    spacing: Theme.spacing.s
    SymbolIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        name: "minus.circle"
        color: Theme.textTertiary
    }
    Text {
        text: parent.reason
        font.pixelSize: Theme.fontSize.body
        color: Theme.textSecondary
    }
}
