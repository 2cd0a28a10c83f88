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
    // From the keyboard: Tab reaches the header, Space, Return or Enter sorts by its column.
    activeFocusOnTab: true
    Keys.onSpacePressed: header.model.sortBy(header.key)
    Keys.onReturnPressed: header.model.sortBy(header.key)
    Keys.onEnterPressed: header.model.sortBy(header.key)
    FocusRing {
        controlRadius: 3
        shown: header.activeFocus
    }

    MouseArea {
        objectName: "sortButton"
        anchors.fill: parent
        onClicked: header.model.sortBy(header.key)
    }
}
