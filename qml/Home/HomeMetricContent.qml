import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The body of one live card of the Overview page: the main figure, its secondary line, and a bar or (for
// the network) the upload rate and the interface.
ColumnLayout {
    id: content
    required property var card
    readonly property bool network: card.kind === "network"

    spacing: Theme.spacing.xs

    RowLayout {
        spacing: Theme.spacing.s
        visible: content.card.main.length > 0
        SymbolIcon {
            visible: content.network
            Layout.preferredWidth: 11
            Layout.preferredHeight: 11
            name: "arrow.down.circle.fill"
            color: Theme.infoBlue
        }
        Text {
            objectName: "cardMain"
            text: content.card.main
            font.pixelSize: Theme.fontSize.titleLg
            font.weight: Font.DemiBold
            font.family: "monospace"
            color: Theme.textPrimary
        }
    }
    RowLayout {
        spacing: Theme.spacing.s
        SymbolIcon {
            visible: content.network
            Layout.preferredWidth: 11
            Layout.preferredHeight: 11
            name: "arrow.up.circle.fill"
            color: Theme.success
        }
        Text {
            objectName: "cardSecondary"
            visible: !content.network
            Layout.fillWidth: true
            text: content.card.secondary
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "cardUpload"
            visible: content.network
            text: content.card.secondary
            font.pixelSize: Theme.fontSize.bodyLg
            font.weight: Font.DemiBold
            font.family: "monospace"
            color: Theme.textSecondary
        }
    }
    Text {
        visible: content.card.third.length > 0
        Layout.fillWidth: true
        text: content.card.third
        font.pixelSize: Theme.fontSize.body
        color: Theme.textTertiary
        elide: Text.ElideRight
    }
    ProgressBar {
        id: bar
        visible: content.card.bar >= 0
        Layout.fillWidth: true
        from: 0
        to: 1
        value: Math.max(0, content.card.bar)
        background: Rectangle {
            implicitHeight: 4
            radius: 2
            color: Theme.hairline
        }
        contentItem: Item {
            implicitHeight: 4
            // The fill measures the value and starts at the leading edge, which a mirrored layout puts on
            // the right.
            Rectangle {
                objectName: "cardBarFill"
                anchors.left: parent.left
                width: bar.position * parent.width
                height: parent.height
                radius: 2
                color: content.card.tint.length > 0 ? Theme.token(content.card.tint) : Theme.infoBlue
            }
        }
    }
}
