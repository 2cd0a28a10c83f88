import QtQuick
import QtQuick.Layouts
import Nerul

// The page's error card over a dimmed page: the application an uninstall failed for (by identifier) in the
// title, the message, and while that application still runs the force-quit-and-retry button. In the detail
// sheet (`detail`) the message names the running process's id. Any close action clears the message.
Item {
    id: banner
    required property SoftwareViewModel vm
    property bool detail: false
    readonly property var info: vm.banner

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.38)
        MouseArea { anchors.fill: parent; onClicked: banner.vm.dismissError() }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(460, banner.width - 2 * Theme.spacing.l)
        height: content.implicitHeight + 2 * Theme.spacing.l
        radius: Theme.radius.card
        color: Theme.spaceRaised
        border.width: 1
        border.color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.45)
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.margins: Theme.spacing.l
            spacing: Theme.spacing.m
            RowLayout {
                spacing: Theme.spacing.m
                Layout.fillWidth: true
                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 38; implicitHeight: 38; radius: 19
                    color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.18)
                    SymbolIcon { anchors.centerIn: parent; width: 20; height: 20; name: "exclamationmark.octagon.fill"; color: Theme.danger }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Text { objectName: "bannerTitle"; Layout.fillWidth: true; text: banner.info.title ?? ""; font.pixelSize: 15; font.bold: true; color: Theme.textPrimary; wrapMode: Text.WordWrap }
                    Text {
                        objectName: "bannerMessage"
                        Layout.fillWidth: true
                        text: (banner.detail ? banner.info.detailMessage : banner.info.message) ?? ""
                        font.pixelSize: 12
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                    }
                }
                CleanCloseButton { Layout.alignment: Qt.AlignTop; onClicked: banner.vm.dismissError() }
            }
            RowLayout {
                spacing: Theme.spacing.m
                Item { Layout.fillWidth: true }
                ProminentButton {
                    objectName: "bannerForceQuit"
                    visible: banner.info.canForceQuit ?? false
                    tint: Theme.danger
                    text: L10n.tr("sw.forceQuitRetry", L10n.language)
                    onClicked: banner.vm.forceQuitAndRetry()
                }
                GhostButton {
                    objectName: "bannerClose"
                    text: L10n.tr("common.close", L10n.language)
                    onClicked: banner.vm.dismissError()
                }
            }
        }
    }
}
