import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The running scan: what is scanned, the folder the scanner is in, the progress bar with its percentage,
// the finishing note, and Back and Cancel, which both stop the scan.
Item {
    id: view
    objectName: "analyzeScanView"
    required property AnalyzeViewModel vm

    AnalyzeButton {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: Theme.spacing.xxl
        anchors.topMargin: Theme.spacing.xl
        z: 1
        objectName: "analyzeScanBack"
        symbol: "chevron.left"
        text: L10n.tr("an.pirel.back", L10n.language)
        labelColor: Theme.textSecondary
        background: null
        onClicked: view.vm.cancelScan()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing.xxl

        Item { Layout.fillHeight: true; Layout.minimumHeight: 60 }
        PirelIcon {
            size: 110
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacing.l
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacing.l
            Text {
                objectName: "analyzeScanTitle"
                text: view.vm.scanTitle
                font.pixelSize: 26
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            AnalyzeButton {
                objectName: "analyzeScanCancel"
                text: L10n.tr("an.pirel.cancel", L10n.language)
                font.pixelSize: 15
                onClicked: view.vm.cancelScan()
            }
        }
        Text {
            objectName: "analyzeScanFolder"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 600
            text: view.vm.folderText
            font.pixelSize: 13
            font.family: "monospace"
            color: Theme.textSecondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
        ProgressBar {
            objectName: "analyzeScanBar"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 380
            from: 0
            to: 1
            value: Math.min(view.vm.scanProgress, 1)
            indeterminate: view.vm.scanProgress <= 0
            palette.highlight: Qt.rgba(0.18, 0.78, 0.45, 1)
        }
        Text {
            objectName: "analyzeScanFinalizing"
            Layout.alignment: Qt.AlignHCenter
            text: L10n.tr("an.pirel.finalizing", L10n.language)
            font.pixelSize: 11
            color: Theme.textTertiary
            opacity: view.vm.finalizing ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: Theme.motion.common } }
        }
        Text {
            objectName: "analyzeScanPercent"
            Layout.alignment: Qt.AlignHCenter
            text: view.vm.percentText
            font.pixelSize: 12
            font.family: "monospace"
            color: Theme.textTertiary
        }
        Item { Layout.fillHeight: true }
    }
}
