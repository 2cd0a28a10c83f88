pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Nerul

// A pop-up picker in the design tokens. It is as wide as its widest choice, so that no choice is cut, and
// its list, rows and chevron follow the appearance.
ComboBox {
    id: control
    implicitContentWidthPolicy: ComboBox.WidestText
    font.pixelSize: Theme.fontSize.body
    spacing: 6
    padding: 4
    leftPadding: 10 + (control.mirrored ? 10 + control.spacing : 0)
    rightPadding: 10 + (control.mirrored ? 0 : 10 + control.spacing)

    indicator: SymbolIcon {
        width: 10
        height: 10
        x: control.mirrored ? 10 : control.width - width - 10
        y: (control.height - height) / 2
        // The right-pointing chevron turned to point down.
        name: "chevron.right"
        rotation: 90
        color: Theme.textSecondary
        opacity: control.enabled ? 1 : 0.4
    }

    contentItem: T.TextField {
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        font: control.font
        color: Theme.textPrimary
        selectionColor: Theme.alpha(Theme.infoBlue, 0.45)
        selectedTextColor: Theme.textPrimary
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: control.mirrored ? Text.AlignRight : Text.AlignLeft
    }

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 30
        radius: Theme.radius.small
        color: control.down ? Theme.controlFillPressed : Theme.controlFill
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.focusRingColor : Theme.controlBorder
    }

    delegate: ItemDelegate {
        id: option
        required property var modelData
        required property int index
        width: ListView.view.width
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
        padding: 6
        leftPadding: 10
        rightPadding: 10
        contentItem: Text {
            text: control.textRole ? option.modelData[control.textRole] : option.modelData
            font.pixelSize: control.font.pixelSize
            font.weight: control.currentIndex === option.index ? Font.DemiBold : Font.Normal
            color: option.highlighted ? "white" : Theme.textPrimary
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: Rectangle {
            radius: 4
            color: option.highlighted ? Theme.popupHighlight : "transparent"
        }
    }

    popup: T.Popup {
        y: control.height + 2
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            // The combo box's own model of its delegates, of a type the linter does not see.
            model: control.delegateModel // qmllint disable type
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            ScrollIndicator.vertical: ScrollIndicator {}
        }

        background: Rectangle {
            radius: Theme.radius.small + 2
            color: Theme.popupBackground
            border.width: 1
            border.color: Theme.controlBorder
        }
    }
}
