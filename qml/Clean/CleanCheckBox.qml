import QtQuick
import QtQuick.Templates as T
import Nerul

// The small checkbox of the clean page's lists, in the theme's colours.
T.CheckBox {
    id: box
    implicitWidth: 16
    implicitHeight: 16
    padding: 0

    FocusRing {
        controlRadius: 4
        shown: box.visualFocus
    }

    indicator: Rectangle {
        implicitWidth: 15
        implicitHeight: 15
        x: (box.width - width) / 2
        y: (box.height - height) / 2
        radius: 4
        color: box.checked ? Theme.infoBlue : Theme.glassSurface
        border.width: box.checked ? 0 : 1
        border.color: Theme.hairlineStrong
        Text {
            anchors.centerIn: parent
            visible: box.checked
            text: "\u2713"
            font.pixelSize: 11
            font.bold: true
            color: "white"
        }
    }
}
