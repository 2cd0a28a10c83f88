import QtQuick
import QtQuick.Layouts
import Nerul

// A scan refused because this user cannot read the root: the folder, what to change, and Check Again (the
// same root).
ColumnLayout {
    id: view
    objectName: "analyzePermissionView"
    required property AnalyzeViewModel vm
    spacing: Theme.spacing.l

    Item { Layout.fillHeight: true }
    PirelIcon { size: 96; Layout.alignment: Qt.AlignHCenter }
    Text {
        Layout.alignment: Qt.AlignHCenter
        text: L10n.tr("common.fullDiskAccess", L10n.language)
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }
    Text {
        objectName: "analyzePermissionMessage"
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        text: view.vm.stateMessage
        color: Theme.textPrimary
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: 480
        text: L10n.tr("an.pirel.permissionBody", L10n.language)
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    AnalyzeButton {
        objectName: "analyzeRecheck"
        Layout.alignment: Qt.AlignHCenter
        prominent: true
        text: L10n.tr("common.recheck", L10n.language)
        onClicked: view.vm.retryScan()
    }
    Item { Layout.fillHeight: true }
}
