pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The uninstall confirmation: what the plan moves to the Trash (count, size, the first 40 items) and how
// much shared data it keeps; Move to Trash only for a plan with something to move. Escape cancels and
// clears the plan; Return confirms while the button is enabled.
CleanSheet {
    id: sheet
    required property SoftwareViewModel vm
    readonly property var plan: vm.planInfo
    readonly property var selected: vm.selectedInfo

    objectName: "softwareConfirmSheet"
    width: 620
    height: 540
    presented: vm.confirmOpen
    onDismissed: vm.cancelConfirm()

    component Stat: Rectangle {
        id: stat
        property string count
        property string label
        Layout.fillWidth: true
        implicitHeight: statColumn.implicitHeight + 2 * Theme.spacing.m
        radius: Theme.radius.card
        color: Theme.glassSurface
        ColumnLayout {
            id: statColumn
            anchors.fill: parent
            anchors.margins: Theme.spacing.m
            spacing: Theme.spacing.xs
            Text { text: stat.count; font.pixelSize: 18; font.weight: Font.DemiBold; font.family: "monospace"; color: Theme.textPrimary }
            Text { text: stat.label; font.pixelSize: Theme.fontSize.small; color: Theme.textSecondary }
        }
    }

    Item {
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: sheet.vm.confirmUninstall()
        Keys.onEnterPressed: sheet.vm.confirmUninstall()

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: Theme.spacing.xxl
            spacing: Theme.spacing.l

            RowLayout {
                spacing: Theme.spacing.l
                SymbolIcon { implicitWidth: 30; implicitHeight: 30; name: "exclamationmark.triangle.fill"; color: Theme.warning }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "softwareConfirmHeading"
                        Layout.fillWidth: true
                        text: L10n.format("sw.confirmUninstall.body", [sheet.selected.name ?? ""], L10n.language)
                        wrapMode: Text.WordWrap
                        font.pixelSize: Theme.fontSize.title
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        text: L10n.tr("sw.uninstall.irreversible", L10n.language)
                        font.pixelSize: Theme.fontSize.small
                        color: Theme.textSecondary
                    }
                }
            }
            RowLayout {
                spacing: Theme.spacing.l
                Stat { count: sheet.plan.itemCount ?? 0; label: L10n.itemUnit(sheet.plan.itemCount ?? 0, L10n.language) }
                Stat { count: sheet.plan.sizeText ?? "0 KB"; label: L10n.tr("sw.size", L10n.language) }
                Stat { count: sheet.plan.protectedCount ?? 0; label: L10n.tr("common.protected", L10n.language) }
            }
            RowLayout {
                visible: sheet.plan.hasShared ?? false
                spacing: Theme.spacing.s
                SymbolIcon { implicitWidth: 12; implicitHeight: 12; name: "info.circle.fill"; color: Theme.warning }
                Text { text: L10n.tr("sw.sharedNote", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.warning }
            }
            ColumnLayout {
                visible: (sheet.plan.rows ?? []).length > 0
                Layout.fillWidth: true
                spacing: Theme.spacing.xs
                Text {
                    text: L10n.tr("sw.uninstall.willRemove", L10n.language)
                    font.pixelSize: Theme.fontSize.small
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 140
                    radius: Theme.radius.control
                    color: Theme.glassSurface
                    ListView {
                        id: items
                        objectName: "softwarePlanItems"
                        anchors.fill: parent
                        anchors.margins: Theme.spacing.s
                        clip: true
                        spacing: 3
                        model: sheet.plan.rows ?? []
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                        delegate: RowLayout {
                            required property var modelData
                            width: items.width - Theme.spacing.m
                            Text {
                                Layout.fillWidth: true
                                text: parent.modelData.name
                                font.pixelSize: 10
                                font.family: "monospace"
                                color: Theme.textSecondary
                                elide: Text.ElideMiddle
                            }
                            Text { text: parent.modelData.sizeText; font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
                        }
                    }
                }
            }
            RowLayout {
                visible: !(sheet.plan.ready ?? false)
                spacing: Theme.spacing.m
                MiniSpinner { implicitWidth: 14; implicitHeight: 14 }
                Text {
                    text: sheet.vm.uninstalling ? L10n.tr("sw.uninstalling", L10n.language) : L10n.tr("sw.uninstall.preparing", L10n.language)
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
            }
            Item { Layout.fillHeight: true }
            RowLayout {
                Item { Layout.fillWidth: true }
                GhostButton {
                    objectName: "softwareConfirmCancel"
                    text: L10n.tr("common.cancel", L10n.language)
                    onClicked: sheet.vm.cancelConfirm()
                }
                ProminentButton {
                    objectName: "softwareConfirmButton"
                    tint: Theme.danger
                    enabled: sheet.plan.canConfirm ?? false
                    opacity: enabled ? 1 : 0.45
                    text: L10n.tr("common.moveToTrash", L10n.language)
                    onClicked: sheet.vm.confirmUninstall()
                }
            }
        }
    }
}
