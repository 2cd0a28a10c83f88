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
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.hairline
        }

        Sidebar {
            SplitView.minimumWidth: Theme.window.sidebarWidth
            // The widest the column may be: the shortcut hints here ("Ctrl+3") are wider than a
            // single key symbol and a digit, and the page titles need that room.
            SplitView.preferredWidth: 260
            SplitView.maximumWidth: 260
        }

        DetailContainer {
            SplitView.fillWidth: true
        }
    }
}
