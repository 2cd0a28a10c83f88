pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The open sockets of one process over the network page: its name, pid and traffic (live, as its row
// reads it), the count, a search over addresses, protocol and state, refresh, and the table (or the
// empty state). Done, Return or Escape closes it.
CleanSheet {
    id: sheet
    objectName: "connectionsSheet"
    required property MonitorViewModel vm
    readonly property var head: vm.connectionsHeader
    presented: vm.connectionsOpen
    onDismissed: vm.closeConnections()
    width: 680
    height: 440

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing.xl
        spacing: Theme.spacing.l

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.m
            Item {
                implicitWidth: 32
                implicitHeight: 32
                Image {
                    visible: sheet.head.hasIcon === true
                    anchors.fill: parent
                    source: visible ? sheet.head.icon : ""
                    sourceSize.width: 64
                    sourceSize.height: 64
                    fillMode: Image.PreserveAspectFit
                }
                SymbolIcon {
                    visible: sheet.head.hasIcon !== true
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "network"
                    color: Theme.infoBlue
                }
            }
            ColumnLayout {
                spacing: 2
                Row {
                    spacing: Theme.spacing.s
                    Text {
                        objectName: "sheetName"
                        text: sheet.head.name || ""
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        anchors.baseline: parent.children[0].baseline
                        text: sheet.head.pidText || ""
                        font.family: "monospace"
                        font.pixelSize: 12
                        color: Theme.textSecondary
                    }
                }
                Text {
                    objectName: "sheetTraffic"
                    text: sheet.head.traffic || ""
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
            }
            Item { Layout.fillWidth: true }
            ProminentButton {
                objectName: "sheetDone"
                text: L10n.tr("common.done", L10n.language)
                focus: true
                onClicked: sheet.vm.closeConnections()
                Keys.onReturnPressed: sheet.vm.closeConnections()
                Keys.onEnterPressed: sheet.vm.closeConnections()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "connectionCount"
                text: sheet.head.count || ""
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
            Item { Layout.fillWidth: true }
            MonitorSearchField {
                onTextChanged: sheet.vm.connectionsQuery = text
            }
            AbstractButton {
                id: refresh
                objectName: "refreshButton"
                implicitWidth: 22
                implicitHeight: 22
                ToolTip.visible: hovered
                ToolTip.text: L10n.tr("common.refresh", L10n.language)
                Accessible.name: L10n.tr("common.refresh", L10n.language)
                contentItem: Item {
                    SymbolIcon {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        name: "arrow.clockwise"
                        color: Theme.textSecondary
                    }
                }
                FocusRing {
                    controlRadius: 4
                    shown: refresh.visualFocus
                }
                onClicked: sheet.vm.refreshConnections()
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                objectName: "connectionsBusy"
                anchors.centerIn: parent
                running: sheet.vm.connectionsLoading
                visible: running
            }
            ColumnLayout {
                objectName: "connectionsEmpty"
                anchors.centerIn: parent
                visible: !sheet.vm.connectionsLoading && sheet.vm.connections.count === 0
                spacing: Theme.spacing.s
                SymbolIcon {
                    Layout.alignment: Qt.AlignHCenter
                    width: 32
                    height: 32
                    implicitWidth: 32
                    implicitHeight: 32
                    name: "network.slash"
                    color: Theme.textSecondary
                }
                Text {
                    text: L10n.tr("net.noActiveConnections", L10n.language)
                    color: Theme.textSecondary
                }
            }
            ColumnLayout {
                anchors.fill: parent
                visible: !sheet.vm.connectionsLoading && sheet.vm.connections.count > 0
                spacing: Theme.spacing.xs
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.s
                    Repeater {
                        model: [["net.colProto", 70], ["net.colLocal", 200], ["net.colRemoteTarget", 0], ["net.colState", 120]]
                        delegate: Text {
                            required property var modelData
                            Layout.preferredWidth: modelData[1]
                            Layout.fillWidth: modelData[1] === 0
                            text: L10n.tr(modelData[0], L10n.language)
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            color: Theme.textSecondary
                        }
                    }
                }
                ListView {
                    objectName: "connectionRows"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: sheet.vm.connections
                    delegate: RowLayout {
                        id: conn
                        required property var row
                        width: ListView.view.width
                        height: 24
                        spacing: Theme.spacing.s
                        Text {
                            Layout.preferredWidth: 70
                            text: conn.row.protocol
                            font.family: "monospace"
                            font.pixelSize: 12
                            font.weight: Font.Medium
                            color: MonitorStyle.color(conn.row.protocolColor)
                        }
                        Text {
                            Layout.preferredWidth: 200
                            elide: Text.ElideRight
                            text: conn.row.local
                            font.family: "monospace"
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                        Row {
                            Layout.fillWidth: true
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 10
                                height: 10
                                name: conn.row.remoteSymbol
                                color: Theme.infoBlue
                            }
                            Text {
                                text: conn.row.remote
                                font.family: "monospace"
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: Theme.textPrimary
                            }
                        }
                        Item {
                            Layout.preferredWidth: 120
                            implicitHeight: 18
                            Rectangle {
                                objectName: "stateBadge"
                                anchors.verticalCenter: parent.verticalCenter
                                width: stateText.implicitWidth + 12
                                height: stateText.implicitHeight + 4
                                radius: height / 2
                                color: conn.row.established ? Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.15) : Theme.glassSurface
                                Text {
                                    id: stateText
                                    anchors.centerIn: parent
                                    text: conn.row.state
                                    font.family: "monospace"
                                    font.pixelSize: 11
                                    font.bold: true
                                    color: conn.row.established ? Theme.success : Theme.textSecondary
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
