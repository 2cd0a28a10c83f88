pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The login items: name with its origin and disabled tags, a guessed purpose, the program and the advice
// on turning it off; a switch, a Restore button, or a read-only note for what only the system may change.
// Right click reveals the item's file. The list loads when the tab is shown.
Item {
    id: tab
    required property SoftwareViewModel vm
    property bool shown: false
    onShownChanged: if (shown) vm.loadLoginItems()
    Component.onCompleted: if (shown) vm.loadLoginItems()

    EmptyStateView {
        anchors.fill: parent
        visible: tab.vm.loginCount === 0
        icon: "person.crop.circle.badge.clock"
        title: L10n.tr("sw.loginItems", L10n.language)
        message: ""
    }

    ListView {
        id: list
        objectName: "softwareLoginList"
        anchors.fill: parent
        anchors.margins: Theme.spacing.m
        visible: tab.vm.loginCount > 0
        clip: true
        spacing: Theme.spacing.s
        model: tab.vm.loginList
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row
            required property int index
            required property string name
            required property string originText
            required property bool disabled
            required property string purpose
            required property string program
            required property string impact
            required property string control
            required property string symbol
            required property bool systemOrigin
            required property string icon
            width: list.width - Theme.spacing.m
            implicitHeight: rowLayout.implicitHeight + 4

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: menu.popup()
            }
            Menu {
                id: menu
                MenuItem { text: L10n.tr("common.openInFinder", L10n.language); onTriggered: tab.vm.revealLoginRow(row.index) }
            }
            RowLayout {
                id: rowLayout
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: Theme.spacing.m
                Item {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 22; implicitHeight: 22
                    SoftwareAppIcon { anchors.fill: parent; visible: row.icon.length > 0; spec: row.icon; radius: 5 }
                    SymbolIcon {
                        anchors.centerIn: parent
                        visible: row.icon.length === 0
                        width: 16; height: 16
                        name: row.symbol
                        color: row.systemOrigin ? Theme.textSecondary : Theme.infoBlue
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    RowLayout {
                        spacing: Theme.spacing.s
                        Text { text: row.name; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.textPrimary }
                        SoftwareTag { text: row.originText; tint: Theme.textPrimary; fill: Qt.rgba(0.5, 0.5, 0.5, 0.15); pixelSize: 10 }
                        SoftwareTag { visible: row.disabled; text: L10n.tr("sw.login.disabled", L10n.language); tint: Theme.warning; fill: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.12); pixelSize: 10 }
                    }
                    Text { text: "ⓘ " + row.purpose; font.pixelSize: Theme.fontSize.small; color: Theme.textSecondary }
                    Text { Layout.fillWidth: true; text: row.program; font.pixelSize: 10; font.family: "monospace"; color: Theme.textTertiary; elide: Text.ElideMiddle }
                    Text { Layout.fillWidth: true; visible: row.impact.length > 0; text: row.impact; font.pixelSize: 10; color: Theme.textTertiary; wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight }
                }
                Text {
                    visible: row.control === "readonlySystem" || row.control === "readonlyBackground"
                    text: row.control === "readonlySystem" ? L10n.tr("sw.login.readonly", L10n.language) : L10n.tr("sw.login.btm.readonly", L10n.language)
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
                GhostButton {
                    objectName: "loginRestore:" + row.index
                    visible: row.control === "restore"
                    text: L10n.tr("sw.login.restore", L10n.language)
                    onClicked: tab.vm.toggleLoginRow(row.index)
                }
                ThemedSwitch {
                    id: toggle
                    objectName: "loginSwitch:" + row.index
                    visible: row.control === "switch"
                    checked: !row.disabled
                    onToggled: tab.vm.toggleLoginRow(row.index)
                    FocusRing { controlRadius: toggle.height / 2; shown: toggle.visualFocus }
                }
            }
        }
    }
}
