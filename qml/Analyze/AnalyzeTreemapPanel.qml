import QtQuick
import QtQuick.Layouts
import Nerul

// The treemap of the current folder with the card of the hovered tile, at the bottom end corner unless the
// pointer is near there (the placement rule moves it away). A click on a folder tile opens it; a secondary
// click asks for the node menu of that tile.
Item {
    id: panel
    objectName: "analyzeTreemapPanel"
    required property AnalyzeViewModel vm
    signal menuRequested(string path)
    readonly property alias hovered: grid.hovered
    readonly property alias grid: grid

    TreemapGrid {
        id: grid
        objectName: "analyzeTreemap"
        anchors.fill: parent
        anchors.margins: Theme.spacing.s
        viewModel: panel.vm
        accentColor: Theme.infoBlue
        visible: panel.vm.children.count > 0
        onContextMenuRequested: (path, x, y) => panel.menuRequested(path)
    }
    Text {
        anchors.centerIn: parent
        visible: panel.vm.children.count === 0
        text: L10n.tr("an.pirel.emptyResults", L10n.language)
        color: Theme.textTertiary
    }

    Rectangle {
        id: card
        objectName: "analyzeHoverCard"
        readonly property var node: grid.hovered
        visible: grid.hasHovered && grid.visible
        readonly property rect place: grid.hoverCardRect(Qt.point(grid.x + grid.pointer.x, grid.y + grid.pointer.y),
                                                         Qt.size(440, implicitHeight),
                                                         Qt.size(panel.width, panel.height),
                                                         Theme.spacing.m, L10n.rightToLeft)
        x: place.x
        y: place.y
        width: place.width
        height: implicitHeight
        implicitHeight: cardRow.implicitHeight + 2 * Theme.spacing.s
        radius: Theme.radius.card
        color: Theme.alpha(Theme.spaceRaised, 0.96)
        border.color: Theme.hairlineStrong
        border.width: 0.8

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.l
            anchors.rightMargin: Theme.spacing.l
            spacing: Theme.spacing.m
            CleanItemIcon { path: card.node.path ?? ""; isFolder: card.node.isDirectory ?? false; implicitWidth: 22; implicitHeight: 22 }
            Column {
                Layout.fillWidth: true
                spacing: 1
                Row {
                    spacing: Theme.spacing.s
                    Text {
                        text: card.node.name ?? ""
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        width: Math.min(implicitWidth, cardRow.width * 0.5)
                    }
                    Text {
                        text: card.node.sizeText ?? ""
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Theme.infoBlue
                    }
                    Text {
                        text: card.node.shareText ?? ""
                        font.pixelSize: 10
                        color: Theme.textTertiary
                    }
                }
                Text {
                    width: parent.width
                    text: card.node.pathText ?? ""
                    font.pixelSize: 10
                    font.family: "monospace"
                    color: Theme.textTertiary
                    elide: Text.ElideMiddle
                }
            }
            Rectangle {
                visible: card.node.isDirectory === true
                implicitWidth: hint.implicitWidth + 12
                implicitHeight: hint.implicitHeight + 6
                radius: height / 2
                color: Theme.glassSurface
                Text {
                    id: hint
                    anchors.centerIn: parent
                    text: L10n.tr("an.openHint", L10n.language)
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.textSecondary
                }
            }
        }
    }
}
