import QtQuick
import QtQuick.Layouts
import Nerul

// One setting: its title, an optional description under it, and the control at the trailing end, which
// keeps its full size while the title gives way.
ColumnLayout {
    id: row
    property string title
    property string description
    property bool compactSpacing: false
    default property alias control: slot.data

    Layout.fillWidth: true
    Layout.leftMargin: Theme.spacing.l
    Layout.rightMargin: Theme.spacing.l
    Layout.topMargin: compactSpacing ? 8 : 10
    Layout.bottomMargin: compactSpacing ? 8 : 10
    spacing: compactSpacing ? 1 : 3

    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing.m
        Text {
            objectName: "settingTitle"
            Layout.fillWidth: true
            Layout.minimumWidth: 40
            text: row.title
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.textPrimary
            wrapMode: Text.Wrap
        }
        Row {
            id: slot
            Layout.leftMargin: Theme.spacing.m
            spacing: Theme.spacing.s
        }
    }
    Text {
        visible: row.description.length > 0
        Layout.fillWidth: true
        text: row.description
        font.pixelSize: 11
        color: Theme.textSecondary
        wrapMode: Text.Wrap
    }
}
