import QtQuick
import QtQuick.Controls
import Nerul

// A switch in the design tokens: an accent track when on, a quiet track of the text colour when off (so it
// reads in the dark appearance as in the light one), a white knob, and its label, when it has one, beside it.
Switch {
    id: control
    padding: 4
    spacing: Theme.spacing.s

    indicator: Rectangle {
        implicitWidth: 36
        implicitHeight: 20
        x: control.text.length > 0 ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                                   : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? Theme.infoBlue : Theme.switchTrackOff
        border.width: control.visualFocus ? 2 : control.checked ? 0 : 1
        border.color: control.visualFocus ? Theme.focusRingColor : Theme.controlBorder
        opacity: control.enabled ? 1 : 0.45
        Behavior on color { ColorAnimation { duration: Theme.reduceMotion ? 0 : Theme.motion.micro } }

        Rectangle {
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: Math.max(2, Math.min(parent.width - width - 2, control.visualPosition * parent.width - width / 2))
            color: control.down ? Qt.rgba(0.93, 0.94, 0.96, 1) : "white"
            border.width: 0.5
            border.color: Qt.rgba(0, 0, 0, 0.18)
            Behavior on x {
                enabled: !control.down && !Theme.reduceMotion
                SmoothedAnimation { velocity: 200 }
            }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
    }
}
