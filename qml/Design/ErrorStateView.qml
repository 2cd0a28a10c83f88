import QtQuick
import QtQuick.Layouts
import Nerul

// Shown when an operation failed: a warning symbol, "Something went wrong", the message, and a retry
// button when both a title and an action are given.
Item {
    id: root
    property string message
    property string retryTitle
    /// The retry action, a function taking no argument; none shows no button.
    property var retry: null
    readonly property bool hasRetry: retryTitle.length > 0 && typeof retry === "function"

    implicitWidth: column.implicitWidth + 2 * Theme.spacing.huge
    implicitHeight: column.implicitHeight + 2 * Theme.spacing.huge

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, root.width - 2 * Theme.spacing.huge))
        spacing: Theme.spacing.m

        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            name: "exclamationmark.triangle"
            weight: Font.Light
            color: Theme.warning
            Accessible.ignored: true
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.tr("common.error", L10n.language)
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 480
            text: root.message
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        GhostButton {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            visible: root.hasRetry
            text: root.retryTitle
            onClicked: {
                const action = root.retry
                action()
            }
        }
    }
}
