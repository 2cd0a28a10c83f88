import QtQuick
import Nerul

// The small upper-case caption above a group of controls.
Text {
    property string title
    text: title.toUpperCase()
    font.pixelSize: 10
    font.weight: Font.Medium
    font.letterSpacing: 0.8
    color: Theme.textTertiary
}
