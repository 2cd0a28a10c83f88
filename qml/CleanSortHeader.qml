import QtQuick
import Nerul

// A column header of the detail list that sorts by its column: the current column shows its direction.
Item {
    id: header
    required property CleanDetailModel model
    required property string key
    property string title
    property bool trailing: false
    // Reading sortKey ties the arrow to every change of the order.
    readonly property string arrow: model.sortKey.length > 0 ? model.arrow(key) : ""

    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Row {
        id: label
        anchors.right: header.trailing ? parent.right : undefined
        anchors.left: header.trailing ? undefined : parent.left
        spacing: 3
        Text {
            text: header.title
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: header.arrow.length > 0 ? Theme.textPrimary : Theme.textSecondary
        }
        SymbolIcon {
            objectName: "sortArrow"
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            visible: header.arrow.length > 0
            name: header.arrow
            weight: Font.DemiBold
            color: Theme.infoBlue
        }
    }
    MouseArea {
        objectName: "sortButton"
        anchors.fill: parent
        onClicked: header.model.sortBy(header.key)
    }
}
