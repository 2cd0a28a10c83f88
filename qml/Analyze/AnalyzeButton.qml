import QtQuick
import QtQuick.Templates as T
import Nerul

// A bordered button of the analyze page: an optional symbol before the title, on a glass capsule, or
// filled with `tint` when `prominent`.
T.Button {
    id: control
    property string symbol
    property bool prominent: false
    property color tint: Theme.infoBlue
    property color labelColor: prominent ? "white" : Theme.textPrimary

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: Theme.spacing.m
    rightPadding: Theme.spacing.m
    topPadding: 5
    bottomPadding: 5
    opacity: enabled ? (down ? 0.7 : 1.0) : 0.45
    font.pixelSize: Theme.fontSize.body
    focusPolicy: Qt.StrongFocus

    contentItem: CleanButtonLabel {
        symbol: control.symbol
        text: control.text
        font: control.font
        color: control.labelColor
    }
    background: Rectangle {
        radius: Theme.radius.small
        color: control.prominent ? Theme.alpha(control.tint, control.down ? 0.65 : 0.85)
                                 : (control.hovered ? Theme.glassSurfaceHover : Theme.glassSurface)
        border.color: control.visualFocus ? Theme.infoBlue : Theme.hairlineStrong
        border.width: control.visualFocus ? 1.5 : 0.5
    }
}
