import QtQuick
import Nerul

// The pulsing mark of a memory-freeing run: a small square that shrinks from 14 to 6 points while a ring
// around it grows from 14 to 26 points and fades out, then back, on an ease-in-out curve of 0.8 s each
// way, for as long as the mark is shown. The ring reaches beyond the mark's height; nothing clips it.
Item {
    id: mark
    implicitWidth: 28
    implicitHeight: 16
    Accessible.ignored: true

    // 0: at rest; 1: fully pulsed.
    property real pulse: 0
    readonly property var easeInOut: [0.42, 0, 0.58, 1, 1, 1]

    SequentialAnimation {
        running: mark.visible
        loops: Animation.Infinite
        NumberAnimation {
            target: mark; property: "pulse"; from: 0; to: 1; duration: 800
            easing.type: Easing.Bezier; easing.bezierCurve: mark.easeInOut
        }
        NumberAnimation {
            target: mark; property: "pulse"; from: 1; to: 0; duration: 800
            easing.type: Easing.Bezier; easing.bezierCurve: mark.easeInOut
        }
    }

    Rectangle {
        objectName: "memoryFreeSquare"
        anchors.centerIn: parent
        width: 14 - 8 * mark.pulse
        height: width
        radius: 3
        color: Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.7)
        antialiasing: true
    }
    Rectangle {
        objectName: "memoryFreeRing"
        anchors.centerIn: parent
        width: 14 + 12 * mark.pulse
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 1.5
        border.color: Theme.infoBlue
        opacity: 0.5 * (1 - mark.pulse)
        antialiasing: true
    }
}
