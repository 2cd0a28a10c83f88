import QtQuick
import QtQuick.Controls
import Nerul

// The column browser: one column per folder from the scan root to the current folder, each listing that
// folder's children largest first and then its small files in one row, under a header with the folder's
// item count and size, and the summary column of a chosen file after the last column. The
// strip scrolls to the newest column and to the summary.
Item {
    id: browser
    objectName: "analyzeColumnBrowser"
    required property AnalyzeViewModel vm
    signal menuRequested(string path)
    signal trashRequested(string path)
    function hasLeaf(info: var): bool { return info.path !== undefined }

    Text {
        anchors.centerIn: parent
        visible: browser.vm.columns.length === 0
        text: L10n.tr("an.pirel.emptyResults", L10n.language)
        color: Theme.textTertiary
    }

    Flickable {
        id: strip
        anchors.fill: parent
        visible: browser.vm.columns.length > 0
        contentWidth: columnsRow.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        Behavior on contentX {
            enabled: !Theme.reduceMotion
            NumberAnimation { duration: Theme.motion.common; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
        }
        // The newest column, or the summary, at the trailing edge.
        onContentWidthChanged: strip.contentX = Math.max(0, strip.contentWidth - strip.width)

        Row {
            id: columnsRow
            height: strip.height
            Repeater {
                model: browser.vm.columns
                delegate: Row {
                    id: column
                    required property var modelData
                    required property int index
                    height: parent ? parent.height : 0
                    Rectangle { visible: column.index > 0; width: 1; height: parent.height; color: Theme.hairline }
                    Column {
                        objectName: "col_" + column.index
                        width: 235
                        height: parent.height
                        Rectangle {
                            width: parent.width
                            height: header.implicitHeight + 12
                            color: Theme.alpha(Theme.glassSurface, Theme.glassSurface.a * 0.3)
                            Row {
                                id: header
                                anchors.verticalCenter: parent.verticalCenter
                                x: Theme.spacing.m
                                width: parent.width - 2 * Theme.spacing.m
                                Text {
                                    width: parent.width / 2
                                    // At the header's start, mirrored too.
                                    horizontalAlignment: Text.AlignLeft
                                    text: column.modelData.countText
                                    font.pixelSize: 10
                                    color: Theme.textTertiary
                                }
                                Text {
                                    width: parent.width / 2
                                    horizontalAlignment: Text.AlignRight
                                    text: column.modelData.totalText
                                    font.pixelSize: 10
                                    color: Theme.textTertiary
                                }
                            }
                        }
                        Rectangle { width: parent.width; height: 1; color: Theme.hairline; opacity: 0.4 }
                        ListView {
                            width: parent.width
                            height: parent.height - y
                            topMargin: 4
                            bottomMargin: 4
                            spacing: 1
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            // Rows are made as they scroll in, never ahead in the background: a
                            // column's rows may be replaced at any navigation.
                            cacheBuffer: 0
                            model: column.modelData
                            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                            delegate: Item {
                                id: row
                                required property string path
                                required property string name
                                required property bool isDirectory
                                required property string shortSizeText
                                required property bool isMarked
                                required property bool isSmallFiles
                                width: ListView.view.width
                                height: 26
                                Rectangle {
                                    anchors.fill: parent
                                    anchors.leftMargin: 4
                                    anchors.rightMargin: 4
                                    radius: Theme.radius.small
                                    color: row.isMarked ? Theme.alpha(Theme.infoBlue, 0.18) : "transparent"
                                }
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    x: 4 + Theme.spacing.m
                                    width: parent.width - 8 - 2 * Theme.spacing.m
                                    spacing: Theme.spacing.s
                                    CleanItemIcon {
                                        visible: !row.isSmallFiles
                                        path: row.path
                                        isFolder: row.isDirectory
                                        width: 16
                                        height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                    Item {
                                        visible: row.isSmallFiles
                                        width: 16
                                        height: 16
                                        anchors.verticalCenter: parent.verticalCenter
                                        SymbolIcon {
                                            anchors.centerIn: parent
                                            width: 11
                                            height: 11
                                            name: "doc.on.doc"
                                            color: Theme.textTertiary
                                        }
                                    }
                                    Text {
                                        objectName: "columnRowName"
                                        width: parent.width - 16 - trail.width - 2 * Theme.spacing.s
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: row.name
                                        font.pixelSize: 12
                                        font.weight: row.isMarked ? Font.Medium : Font.Normal
                                        color: row.isMarked ? Theme.textPrimary : row.isSmallFiles ? Theme.textTertiary : Theme.textSecondary
                                        // A name that does not fit is cut at its end ("200 smaller files a…");
                                        // set to start at the row's start, so a mirrored row begins it beside
                                        // its icon whatever its own direction.
                                        elide: Text.ElideRight
                                        horizontalAlignment: Text.AlignLeft
                                    }
                                    Item {
                                        id: trail
                                        width: row.isDirectory ? 8 : sizeLabel.implicitWidth
                                        height: parent.height
                                        SymbolIcon {
                                            visible: row.isDirectory
                                            anchors.centerIn: parent
                                            width: 8
                                            height: 8
                                            name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
                                            color: row.isMarked ? Theme.infoBlue : Theme.textTertiary
                                        }
                                        Text {
                                            id: sizeLabel
                                            visible: !row.isDirectory
                                            anchors.verticalCenter: parent.verticalCenter
                                            text: row.shortSizeText
                                            font.pixelSize: 10
                                            color: Theme.textTertiary
                                        }
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    // The small files' row is not an item: nothing to choose or open.
                                    enabled: !row.isSmallFiles
                                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                                    onClicked: (mouse) => {
                                        if (mouse.button === Qt.RightButton) browser.menuRequested(row.path)
                                        else browser.vm.chooseColumnRow(row.path)
                                    }
                                    onDoubleClicked: (mouse) => {
                                        if (mouse.button !== Qt.LeftButton) return
                                        if (row.isDirectory) browser.vm.chooseColumnRow(row.path)
                                        else browser.vm.openPath(row.path)
                                    }
                                }
                            }
                        }
                    }
                }
            }
            Rectangle { visible: summary.visible; width: 1; height: parent.height; color: Theme.hairline }
            AnalyzeFileSummary {
                id: summary
                objectName: "file_preview"
                visible: browser.hasLeaf(browser.vm.leafInfo)
                width: visible ? 270 : 0
                height: parent.height
                vm: browser.vm
                node: browser.vm.leafInfo
                onTrashRequested: (path) => browser.trashRequested(path)
            }
        }
    }
}
