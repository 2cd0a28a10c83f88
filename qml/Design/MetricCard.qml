import QtQuick
import QtQuick.Layouts
import Nerul

// A card with an upper-case caption, an optional trailing control and any content under them.
Item {
    id: card
    property string title
    property Component trailing
    default property alias content: body.data

    implicitWidth: column.implicitWidth + 2 * Theme.spacing.l
    implicitHeight: Math.max(96, column.implicitHeight + 2 * Theme.spacing.l)

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    GlassCardFill {
        anchors.fill: parent
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        spacing: Theme.spacing.s

        RowLayout {
            Layout.fillWidth: true
            Text {
                text: card.title.toUpperCase()
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 0.8
                color: Theme.textTertiary
            }
            Item {
                Layout.fillWidth: true
            }
            Loader {
                sourceComponent: card.trailing
                active: card.trailing !== null
            }
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
