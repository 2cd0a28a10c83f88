pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// A small imitation of the tray item with fixed sample values (never this computer's readings): its emblem,
// then the chosen metrics' cells in their order, in the chosen text colour and density.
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
    // A picture of the tray icon, which draws its cells from left to right in every language.
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The emblem at the left end, the cells at the right end, in one row that keeps the two apart.
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.l
        anchors.rightMargin: Theme.spacing.l
        spacing: 0
        SymbolIcon {
            objectName: "previewEmblem"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 13
            implicitHeight: 13
            name: "circle.hexagongrid.fill"
            color: strip.ink
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: Theme.spacing.l
        }
        Row {
            objectName: "previewCells"
            Layout.alignment: Qt.AlignVCenter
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
}
