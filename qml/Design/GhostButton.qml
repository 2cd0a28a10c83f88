import QtQuick
import QtQuick.Templates as T
import Nerul

// The quiet capsule button: glass fill, strong hairline edge, primary text.
T.Button {
    id: control

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: Theme.spacing.xl
    rightPadding: Theme.spacing.xl
    topPadding: Theme.spacing.s + 2
    bottomPadding: Theme.spacing.s + 2
    opacity: !enabled ? 0.45 : down ? 0.65 : 1.0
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
        color: Theme.textPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: Theme.glassSurface
        border.color: Theme.hairlineStrong
        border.width: 0.5
    }
}
