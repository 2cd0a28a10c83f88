import QtQuick
import QtQuick.Layouts
import Nerul

// Shown after the user cancelled: a stop symbol, "Cancelled", and under them the resume control the
// page supplies.
Item {
    id: root
    /// Builds the control shown under the title.
    property Component resume

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        spacing: Theme.spacing.m

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 28
            Layout.preferredHeight: 28
            name: "stop.circle"
            weight: Font.Light
            color: Theme.textTertiary
            Accessible.ignored: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.tr("common.cancelled", L10n.language)
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Loader {
            Layout.alignment: Qt.AlignHCenter
            sourceComponent: root.resume
            active: root.resume !== null
        }
    }
}
