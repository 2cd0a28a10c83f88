import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The results' title bar: the analysis with the volume's free and total space, and the page commands
// (find duplicates, switch disk, rescan).
RowLayout {
    id: bar
    objectName: "analyzeTitleBar"
    required property AnalyzeViewModel vm
    spacing: Theme.spacing.m

    Text {
        text: L10n.tr("an.pirel.title", L10n.language)
        font.pixelSize: 14
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Text { text: "·"; color: Theme.textTertiary }
    Text {
        objectName: "analyzeTitleSummary"
        text: bar.vm.titleSummary
        font.pixelSize: 13
        color: Theme.textSecondary
        elide: Text.ElideRight
        Layout.fillWidth: true
    }
    AnalyzeButton {
        objectName: "analyzeFindDuplicates"
        symbol: "doc.on.doc"
        text: L10n.tr("an.findDuplicates", L10n.language)
        ToolTip.visible: hovered
        ToolTip.text: L10n.tr("an.findDuplicates.body", L10n.language)
        onClicked: bar.vm.startFindingDuplicates()
    }
    AnalyzeButton {
        objectName: "analyzeChangeDisk"
        symbol: "externaldrive.badge.timemachine"
        text: L10n.tr("an.changeDisk", L10n.language)
        ToolTip.visible: hovered
        ToolTip.text: L10n.tr("an.changeDisk.body", L10n.language)
        onClicked: bar.vm.changeDisk()
    }
    AnalyzeButton {
        objectName: "analyzeRescan"
        symbol: "arrow.clockwise"
        text: L10n.tr("an.pirel.rescan", L10n.language)
        ToolTip.visible: hovered
        ToolTip.text: L10n.tr("an.pirel.refresh", L10n.language)
        onClicked: bar.vm.rescan()
    }
}
