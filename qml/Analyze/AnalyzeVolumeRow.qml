import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Nerul

// One volume of the picker: its drive symbol, name with badge, usage bar and figures.
T.AbstractButton {
    id: row
    property var volume: ({})
    readonly property bool internal: volume.isInternal === true

    implicitWidth: 440
    implicitHeight: 52
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Accessible.name: volume.name ?? ""
    Accessible.description: volume.usageText ?? ""

    background: Rectangle {
        radius: Theme.radius.control
        color: row.hovered ? Theme.glassSurfaceHover : Theme.glassSurface
        border.color: row.visualFocus ? Theme.infoBlue : Theme.hairline
        border.width: row.visualFocus ? 1.5 : 0.5
    }
    Item {
        anchors.fill: parent
        Row {
            anchors.left: parent.left
            anchors.leftMargin: Theme.spacing.l
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacing.m
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                name: row.internal ? "internaldrive.fill" : "externaldrive"
                color: row.internal ? Theme.infoBlue : Theme.textSecondary
            }
            Column {
                spacing: 3
                Row {
                    spacing: Theme.spacing.s
                    Text {
                        text: row.volume.name ?? ""
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                    Rectangle {
                        readonly property bool system: row.volume.badgeKey === "an.disk.system"
                        visible: (row.volume.badgeKey ?? "").length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        implicitWidth: badge.implicitWidth + 10
                        implicitHeight: badge.implicitHeight + 2
                        radius: height / 2
                        color: Theme.alpha(system ? Theme.infoBlue : "orange", 0.12)
                        Text {
                            id: badge
                            anchors.centerIn: parent
                            text: row.volume.badgeKey ? L10n.tr(row.volume.badgeKey, L10n.language) : ""
                            font.pixelSize: 9
                            font.weight: Font.Medium
                            color: parent.system ? Theme.infoBlue : "orange"
                        }
                    }
                }
                Row {
                    spacing: Theme.spacing.s
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 160
                        height: 4
                        radius: 2
                        color: Theme.hairlineStrong
                        Rectangle {
                            anchors.left: parent.left
                            width: parent.width * (row.volume.usedFraction ?? 0)
                            height: parent.height
                            radius: 2
                            color: row.volume.usageHigh ? Theme.warning : Theme.infoBlue
                        }
                    }
                    Text {
                        text: row.volume.usageText ?? ""
                        font.pixelSize: 10
                        color: Theme.textSecondary
                    }
                }
            }
        }
        SymbolIcon {
            anchors.right: parent.right
            anchors.rightMargin: Theme.spacing.l
            anchors.verticalCenter: parent.verticalCenter
            width: 11
            height: 11
            name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
            color: Theme.textTertiary
        }
    }
}
