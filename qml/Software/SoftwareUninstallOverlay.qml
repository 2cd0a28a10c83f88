import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// While an uninstall runs: the page dimmed (clicks on it do nothing) and a card with the spinning dots,
// "Uninstalling…" and, while progress is known, a bar and its percentage.
Item {
    id: overlay
    required property SoftwareViewModel vm
    objectName: "softwareUninstallOverlay"
    visible: vm.uninstalling

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; hoverEnabled: true }
    }
    Rectangle {
        anchors.centerIn: parent
        width: card.implicitWidth + 2 * Theme.spacing.xxl
        height: card.implicitHeight + 2 * Theme.spacing.xxl
        radius: Theme.radius.sheet
        color: Theme.spaceRaised
        ColumnLayout {
            id: card
            anchors.centerIn: parent
            spacing: Theme.spacing.l
            OrbitDots { Layout.alignment: Qt.AlignHCenter; implicitWidth: 48; implicitHeight: 48 }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.tr("sw.uninstalling", L10n.language)
                font.pixelSize: Theme.fontSize.title
                font.weight: Font.Medium
                color: Theme.textPrimary
            }
            ProgressBar {
                visible: overlay.vm.uninstallProgress >= 0
                Layout.preferredWidth: 240
                from: 0
                to: 1
                value: Math.max(0, overlay.vm.uninstallProgress)
            }
            Text {
                objectName: "softwareUninstallPercent"
                visible: overlay.vm.uninstallProgress >= 0
                Layout.alignment: Qt.AlignHCenter
                text: overlay.vm.uninstallPercentText
                font.pixelSize: Theme.fontSize.small
                color: Theme.textSecondary
            }
        }
    }
}
