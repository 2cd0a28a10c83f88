import QtQuick
import QtQuick.Controls
import Nerul

Window {
    id: settingsWindow
    objectName: "settings"
    title: L10n.tr("common.settings", L10n.language)
    width: 960
    height: 640
    minimumWidth: 920
    minimumHeight: 580
    visible: false
    color: Theme.spaceDeep

    WindowBackdrop {
        anchors.fill: parent
    }

    // Escape and Ctrl+W close the window (the settings window is only ever hidden).
    Shortcut {
        sequences: ["Ctrl+W", "Escape"]
        context: Qt.WindowShortcut
        onActivated: settingsWindow.close()
    }

    Label {
        anchors.centerIn: parent
        text: L10n.tr("common.settings", L10n.language)
        font.pixelSize: 20
        color: Theme.textPrimary
    }
}
