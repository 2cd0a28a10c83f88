import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The screens and sheets below are made by Loaders while shown. Qt 6.4's Loader makes its item in a
// context of its own, which a bound component refuses, so the components here reach the page by id
// unbound (the way every QML file did before bound components).
// qmllint disable unqualified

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

    // The item's name for the confirmation's sentence: a very long name keeps its ends around "…", so the
    // sentence wraps between words (the full path shows below it).
    function trashName(path: string): string {
        const name = path.substring(path.lastIndexOf("/") + 1) || path
        return name.length > 40 ? name.substring(0, 19) + "\u2026" + name.substring(name.length - 19) : name
    }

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

    Loader {
        anchors.fill: parent
        active: page.vm.screen === "picker"
        sourceComponent: AnalyzeVolumePicker { vm: page.vm }
    }
    Loader {
        anchors.fill: parent
        active: page.vm.screen === "progress"
        sourceComponent: AnalyzeScanView { vm: page.vm }
    }
    Loader {
        anchors.fill: parent
        active: page.vm.screen === "error"
        sourceComponent: AnalyzeErrorView { vm: page.vm }
    }
    Loader {
        anchors.fill: parent
        active: page.vm.screen === "permission"
        sourceComponent: AnalyzePermissionView { vm: page.vm }
    }

    Loader {
        anchors.fill: parent
        active: page.vm.screen === "results"
        sourceComponent: results
    }
    Component {
        id: results
    ColumnLayout {
        id: resultsLayout
        objectName: "analyzeResults"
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
                    objectName: "analyzePartialReason"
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
                Layout.preferredWidth: Math.max(240, Math.min(380, Math.min(280, resultsLayout.width - 360)))
                vm: page.vm
                onMenuRequested: (path) => sidebarMenu.popupFor(path)
            }
            Rectangle { Layout.fillHeight: true; implicitWidth: 1; color: Theme.hairline }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 360
                active: page.vm.visualMode
                visible: active
                sourceComponent: AnalyzeTreemapPanel {
                    vm: page.vm
                    onMenuRequested: (path) => childMenu.popupFor(path)
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 360
                active: !page.vm.visualMode
                visible: active
                sourceComponent: AnalyzeChildList {
                    vm: page.vm
                    onMenuRequested: (path) => childMenu.popupFor(path)
                }
            }
        }
        Loader {
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: !page.vm.visualMode && page.vm.columnMode
            visible: active
            sourceComponent: AnalyzeColumnBrowser {
                vm: page.vm
                onMenuRequested: (path) => childMenu.popupFor(path)
                onTrashRequested: (path) => page.askTrash(path)
            }
        }
    }
    }

    AnalyzeNodeMenu {
        id: childMenu
        objectName: "analyzeChildMenu"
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
    Loader {
        active: page.showTrashConfirm
        sourceComponent: confirmSheet
    }
    Component {
        id: confirmSheet
    CleanSheet {
        id: confirm
        objectName: "analyzeTrashConfirm"
        presented: true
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
                    objectName: "analyzeTrashBody"
                    Layout.fillWidth: true
                    text: page.pendingTrash.length > 0 ? L10n.format("an.confirmTrash.body", [page.trashName(page.vm.nodeInfo(page.pendingTrash).pathText ?? page.pendingTrash)], L10n.language) : ""
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
                Text {
                    id: trashPath
                    objectName: "analyzeTrashPath"
                    Layout.fillWidth: true
                    text: page.pendingTrash
                    font.family: "monospace"
                    font.pixelSize: 11
                    color: Theme.textTertiary
                    elide: Text.ElideMiddle
                    HoverHandler { id: trashPathHover }
                    ToolTip.visible: trashPathHover.hovered && trashPath.truncated
                    ToolTip.text: page.pendingTrash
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

    }

    Loader {
        active: page.vm.trashError.length > 0
        sourceComponent: alertSheet
    }
    Component {
        id: alertSheet
    CleanSheet {
        id: alert
        objectName: "analyzeTrashAlert"
        presented: true
        onDismissed: page.vm.trashError = ""
        width: 420
        height: alertColumn.implicitHeight + 2 * Theme.spacing.xl
        ColumnLayout {
            id: alertColumn
                anchors.fill: parent
                anchors.margins: Theme.spacing.xl
                spacing: Theme.spacing.m
                Text {
                    objectName: "analyzeTrashAlertTitle"
                    text: page.vm.trashErrorTitle
                    font.pixelSize: Theme.fontSize.title
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "analyzeTrashAlertText"
                    Layout.fillWidth: true
                    visible: page.vm.trashProblems.length === 0
                    text: page.vm.trashError
                    color: Theme.textSecondary
                    wrapMode: Text.WordWrap
                }
                // A clean-up's copies left behind: each path once, with why it stayed.
                ListView {
                    objectName: "analyzeTrashProblems"
                    Layout.fillWidth: true
                    visible: count > 0
                    implicitHeight: Math.min(contentHeight, 240)
                    clip: true
                    spacing: Theme.spacing.s
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.vm.trashProblems
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    delegate: Column {
                        id: problem
                        required property var modelData
                        width: ListView.view.width
                        spacing: 2
                        Text {
                            id: problemPath
                            width: parent.width
                            text: problem.modelData.path
                            font.family: "monospace"
                            font.pixelSize: 11
                            color: Theme.textPrimary
                            elide: Text.ElideMiddle
                            HoverHandler { id: problemHover }
                            ToolTip.visible: problemHover.hovered && problemPath.truncated
                            ToolTip.text: problem.modelData.path
                        }
                        Text {
                            width: parent.width
                            text: problem.modelData.reason
                            color: Theme.textSecondary
                            wrapMode: Text.WordWrap
                        }
                    }
                }
                AnalyzeButton {
                    Layout.alignment: Qt.AlignRight
                    focus: true
                    text: L10n.tr("common.close", L10n.language)
                    onClicked: alert.close()
                }
            }
    }

    }

    Loader {
        active: page.showDuplicates
        sourceComponent: DuplicateFinderSheet {
            vm: page.vm
            presented: true
            onDismissed: page.showDuplicates = false
        }
    }
    Loader {
        active: page.vm.preview.windowOpen
        sourceComponent: AnalyzePreviewWindow {
            preview: page.vm.preview
        }
    }
}
