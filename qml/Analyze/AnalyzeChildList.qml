pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The child list: the current folder as a header line, then its children largest first and a last row for
// its small files. A click selects a child, a double click (or Return) opens a folder, the context menu
// offers the node menu; the small files' row is not an item and takes none of these.
ColumnLayout {
    id: pane
    objectName: "analyzeChildList"
    required property AnalyzeViewModel vm
    signal menuRequested(string path)
    spacing: 0

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing.l
        Layout.rightMargin: Theme.spacing.l
        Layout.topMargin: Theme.spacing.s
        Layout.bottomMargin: Theme.spacing.s
        Text {
            Layout.fillWidth: true
            text: pane.vm.currentName
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.textPrimary
            elide: Text.ElideMiddle
        }
        Text { visible: pane.vm.hasCurrent; text: pane.vm.currentItemsText; font.pixelSize: 12; color: Theme.textSecondary }
        Text {
            visible: pane.vm.hasCurrent
            text: pane.vm.currentSizeText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }
    Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.4 }

    ListView {
        id: list
        objectName: "analyzeChildRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: count > 0
        model: pane.vm.children
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        cacheBuffer: 0
        focus: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // The current row's node (read through `var`: the delegate's own properties).
        function rowOf(item: var): var { return item }
        Keys.onReturnPressed: if (list.currentItem && list.rowOf(list.currentItem).isDirectory) pane.vm.drill(list.rowOf(list.currentItem).path)
        onCurrentItemChanged: if (list.currentItem && list.activeFocus) pane.vm.selectChild(list.rowOf(list.currentItem).path)

        delegate: Item {
            id: row
            required property int index
            required property string path
            required property string name
            required property bool isDirectory
            required property string sizeText
            required property string itemsText
            required property string percentText
            required property bool isSmallFiles
            width: ListView.view.width
            implicitHeight: 22 + 2 * Theme.spacing.s + 1

            Rectangle {
                anchors.fill: parent
                color: row.ListView.isCurrentItem && row.ListView.view.activeFocus ? Theme.alpha(Theme.infoBlue, 0.06) : "transparent"
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.l
                anchors.rightMargin: Theme.spacing.l
                spacing: Theme.spacing.s
                CleanItemIcon {
                    visible: !row.isSmallFiles
                    path: row.path
                    isFolder: row.isDirectory
                    implicitWidth: 22
                    implicitHeight: 22
                }
                Item {
                    visible: row.isSmallFiles
                    implicitWidth: 22
                    implicitHeight: 22
                    SymbolIcon {
                        anchors.centerIn: parent
                        width: 13
                        height: 13
                        name: "doc.on.doc"
                        color: Theme.textTertiary
                    }
                }
                Column {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        objectName: "childRowName"
                        width: parent.width
                        text: row.name
                        font.pixelSize: 13
                        color: Theme.textPrimary
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                    }
                    Text { visible: !row.isSmallFiles; text: row.itemsText; font.pixelSize: 11; color: Theme.textTertiary }
                }
                Column {
                    spacing: 1
                    Text {
                        anchors.right: parent.right
                        text: row.sizeText
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.right: parent.right
                        text: row.percentText
                        font.pixelSize: 10
                        color: Theme.textTertiary
                    }
                }
                SymbolIcon {
                    visible: row.isDirectory
                    implicitWidth: 11
                    implicitHeight: 11
                    name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
                    color: Theme.textTertiary
                }
            }
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.hairline; opacity: 0.3 }
            MouseArea {
                anchors.fill: parent
                enabled: !row.isSmallFiles
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: (mouse) => {
                    if (mouse.button === Qt.RightButton) {
                        pane.menuRequested(row.path)
                    } else {
                        list.currentIndex = row.index
                        pane.vm.selectChild(row.path)
                    }
                }
                onDoubleClicked: (mouse) => {
                    if (mouse.button === Qt.LeftButton && row.isDirectory) pane.vm.drill(row.path)
                }
            }
        }
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: list.count === 0
        Text {
            anchors.centerIn: parent
            text: L10n.tr("an.pirel.emptyResults", L10n.language)
            color: Theme.textTertiary
        }
    }
}
