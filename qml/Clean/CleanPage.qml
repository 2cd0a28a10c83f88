import QtQuick
import QtQuick.Layouts
import Nerul

// The clean page: exactly one view for the state of the shared cleaner view model, and the page's three
// sheets (candidate detail, confirmation, undo history). The sheets' presentation flags and the deletion
// mode are the page's own state and start afresh each time the page is built.
Item {
    id: page
    objectName: "page:clean"

    readonly property CleanViewModel vm: AppModel.sharedCleanVM
    property bool showConfirm: false
    /// Set only by the results view's "Move to Trash", always to "trash".
    property string deletionMode: "trash"
    property bool showHistory: false

    CleanIdleView {
        anchors.fill: parent
        visible: page.vm.state === "idle"
        onHistoryRequested: page.showHistory = true
    }
    CleanScanningView {
        anchors.fill: parent
        visible: page.vm.state === "scanning"
    }
    CleanResultsView {
        anchors.fill: parent
        visible: page.vm.state === "results"
        onMoveToTrashRequested: {
            page.deletionMode = "trash"
            page.showConfirm = true
        }
        onHistoryRequested: page.showHistory = true
    }
    CleanExecutionView {
        objectName: "cleanExecutingView"
        anchors.fill: parent
        visible: page.vm.state === "executing"
        finished: false
    }
    CleanExecutionView {
        objectName: "cleanDoneView"
        anchors.fill: parent
        visible: page.vm.state === "done"
        finished: true
        onHistoryRequested: page.showHistory = true
    }
    // Cancelled: the notice above the complete done view.
    ColumnLayout {
        objectName: "cleanCancelled"
        anchors.fill: parent
        visible: page.vm.state === "cancelled"
        spacing: Theme.spacing.xl
        CancelledStateView {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.xxl
        }
        CleanExecutionView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            finished: true
            onHistoryRequested: page.showHistory = true
        }
    }
    ErrorStateView {
        objectName: "cleanError"
        anchors.fill: parent
        visible: page.vm.state === "error"
        message: page.vm.errorMessage
        retryTitle: L10n.tr("common.retry", L10n.language)
        retry: function () { page.vm.startScan() }
    }

    CleanDetailSheet {
        presented: page.vm.hasDetail
        onDismissed: page.vm.closeDetail()
    }
    CleanConfirmSheet {
        mode: page.deletionMode
        presented: page.showConfirm
        onDismissed: page.showConfirm = false
        onConfirmed: page.vm.confirmAndExecute(page.deletionMode)
    }
    CleanHistorySheet {
        presented: page.showHistory
        onDismissed: page.showHistory = false
        onRestored: page.vm.showResultsOrIdle()
    }
}
