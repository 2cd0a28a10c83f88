import QtQuick
import Nerul

// A sortable column title of a monitor table: the active column shows its direction; a click (or Space
// and Return from the keyboard) asks the page's model to sort by it.
Item {
    id: header
    required property MonitorViewModel vm
    required property string key
    property string title
    property bool trailing: false
    /// The detail pages' look: upper case, tracked; the status page's table uses the caption look.
    property bool caps: true
    readonly property bool active: vm.sortKey === key
    readonly property string arrow: active ? (vm.sortAscending ? "▲" : "▼") : ""

    objectName: "sort:" + key
    implicitWidth: label.implicitWidth + 4
    implicitHeight: label.implicitHeight + 4

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: hover.hovered && !header.active ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
        Behavior on color { ColorAnimation { duration: Theme.reduceMotion ? 0 : Theme.motion.micro } }
    }
    Row {
        id: label
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: header.trailing ? parent.right : undefined
        anchors.left: header.trailing ? undefined : parent.left
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        spacing: 3
        Text {
            text: header.caps ? header.title.toUpperCase() : header.title
            font.pixelSize: header.caps ? 10 : 11
            font.weight: header.caps ? Font.Medium : Font.DemiBold
            font.letterSpacing: header.caps ? 0.6 : 0
            color: header.active ? Theme.textPrimary : (header.caps ? Theme.textTertiary : Theme.textSecondary)
        }
        Text {
            objectName: "sortArrow"
            visible: header.arrow.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: header.arrow
            font.pixelSize: 8
            font.bold: true
            color: Theme.infoBlue
        }
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: header.vm.sortBy(header.key) }
    activeFocusOnTab: true
    Keys.onSpacePressed: vm.sortBy(key)
    Keys.onReturnPressed: vm.sortBy(key)
    Keys.onEnterPressed: vm.sortBy(key)
    Accessible.role: Accessible.ColumnHeader
    Accessible.name: L10n.tr("sub.sortHint", L10n.language).replace("%@", title)
    FocusRing {
        controlRadius: 4
        shown: header.activeFocus
    }
}
