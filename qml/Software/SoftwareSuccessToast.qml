import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// After a successful uninstall: "<name> moved to Trash" and the space reclaimed; it closes itself after
// 4 seconds (the view model's timer) or by its close mark.
Rectangle {
    id: toast
    required property SoftwareViewModel vm
    objectName: "softwareSuccessToast"
    visible: vm.successShown
    width: Math.min(440, row.implicitWidth + 2 * Theme.spacing.l)
    height: row.implicitHeight + 2 * Theme.spacing.m
    radius: Theme.radius.card
    color: Theme.spaceRaised
    border.width: 1
    border.color: Qt.rgba(Theme.success.r, Theme.success.g, Theme.success.b, 0.35)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.l
        anchors.rightMargin: Theme.spacing.l
        spacing: Theme.spacing.m
        SymbolIcon { implicitWidth: 20; implicitHeight: 20; name: "checkmark.circle.fill"; color: Theme.success }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text { text: toast.vm.successTitle; font.pixelSize: 13; font.weight: Font.DemiBold; color: Theme.textPrimary; elide: Text.ElideRight; Layout.fillWidth: true }
            Text { visible: text.length > 0; text: toast.vm.successFreedText; font.pixelSize: 11; color: Theme.textSecondary }
        }
        AbstractButton {
            id: close
            objectName: "softwareToastClose"
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            Layout.leftMargin: Theme.spacing.l
            implicitWidth: 14
            implicitHeight: 14
            onClicked: toast.vm.dismissSuccess()
            contentItem: SymbolIcon { name: "xmark"; color: Theme.textTertiary }
            background: null
            FocusRing { controlRadius: 7; shown: close.visualFocus }
        }
    }
}
