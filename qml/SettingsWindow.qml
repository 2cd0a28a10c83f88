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
    color: palette.window

    Label {
        anchors.centerIn: parent
        text: L10n.tr("common.settings", L10n.language)
        font.pixelSize: 20
    }
}
