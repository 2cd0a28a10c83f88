pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// One row of the memory or network page: the icon (with the leak mark, or the network symbol when the
// process has no icon), the name with an optional warning tag, the page's figure columns and, on the
// network page, the connections button. A click selects the row where the page selects; a double click
// opens the connections on the network page; a secondary click opens the process menu.
Item {
    id: entry
    required property var row
    required property MonitorViewModel vm
    required property ProcessContextMenu menu
    /// The warning tag after the name (the leak text); empty for none.
    property string badge
    /// The figure columns: { text, color (token), width }.
    property var cells: []
    property bool selectable: true
    property bool connections: false
    readonly property bool selected: selectable && vm.selectedPid === row.pid

    objectName: "detailRow:" + row.pid
    implicitHeight: line.implicitHeight + 14

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: entry.selected ? Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.16) : "transparent"
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
        opacity: 0.5
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: if (entry.selectable) entry.vm.selectedPid = entry.row.pid
        onDoubleTapped: if (entry.connections) entry.vm.openConnections(entry.row.pid)
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: entry.menu.popupFor(entry.row)
    }
    activeFocusOnTab: true
    Keys.onSpacePressed: if (selectable) vm.selectedPid = row.pid
    Keys.onReturnPressed: if (connections) vm.openConnections(row.pid)
    Keys.onMenuPressed: menu.popupFor(row)
    Accessible.role: Accessible.Row
    Accessible.name: row.name
    FocusRing {
        controlRadius: 6
        shown: entry.activeFocus
    }

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: entry.selectable ? 6 : Theme.spacing.xs
        anchors.rightMargin: entry.selectable ? 6 : Theme.spacing.xs
        spacing: Theme.spacing.s
        Item {
            implicitWidth: 18
            implicitHeight: 18
            Image {
                visible: !entry.connections || entry.row.hasIcon === true
                anchors.fill: parent
                source: visible ? entry.row.icon : ""
                sourceSize.width: 36
                sourceSize.height: 36
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            SymbolIcon {
                visible: entry.connections && entry.row.hasIcon !== true
                anchors.centerIn: parent
                width: 11
                height: 11
                name: "network"
                color: Theme.textTertiary
            }
            SymbolIcon {
                objectName: "leakMark"
                visible: entry.badge.length > 0
                x: 13
                y: 13
                width: 7
                height: 7
                name: "exclamationmark.triangle.fill"
                weight: Font.Bold
                color: Theme.warning
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.xs
            Text {
                Layout.maximumWidth: 300
                text: entry.row.name
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSize.body
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            Rectangle {
                visible: entry.badge.length > 0
                Layout.maximumWidth: 360
                implicitWidth: tag.implicitWidth + 8
                implicitHeight: tag.implicitHeight + 2
                radius: height / 2
                color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.12)
                Text {
                    id: tag
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 8)
                    elide: Text.ElideRight
                    text: entry.badge
                    font.pixelSize: 9
                    color: Theme.warning
                }
            }
            Item { Layout.fillWidth: true }
        }
        Repeater {
            model: entry.cells
            delegate: Text {
                required property var modelData
                Layout.preferredWidth: modelData.width
                horizontalAlignment: Text.AlignRight
                text: modelData.text
                font.pixelSize: Theme.fontSize.body
                color: MonitorStyle.color(modelData.color)
            }
        }
        AbstractButton {
            id: globe
            objectName: "connectionsButton"
            visible: entry.connections
            implicitWidth: 22
            implicitHeight: 22
            ToolTip.visible: hovered
            ToolTip.text: L10n.tr("net.viewConnectionRequests", L10n.language)
            Accessible.name: L10n.tr("net.viewConnectionRequests", L10n.language)
            background: Rectangle {
                radius: 11
                color: Theme.glassSurface
            }
            contentItem: Item {
                SymbolIcon {
                    anchors.centerIn: parent
                    width: 11
                    height: 11
                    name: "globe"
                    color: Theme.infoBlue
                }
            }
            FocusRing {
                controlRadius: 11
                shown: globe.visualFocus
            }
            onClicked: entry.vm.openConnections(entry.row.pid)
        }
    }
}
