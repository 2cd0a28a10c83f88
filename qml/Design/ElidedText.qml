import QtQuick
import QtQuick.Controls
import Nerul

// A one-line text that is cut with an ellipsis when it does not fit, and then shows whole in a tool tip
// while the pointer rests on it.
Text {
    id: label
    elide: Text.ElideRight
    maximumLineCount: 1
    // Set, so a mirrored layout aligns it to the right whatever the text's own direction.
    horizontalAlignment: Text.AlignLeft

    HoverHandler {
        id: hover
    }
    ToolTip.visible: label.truncated && hover.hovered
    ToolTip.text: label.text
    ToolTip.delay: 500
}
