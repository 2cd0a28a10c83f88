import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The two questions before a process is ended: the quit alert (SIGTERM) and the force-quit dialog
// (SIGKILL), shown by the model's quit phase. Escape or Cancel sends nothing; Return confirms. Below them,
// the note that says why a pause, resume, lowering or restore did not go through.
Item {
    id: dialogs
    required property MonitorViewModel vm
    anchors.fill: parent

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

    Rectangle {
        id: note
        objectName: "actionErrorNote"
        visible: dialogs.vm.actionError.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacing.xl
        width: Math.min(460, noteRow.implicitWidth + 2 * Theme.spacing.l, dialogs.width - 2 * Theme.spacing.l)
        height: noteRow.implicitHeight + 2 * Theme.spacing.m
        radius: Theme.radius.card
        color: Theme.spaceRaised
        border.width: 1
        border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.35)

        RowLayout {
            id: noteRow
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.l
            anchors.rightMargin: Theme.spacing.l
            spacing: Theme.spacing.m
            SymbolIcon { implicitWidth: 20; implicitHeight: 20; name: "exclamationmark.triangle.fill"; color: Theme.danger }
            Text {
                objectName: "actionErrorText"
                Layout.fillWidth: true
                Layout.maximumWidth: 380
                text: dialogs.vm.actionError
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.textPrimary
            }
            AbstractButton {
                id: noteClose
                objectName: "actionErrorClose"
                implicitWidth: 14
                implicitHeight: 14
                onClicked: dialogs.vm.dismissActionError()
                contentItem: SymbolIcon { name: "xmark"; color: Theme.textTertiary }
                background: null
                FocusRing { controlRadius: 7; shown: noteClose.visualFocus }
            }
        }
    }
}
