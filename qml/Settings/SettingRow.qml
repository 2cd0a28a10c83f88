import QtQuick
import QtQuick.Layouts
import Nerul

// One setting: its title, an optional description under it, and the control at the trailing end, which
// keeps its full size while the title gives way. A control too wide to leave the title a readable width
// beside it goes under the title instead. The row places its parts itself, from its own width: a layout
// inside it could keep a height from before the title or the description wrapped anew.
Item {
    id: row
    property string title
    property string description
    property bool compactSpacing: false
    default property alias control: slot.data

    /// What the title keeps beside the control at the least: its whole width when it is short.
    readonly property real titleRoom: Math.min(Math.ceil(titleMetrics.advanceWidth), 160)
    readonly property bool stacked: width > 0 && slot.implicitWidth + 2 * Theme.spacing.m + titleRoom > width

    Layout.fillWidth: true
    Layout.leftMargin: Theme.spacing.l
    Layout.rightMargin: Theme.spacing.l
    Layout.topMargin: compactSpacing ? 8 : 10
    Layout.bottomMargin: compactSpacing ? 8 : 10
    implicitWidth: titleRoom + 2 * Theme.spacing.m + slot.implicitWidth
    implicitHeight: column.implicitHeight

    TextMetrics {
        id: titleMetrics
        font: titleText.font
        text: row.title
    }

    Column {
        id: column
        width: row.width
        spacing: row.compactSpacing ? 1 : 3

        Item {
            width: parent.width
            height: row.stacked ? titleText.height + Theme.spacing.s + slot.height : Math.max(titleText.height, slot.height)
            Text {
                id: titleText
                objectName: "settingTitle"
                anchors.left: parent.left
                y: row.stacked ? 0 : (parent.height - height) / 2
                width: row.stacked ? parent.width : Math.max(40, parent.width - slot.width - 2 * Theme.spacing.m)
                text: row.title
                // Set, so a mirrored layout aligns it to the right whatever the text's own direction.
                horizontalAlignment: Text.AlignLeft
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.textPrimary
                wrapMode: Text.Wrap
            }
            Row {
                id: slot
                // At the trailing end, or under the title at the leading end (mirrored from right to left).
                readonly property bool leading: row.stacked !== (effectiveLayoutDirection === Qt.RightToLeft)
                x: leading ? 0 : parent.width - width
                y: row.stacked ? titleText.height + Theme.spacing.s : (parent.height - height) / 2
                spacing: Theme.spacing.s
            }
        }
        Text {
            visible: row.description.length > 0
            width: parent.width
            text: row.description
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 11
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
}
