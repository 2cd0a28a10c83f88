pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nerul

// A row of joined choices of which one is selected; none when `current` matches no choice.
Row {
    id: picker
    /// Maps of text and value.
    property var choices: []
    property var current
    signal activated(var value)

    spacing: 0
    Repeater {
        model: picker.choices
        delegate: AbstractButton {
            id: segment
            required property var modelData
            required property int index
            readonly property bool selected: picker.current === modelData.value
            objectName: "segment:" + modelData.value
            checkable: false
            focusPolicy: Qt.StrongFocus
            // The focused segment lies over its neighbours, so its ring shows all round.
            z: visualFocus ? 1 : 0
            Accessible.role: Accessible.RadioButton
            Accessible.name: modelData.text
            Accessible.checked: selected
            padding: 6
            leftPadding: 12
            rightPadding: 12
            onClicked: picker.activated(modelData.value)
            Keys.onReturnPressed: picker.activated(modelData.value)
            Keys.onEnterPressed: picker.activated(modelData.value)
            contentItem: Text {
                text: segment.modelData.text
                font.pixelSize: 12
                font.weight: segment.selected ? Font.DemiBold : Font.Normal
                color: segment.selected ? "white" : Theme.textPrimary
                horizontalAlignment: Text.AlignHCenter
            }
            background: Rectangle {
                radius: 6
                color: segment.selected ? Theme.infoBlue : segment.hovered ? Theme.glassSurfaceHover : Theme.alpha(Theme.textPrimary, 0.06)
                border.width: 0.5
                border.color: Theme.hairlineStrong
            }
            // Outside the segment, so that it shows on the selected one's fill as on the others.
            FocusRing {
                controlRadius: 6
                shown: segment.visualFocus
            }
        }
    }
}
