import QtQuick
import QtQuick.Layouts
import Nerul

// The question before anything is removed: how many items, how many bytes, the risk and how to get them
// back, a fixed safety reminder, Cancel (Escape) and the confirm button (Return). Confirming closes the
// sheet first and then reports `confirmed`.
CleanSheet {
    id: sheet
    objectName: "confirmSheet"
    readonly property CleanViewModel vm: AppModel.sharedCleanVM
    /// "trash" or "permanent".
    property string mode: "trash"
    signal confirmed()
    readonly property bool trash: mode !== "permanent"

    width: 540
    function confirm() {
        sheet.close()
        sheet.confirmed()
    }

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacing.l

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            spacing: Theme.spacing.m
            SymbolIcon {
                objectName: "confirmIcon"
                implicitWidth: 28
                implicitHeight: 28
                name: sheet.trash ? "trash.circle.fill" : "exclamationmark.triangle.fill"
                color: sheet.trash ? Theme.infoBlue : Theme.danger
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "confirmTitle"
                    text: sheet.trash ? L10n.tr("clean.confirmTitle", L10n.language) : L10n.tr("set.deleteMode.permanent", L10n.language)
                    font.pixelSize: Theme.fontSize.bodyLg
                    font.bold: true
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "confirmSubtitle"
                    Layout.fillWidth: true
                    text: sheet.trash ? sheet.vm.confirmSubtitle : sheet.vm.confirmSubtitlePermanent
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            implicitHeight: summary.implicitHeight + 2 * Theme.spacing.m
            radius: Theme.radius.control
            color: Theme.glassSurface
            RowLayout {
                id: summary
                anchors.fill: parent
                anchors.margins: Theme.spacing.m
                spacing: Theme.spacing.xl
                Repeater {
                    model: [
                        { value: L10n.integer(sheet.vm.selectedCount, L10n.language), label: "clean.detail.count", size: 18, name: "count" },
                        { value: sheet.vm.selectedBytesText, label: "sw.size", size: 18, name: "size" },
                        { value: sheet.vm.selectionRiskText, label: "clean.risk", size: 18, name: "risk" },
                        { value: L10n.tr(sheet.trash ? "set.deleteMode.trash" : "clean.tier.irreplaceable", L10n.language), label: "clean.recovery", size: 14, name: "recovery" }
                    ]
                    delegate: ColumnLayout {
                        id: column
                        required property var modelData
                        spacing: 3
                        Text {
                            objectName: "confirm:" + column.modelData.name
                            text: column.modelData.value
                            font.pixelSize: column.modelData.size
                            font.weight: Font.DemiBold
                            font.family: "monospace"
                            color: Theme.textPrimary
                        }
                        Text {
                            text: L10n.tr(column.modelData.label, L10n.language)
                            font.pixelSize: 11
                            color: Theme.textSecondary
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            implicitHeight: reminder.implicitHeight + 2 * Theme.spacing.m
            radius: Theme.radius.control
            color: Theme.alpha(Theme.warning, 0.08)
            border.color: Theme.alpha(Theme.warning, 0.25)
            border.width: 0.8
            RowLayout {
                id: reminder
                anchors.fill: parent
                anchors.margins: Theme.spacing.m
                spacing: Theme.spacing.m
                SymbolIcon {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 16
                    implicitHeight: 16
                    name: "shield.lefthalf.filled"
                    color: Theme.warning
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        objectName: "safetyTitle"
                        text: L10n.tr("clean.confirmSafetyTitle", L10n.language)
                        font.pixelSize: 11
                        font.bold: true
                        color: Theme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        objectName: "safetyBody"
                        text: L10n.tr("clean.confirmSafetyBody", L10n.language)
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Theme.textSecondary
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.bottomMargin: Theme.spacing.xl
            Item { Layout.fillWidth: true }
            GhostButton {
                objectName: "confirmCancel"
                text: L10n.tr("common.cancel", L10n.language)
                onClicked: sheet.close()
            }
            ProminentButton {
                id: confirmButton
                objectName: "confirmButton"
                leftPadding: Theme.spacing.xl + 4
                rightPadding: Theme.spacing.xl + 4
                tint: sheet.trash ? Theme.infoBlue : Theme.danger
                text: sheet.trash ? L10n.tr("common.moveToTrash", L10n.language) : L10n.tr("set.deleteMode.permanent", L10n.language)
                contentItem: CleanButtonLabel {
                    symbol: sheet.trash ? "trash" : "flame"
                    text: confirmButton.text
                    font: confirmButton.font
                    color: "white"
                }
                onClicked: sheet.confirm()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: sheet.opened
        onActivated: sheet.confirm()
    }
}
