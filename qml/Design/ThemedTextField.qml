import QtQuick
import QtQuick.Controls
import Nerul

// A text field in the design tokens: its field, border, text, placeholder and selection follow the
// appearance; the border turns to the accent while it has the focus.
TextField {
    id: control
    color: Theme.textPrimary
    placeholderTextColor: Theme.textTertiary
    selectionColor: Theme.alpha(Theme.infoBlue, 0.45)
    selectedTextColor: Theme.textPrimary
    font.pixelSize: Theme.fontSize.body
    padding: 6
    leftPadding: 10
    rightPadding: 10

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 30
        radius: Theme.radius.small
        color: Theme.controlFill
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? Theme.focusRingColor : Theme.controlBorder
    }
}
