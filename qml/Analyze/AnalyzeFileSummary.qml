import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The summary of the file chosen in the column browser: icon, name and size, kind, exact size and path,
// and reveal, Quick Look and move to the Trash.
Rectangle {
    id: summary
    required property AnalyzeViewModel vm
    property var node: ({})
    /// Why the gate would refuse to move the file; empty when it may go. Asked when the file is shown.
    readonly property string refusal: summary.node.path ? summary.vm.trashRefusal(summary.node.path) : ""
    signal trashRequested(string path)
    color: Theme.alpha(Theme.glassSurface, Theme.glassSurface.a * 0.25)


    Flickable {
        anchors.fill: parent
        contentHeight: content.implicitHeight + Theme.spacing.l
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: content
            x: Theme.spacing.l
            width: parent.width - 2 * Theme.spacing.l
            spacing: Theme.spacing.l
            Item { implicitHeight: 12 }
            CleanItemIcon { Layout.alignment: Qt.AlignHCenter; path: summary.node.path ?? ""; implicitWidth: 64; implicitHeight: 64 }
            Column {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    width: parent.width
                    text: summary.node.name ?? ""
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: summary.node.sizeText ?? ""
                    font.pixelSize: 12
                    color: Theme.infoBlue
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.5 }
            Column {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.xs
                Layout.rightMargin: Theme.spacing.xs
                spacing: Theme.spacing.s
                AnalyzeSummaryProp { label: L10n.tr("an.summary.kind", L10n.language); value: summary.node.kindText ?? "" }
                AnalyzeSummaryProp { label: L10n.tr("an.summary.size", L10n.language); value: summary.node.exactSizeText ?? "" }
                AnalyzeSummaryProp { label: L10n.tr("an.summary.path", L10n.language); value: summary.node.pathText ?? ""; isPath: true }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.5 }
            AnalyzeButton {
                Layout.fillWidth: true
                symbol: "folder"
                text: L10n.tr("an.context.reveal", L10n.language)
                onClicked: summary.vm.revealPath(summary.node.path)
            }
            AnalyzeButton {
                Layout.fillWidth: true
                symbol: "eye"
                text: L10n.tr("an.context.quickLook", L10n.language)
                onClicked: summary.vm.quickLook(summary.node.path)
            }
            AnalyzeButton {
                objectName: "analyzeSummaryTrash"
                Layout.fillWidth: true
                symbol: "trash"
                text: L10n.tr("common.moveToTrash", L10n.language)
                labelColor: Theme.danger
                enabled: summary.refusal.length === 0
                onClicked: summary.trashRequested(summary.node.path)
            }
            Text {
                objectName: "analyzeSummaryTrashRefusal"
                Layout.fillWidth: true
                visible: summary.refusal.length > 0
                text: summary.refusal
                font.pixelSize: 11
                color: Theme.textSecondary
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }
    }
}
