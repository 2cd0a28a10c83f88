pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// One process of the status page's table (`detail` false: pin cell, actions button and Quit button) or of
// the processes page (`detail` true: capsule badges, quitting inside the actions menu). A click selects
// the row; a secondary click opens the process menu; the "…" button opens the page's actions menu.
Item {
    id: entry
    required property var row
    required property MonitorViewModel vm
    required property ProcessContextMenu menu
    /// The page's actions menu, opened from the row's "…" button.
    required property ProcessActionsMenu actions
    property bool detail: false
    readonly property var r: entry.row
    readonly property bool selected: vm.selectedPid === r.pid

    objectName: "processRow:" + r.pid
    implicitHeight: line.implicitHeight + (detail ? 14 : 8)

    Rectangle {
        visible: entry.detail
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.hairline
        opacity: 0.5
    }
    Rectangle {
        anchors.fill: parent
        radius: 6
        color: entry.selected ? Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.16) : "transparent"
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: entry.vm.selectedPid = entry.r.pid
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: entry.menu.popupFor(entry.r)
    }
    activeFocusOnTab: true
    Keys.onSpacePressed: vm.selectedPid = r.pid
    Keys.onReturnPressed: vm.selectedPid = r.pid
    Keys.onEnterPressed: vm.selectedPid = r.pid
    Keys.onMenuPressed: menu.popupFor(r)
    Accessible.role: Accessible.Row
    Accessible.name: r.name
    FocusRing {
        controlRadius: 6
        shown: entry.activeFocus
    }

    RowLayout {
        id: line
        anchors.fill: parent
        anchors.leftMargin: 6
        anchors.rightMargin: 6
        spacing: Theme.spacing.s

        Item {
            objectName: "iconCell"
            implicitWidth: 18
            implicitHeight: 18
            Image {
                anchors.fill: parent
                source: entry.r.icon
                sourceSize.width: 36
                sourceSize.height: 36
                fillMode: Image.PreserveAspectFit
                smooth: true
                asynchronous: true
            }
            SymbolIcon {
                visible: entry.r.pinned === true
                x: 13
                y: 13
                width: 7
                height: 7
                name: "pin.fill"
                weight: Font.Bold
                color: Theme.infoBlue
            }
            HoverHandler { id: pinHover; enabled: !entry.detail }
            TapHandler {
                enabled: !entry.detail
                onTapped: entry.vm.togglePin(entry.r.pid)
            }
            ToolTip.visible: pinHover.hovered && !entry.detail
            ToolTip.text: L10n.tr(entry.r.pinned ? "st.unpinProcess" : "st.pinProcess", L10n.language)
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: entry.detail ? 1 : 0
            RowLayout {
                spacing: Theme.spacing.s
                Text {
                    Layout.maximumWidth: 320
                    text: entry.r.name
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSize.body
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
                Badge {
                    visible: entry.detail && entry.r.protected
                    text: L10n.tr("st.protectedByMac", L10n.language)
                    tint: Theme.warning
                }
                Badge {
                    objectName: "pausedBadge"
                    visible: entry.r.paused
                    text: L10n.tr("pm.badge.suspended", L10n.language)
                    tint: Theme.warning
                    capsule: entry.detail
                }
                Badge {
                    visible: entry.r.backgrounded
                    text: L10n.tr("pm.badge.backgrounded", L10n.language)
                    tint: entry.detail ? Theme.textTertiary : Theme.textSecondary
                    capsule: entry.detail
                }
            }
            Text {
                Layout.fillWidth: true
                text: entry.r.path
                elide: entry.detail ? Text.ElideMiddle : Text.ElideRight
                font.family: "monospace"
                font.pixelSize: Theme.fontSize.micro
                color: Theme.textTertiary
            }
        }
        Text {
            objectName: "cpuCell"
            Layout.preferredWidth: entry.detail ? 80 : 70
            horizontalAlignment: Text.AlignRight
            text: entry.r.cpu
            font.family: "monospace"
            font.pixelSize: entry.detail ? Theme.fontSize.body : Theme.fontSize.small
            font.weight: entry.detail ? Font.Normal : Font.DemiBold
            color: entry.detail ? MonitorStyle.color(entry.r.cpuColor) : Theme.textPrimary
        }
        Text {
            objectName: "memoryCell"
            Layout.preferredWidth: entry.detail ? 100 : 90
            horizontalAlignment: Text.AlignRight
            text: entry.r.memory
            font.family: "monospace"
            font.pixelSize: entry.detail ? Theme.fontSize.body : Theme.fontSize.small
            font.weight: entry.detail ? Font.Normal : Font.DemiBold
            color: entry.detail ? Theme.textSecondary : Theme.textPrimary
        }
        Item {
            Layout.preferredWidth: 150
            implicitHeight: 22
            Text {
                objectName: "protectedNote"
                visible: !entry.detail && entry.r.protected
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.tr("st.protectedByMac", L10n.language)
                font.pixelSize: 10
                color: Theme.warning
            }
            Row {
                visible: !entry.r.protected
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AbstractButton {
                    id: more
                    objectName: "actionsButton"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    width: entry.detail ? 22 : 20
                    height: 20
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.tr("pm.actions", L10n.language)
                    Accessible.name: L10n.tr("pm.actions", L10n.language)
                    contentItem: SymbolIcon {
                        name: "ellipsis.circle"
                        color: Theme.textSecondary
                    }
                    FocusRing {
                        controlRadius: 10
                        shown: more.visualFocus
                    }
                    onClicked: entry.actions.popupFor(entry.r, more)
                }
                GhostButton {
                    objectName: "quitButton"
                    visible: !entry.detail
                    leftPadding: Theme.spacing.s
                    rightPadding: Theme.spacing.s
                    topPadding: 2
                    bottomPadding: 2
                    font.pixelSize: 11
                    text: L10n.tr("st.terminate", L10n.language)
                    onClicked: entry.vm.requestQuit(entry.r.pid, false, entry.r.startTime)
                }
            }
        }
    }

    component Badge: Rectangle {
        id: badge
        property alias text: label.text
        property color tint: Theme.warning
        property bool capsule: true
        implicitWidth: label.implicitWidth + (capsule ? 10 : 0)
        implicitHeight: label.implicitHeight + (capsule ? 2 : 0)
        radius: height / 2
        color: capsule ? Qt.rgba(tint.r, tint.g, tint.b, 0.12) : "transparent"
        Text {
            id: label
            anchors.centerIn: parent
            font.pixelSize: 9
            color: badge.tint
        }
    }
}
