import QtQuick
import Nerul

// A small coloured capsule naming a cleaning item's risk tier.
Rectangle {
    id: tag
    /// The tier's raw value: "regenerable", "expensive" or "irreplaceable".
    property string tier
    readonly property color tint: Theme.token(ViewRules.tierColorToken(tier))

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Theme.alpha(tint, 0.14)

    Text {
        id: label
        anchors.centerIn: parent
        text: L10n.tr("tier." + tag.tier, L10n.language)
        font.pixelSize: 10
        font.weight: Font.Medium
        color: tag.tint
    }
}
