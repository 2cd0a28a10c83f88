import QtQuick
import QtQuick.Templates as T
import Nerul

// The filled capsule button in a tint colour.
T.Button {
    id: control
    property color tint: Theme.infoBlue

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: Theme.spacing.xl
    rightPadding: Theme.spacing.xl
    topPadding: Theme.spacing.s + 2
    bottomPadding: Theme.spacing.s + 2
    opacity: down ? 0.75 : 1.0
    font.pixelSize: Theme.fontSize.body
    font.weight: Font.Medium

    // Return and Enter press the focused button, as Space does.
    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    FocusRing {
        controlRadius: control.height / 2
        shown: control.visualFocus
    }

    Behavior on opacity {
        NumberAnimation { duration: Theme.motion.button; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.alpha(control.tint, control.down ? 0.65 : 0.85)
        border.color: Qt.rgba(1, 1, 1, 0.18)
        border.width: 0.5
        Behavior on color {
            ColorAnimation { duration: Theme.motion.button; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
        }
    }
}
