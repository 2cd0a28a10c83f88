pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The status page: the machine's live state as metric cards (processor, memory, graphics, disks,
// temperatures, network, battery, accessories) and the table of the busiest processes. While it is shown
// its model follows the metric engine and holds one start of it.
Item {
    id: page
    objectName: "statusPage"

    MonitorViewModel {
        id: vm
        page: "status"
        window: page.Window.window
    }
    readonly property var cards: vm.cards
    Component.onCompleted: vm.shown = true
    Component.onDestruction: vm.shown = false

    component Loading: Text {
        text: L10n.tr("common.loading", L10n.language)
        font.pixelSize: Theme.fontSize.body
        color: Theme.textSecondary
    }
    component Figure: Text {
        font.family: "monospace"
        font.pixelSize: Theme.fontSize.titleLg
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    component Stat: ColumnLayout {
        property string label
        property string value
        spacing: 2
        Text {
            text: parent.label
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
        }
        Text {
            text: parent.value
            font.pixelSize: Theme.fontSize.body
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            width: scroll.availableWidth - 2 * Theme.spacing.xl
            x: Theme.spacing.xl
            spacing: Theme.spacing.xl

            PageHeroHeader {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.m
                Layout.bottomMargin: Theme.spacing.xs
                page: "status"
                status: L10n.tr("common.live", L10n.language)
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.l

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.l
                    StatusDetailCard {
                        objectName: "cpuCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: L10n.tr("st.cpu", L10n.language)
                        sub: "processes"
                        help: L10n.tr("sub.processes.title", L10n.language)
                        Loading { visible: !page.cards.cpu.loaded }
                        ColumnLayout {
                            visible: page.cards.cpu.loaded
                            width: parent.width
                            spacing: Theme.spacing.s
                            RowLayout {
                                Layout.fillWidth: true
                                Figure {
                                    objectName: "cpuPercent"
                                    text: page.cards.cpu.percent || ""
                                }
                                Item { Layout.fillWidth: true }
                                Row {
                                    objectName: "cpuViewPicker"
                                    spacing: 0
                                    Repeater {
                                        model: [false, true]
                                        delegate: AbstractButton {
                                            id: segment
                                            required property bool modelData
                                            checked: vm.perCore === modelData
                                            padding: 4
                                            leftPadding: 8
                                            rightPadding: 8
                                            activeFocusOnTab: true
                                            z: visualFocus ? 1 : 0
                                            Accessible.name: L10n.tr(segment.modelData ? "st.perCore" : "st.aggregate", L10n.language)
                                            background: Rectangle {
                                                radius: 5
                                                color: segment.checked ? Theme.glassSurfaceActive : Theme.glassSurface
                                                border.color: Theme.hairline
                                                border.width: 0.5
                                            }
                                            contentItem: Text {
                                                text: L10n.tr(segment.modelData ? "st.perCore" : "st.aggregate", L10n.language)
                                                font.pixelSize: 11
                                                color: segment.checked ? Theme.textPrimary : Theme.textSecondary
                                            }
                                            FocusRing {
                                                controlRadius: 5
                                                shown: segment.visualFocus
                                            }
                                            onClicked: vm.perCore = modelData
                                            Keys.onReturnPressed: clicked()
                                            Keys.onEnterPressed: clicked()
                                        }
                                    }
                                }
                            }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: Theme.spacing.l
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.user", L10n.language); value: page.cards.cpu.user || "" }
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.system", L10n.language); value: page.cards.cpu.system || "" }
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.idle", L10n.language); value: page.cards.cpu.idle || "" }
                            }
                            Text {
                                text: page.cards.cpu.logical || ""
                                font.pixelSize: Theme.fontSize.body
                                color: Theme.textSecondary
                            }
                            Row {
                                visible: page.cards.cpu.hasThermal === true
                                spacing: Theme.spacing.s
                                Text {
                                    text: L10n.tr("st.thermalState", L10n.language)
                                    font.pixelSize: Theme.fontSize.body
                                    color: Theme.textSecondary
                                }
                                Text {
                                    text: page.cards.cpu.thermalText || ""
                                    font.pixelSize: Theme.fontSize.body
                                    font.weight: Font.Medium
                                    color: MonitorStyle.color(page.cards.cpu.thermalColor || "")
                                }
                            }
                            SparklineView {
                                objectName: "cpuSparkline"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 60
                                values: page.cards.cpu.history || []
                                color: Theme.infoBlue
                                lower: 0
                                upper: 1
                            }
                        }
                    }
                    StatusDetailCard {
                        objectName: "memoryCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: L10n.tr("st.memory", L10n.language)
                        sub: "memory"
                        help: L10n.tr("sub.memory.title", L10n.language)
                        Loading { visible: !page.cards.memory.loaded }
                        ColumnLayout {
                            visible: page.cards.memory.loaded
                            width: parent.width
                            spacing: Theme.spacing.s
                            Figure { text: page.cards.memory.percent || "" }
                            RowLayout {
                                Layout.fillWidth: true
                                Text {
                                    text: L10n.tr("st.physicalMemory", L10n.language)
                                    font.pixelSize: Theme.fontSize.body
                                    color: Theme.textSecondary
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    text: page.cards.memory.total || ""
                                    font.pixelSize: Theme.fontSize.body
                                    font.weight: Font.Medium
                                    color: Theme.textPrimary
                                }
                            }
                            GridLayout {
                                Layout.fillWidth: true
                                columns: 2
                                rowSpacing: Theme.spacing.s
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.used", L10n.language); value: page.cards.memory.used || "" }
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.cached", L10n.language); value: page.cards.memory.cached || "" }
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.compressed", L10n.language); value: page.cards.memory.compressed || "" }
                                Stat { Layout.fillWidth: true; label: L10n.tr("st.swap", L10n.language); value: page.cards.memory.swap || "" }
                            }
                            MonitorBar {
                                objectName: "pressureBar"
                                visible: page.cards.memory.hasPressure === true
                                Layout.fillWidth: true
                                value: page.cards.memory.pressureValue || 0
                                tint: MonitorStyle.color(page.cards.memory.pressureColor || "accent")
                            }
                            Text {
                                objectName: "pressureText"
                                visible: page.cards.memory.hasPressure === true
                                text: page.cards.memory.pressureText || ""
                                font.pixelSize: Theme.fontSize.body
                                color: Theme.textSecondary
                            }
                        }
                    }
                    MetricCard {
                        objectName: "gpuCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: L10n.tr("st.gpu", L10n.language)
                        Loading { visible: !page.cards.gpu.loaded }
                        UnavailableInline {
                            visible: page.cards.gpu.loaded && !page.cards.gpu.available
                            reason: L10n.tr("st.gpu.unavailable", L10n.language)
                        }
                        ColumnLayout {
                            visible: page.cards.gpu.loaded && page.cards.gpu.available === true
                            width: parent.width
                            spacing: Theme.spacing.s
                            Figure {
                                visible: text.length > 0
                                text: page.cards.gpu.utilization || ""
                            }
                            Text {
                                visible: text.length > 0
                                text: page.cards.gpu.memory || ""
                                font.pixelSize: Theme.fontSize.body
                                font.weight: Font.Medium
                                color: Theme.textPrimary
                            }
                            Text {
                                visible: text.length > 0
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: page.cards.gpu.renderer || ""
                                font.family: "monospace"
                                font.pixelSize: Theme.fontSize.small
                                color: Theme.textSecondary
                            }
                        }
                    }
                }

                MetricCard {
                    objectName: "perCoreCard"
                    visible: vm.perCore && page.cards.cpu.loaded
                    Layout.fillWidth: true
                    title: L10n.tr("st.perLogical", L10n.language)
                    GridLayout {
                        width: parent.width
                        columns: Math.max(1, Math.floor((width + Theme.spacing.s) / (80 + Theme.spacing.s)))
                        columnSpacing: Theme.spacing.s
                        rowSpacing: Theme.spacing.s
                        Repeater {
                            model: vm.coreTiles
                            delegate: ColumnLayout {
                                id: tile
                                required property var row
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: tile.row.label
                                    font.family: "monospace"
                                    font.pixelSize: Theme.fontSize.small
                                    color: Theme.textSecondary
                                }
                                Text {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: tile.row.percent
                                    font.family: "monospace"
                                    font.pixelSize: Theme.fontSize.small
                                    font.weight: Font.DemiBold
                                    color: Theme.textPrimary
                                }
                                MonitorBar {
                                    objectName: "coreBar"
                                    Layout.fillWidth: true
                                    value: tile.row.usage
                                    tint: MonitorStyle.color(tile.row.color)
                                }
                            }
                        }
                    }
                }

                MetricCard {
                    objectName: "diskCard"
                    Layout.fillWidth: true
                    title: L10n.tr("st.allDisks", L10n.language)
                    Loading { visible: !page.cards.disk.loaded }
                    ColumnLayout {
                        visible: page.cards.disk.loaded
                        width: parent.width
                        spacing: Theme.spacing.m
                        GridLayout {
                            Layout.fillWidth: true
                            visible: vm.volumes.count > 0
                            columns: page.cards.disk.twoColumns ? 2 : 1
                            columnSpacing: Theme.spacing.l
                            rowSpacing: page.cards.disk.twoColumns ? Theme.spacing.m : Theme.spacing.s
                            Repeater {
                                model: vm.volumes
                                delegate: DiskVolumeRow {
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    vm: vm
                                }
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: vm.imageVolumes.count > 0
                            spacing: Theme.spacing.xs
                            Text {
                                Layout.topMargin: Theme.spacing.xs
                                text: page.cards.disk.imageHeading || ""
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.textSecondary
                            }
                            Repeater {
                                model: vm.imageVolumes
                                delegate: DiskVolumeRow {
                                    Layout.fillWidth: true
                                    vm: vm
                                }
                            }
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.l
                    MetricCard {
                        objectName: "temperatureCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: L10n.tr("st.temperature", L10n.language)
                        Loading { visible: !page.cards.temperature.loaded }
                        UnavailableInline {
                            visible: page.cards.temperature.loaded && vm.sensors.count === 0
                            reason: L10n.tr("st.temperature.unavailable", L10n.language)
                        }
                        GridLayout {
                            width: parent.width
                            visible: vm.sensors.count > 0
                            columns: page.cards.temperature.columns || 2
                            rowSpacing: Theme.spacing.s
                            Repeater {
                                model: vm.sensors
                                delegate: ColumnLayout {
                                    id: sensor
                                    required property var row
                                    Layout.fillWidth: true
                                    Layout.preferredWidth: 1
                                    spacing: 2
                                    Text {
                                        Layout.fillWidth: true
                                        elide: Text.ElideRight
                                        text: sensor.row.name
                                        font.family: "monospace"
                                        font.pixelSize: Theme.fontSize.small
                                        color: Theme.textSecondary
                                    }
                                    Text {
                                        text: sensor.row.value
                                        font.family: "monospace"
                                        font.pixelSize: Theme.fontSize.body
                                        font.weight: Font.DemiBold
                                        color: Theme.textPrimary
                                    }
                                }
                            }
                        }
                    }
                    StatusDetailCard {
                        objectName: "networkCard"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        title: L10n.tr("st.network", L10n.language)
                        sub: "network"
                        help: L10n.tr("sub.network.title", L10n.language)
                        Loading { visible: !page.cards.network.loaded }
                        ColumnLayout {
                            visible: page.cards.network.loaded
                            width: parent.width
                            spacing: Theme.spacing.s
                            Text {
                                visible: text.length > 0
                                text: page.cards.network.interfaceName || ""
                                font.family: "monospace"
                                font.pixelSize: Theme.fontSize.small
                                color: Theme.textSecondary
                            }
                            Text {
                                text: page.cards.network.download || ""
                                font.family: "monospace"
                                font.pixelSize: Theme.fontSize.bodyLg
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                            }
                            Text {
                                text: page.cards.network.upload || ""
                                font.family: "monospace"
                                font.pixelSize: Theme.fontSize.bodyLg
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                            }
                            SparklineView {
                                Layout.fillWidth: true
                                Layout.preferredHeight: 50
                                values: page.cards.network.history || []
                                color: Theme.infoBlue
                                lower: 0
                                upper: page.cards.network.top || 1
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.l
                MetricCard {
                    objectName: "batteryCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    title: L10n.tr("st.battery", L10n.language)
                    UnavailableInline {
                        visible: !page.cards.battery.available
                        reason: L10n.tr("st.batteryUnavailable", L10n.language)
                    }
                    ColumnLayout {
                        visible: page.cards.battery.available === true
                        width: parent.width
                        spacing: Theme.spacing.s
                        Figure { text: page.cards.battery.percent || "" }
                        RowLayout {
                            Layout.fillWidth: true
                            Text {
                                text: page.cards.battery.state || ""
                                font.pixelSize: Theme.fontSize.body
                                color: Theme.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: page.cards.battery.powerSource || ""
                                font.family: "monospace"
                                font.pixelSize: Theme.fontSize.small
                                color: Theme.textPrimary
                            }
                        }
                        Text {
                            visible: text.length > 0
                            text: page.cards.battery.cycles || ""
                            font.pixelSize: Theme.fontSize.body
                            color: Theme.textSecondary
                        }
                    }
                }
                MetricCard {
                    objectName: "bluetoothCard"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredWidth: 1
                    title: L10n.tr("common.bluetooth", L10n.language)
                    UnavailableInline {
                        visible: vm.accessories.count === 0
                        reason: L10n.tr("common.unavailable", L10n.language)
                    }
                    ColumnLayout {
                        width: parent.width
                        Repeater {
                            model: vm.accessories
                            delegate: RowLayout {
                                id: accessory
                                required property var row
                                Layout.fillWidth: true
                                SymbolIcon {
                                    width: 13
                                    height: 13
                                    implicitWidth: 13
                                    implicitHeight: 13
                                    name: "personalhotspot"
                                    color: Theme.infoBlue
                                }
                                Text {
                                    text: accessory.row.name
                                    font.pixelSize: Theme.fontSize.body
                                    color: Theme.textPrimary
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    visible: text.length > 0
                                    text: accessory.row.percent
                                    font.family: "monospace"
                                    font.pixelSize: Theme.fontSize.body
                                    font.weight: Font.DemiBold
                                    color: Theme.textPrimary
                                }
                            }
                        }
                    }
                }
            }

            StatusDetailCard {
                id: processCard
                objectName: "processCard"
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.spacing.xl
                title: L10n.tr("st.processes", L10n.language)
                sub: "processes"
                help: L10n.tr("sub.processes.title", L10n.language)
                ColumnLayout {
                    id: table
                    width: parent.width
                    spacing: 0
                    // The table's top in the page and the top of the page's visible part.
                    // (Inside the card: the table in the card's body, the body in the card's column.)
                    readonly property real pageY: processCard.y + table.parent.parent.y + table.parent.y + table.y
                    readonly property real viewTop: scroll.ScrollBar.vertical.position * scroll.contentHeight
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.bottomMargin: Theme.spacing.s
                        spacing: Theme.spacing.s
                        Item { implicitWidth: 18 + 6 }
                        SortColumnHeader { vm: vm; key: "name"; caps: false; title: L10n.tr("st.processes.colName", L10n.language) }
                        Item { Layout.fillWidth: true }
                        SortColumnHeader { vm: vm; key: "cpu"; caps: false; trailing: true; Layout.preferredWidth: 70; title: L10n.tr("st.processes.colCpu", L10n.language) }
                        SortColumnHeader { vm: vm; key: "mem"; caps: false; trailing: true; Layout.preferredWidth: 90; title: L10n.tr("st.processes.colMem", L10n.language) }
                        Text {
                            Layout.preferredWidth: 150 + 6
                            horizontalAlignment: Text.AlignRight
                            rightPadding: 6
                            text: L10n.tr("st.processes.colAction", L10n.language)
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.textSecondary
                        }
                    }
                    Repeater {
                        model: vm.rows
                        // A slot holds its row only while it is in or near the visible part of the page: most
                        // of the 60 rows lie below the fold, and every frame walks the window's visible items.
                        delegate: Item {
                            id: slot
                            required property var row
                            readonly property real pageY: table.pageY + y
                            readonly property bool near: slot.pageY + slot.height >= table.viewTop - scroll.height / 2
                                                         && slot.pageY <= table.viewTop + 1.5 * scroll.height
                            Layout.fillWidth: true
                            implicitHeight: probe.implicitHeight
                            Repeater {
                                model: slot.near ? 1 : 0
                                delegate: ProcessTableRow {
                                    width: slot.width
                                    height: slot.height
                                    row: slot.row
                                    vm: vm
                                    menu: contextMenu
                                    actions: actionsMenu
                                }
                            }
                        }
                    }
                    // Gives every slot the height of a row; never shown.
                    ProcessTableRow {
                        id: probe
                        visible: false
                        row: ({ pid: 0, name: "", path: "", icon: "", cpu: "", memory: "", protected: true,
                                paused: false, backgrounded: false, pinned: false })
                        vm: vm
                        menu: contextMenu
                        actions: actionsMenu
                    }
                }
            }
        }
    }

    ProcessContextMenu {
        id: contextMenu
        vm: vm
        pinnable: true
    }
    ProcessActionsMenu {
        id: actionsMenu
        vm: vm
    }
    ProcessQuitDialogs {
        vm: vm
    }
}
