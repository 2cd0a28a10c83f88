import QtQuick
import QtQuick.Layouts
import Nerul

// One tile of the tray's drop-down panel: title, badge and arrow, then a large value with a glowing bar and
// a detail line (the network tile: two rate lines and a sparkline). It lights up while hovered.
Item {
    id: tile
    property var tile: ({})
    property bool light: false
    property bool hovered: false
    property color tintColor
    property color badgeColor
    property color barColor
    property color sideColor
    signal hoverChanged(bool inside)
    signal clicked

    implicitHeight: content.implicitHeight + 16
    Accessible.role: Accessible.Button
    Accessible.name: (tile.tile.title || "") + " " + (tile.tile.value || tile.tile.down || "")

    readonly property int motion: Theme.reduceMotion ? 0 : 150

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.light ? (tile.hovered ? "white" : Qt.rgba(1, 1, 1, 0.85)) : Qt.rgba(1, 1, 1, tile.hovered ? 0.08 : 0.04)
        border.width: 1
        border.color: tile.hovered ? Theme.alpha(tile.tintColor, 0.55) : (tile.light ? Qt.rgba(0, 0, 0, 0.07) : Qt.rgba(1, 1, 1, 0.08))
        Behavior on color { ColorAnimation { duration: tile.motion; easing.type: Easing.InOutQuad } }
        Behavior on border.color { ColorAnimation { duration: tile.motion; easing.type: Easing.InOutQuad } }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            // The title gives way to the badge; each elides only when the two do not fit.
            Text {
                objectName: "tileTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 16
                // Set, so a mirrored layout aligns it to the right whatever the text's own direction.
                horizontalAlignment: Text.AlignLeft
                text: tile.tile.title || ""
                font.pixelSize: 11; font.weight: Font.DemiBold; color: tile.tintColor
                elide: Text.ElideRight
            }
            // The badge takes the width its text needs ("プレッシャー 1/4" too) up to 100; the title beside it
            // gives way, and a longer badge (a graphics card's name) elides.
            Rectangle {
                visible: tile.tile.badge !== undefined && tile.tile.badge !== null
                implicitWidth: Math.min(badgeText.implicitWidth + 8, 100); implicitHeight: badgeText.implicitHeight + 2; radius: height / 2
                color: Theme.alpha(tile.badgeColor, tile.light ? 0.12 : 0.18)
                Text { id: badgeText; anchors.centerIn: parent; width: Math.min(implicitWidth, 92); elide: Text.ElideRight; text: tile.tile.badge || ""; font.pixelSize: 9; font.weight: Font.Medium; font.family: "monospace"; color: tile.badgeColor }
            }
            SymbolIcon { implicitWidth: 8; implicitHeight: 8; name: L10n.rightToLeft ? "arrow.up.left" : "arrow.up.right"; color: tile.hovered ? tile.tintColor : Theme.alpha(Theme.textTertiary, 0.5) }
        }

        // Network: rates and sparkline.
        ColumnLayout {
            visible: tile.tile.id === "net"
            spacing: 3
            Layout.fillWidth: true
            RowLayout {
                spacing: 4
                SymbolIcon { implicitWidth: 9; implicitHeight: 9; name: "arrow.down"; color: Qt.rgba(0.2, 0.82, 0.55, 1) }
                Text { text: tile.tile.down || ""; font.pixelSize: 11; font.weight: Font.DemiBold; font.family: "monospace"; color: Theme.textPrimary }
            }
            RowLayout {
                spacing: 4
                SymbolIcon { implicitWidth: 9; implicitHeight: 9; name: "arrow.up"; color: Theme.infoBlue }
                Text { text: tile.tile.up || ""; font.pixelSize: 10; font.weight: Font.Medium; font.family: "monospace"; color: Theme.textSecondary }
            }
            SparklineView {
                Layout.fillWidth: true
                Layout.topMargin: 2
                implicitHeight: 14
                values: tile.tile.spark || []
                color: Theme.infoBlue
                lower: 0
                upper: tile.tile.sparkScale || 1
            }
        }

        // Every other tile: value, bar, detail.
        ColumnLayout {
            visible: tile.tile.id !== "net"
            spacing: 4
            Layout.fillWidth: true
            RowLayout {
                Layout.fillWidth: true
                // The large value keeps to the height of its digits: the font's own line would push the
                // panel's last row out of its fixed frame.
                Text { text: tile.tile.value || ""; font.pixelSize: 20; font.weight: Font.DemiBold; color: Theme.textPrimary; lineHeightMode: Text.FixedHeight; lineHeight: 23 }
                Text { visible: text.length > 0; text: tile.tile.unit || ""; font.pixelSize: 10; font.weight: Font.Medium; color: Theme.textTertiary }
                // The side text takes the rest of the row, at the trailing end, and elides when it is short.
                Item { Layout.fillWidth: true; visible: !sideText.visible }
                Text {
                    id: sideText
                    visible: text.length > 0
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignRight
                    text: tile.tile.side || ""
                    font.pixelSize: 10; color: tile.sideColor
                    elide: Text.ElideRight
                }
                SymbolIcon { visible: (tile.tile.sideSymbol || "").length > 0; implicitWidth: 12; implicitHeight: 12; name: tile.tile.sideSymbol || ""; color: tile.sideColor }
            }
            Item {
                id: bar
                objectName: "tileBar"
                Layout.fillWidth: true
                implicitHeight: 5
                Rectangle { anchors.fill: parent; radius: 2.5; color: tile.light ? Qt.rgba(0, 0, 0, 0.08) : Qt.rgba(1, 1, 1, 0.1) }
                Rectangle {
                    objectName: "tileBarFill"
                    // From the leading end (the right in a mirrored layout); never past the track, never below
                    // a 4-point stub.
                    anchors.left: parent.left
                    width: Math.max(4, Math.min(bar.width * (tile.tile.bar || 0), bar.width))
                    height: 5; radius: 2.5
                    color: tile.barColor
                    Rectangle { anchors.fill: parent; anchors.margins: -2; radius: 4.5; z: -1; color: Theme.alpha(tile.barColor, tile.light ? 0.25 : 0.6); opacity: 0.5 }
                }
            }
            // Each side takes the width it needs; only when the two do not fit together does the longer give
            // way and elide. In the proportional face, as the widget's footer, so that a Japanese "11.93 GiB"
            // and "18.63 GiB キャッシュ" fit side by side. Placed by bindings, so a text that changes always moves its neighbour.
            Item {
                id: detail
                Layout.fillWidth: true
                implicitHeight: Math.max(detailLeft.implicitHeight, detailRight.implicitHeight)
                readonly property real room: width - 4
                ElidedText {
                    id: detailLeft
                    anchors.left: parent.left
                    width: Math.min(implicitWidth, Math.max(detail.room / 2, detail.room - detailRight.implicitWidth))
                    text: tile.tile.detailLeft || ""
                    font.pixelSize: 9; color: Theme.textTertiary
                    elide: Text.ElideRight
                }
                ElidedText {
                    id: detailRight
                    anchors.right: parent.right
                    width: Math.min(implicitWidth, detail.room - detailLeft.width)
                    horizontalAlignment: Text.AlignRight
                    text: tile.tile.detailRight || ""
                    font.pixelSize: 9; color: Theme.textTertiary
                    elide: Text.ElideRight
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onContainsMouseChanged: tile.hoverChanged(containsMouse)
        onClicked: tile.clicked()
    }
}
