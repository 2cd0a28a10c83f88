import QtQuick
import QtQuick.Controls
import Nerul

// A slider in the design tokens: a quiet track of the text colour, the accent up to the handle, a white
// handle.
Slider {
    id: control

    background: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 160
        implicitHeight: 4
        width: control.availableWidth
        height: implicitHeight
        radius: 2
        color: Theme.switchTrackOff
        Rectangle {
            // From the start edge to the handle: the right one when mirrored.
            x: control.mirrored ? parent.width - width : 0
            width: control.position * parent.width
            height: parent.height
            radius: 2
            color: Theme.infoBlue
            opacity: control.enabled ? 1 : 0.45
        }
    }

    handle: Rectangle {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: 18
        implicitHeight: 18
        radius: 9
        color: control.pressed ? Qt.rgba(0.93, 0.94, 0.96, 1) : "white"
        border.width: control.visualFocus ? 2 : 0.5
        border.color: control.visualFocus ? Theme.focusRingColor : Qt.rgba(0, 0, 0, 0.25)
    }
}
