pragma ComponentBehavior: Bound
import QtQuick
import Nerul

// A small imitation of the tray item with fixed sample values: its emblem, then the chosen metrics' cells in
// their order, in the chosen text colour and density.
Rectangle {
    id: strip
    required property SettingsPaneModel panes
    property var metrics: []
    property string theme: "auto"
    property string density: "regular"
    readonly property color ink: theme === "white" ? "white" : theme === "black" ? "black" : theme === "accent" ? Theme.infoBlue : Theme.textPrimary

    objectName: "menuBarPreview"
    implicitHeight: 28
    radius: 6
    color: panes.previewBackground(Theme.dark, theme)
    border.width: 0.5
    border.color: Theme.alpha(Theme.textPrimary, 0.1)
    clip: true

    SymbolIcon {
        x: Theme.spacing.l
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        name: "circle.hexagongrid.fill"
        color: strip.ink
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing.l
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        Repeater {
            model: strip.panes.previewCells(strip.metrics)
            delegate: Column {
                id: cell
                required property var modelData
                objectName: "previewCell"
                anchors.verticalCenter: parent.verticalCenter
                width: strip.density === "regular" ? Math.max(26, implicitWidth) : implicitWidth
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cell.modelData.value
                    font.pixelSize: strip.density === "regular" ? 9 : 11
                    font.family: "monospace"
                    color: strip.ink
                }
                Text {
                    objectName: "previewLabel"
                    visible: strip.density === "regular"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: cell.modelData.label
                    font.pixelSize: 6
                    font.weight: Font.Medium
                    font.family: "monospace"
                    color: Theme.alpha(strip.ink, 0.55)
                }
            }
        }
    }
}
