import QtQuick
import QtQuick.Layouts
import Nerul

// The two questions before a process is ended: the quit alert (SIGTERM) and the force-quit dialog
// (SIGKILL), shown by the model's quit phase. Escape or Cancel sends nothing; Return confirms.
Item {
    id: dialogs
    required property MonitorViewModel vm

    component Question: CleanSheet {
        id: sheet
        required property MonitorViewModel vm
        property string title
        property string message
        property string confirmText
        property bool destructive: false
        signal confirmed()
        width: 460
        onDismissed: sheet.vm.cancelQuit()
        ColumnLayout {
            width: parent.width
            spacing: Theme.spacing.m
            Text {
                objectName: "quitTitle"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xl
                Layout.leftMargin: Theme.spacing.xl
                Layout.rightMargin: Theme.spacing.xl
                text: sheet.title
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSize.bodyLg
                font.bold: true
                color: Theme.textPrimary
            }
            Text {
                objectName: "quitMessage"
                visible: text.length > 0
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.xl
                Layout.rightMargin: Theme.spacing.xl
                text: sheet.message
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSize.body
                color: Theme.textSecondary
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.xl
                spacing: Theme.spacing.m
                Item { Layout.fillWidth: true }
                GhostButton {
                    objectName: "quitCancel"
                    text: L10n.tr("common.cancel", L10n.language)
                    onClicked: sheet.vm.cancelQuit()
                }
                ProminentButton {
                    objectName: "quitConfirm"
                    text: sheet.confirmText
                    tint: sheet.destructive ? Theme.danger : Theme.infoBlue
                    focus: true
                    onClicked: sheet.confirmed()
                    Keys.onReturnPressed: sheet.confirmed()
                    Keys.onEnterPressed: sheet.confirmed()
                }
            }
        }
    }

    Question {
        objectName: "quitAlert"
        vm: dialogs.vm
        presented: dialogs.vm.quitPhase === "confirm"
        title: L10n.tr("st.terminateTitle", L10n.language)
        message: L10n.tr("st.terminateBody", L10n.language).replace("%@", dialogs.vm.quitName)
        confirmText: L10n.tr("st.terminate", L10n.language)
        onConfirmed: dialogs.vm.confirmQuit()
    }
    Question {
        objectName: "forceDialog"
        vm: dialogs.vm
        presented: dialogs.vm.quitPhase === "force"
        title: L10n.tr("st.terminateForceBody", L10n.language).replace("%@", dialogs.vm.quitName)
        confirmText: L10n.tr("st.terminateForce", L10n.language)
        destructive: true
        onConfirmed: dialogs.vm.confirmForce()
    }
}
