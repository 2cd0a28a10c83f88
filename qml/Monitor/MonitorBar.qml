import QtQuick
import Nerul

// A thin linear bar: `value` of 1 filled in `tint` over a hairline track, from the leading edge (the right
// one in a mirrored layout).
Rectangle {
    property real value: 0
    property color tint: Theme.infoBlue
    implicitHeight: 4
    radius: 2
    color: Theme.hairlineStrong
    Accessible.role: Accessible.ProgressBar
    Rectangle {
        objectName: "monitorBarFill"
        anchors.left: parent.left
        width: parent.width * Math.max(0, Math.min(1, parent.value))
        height: parent.height
        radius: parent.radius
        color: parent.tint
    }
}
