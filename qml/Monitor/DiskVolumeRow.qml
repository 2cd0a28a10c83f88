import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// One mounted volume of the disk card: symbol, name, kind badge and eject button, the share in use with
// its bar, the used and total sizes and the measured read and write rates.
ColumnLayout {
    id: volumeRow
    required property var row
    required property MonitorViewModel vm
    readonly property var v: row
    objectName: "volume:" + v.key
    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        SymbolIcon {
            width: 14
            height: 14
            implicitWidth: 14
            implicitHeight: 14
            name: volumeRow.v.symbol
            color: MonitorStyle.color(volumeRow.v.symbolColor)
        }
        Text {
            Layout.maximumWidth: 260
            text: volumeRow.v.name
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSize.body
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        Rectangle {
            visible: volumeRow.v.badge === "image"
            implicitWidth: imageBadge.implicitWidth + 10
            implicitHeight: imageBadge.implicitHeight + 2
            radius: height / 2
            color: Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.12)
            Text {
                id: imageBadge
                anchors.centerIn: parent
                text: L10n.tr("mon.disk.image", L10n.language)
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.infoBlue
            }
        }
        Text {
            visible: volumeRow.v.badge === "external"
            text: L10n.tr("an.externalVolume", L10n.language)
            font.pixelSize: 10
            color: MonitorStyle.color("orange")
        }
        AbstractButton {
            id: ejectButton
            objectName: "ejectButton"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            visible: volumeRow.v.ejectable
            enabled: !volumeRow.v.ejecting
            opacity: enabled ? 1 : 0.5
            leftPadding: 6
            rightPadding: 6
            topPadding: 2
            bottomPadding: 2
            ToolTip.visible: hovered
            ToolTip.text: L10n.tr("mon.disk.eject.tip", L10n.language)
            Accessible.name: L10n.tr("mon.disk.eject", L10n.language)
            background: Rectangle {
                radius: 4
                color: Qt.rgba(Theme.textPrimary.r, Theme.textPrimary.g, Theme.textPrimary.b, 0.06)
            }
            contentItem: Row {
                spacing: 2
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 9
                    height: 9
                    name: "eject.fill"
                    color: Theme.textSecondary
                }
                Text {
                    text: L10n.tr("mon.disk.eject", L10n.language)
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.textSecondary
                }
            }
            FocusRing {
                controlRadius: 4
                shown: ejectButton.visualFocus
            }
            onClicked: volumeRow.vm.eject(volumeRow.v.key)
        }
        Item { Layout.fillWidth: true }
        Text {
            objectName: "volumeShare"
            text: volumeRow.v.shareText
            font.family: "monospace"
            font.pixelSize: Theme.fontSize.body
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
    }
    MonitorBar {
        objectName: "volumeBar"
        Layout.fillWidth: true
        value: volumeRow.v.share
        tint: MonitorStyle.color(volumeRow.v.barColor)
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing.s
        Text {
            text: volumeRow.v.used
            font.family: "monospace"
            font.pixelSize: Theme.fontSize.small
            color: Theme.textPrimary
        }
        Text {
            text: "·"
            color: Theme.textTertiary
        }
        Text {
            text: volumeRow.v.total
            font.family: "monospace"
            font.pixelSize: Theme.fontSize.small
            color: Theme.textPrimary
        }
        Item { Layout.fillWidth: true }
        Text {
            visible: text.length > 0
            text: volumeRow.v.read
            font.family: "monospace"
            font.pixelSize: Theme.fontSize.small
            color: Theme.textSecondary
        }
        Text {
            visible: text.length > 0
            text: volumeRow.v.write
            font.family: "monospace"
            font.pixelSize: Theme.fontSize.small
            color: Theme.textSecondary
        }
    }
}
