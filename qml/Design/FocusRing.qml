import QtQuick
import Nerul

// The keyboard focus ring: drawn around its control (the parent by default) while `shown`, which the
// control binds to its focus from the keyboard; outside the control's edge, parted from it by a band of the
// window's own colour, so that it shows on a fill of its own colour (a selected segment) as on any other.
Rectangle {
    id: ring
    property Item control: parent
    property real controlRadius: 0
    property bool shown: false
    readonly property real reach: Theme.focusRing.gap + Theme.focusRing.width

    objectName: "focusRing"
    x: -reach
    y: -reach
    width: control ? control.width + 2 * reach : 0
    height: control ? control.height + 2 * reach : 0
    radius: controlRadius > 0 ? controlRadius + reach : 0
    color: "transparent"
    border.width: Theme.focusRing.width
    border.color: Theme.focusRingColor
    visible: shown

    Rectangle {
        anchors.fill: parent
        anchors.margins: Theme.focusRing.width
        radius: ring.controlRadius > 0 ? ring.controlRadius + Theme.focusRing.gap : 0
        color: "transparent"
        border.width: Theme.focusRing.gap
        border.color: Theme.spaceDeep
    }
}
