pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nerul

// The five-element ring of the Overview page: the drawn ring with its emblem, and one round button per
// working page on the orbit. Hidden from accessibility: the sidebar and the shortcuts reach the same pages.
Item {
    id: ring
    required property var nodes
    property string hovered: ""

    implicitWidth: 175
    implicitHeight: 175
    Accessible.ignored: true

    WuXingRingItem {
        objectName: "wuxingRing"
        anchors.fill: parent
        reduceMotion: Theme.reduceMotion
    }

    Repeater {
        model: ring.nodes
        delegate: Item {
            id: node
            required property var modelData
            readonly property elementalTheme element: ElementalThemes.forPage(modelData.page)
            readonly property bool hot: ring.hovered === modelData.page
            objectName: "ringNode:" + modelData.page
            width: 42
            height: 42
            x: ring.width / 2 + modelData.x - width / 2
            y: ring.height / 2 + modelData.y - height / 2
            scale: hot ? 1.18 : 1
            Behavior on scale {
                NumberAnimation { duration: Theme.motion.micro; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
            }

            Rectangle {
                anchors.centerIn: parent
                width: 42
                height: 42
                radius: 21
                color: Theme.alpha(node.element.halo, 0.45)
                visible: node.hot
            }
            Rectangle {
                anchors.centerIn: parent
                width: 29
                height: 29
                radius: 14.5
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.lighter(node.element.base, 1.35) }
                    GradientStop { position: 0.5; color: node.element.base }
                    GradientStop { position: 1; color: node.element.deep }
                }
                border.width: node.hot ? 1.4 : 0.9
                border.color: node.hot ? node.element.accent : Theme.alpha(node.element.halo, 0.6)
            }
            Text {
                anchors.centerIn: parent
                text: node.element.trigram
                font.pixelSize: 15
                font.bold: true
                font.family: "serif"
                color: "white"
                style: Text.Outline
                styleColor: Theme.alpha(node.element.accent, 0.5)
            }
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onEntered: ring.hovered = node.modelData.page
                onExited: if (ring.hovered === node.modelData.page) ring.hovered = ""
                onClicked: AppModel.open(node.modelData.page)
            }
            ToolTip.visible: hot
            ToolTip.text: modelData.tooltip
            ToolTip.delay: 500
        }
    }
}
