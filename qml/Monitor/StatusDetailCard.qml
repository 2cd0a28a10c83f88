import QtQuick
import QtQuick.Controls
import Nerul

// A card of the status page whose title carries the "Details" link to one of its detail pages.
MetricCard {
    id: card
    /// "memory", "network" or "processes".
    property string sub
    /// The link's tool tip.
    property string help

    // Over the card's title row, at its right (the card's content area takes its other children).
    AbstractButton {
            id: link
            parent: card
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.topMargin: Theme.spacing.l
            anchors.rightMargin: Theme.spacing.l
            objectName: "detailLink:" + card.sub
            ToolTip.visible: hovered
            ToolTip.text: card.help
            Accessible.name: card.help
            contentItem: Row {
                spacing: 3
                Text {
                    text: L10n.tr("common.viewDetails", L10n.language)
                    font.pixelSize: 11
                    font.weight: Font.Medium
                    color: Theme.infoBlue
                }
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    // Forward, which a mirrored layout turns to the left.
                    name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
                    weight: Font.DemiBold
                    color: Theme.infoBlue
                }
            }
            FocusRing {
                controlRadius: 4
                shown: link.visualFocus
            }
            onClicked: AppModel.openSub(card.sub)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
    }
}
