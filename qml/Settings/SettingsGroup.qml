import QtQuick
import QtQuick.Layouts
import Nerul

// A group of a settings pane: an optional caption, a rounded card holding the rows, an optional footnote.
ColumnLayout {
    id: group
    property string title
    property string footer
    default property alias rows: card.data

    Layout.fillWidth: true
    spacing: Theme.spacing.s

    Text {
        visible: group.title.length > 0
        Layout.leftMargin: Theme.spacing.s
        text: group.title.toUpperCase()
        font.pixelSize: 12
        font.weight: Font.DemiBold
        font.letterSpacing: 0.4
        color: Theme.textPrimary
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        radius: 10
        color: Theme.alpha(Theme.textPrimary, 0.04)
        border.width: 0.5
        border.color: Theme.alpha(Theme.textPrimary, 0.08)
        clip: true
        ColumnLayout {
            id: card
            width: parent.width
            spacing: 0
        }
    }
    Text {
        visible: group.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing.s
        Layout.rightMargin: Theme.spacing.s
        Layout.topMargin: 2
        // Set, so a mirrored layout aligns it to the right whatever the text's own direction.
        horizontalAlignment: Text.AlignLeft
        text: group.footer
        font.pixelSize: 11
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
}
