import QtQuick
import QtQuick.Layouts
import Nerul

// A scan that failed: its message, Cancel (back to the picker) and Retry (the same root again).
ColumnLayout {
    id: view
    objectName: "analyzeErrorView"
    required property AnalyzeViewModel vm
    spacing: Theme.spacing.l

    Item { Layout.fillHeight: true }
    SymbolIcon {
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: 56
        implicitHeight: 56
        name: "exclamationmark.triangle"
        color: "orange"
    }
    Text {
        objectName: "analyzeErrorMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 520
        text: view.vm.stateMessage
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Row {
        Layout.alignment: Qt.AlignHCenter
        spacing: Theme.spacing.m
        AnalyzeButton {
            objectName: "analyzeErrorCancel"
            text: L10n.tr("common.cancel", L10n.language)
            onClicked: view.vm.cancelToIdle()
        }
        AnalyzeButton {
            objectName: "analyzeErrorRetry"
            prominent: true
            text: L10n.tr("common.retry", L10n.language)
            onClicked: view.vm.retryScan()
        }
    }
    Item { Layout.fillHeight: true }
}
