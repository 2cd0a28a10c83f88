import QtQuick
import QtQuick.Layouts
import Nerul

// One operation of the journal: its kind, when it started and how it ended.
RowLayout {
    id: row
    required property var entry
    readonly property color tint: Theme.token(entry.tint)

    objectName: "journalRow"
    spacing: Theme.spacing.m

    SymbolIcon {
        Layout.preferredWidth: 18
        Layout.preferredHeight: 14
        Layout.topMargin: Theme.spacing.xs
        Layout.bottomMargin: Theme.spacing.xs
        name: row.entry.icon
        color: row.tint
        Accessible.ignored: true
    }
    ColumnLayout {
        spacing: 0
        Text {
            text: row.entry.title
            font.pixelSize: Theme.fontSize.body
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        Text {
            text: row.entry.when
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
        }
    }
    Item {
        Layout.fillWidth: true
    }
    Text {
        text: row.entry.outcome
        font.pixelSize: Theme.fontSize.body
        font.weight: Font.Medium
        color: row.tint
    }
}
