pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The optimize page: the memory card, the maintenance tasks grouped by kind, the action bar and the
// results of the last run. Everything shown comes from the optimize view model.
Item {
    id: optimizePage
    objectName: "page:optimize"
    readonly property OptimizeViewModel vm: AppModel.optimizeVM
    property string expandedTask: ""

    Component.onCompleted: vm.appear()

    // The memory figures stay fresh while the page is shown, in a window on screen (not hidden to the
    // tray or minimized).
    readonly property bool onScreen: optimizePage.visible && optimizePage.Window.visibility !== Window.Hidden
                                     && optimizePage.Window.visibility !== Window.Minimized
    Timer {
        objectName: "memoryRefresh"
        interval: 3000
        repeat: true
        running: optimizePage.onScreen
        onTriggered: optimizePage.vm.refreshMemory()
    }
    // The last-run texts and the release cooldown follow the clock only while they can be seen.
    Binding {
        target: optimizePage.vm
        property: "shown"
        value: optimizePage.onScreen
    }

    Keys.onReturnPressed: if (optimizePage.vm.canRun) optimizePage.vm.runSelected()
    Keys.onEnterPressed: if (optimizePage.vm.canRun) optimizePage.vm.runSelected()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeroHeader {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.l
            Layout.bottomMargin: Theme.spacing.l
            page: "optimize"
            status: optimizePage.vm.statusText
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        ScrollView {
            id: scroll
            objectName: "optimizeScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            ColumnLayout {
                width: scroll.availableWidth - 2 * Theme.spacing.xl
                x: Theme.spacing.xl
                y: Theme.spacing.xl
                spacing: Theme.spacing.xxl

                OptimizeMemoryCard {
                    Layout.fillWidth: true
                    vm: optimizePage.vm
                }

                // Placeholder rows until the first task is inspected.
                ColumnLayout {
                    objectName: "optimizePlaceholders"
                    visible: optimizePage.vm.taskCount === 0 && optimizePage.vm.inspecting
                    spacing: 0
                    Repeater {
                        model: 4
                        RowLayout {
                            spacing: Theme.spacing.m
                            Layout.topMargin: 6
                            Layout.bottomMargin: 6
                            Rectangle { implicitWidth: 14; implicitHeight: 14; radius: 4; color: Theme.glassSurfaceHover }
                            ColumnLayout {
                                spacing: 4
                                Rectangle { implicitWidth: 140 + Math.floor(Math.random() * 101); implicitHeight: 11; radius: 3; color: Theme.glassSurfaceHover }
                                Rectangle { implicitWidth: 90 + Math.floor(Math.random() * 111); implicitHeight: 8; radius: 3; color: Theme.glassSurface }
                            }
                        }
                    }
                }

                Repeater {
                    model: optimizePage.vm.groups
                    ColumnLayout {
                        id: section
                        required property var modelData
                        objectName: "optimizeGroup:" + modelData.id
                        Layout.fillWidth: true
                        spacing: Theme.spacing.s
                        RowLayout {
                            spacing: Theme.spacing.s
                            SymbolIcon { implicitWidth: 12; implicitHeight: 12; name: section.modelData.symbol; color: Theme.infoBlue }
                            Text {
                                text: section.modelData.label
                                font.pixelSize: 13
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                            }
                            Text {
                                objectName: "groupCount:" + section.modelData.id
                                text: section.modelData.count
                                font.pixelSize: Theme.fontSize.small
                                color: Theme.textTertiary
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: rows.implicitHeight + 2 * Theme.spacing.s
                            radius: Theme.radius.card
                            color: Qt.rgba(Theme.glassSurface.r, Theme.glassSurface.g, Theme.glassSurface.b, Theme.glassSurface.a * 0.5)
                            ColumnLayout {
                                id: rows
                                anchors.left: parent.left
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 0
                                Repeater {
                                    model: section.modelData.tasks
                                    ColumnLayout {
                                        id: rowHolder
                                        required property var modelData
                                        Layout.fillWidth: true
                                        spacing: 0
                                        OptimizeTaskRow {
                                            Layout.fillWidth: true
                                            task: rowHolder.modelData
                                            vm: optimizePage.vm
                                            expanded: optimizePage.expandedTask === rowHolder.modelData.id
                                            onInfoToggled: optimizePage.expandedTask = (optimizePage.expandedTask === rowHolder.modelData.id ? "" : rowHolder.modelData.id)
                                        }
                                        Rectangle {
                                            visible: !rowHolder.modelData.last
                                            Layout.fillWidth: true
                                            implicitHeight: 1
                                            color: Theme.hairline
                                            opacity: 0.4
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                // The tasks that can never apply on this system, with their reasons: listed, never offered.
                ColumnLayout {
                    objectName: "optimizeUnavailable"
                    visible: optimizePage.vm.unavailableTasks.length > 0
                    Layout.fillWidth: true
                    spacing: Theme.spacing.s
                    RowLayout {
                        spacing: Theme.spacing.s
                        SymbolIcon { implicitWidth: 12; implicitHeight: 12; name: "minus.circle"; color: Theme.textTertiary }
                        Text {
                            objectName: "unavailableHeading"
                            text: L10n.tr("opt.unavailable.title", L10n.language)
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.textSecondary
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: unavailableRows.implicitHeight + 2 * Theme.spacing.s
                        radius: Theme.radius.card
                        color: Qt.rgba(Theme.glassSurface.r, Theme.glassSurface.g, Theme.glassSurface.b, Theme.glassSurface.a * 0.5)
                        ColumnLayout {
                            id: unavailableRows
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 0
                            Repeater {
                                id: unavailableRepeater
                                model: optimizePage.vm.unavailableTasks
                                ColumnLayout {
                                    id: unavailableRow
                                    required property var modelData
                                    required property int index
                                    objectName: "unavailableTask:" + modelData.id
                                    Layout.fillWidth: true
                                    spacing: 0
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        Layout.leftMargin: Theme.spacing.m
                                        Layout.rightMargin: Theme.spacing.m
                                        Layout.topMargin: 4
                                        Layout.bottomMargin: 4
                                        spacing: 2
                                        Text {
                                            Layout.fillWidth: true
                                            text: unavailableRow.modelData.title
                                            // Set, so a mirrored layout starts it at the right whatever
                                            // the text's own direction.
                                            horizontalAlignment: Text.AlignLeft
                                            elide: Text.ElideRight
                                            font.pixelSize: 13
                                            font.weight: Font.Medium
                                            color: Theme.textSecondary
                                        }
                                        Text {
                                            objectName: "unavailableReason:" + unavailableRow.modelData.id
                                            Layout.fillWidth: true
                                            text: unavailableRow.modelData.reason
                                            horizontalAlignment: Text.AlignLeft
                                            wrapMode: Text.Wrap
                                            font.pixelSize: Theme.fontSize.small
                                            color: Theme.textTertiary
                                        }
                                    }
                                    Rectangle {
                                        visible: unavailableRow.index < unavailableRepeater.count - 1
                                        Layout.fillWidth: true
                                        implicitHeight: 1
                                        color: Theme.hairline
                                        opacity: 0.4
                                    }
                                }
                            }
                        }
                    }
                }
                Item { implicitHeight: Theme.spacing.xl }
            }
        }

        // Action bar.
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 52
            color: Theme.glassSurface
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.xl
                anchors.rightMargin: Theme.spacing.xl
                anchors.topMargin: Theme.spacing.s
                anchors.bottomMargin: Theme.spacing.m
                GhostButton {
                    objectName: "selectAll"
                    text: L10n.tr("common.selectAll", L10n.language)
                    onClicked: optimizePage.vm.selectAllApplicable()
                }
                GhostButton {
                    objectName: "deselectAll"
                    text: L10n.tr("common.deselectAll", L10n.language)
                    enabled: optimizePage.vm.selectedCount > 0
                    onClicked: optimizePage.vm.deselectAll()
                }
                Item { Layout.fillWidth: true }
                MiniSpinner {
                    visible: optimizePage.vm.running
                    implicitWidth: 14
                    implicitHeight: 14
                }
                Text {
                    visible: optimizePage.vm.running
                    text: L10n.tr("opt.running", L10n.language)
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "selectionCount"
                    text: optimizePage.vm.selectionCountText
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textTertiary
                }
                ProminentButton {
                    objectName: "runSelected"
                    text: L10n.tr("opt.runSelected", L10n.language)
                    enabled: optimizePage.vm.canRun
                    onClicked: optimizePage.vm.runSelected()
                }
            }
        }

        // Results of the last run.
        ColumnLayout {
            objectName: "optimizeResults"
            visible: optimizePage.vm.results.length > 0
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.leftMargin: Theme.spacing.xl
                Layout.topMargin: Theme.spacing.m
                text: L10n.tr("opt.result.title", L10n.language)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Repeater {
                model: optimizePage.vm.results
                RowLayout {
                    id: resultRow
                    required property var modelData
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacing.xl
                    Layout.rightMargin: Theme.spacing.xl
                    SymbolIcon {
                        objectName: "resultSymbol:" + resultRow.modelData.taskID
                        implicitWidth: 14
                        implicitHeight: 14
                        name: resultRow.modelData.symbol
                        color: resultRow.modelData.outcome === "completed" ? Theme.success
                             : resultRow.modelData.outcome === "failed" ? Theme.danger
                             : resultRow.modelData.outcome === "partial" ? Theme.warning : Theme.textSecondary
                    }
                    Text { objectName: "resultTitle:" + resultRow.modelData.taskID; text: resultRow.modelData.title; color: Theme.textPrimary; font.pixelSize: Theme.fontSize.body }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "resultMessage:" + resultRow.modelData.taskID
                        text: resultRow.modelData.message
                        font.pixelSize: Theme.fontSize.small
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                        Layout.maximumWidth: optimizePage.width * 0.6
                    }
                }
            }
            Item { implicitHeight: Theme.spacing.m - 6 }
        }
    }
}
