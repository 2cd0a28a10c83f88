import QtQuick
import QtQuick.Controls
import Nerul

Rectangle {
    id: sidebar
    objectName: "sidebar"
    color: palette.window

    ListView {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.topMargin: 16
        model: AppModel.pages
        spacing: 2
        delegate: ItemDelegate {
            id: row
            required property string modelData
            required property int index
            width: ListView.view.width
            text: AppModel.pageLabel(modelData, L10n.language)
            highlighted: AppModel.page === modelData
            onClicked: AppModel.open(modelData)
        }
    }
}
