pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The selected application: identity, footprint by kind with its group containers, Open in Files and
// Uninstall (none for an application of the system's packages, which names its packages instead; each
// package counted also shows with its size below the application's row). An uninstall failure is shown
// here while the sheet is open, with the process id when it still runs.
CleanSheet {
    id: sheet
    required property SoftwareViewModel vm
    readonly property var info: vm.selectedInfo
    readonly property var breakdown: vm.breakdownInfo

    objectName: "softwareDetailSheet"
    width: 640
    height: 560
    presented: vm.hasSelection
    onDismissed: vm.closeDetail()

    Item {
        anchors.fill: parent

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.l
                spacing: Theme.spacing.l
                SoftwareAppIcon {
                    implicitWidth: 56
                    implicitHeight: 56
                    spec: sheet.info.icon ?? ""
                    radius: 12
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        text: sheet.info.name ?? ""
                        font.pixelSize: Theme.fontSize.titleLg
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Text {
                        text: sheet.info.infoLine ?? ""
                        font.pixelSize: Theme.fontSize.small
                        color: Theme.textSecondary
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    Text {
                        text: sheet.info.path ?? ""
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Theme.textTertiary
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                CleanCloseButton {
                    objectName: "softwareDetailClose"
                    onClicked: sheet.vm.closeDetail()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                MiniSpinner {
                    anchors.centerIn: parent
                    visible: !sheet.breakdown.ready
                    width: 20
                    height: 20
                }
                ScrollView {
                    id: scroll
                    anchors.fill: parent
                    visible: sheet.breakdown.ready
                    contentWidth: availableWidth
                    ColumnLayout {
                        width: scroll.availableWidth - 2 * Theme.spacing.l
                        x: Theme.spacing.l
                        y: Theme.spacing.m
                        spacing: Theme.spacing.s
                        Text {
                            text: L10n.tr("sw.size", L10n.language)
                            font.pixelSize: Theme.fontSize.small
                            font.weight: Font.DemiBold
                            color: Theme.textSecondary
                        }
                        Repeater {
                            model: sheet.breakdown.rows ?? []
                            RowLayout {
                                required property var modelData
                                // A package counted in the application's row sits indented below it.
                                readonly property bool sub: modelData.sub ?? false
                                Layout.fillWidth: true
                                Text {
                                    Layout.leftMargin: parent.sub ? Theme.spacing.l : 0
                                    text: parent.modelData.label
                                    color: parent.sub ? Theme.textTertiary : Theme.textSecondary
                                    font.pixelSize: parent.sub ? Theme.fontSize.small : Theme.fontSize.body
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: parent.modelData.sizeText
                                    color: parent.sub ? Theme.textSecondary : Theme.textPrimary
                                    font.pixelSize: parent.sub ? Theme.fontSize.small : Theme.fontSize.body
                                    font.family: "monospace"
                                }
                            }
                        }
                        Repeater {
                            model: sheet.breakdown.groups ?? []
                            RowLayout {
                                required property var modelData
                                Layout.fillWidth: true
                                Text { text: parent.modelData.id; color: Theme.textPrimary; font.pixelSize: 11; font.family: "monospace" }
                                Text {
                                    visible: parent.modelData.shared
                                    text: L10n.tr("sw.sharedNote", L10n.language)
                                    color: Theme.warning
                                    font.pixelSize: 10
                                    elide: Text.ElideRight
                                    Layout.fillWidth: true
                                }
                                Item { Layout.fillWidth: !parent.modelData.shared }
                                Text { text: parent.modelData.sizeText; color: Theme.textPrimary; font.pixelSize: Theme.fontSize.body; font.family: "monospace" }
                            }
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }
                        RowLayout {
                            Layout.fillWidth: true
                            Text { text: L10n.tr("sw.size", L10n.language); color: Theme.textSecondary; font.pixelSize: Theme.fontSize.body }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "softwareDetailTotal"
                                text: sheet.breakdown.totalText ?? ""
                                color: Theme.textPrimary
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                                font.family: "monospace"
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.l
                spacing: Theme.spacing.m
                GhostButton {
                    objectName: "softwareReveal"
                    text: L10n.tr("common.openInFinder", L10n.language)
                    onClicked: sheet.vm.revealSelected()
                }
                Text {
                    objectName: "softwareSystemNote"
                    Layout.fillWidth: true
                    visible: (sheet.info.systemNote ?? "").length > 0
                    text: sheet.info.systemNote ?? ""
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
                Item { Layout.fillWidth: !((sheet.info.systemNote ?? "").length > 0) }
                ProminentButton {
                    objectName: "softwareUninstall"
                    visible: sheet.info.canUninstall ?? false
                    tint: Theme.danger
                    text: L10n.tr("sw.uninstall", L10n.language)
                    onClicked: sheet.vm.uninstallSelected()
                }
            }
        }

        SoftwareAlertBanner {
            objectName: "softwareDetailBanner"
            anchors.fill: parent
            vm: sheet.vm
            detail: true
            visible: sheet.vm.hasError
        }
    }
}
