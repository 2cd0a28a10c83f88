pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The leftovers of applications no longer installed: the selection's size and its buttons, the size column
// that flips the order, one row per item, and the failure line. Clean Up starts at once; what was not
// moved stays listed with its reason. The scan runs each time the tab is shown: folders removed meanwhile
// leave the list.
Item {
    id: tab
    required property SoftwareViewModel vm
    property bool shown: false
    onShownChanged: if (shown) vm.loadLeftovers()
    Component.onCompleted: if (shown) vm.loadLeftovers()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.s
            ColumnLayout {
                spacing: 2
                Text { text: L10n.tr("sw.leftovers.body", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textSecondary }
                Text { objectName: "leftoverSelected"; text: tab.vm.selectedLeftoverText; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: "monospace"; color: Theme.textPrimary }
            }
            Item { Layout.fillWidth: true }
            GhostButton { visible: tab.vm.leftoverCount > 0; text: L10n.tr("common.selectAll", L10n.language); onClicked: tab.vm.selectAllLeftovers() }
            GhostButton {
                visible: tab.vm.leftoverCount > 0
                text: L10n.tr("sw.leftovers.confirmedOnly", L10n.language)
                ToolTip.visible: hovered
                ToolTip.text: L10n.tr("sw.leftovers.confirmedOnly.body", L10n.language)
                onClicked: tab.vm.selectConfirmedLeftovers()
            }
            GhostButton {
                visible: tab.vm.leftoverCount > 0
                enabled: tab.vm.selectedLeftoverCount > 0
                opacity: enabled ? 1 : 0.45
                text: L10n.tr("common.deselectAll", L10n.language)
                onClicked: tab.vm.deselectAllLeftovers()
            }
            ProminentButton {
                objectName: "leftoverCleanUp"
                tint: Theme.danger
                enabled: tab.vm.selectedLeftoverCount > 0 && !tab.vm.cleaningLeftovers
                opacity: enabled ? 1 : 0.45
                text: L10n.tr("common.cleanup", L10n.language)
                onClicked: tab.vm.cleanSelectedLeftovers()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ColumnLayout {
                anchors.centerIn: parent
                visible: tab.vm.loadingLeftovers
                spacing: Theme.spacing.m
                MiniSpinner { Layout.alignment: Qt.AlignHCenter; implicitWidth: 14; implicitHeight: 14 }
                Text { text: L10n.tr("common.loading", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textSecondary }
            }
            EmptyStateView {
                objectName: "leftoversEmpty"
                anchors.fill: parent
                visible: !tab.vm.loadingLeftovers && tab.vm.leftoverCount === 0
                icon: "checkmark.seal"
                title: L10n.tr("sw.leftovers.empty", L10n.language)
                message: tab.vm.leftoversEmptyText
            }
        RowLayout {
            id: columns
            visible: list.visible
            x: Theme.spacing.s
            width: list.width - Theme.spacing.m
            height: 26
                spacing: Theme.spacing.m
                Item { implicitWidth: 18 }
                Text { text: L10n.tr("sw.leftovers.col.item", L10n.language); font.pixelSize: 11; font.weight: Font.DemiBold; color: Theme.textSecondary }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    id: sizeColumn
                    objectName: "leftoverSizeColumn"
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                    implicitWidth: 80
                    implicitHeight: 20
                    onClicked: tab.vm.toggleLeftoverSort()
                    background: null
                    FocusRing { controlRadius: 4; shown: sizeColumn.visualFocus }
                    contentItem: Row {
                        layoutDirection: Qt.RightToLeft
                        spacing: 3
                        SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 8; height: 8; name: tab.vm.leftoverSortDescending ? "arrow.down" : "arrow.up"; color: Theme.infoBlue }
                        Text { text: L10n.tr("sw.leftovers.col.size", L10n.language); font.pixelSize: 11; font.weight: Font.DemiBold; color: Theme.textSecondary }
                    }
                }
            }
            ListView {
                id: list
                objectName: "softwareLeftoverList"
                anchors.fill: parent
                anchors.margins: Theme.spacing.s
                anchors.topMargin: 30
                visible: !tab.vm.loadingLeftovers && tab.vm.leftoverCount > 0
                clip: true
                model: tab.vm.leftoverList
                ScrollBar.vertical: ScrollBar {}
                delegate: SoftwareLeftoverRow {
                    width: list.width - Theme.spacing.m
                    onCheckToggled: (row, checked) => tab.vm.setLeftoverChecked(row, checked)
                    onRevealRequested: (row) => tab.vm.revealLeftoverRow(row)
                }
            }
        }

        Text {
            objectName: "leftoverErrorLine"
            visible: tab.vm.hasError
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.s
            text: tab.vm.errorMessage
            font.pixelSize: Theme.fontSize.small
            color: Theme.danger
            elide: Text.ElideRight
        }
    }
}
