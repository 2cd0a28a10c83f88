import QtQuick
import QtQuick.Layouts
import Nerul

// The top of a settings pane: its symbol, title and one-line description.
RowLayout {
    id: header
    property string icon
    property string title
    property string subtitle

    Layout.fillWidth: true
    Layout.bottomMargin: Theme.spacing.s
    spacing: Theme.spacing.m

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 28
        Layout.preferredHeight: 22
        name: header.icon
        color: Theme.textSecondary
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing.xs
        Text {
            objectName: "paneTitle"
            Layout.fillWidth: true
            text: header.title
            // Set, so a mirrored layout puts it beside the symbol whatever the text's own direction.
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            wrapMode: Text.Wrap
        }
        Text {
            Layout.fillWidth: true
            text: header.subtitle
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 12
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
}
