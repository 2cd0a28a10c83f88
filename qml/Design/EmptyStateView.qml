import QtQuick
import QtQuick.Layouts
import Nerul

// Placeholder shown when there is nothing to show: a symbol, a title and a message, centred.
Item {
    id: root
    property string icon
    property string title
    property string message

    implicitWidth: column.implicitWidth + 2 * Theme.spacing.huge
    implicitHeight: column.implicitHeight + 2 * Theme.spacing.huge

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 2 * Theme.spacing.huge))
        spacing: Theme.spacing.m

        SymbolIcon {
            objectName: "stateSymbol"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            name: root.icon
            weight: Font.Light
            color: Theme.textTertiary
            Accessible.ignored: true
        }
        Text {
            objectName: "stateTitle"
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "stateMessage"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 420
            text: root.message
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
