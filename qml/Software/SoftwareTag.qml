import QtQuick
import Nerul

// A small capsule tag of the software page (system, source, origin, disabled, review).
Rectangle {
    id: tag
    property string text
    property color tint: Theme.textSecondary
    property color fill: Theme.glassSurfaceHover
    property bool monospace: false
    property int pixelSize: 9

    implicitWidth: label.implicitWidth + 10
    implicitHeight: label.implicitHeight + 2
    radius: height / 2
    color: fill
    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        font.pixelSize: tag.pixelSize
        font.weight: Font.Medium
        color: tag.tint
        Component.onCompleted: if (tag.monospace) font.family = "monospace"
    }
}
