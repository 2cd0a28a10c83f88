import QtQuick
import QtQuick.Templates as T
import Nerul

// One tab of the software page: symbol, label and a count badge (from 1), an accent capsule when selected.
T.AbstractButton {
    id: button
    required property SoftwareViewModel vm
    property string tab
    property string symbol
    property string label
    property int count: 0
    readonly property bool selected: vm.tab === tab

    objectName: "softwareTab:" + tab
    Accessible.name: label
    Accessible.selected: selected
    focusPolicy: Qt.StrongFocus
    implicitWidth: content.implicitWidth + 2 * Theme.spacing.m
    implicitHeight: content.implicitHeight + 14
    hoverEnabled: true
    onClicked: vm.tab = tab
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()

    background: Rectangle {
        radius: height / 2
        color: button.selected ? Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.85)
               : button.hovered ? Theme.glassSurfaceHover : Theme.glassSurface
        border.width: button.selected ? 0 : 0.5
        border.color: Theme.hairline
        Behavior on color { ColorAnimation { duration: Theme.motion.micro } }
        FocusRing { controlRadius: parent.radius; shown: button.visualFocus }
    }
    Item {
        anchors.fill: parent
        Row {
            id: content
            anchors.centerIn: parent
            spacing: Theme.spacing.s
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12; height: 12
                name: button.symbol
                color: button.selected ? "white" : Theme.textPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.label
                font.pixelSize: 13
                font.weight: button.selected ? Font.DemiBold : Font.Normal
                color: button.selected ? "white" : Theme.textPrimary
            }
            Rectangle {
                objectName: "badge"
                visible: button.count >= 1
                anchors.verticalCenter: parent.verticalCenter
                width: badgeText.implicitWidth + 12
                height: badgeText.implicitHeight + 2
                radius: height / 2
                color: button.selected ? Qt.rgba(1, 1, 1, 0.22) : Theme.glassSurfaceHover
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: button.count
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    color: button.selected ? "white" : Theme.textSecondary
                }
            }
        }
    }
}
