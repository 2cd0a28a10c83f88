import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The disk analysis page: the screen for the shared analyze model's state (volume picker, scan progress,
// results, error, permission), the results with their title and breadcrumb bars, the partial banner and
// one of three presentations (sidebar and treemap, columns, sidebar and list). The page runs the
// move-to-Trash confirmation, the Trash error alert, the duplicate finder sheet and the preview window.
Item {
    id: page
    objectName: "page:analyze"

    readonly property AnalyzeViewModel vm: AppModel.analyzeVM
    property bool showTrashConfirm: false
    property string pendingTrash
    property bool showDuplicates: false

    Component.onCompleted: vm.pageAppeared()

    function askTrash(path: string) {
        if (path.length === 0) return
        pendingTrash = path
        showTrashConfirm = true
    }

    Connections {
        target: page.vm
        function onDuplicateSearchStarted() { page.showDuplicates = true }
        function onDuplicatesDismissed() { page.showDuplicates = false }
    }

    AnalyzeVolumePicker {
        anchors.fill: parent
        visible: page.vm.screen === "picker"
        vm: page.vm
    }
    AnalyzeScanView {
        anchors.fill: parent
        visible: page.vm.screen === "progress"
        vm: page.vm
    }
    AnalyzeErrorView {
        anchors.fill: parent
        visible: page.vm.screen === "error"
        vm: page.vm
    }
    AnalyzePermissionView {
        anchors.fill: parent
        visible: page.vm.screen === "permission"
        vm: page.vm
    }

    ColumnLayout {
        id: results
        objectName: "analyzeResults"
        anchors.fill: parent
        visible: page.vm.screen === "results"
        spacing: 0

        AnalyzeTitleBar {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.s
            vm: page.vm
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.5 }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: crumbs.implicitHeight + 2 * Theme.spacing.s
            color: Theme.spaceRaised
            AnalyzeBreadcrumbBar {
                id: crumbs
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.xl
                anchors.rightMargin: Theme.spacing.xl
                vm: page.vm
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.5 }
        Rectangle {
            objectName: "analyzePartialBanner"
            Layout.fillWidth: true
            visible: page.vm.state === "partial"
            implicitHeight: banner.implicitHeight + 2 * Theme.spacing.s
            color: Theme.alpha("orange", 0.06)
            RowLayout {
                id: banner
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.xl
                anchors.rightMargin: Theme.spacing.xl
                spacing: Theme.spacing.s
                SymbolIcon { implicitWidth: 13; implicitHeight: 13; name: "exclamationmark.triangle.fill"; color: "orange" }
                Text {
                    Layout.fillWidth: true
                    text: page.vm.stateMessage
                    font.pixelSize: 12
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }

        // The content: sidebar and treemap, columns, or sidebar and list.
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0
            visible: page.vm.visualMode || !page.vm.columnMode
            AnalyzeSidebarList {
                Layout.fillHeight: true
                Layout.preferredWidth: Math.max(240, Math.min(380, Math.min(280, results.width - 360)))
                vm: page.vm
                onMenuRequested: (path) => sidebarMenu.popupFor(path)
            }
            Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.hairline }
            AnalyzeTreemapPanel {
                id: treemap
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 360
                visible: page.vm.visualMode
                vm: page.vm
                onMenuRequested: (path) => childMenu.popupFor(path)
            }
            AnalyzeChildList {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 360
                visible: !page.vm.visualMode
                vm: page.vm
                onMenuRequested: (path) => childMenu.popupFor(path)
            }
        }
        AnalyzeColumnBrowser {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !page.vm.visualMode && page.vm.columnMode
            vm: page.vm
            onMenuRequested: (path) => childMenu.popupFor(path)
            onTrashRequested: (path) => page.askTrash(path)
        }
    }

    AnalyzeNodeMenu {
        id: childMenu
        vm: page.vm
        onTrashRequested: (path) => page.askTrash(path)
    }
    AnalyzeNodeMenu {
        id: sidebarMenu
        vm: page.vm
        sidebar: true
        onTrashRequested: (path) => page.askTrash(path)
    }

    // Move to the Trash: asked once, then the model removes the item; a failure shows in the alert below.
    CleanSheet {
        id: confirm
        objectName: "analyzeTrashConfirm"
        presented: page.showTrashConfirm
        onDismissed: page.showTrashConfirm = false
        width: 420
        height: confirmColumn.implicitHeight + 2 * Theme.spacing.xl
        ColumnLayout {
            id: confirmColumn
                anchors.fill: parent
                anchors.margins: Theme.spacing.xl
                spacing: Theme.spacing.m
                Text {
                    text: L10n.tr("an.confirmTrash", L10n.language)
                    font.pixelSize: Theme.fontSize.title
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: page.pendingTrash.length > 0 ? L10n.format("an.confirmTrash.body", [page.pendingTrash], L10n.language) : ""
                    color: Theme.textSecondary
                    wrapMode: Text.WrapAnywhere
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    AnalyzeButton {
                        objectName: "analyzeTrashCancel"
                        text: L10n.tr("common.cancel", L10n.language)
                        onClicked: confirm.close()
                    }
                    AnalyzeButton {
                        objectName: "analyzeTrashConfirmButton"
                        prominent: true
                        tint: Theme.danger
                        focus: true
                        text: L10n.tr("common.moveToTrash", L10n.language)
                        onClicked: {
                            const path = page.pendingTrash
                            confirm.close()
                            if (path.length > 0) page.vm.removePath(path)
                        }
                    }
                }
            }
    }

    CleanSheet {
        id: alert
        objectName: "analyzeTrashAlert"
        presented: page.vm.trashError.length > 0
        onDismissed: page.vm.trashError = ""
        width: 420
        height: alertColumn.implicitHeight + 2 * Theme.spacing.xl
        ColumnLayout {
            id: alertColumn
                anchors.fill: parent
                anchors.margins: Theme.spacing.xl
                spacing: Theme.spacing.m
                Text {
                    text: L10n.tr("common.error", L10n.language)
                    font.pixelSize: Theme.fontSize.title
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "analyzeTrashAlertText"
                    Layout.fillWidth: true
                    text: page.vm.trashError
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
                AnalyzeButton {
                    Layout.alignment: Qt.AlignRight
                    focus: true
                    text: L10n.tr("common.close", L10n.language)
                    onClicked: alert.close()
                }
            }
    }

    DuplicateFinderSheet {
        vm: page.vm
        presented: page.showDuplicates
        onDismissed: page.showDuplicates = false
    }
    AnalyzePreviewWindow {
        preview: page.vm.preview
    }
}
