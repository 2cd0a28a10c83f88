import QtQuick
import QtQuick.Controls
import Nerul

// The 5 % to 50 % threshold in steps of 5, with its value beside the arrows.
Row {
    id: stepper
    required property SettingsPaneModel panes
    property int value: 20
    signal stepped(int value)

    spacing: Theme.spacing.s
    Text {
        objectName: "stepperValue"
        width: 44
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: stepper.value + "%"
        font.pixelSize: 13
        font.weight: Font.Medium
        font.family: "monospace"
        color: Theme.textPrimary
    }
    Button {
        objectName: "stepDown"
        text: "−"
        width: 28
        enabled: stepper.value > 5
        onClicked: stepper.stepped(stepper.panes.stepThreshold(stepper.value, -1))
    }
    Button {
        objectName: "stepUp"
        text: "+"
        width: 28
        enabled: stepper.value < 50
        onClicked: stepper.stepped(stepper.panes.stepThreshold(stepper.value, 1))
    }
}
