pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import Nerul

// The sidebar: the current folder among its siblings, largest first. A click makes a row current, a
// double click opens a folder, the context menu offers the sidebar's node menu.
ListView {
    id: list
    objectName: "analyzeSidebar"
    required property AnalyzeViewModel vm
    signal menuRequested(string path)

    model: vm.sidebar
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    keyNavigationEnabled: true
    cacheBuffer: 0
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    delegate: Item {
        id: row
        required property string path
        required property string sidebarName
        required property bool isDirectory
        required property string sizeText
        required property string itemsText
        required property real percent
        required property string percentText
        required property bool isMarked
        width: ListView.view.width
        implicitHeight: content.implicitHeight + 2 * Theme.spacing.s + 1

        Rectangle {
            anchors.fill: parent
            color: row.isMarked ? Theme.alpha(Theme.infoBlue, 0.08) : "transparent"
        }
        Row {
            id: content
            x: Theme.spacing.m
            y: Theme.spacing.s
            width: parent.width - 2 * Theme.spacing.m
            spacing: Theme.spacing.s
            CleanItemIcon {
                path: row.path
                isFolder: row.isDirectory
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                width: parent.width - 20 - figures.width - 2 * Theme.spacing.s
                spacing: 1
                Text {
                    width: parent.width
                    text: row.sidebarName
                    font.pixelSize: 13
                    color: row.isMarked ? Theme.infoBlue : Theme.textPrimary
                    elide: Text.ElideMiddle
                }
                Text { text: row.itemsText; font.pixelSize: 11; color: Theme.textTertiary }
            }
            Column {
                id: figures
                spacing: 1
                Text {
                    anchors.right: parent.right
                    text: row.sizeText
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: row.isMarked ? Theme.infoBlue : Theme.textPrimary
                }
                Text {
                    anchors.right: parent.right
                    visible: row.percent > 0
                    text: row.percentText
                    font.pixelSize: 10
                    color: Theme.textTertiary
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.hairline; opacity: 0.4 }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton) list.menuRequested(row.path)
                else list.vm.selectCurrent(row.path)
            }
            onDoubleClicked: (mouse) => {
                if (mouse.button === Qt.LeftButton && row.isDirectory) list.vm.openSidebarRow(row.path)
            }
        }
    }
}
