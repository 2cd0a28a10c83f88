import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The clean page after a scan: the reclaimable total and a rescan button, one row per candidate in the
// engine's order, and the action bar with the selection and the move to the Trash.
Item {
    id: results
    objectName: "cleanResults"
    readonly property CleanViewModel vm: AppModel.sharedCleanVM
    signal moveToTrashRequested()
    signal historyRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.m
            PageHeroHeader {
                objectName: "resultsHeader"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.xl
                Layout.rightMargin: Theme.spacing.xl
                Layout.topMargin: Theme.spacing.l
                page: "clean"
                status: results.vm.resultsStatus
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.xl
                Layout.rightMargin: Theme.spacing.xl
                Layout.bottomMargin: Theme.spacing.m
                Item { Layout.fillWidth: true }
                GhostButton {
                    objectName: "resultsHistoryButton"
                    visible: !CleanHistoryModel.empty
                    text: L10n.tr("clean.history.title", L10n.language)
                    onClicked: results.historyRequested()
                }
                GhostButton {
                    objectName: "rescanButton"
                    text: L10n.tr("clean.rescan", L10n.language)
                    onClicked: results.vm.startScan()
                }
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        ListView {
            id: list
            objectName: "candidateList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: count > 0
            clip: true
            model: results.vm.candidates
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: CleanCandidateRow {}
        }
        EmptyStateView {
            objectName: "resultsEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0
            icon: "checkmark.seal"
            title: L10n.tr("clean.empty.title", L10n.language)
            message: L10n.tr("clean.empty.body", L10n.language)
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52 + Theme.spacing.s + Theme.spacing.m
            color: Theme.glassSurface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.xl
                anchors.rightMargin: Theme.spacing.xl
                anchors.topMargin: Theme.spacing.s
                anchors.bottomMargin: Theme.spacing.m
                spacing: Theme.spacing.s
                GhostButton {
                    objectName: "selectAllButton"
                    text: L10n.tr("common.selectAll", L10n.language)
                    onClicked: results.vm.selectAll()
                }
                GhostButton {
                    objectName: "deselectAllButton"
                    text: L10n.tr("common.deselectAll", L10n.language)
                    onClicked: results.vm.deselectAll()
                }
                Item { Layout.fillWidth: true }
                Text {
                    objectName: "selectionSummary"
                    text: results.vm.selectionSummary
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
                ProminentButton {
                    id: moveButton
                    objectName: "moveToTrashButton"
                    enabled: results.vm.selectedCount > 0
                    opacity: enabled ? 1 : 0.45
                    text: L10n.tr("common.moveToTrash", L10n.language)
                    contentItem: CleanButtonLabel {
                        symbol: "trash"
                        text: moveButton.text
                        font: moveButton.font
                        color: "white"
                    }
                    onClicked: results.moveToTrashRequested()
                }
            }
        }
    }
}
