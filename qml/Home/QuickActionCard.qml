import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Nerul

// One quick action of the Overview page: the page's badge and name, its status, and a press that opens
// the page. The status wraps to more lines where the card is narrow: it always reads whole.
T.Button {
    id: card
    required property string page
    required property string title
    required property string detail
    readonly property elementalTheme element: ElementalThemes.forPage(page)
    readonly property bool hot: hovered || visualFocus

    objectName: "quickAction:" + page
    hoverEnabled: true
    padding: Theme.spacing.l
    implicitWidth: 160
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: title
    Accessible.description: detail
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()

    contentItem: ColumnLayout {
        spacing: Theme.spacing.xs
        RowLayout {
            spacing: Theme.spacing.s
            Item {
                implicitWidth: 28
                implicitHeight: 28
                ElementalBadge {
                    anchors.centerIn: parent
                    theme: card.element
                    active: card.hot
                    size: 18
                }
            }
            Text {
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
        }
        Text {
            objectName: "quickActionDetail"
            Layout.fillWidth: true
            text: card.detail
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        // The cards of a row share the tallest one's height: their text starts at the top.
        Item { Layout.fillHeight: true }
    }
    background: Rectangle {
        radius: Theme.radius.card
        color: card.hot ? Theme.glassSurfaceHover : Theme.glassSurface
        border.width: 0.5
        border.color: card.hot ? Theme.alpha(card.element.halo, 0.3) : Theme.hairline
        Behavior on color {
            ColorAnimation { duration: Theme.motion.micro; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
        }
        FocusRing {
            controlRadius: Theme.radius.card
            shown: card.visualFocus
        }
    }
}
