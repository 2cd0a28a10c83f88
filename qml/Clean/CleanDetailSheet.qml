import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// Every item of one candidate: name and path, owner, state and size, searchable by name or owner and
// sortable by name, owner or size, with a checkbox per item and a way to show items in the file manager.
// Each opening starts sorted by size, largest first, with an empty search.
CleanSheet {
    id: sheet
    objectName: "detailSheet"

    width: 680
    height: 520
    onAboutToShow: items.reload()

    CleanDetailModel {
        id: items
        vm: AppModel.sharedCleanVM
    }

    ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.l
                Text {
                    objectName: "detailTitle"
                    text: items.title
                    font.pixelSize: Theme.fontSize.bodyLg
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    Layout.leftMargin: Theme.spacing.m
                    implicitWidth: searchRow.implicitWidth + 2 * Theme.spacing.m
                    implicitHeight: searchRow.implicitHeight + 8
                    radius: height / 2
                    color: Theme.glassSurface
                    RowLayout {
                        id: searchRow
                        anchors.centerIn: parent
                        spacing: 6
                        SymbolIcon {
                            implicitWidth: 11
                            implicitHeight: 11
                            name: "magnifyingglass"
                            color: Theme.textTertiary
                        }
                        TextField {
                            objectName: "detailSearch"
                            // Ctrl+F puts the focus here.
                            readonly property bool searchField: true
                            implicitWidth: 140
                            padding: 0
                            background: null
                            placeholderText: L10n.tr("common.search", L10n.language)
                            placeholderTextColor: Theme.textTertiary
                            color: Theme.textPrimary
                            font.pixelSize: Theme.fontSize.body
                            text: items.searchText
                            onTextEdited: items.searchText = text
                        }
                    }
                }
                TierTag {
                    Layout.leftMargin: Theme.spacing.m
                    tier: items.tier
                }
                CleanCloseButton {
                    objectName: "detailClose"
                    Layout.leftMargin: Theme.spacing.m
                    onClicked: sheet.close()
                }
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.l
                Layout.rightMargin: Theme.spacing.l
                Layout.topMargin: Theme.spacing.s
                spacing: Theme.spacing.s
                Item { Layout.preferredWidth: 44 }
                CleanSortHeader {
                    objectName: "sort:name"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    model: items
                    key: "name"
                    title: L10n.tr("common.items", L10n.language)
                }
                CleanSortHeader {
                    objectName: "sort:owner"
                    Layout.preferredWidth: 130
                    Layout.leftMargin: Theme.spacing.s
                    model: items
                    key: "owner"
                    title: L10n.tr("clean.detail.owner", L10n.language)
                }
                Text {
                    objectName: "header:status"
                    Layout.preferredWidth: 70
                    horizontalAlignment: Text.AlignRight
                    elide: Text.ElideRight
                    // The column shows whether an item is in use, else its tier: its status.
                    text: L10n.tr("clean.detail.status", L10n.language)
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.textSecondary
                }
                CleanSortHeader {
                    objectName: "sort:size"
                    Layout.preferredWidth: 90
                    model: items
                    key: "size"
                    trailing: true
                    title: L10n.tr("sw.size", L10n.language)
                }
            }

            ListView {
                id: list
                objectName: "detailList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.topMargin: Theme.spacing.s
                clip: true
                model: items.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: row
                    required property var model
                    required property int index
                    required property string name
                    required property string path
                    required property string pathText
                    required property string owner
                    required property string statusText
                    required property string statusColor
                    required property string sizeText
                    required property bool checked
                    required property string reason
                    required property bool isFolder
                    objectName: "detailRow:" + index
                    width: ListView.view.width
                    implicitHeight: cells.implicitHeight + 6

                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: menu.popup()
                    }
                    ToolTip.visible: rowHover.hovered
                    ToolTip.text: row.pathText
                    HoverHandler { id: rowHover }
                    Menu {
                        id: menu
                        MenuItem {
                            text: row.reason
                            enabled: false
                        }
                        MenuItem {
                            text: L10n.tr("common.openInFinder", L10n.language)
                            onTriggered: RevealService.reveal(row.path)
                        }
                    }

                    RowLayout {
                        id: cells
                        anchors.fill: parent
                        anchors.leftMargin: Theme.spacing.l
                        anchors.rightMargin: Theme.spacing.l
                        anchors.topMargin: 3
                        anchors.bottomMargin: 3
                        spacing: Theme.spacing.s
                        Row {
                            Layout.preferredWidth: 44
                            spacing: 6
                            CleanCheckBox {
                                objectName: "itemCheck"
                                Accessible.name: row.name
                                anchors.verticalCenter: parent.verticalCenter
                                padding: 0
                                checked: row.checked
                                onToggled: row.model.checked = checked
                            }
                            CleanItemIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 18
                                height: 18
                                path: row.path
                                isFolder: row.isFolder
                            }
                        }
                        ColumnLayout {
                            objectName: "cell:name"
                            Layout.fillWidth: true
                            Layout.preferredWidth: 1
                            spacing: 2
                            // The name, its path and its owner are set to start at the row's start, so a
                            // mirrored row begins them beside the icon whatever their own direction.
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: row.name
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: Theme.textPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignLeft
                                text: row.pathText
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 10
                                font.family: "monospace"
                                color: Theme.textTertiary
                            }
                        }
                        Text {
                            objectName: "cell:owner"
                            Layout.preferredWidth: 130
                            Layout.leftMargin: Theme.spacing.s
                            horizontalAlignment: Text.AlignLeft
                            text: row.owner
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 11
                            color: Theme.textSecondary
                        }
                        // A status longer than its column goes on to a second line.
                        Text {
                            objectName: "itemStatus"
                            Layout.preferredWidth: 70
                            horizontalAlignment: Text.AlignRight
                            text: row.statusText
                            wrapMode: Text.WordWrap
                            font.pixelSize: 11
                            color: Theme.token(row.statusColor)
                        }
                        Text {
                            objectName: "cell:size"
                            Layout.preferredWidth: 90
                            horizontalAlignment: Text.AlignRight
                            text: row.sizeText
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: Theme.spacing.l
                Item { Layout.fillWidth: true }
                GhostButton {
                    objectName: "detailReveal"
                    text: L10n.tr("common.openInFinder", L10n.language)
                    onClicked: items.revealFirst()
                }
                ProminentButton {
                    objectName: "detailDone"
                    text: L10n.tr("common.done", L10n.language)
                    onClicked: sheet.close()
                }
            }

            Shortcut {
                sequences: ["Return", "Enter"]
                enabled: sheet.opened
                onActivated: sheet.close()
            }
        }
}
