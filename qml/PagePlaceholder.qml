import QtQuick
import QtQuick.Controls
import Nerul

Rectangle {
    id: placeholder
    property string page: "home"
    color: palette.base

    Label {
        anchors.centerIn: parent
        text: AppModel.pageLabel(placeholder.page, L10n.language)
        font.pixelSize: 20
    }
}
