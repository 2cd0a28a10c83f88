import QtQuick
import Nerul

// One property of the file summary: a small label over its value; a path in monospace on up to three
// lines, shortened in the middle; other values wrapped at words on up to three lines (a size that tells
// its space on disk from its length takes two).
Column {
    id: prop
    property string label
    property string value
    property bool isPath: false
    width: parent ? parent.width : 0
    spacing: 2
    Text { text: prop.label; font.pixelSize: 10; font.weight: Font.Medium; color: Theme.textTertiary }
    Text {
        visible: prop.isPath
        width: prop.width
        text: prop.value
        font.pixelSize: 10
        font.family: "monospace"
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideMiddle
    }
    Text {
        visible: !prop.isPath
        width: prop.width
        text: prop.value
        font.pixelSize: 11
        color: Theme.textPrimary
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
    }
}
