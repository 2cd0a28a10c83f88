import QtQuick
import Nerul

// The keyboard focus ring: drawn around its control (the parent by default) while `shown`, which the
// control binds to its focus from the keyboard; a little outside the control's edge.
Rectangle {
    property Item control: parent
    property real controlRadius: 0
    property bool shown: false

    objectName: "focusRing"
    x: -Theme.focusRing.gap
    y: -Theme.focusRing.gap
    width: control ? control.width + 2 * Theme.focusRing.gap : 0
    height: control ? control.height + 2 * Theme.focusRing.gap : 0
    radius: controlRadius > 0 ? controlRadius + Theme.focusRing.gap : 0
    color: "transparent"
    border.width: Theme.focusRing.width
    border.color: Theme.focusRingColor
    visible: shown
}
