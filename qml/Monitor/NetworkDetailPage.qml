pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// The network page: the machine's download and upload rates with their history, and the processes that
// use the network with their rates and session totals; each row opens its connections sheet.
SubPageScaffold {
    id: page
    objectName: "networkDetailPage"
    sub: "network"
    element: ElementalThemes.metal
    poetry: L10n.tr("sub.network.poetry", L10n.language)
    status: vm.status
    hasStatus: vm.hasStatus

    MonitorViewModel {
        id: vm
        page: "network"
        window: page.Window.window
    }
    readonly property var cards: vm.cards
    readonly property var network: cards.network
    Component.onCompleted: vm.shown = true
    Component.onDestruction: vm.shown = false

    component SpeedTile: Item {
        id: tile
        property string symbol
        property string caption
        property string rate
        property var history: []
        property real peak: 1
        property color tint
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: tileColumn.implicitHeight + 2 * Theme.spacing.l
        GlassCardFill { anchors.fill: parent }
        ColumnLayout {
            id: tileColumn
            anchors.fill: parent
            anchors.margins: Theme.spacing.l
            spacing: Theme.spacing.xs
            Row {
                spacing: Theme.spacing.s
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 13
                    height: 13
                    name: tile.symbol
                    color: tile.tint
                }
                Text {
                    text: tile.caption.toUpperCase()
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.textTertiary
                }
            }
            Text {
                text: tile.rate
                font.family: "monospace"
                font.pixelSize: Theme.fontSize.titleLg
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            SparklineView {
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                values: tile.history
                color: tile.tint
                lower: 0
                upper: tile.peak
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing.xxl
        spacing: Theme.spacing.xl

        Text {
            visible: !page.network.loaded
            text: L10n.tr("common.loading", L10n.language)
            color: Theme.textSecondary
        }
        RowLayout {
            visible: page.network.loaded === true
            Layout.fillWidth: true
            spacing: Theme.spacing.l
            SpeedTile {
                objectName: "downloadTile"
                symbol: "arrow.down.circle.fill"
                caption: L10n.tr("st.download", L10n.language)
                rate: page.network.downRate || ""
                history: page.network.downHistory || []
                peak: page.network.downTop || 1
                tint: Theme.infoBlue
            }
            SpeedTile {
                symbol: "arrow.up.circle.fill"
                caption: L10n.tr("st.upload", L10n.language)
                rate: page.network.upRate || ""
                history: page.network.upHistory || []
                peak: page.network.upTop || 1
                tint: Theme.success
            }
        }
        MonitorTableCard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            title: L10n.tr("net.deepTitle", L10n.language)
            vm: vm
            header: RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.s
                SortColumnHeader { Layout.leftMargin: 16; vm: vm; key: "name"; title: L10n.tr("net.colProcess", L10n.language) }
                Item { Layout.fillWidth: true }
                SortColumnHeader { vm: vm; key: "down"; trailing: true; Layout.preferredWidth: 90; title: L10n.tr("net.colDown", L10n.language) }
                SortColumnHeader { vm: vm; key: "up"; trailing: true; Layout.preferredWidth: 90; title: L10n.tr("net.colUp", L10n.language) }
                SortColumnHeader { vm: vm; key: "total"; trailing: true; Layout.preferredWidth: 110; title: L10n.tr("net.colTotal", L10n.language) }
                Item { implicitWidth: 24 + Theme.spacing.xs }
            }
            empty: Item {
                    anchors.fill: parent
                    Row {
                        objectName: "networkEmpty"
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: Theme.spacing.xl
                        spacing: Theme.spacing.s
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 13
                            height: 13
                            name: "minus.circle"
                            color: Theme.textTertiary
                        }
                        Text {
                            text: L10n.tr("net.noActivity", L10n.language)
                            color: Theme.textSecondary
                        }
                    }
            }
            delegate: MonitorDetailRow {
                width: ListView.view.width
                vm: vm
                menu: contextMenu
                selectable: false
                connections: true
                cells: [
                    { text: row.down, color: row.downColor, width: 90 },
                    { text: row.up, color: row.upColor, width: 90 },
                    { text: row.total, color: "textSecondary", width: 110 }
                ]
            }
        }
    }

    ProcessContextMenu {
        id: contextMenu
        vm: vm
        connectionsItem: true
        onConnectionsRequested: (pid) => vm.openConnections(pid)
    }
    ProcessQuitDialogs {
        vm: vm
    }
    ProcessConnectionsSheet {
        vm: vm
    }
}
