import QtQuick
import Nerul

// A small coloured capsule naming a task's risk level.
Rectangle {
    id: badge
    /// The level's raw value: "low", "medium", "high" or "extreme".
    property string level
    readonly property color tint: Theme.token(ViewRules.riskColorToken(level))

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(tint, 0.14)

    Text {
        id: label
        anchors.centerIn: parent
        text: L10n.tr("risk." + badge.level, L10n.language)
        font.pixelSize: 10
        font.weight: Font.Medium
        color: badge.tint
    }
}
