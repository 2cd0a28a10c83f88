import QtQuick
import QtQuick.Controls
import Nerul

// The content of the main window: the sidebar column and the detail area.
Item {
    id: root
    objectName: "rootView"

    // The window's own background under the translucent sidebar.
    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceBase
    }

    SplitView {
        id: split
        anchors.fill: parent
        orientation: Qt.Horizontal
        // The split view places its columns left to right whatever the layout direction: in a mirrored
        // layout it is drawn mirrored, and each column mirrored back, so the sidebar sits on the right.
        transform: Scale {
            origin.x: split.width / 2
            xScale: L10n.rightToLeft ? -1 : 1
        }

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.hairline
        }

        Sidebar {
            id: sidebarColumn
            transform: Scale {
                origin.x: sidebarColumn.width / 2
                xScale: L10n.rightToLeft ? -1 : 1
            }
            SplitView.minimumWidth: Theme.window.sidebarWidth
            // The widest the column may be: the shortcut hints here ("Ctrl+3") are wider than a
            // single key symbol and a digit, and the page titles need that room.
            SplitView.preferredWidth: 260
            SplitView.maximumWidth: 260
        }

        DetailContainer {
            id: detailColumn
            transform: Scale {
                origin.x: detailColumn.width / 2
                xScale: L10n.rightToLeft ? -1 : 1
            }
            SplitView.fillWidth: true
        }
    }
}
