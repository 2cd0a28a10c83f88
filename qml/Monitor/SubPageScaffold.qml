import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The frame of the memory, network and processes pages: back (or Escape), the title with the element's
// badge and its line of verse, an optional status capsule, and the page's content below.
Item {
    id: scaffold
    /// "memory", "network" or "processes".
    property string sub
    property elementalTheme element: ElementalThemes.none
    property string poetry
    property string status
    property bool hasStatus: false
    default property alias content: body.data

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xxl
            Layout.rightMargin: Theme.spacing.xxl
            Layout.topMargin: Theme.spacing.l
            Layout.bottomMargin: Theme.spacing.m
            spacing: Theme.spacing.m

            AbstractButtonCapsule {
                id: back
                objectName: "backButton"
                onClicked: AppModel.closeSub()
            }
            ColumnLayout {
                spacing: 1
                RowLayout {
                    spacing: Theme.spacing.s
                    Text {
                        objectName: "subTitle"
                        text: L10n.tr("sub." + scaffold.sub + ".title", L10n.language)
                        font.pixelSize: Theme.fontSize.heroLg
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Rectangle {
                        visible: scaffold.element.trigram.length > 0
                        implicitWidth: badge.implicitWidth + 12
                        implicitHeight: badge.implicitHeight + 4
                        radius: height / 2
                        color: Qt.rgba(scaffold.element.deep.r, scaffold.element.deep.g, scaffold.element.deep.b, 0.65)
                        border.width: 0.5
                        border.color: Qt.rgba(scaffold.element.halo.r, scaffold.element.halo.g, scaffold.element.halo.b, 0.35)
                        Text {
                            id: badge
                            anchors.centerIn: parent
                            text: scaffold.element.trigram + " " + scaffold.element.elementName
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: scaffold.element.accent
                        }
                    }
                }
                Text {
                    text: scaffold.poetry
                    font: Theme.poetry(13)
                    color: Theme.textSecondary
                }
            }
            Item { Layout.fillWidth: true }
            Rectangle {
                objectName: "statusCapsule"
                visible: scaffold.hasStatus
                implicitWidth: statusText.implicitWidth + 2 * Theme.spacing.m
                implicitHeight: statusText.implicitHeight + 10
                radius: height / 2
                color: Theme.glassSurface
                Text {
                    id: statusText
                    objectName: "statusText"
                    anchors.centerIn: parent
                    text: scaffold.status
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textTertiary
                }
            }
        }
        Item {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    component AbstractButtonCapsule: Rectangle {
        id: capsule
        signal clicked()
        implicitWidth: backRow.implicitWidth + 2 * Theme.spacing.m
        implicitHeight: backRow.implicitHeight + 12
        radius: height / 2
        color: Theme.glassSurface
        border.color: Theme.hairline
        border.width: 0.5
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: L10n.tr("common.back", L10n.language)
        Keys.onSpacePressed: clicked()
        Keys.onReturnPressed: clicked()
        Row {
            id: backRow
            anchors.centerIn: parent
            spacing: 5
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                // Back, which a mirrored layout turns to the right.
                name: L10n.rightToLeft ? "chevron.right" : "chevron.left"
                weight: Font.DemiBold
                color: Theme.textSecondary
            }
            Text {
                text: L10n.tr("common.back", L10n.language)
                font.pixelSize: Theme.fontSize.body
                font.weight: Font.Medium
                color: Theme.textSecondary
            }
        }
        HoverHandler { id: backHover }
        TapHandler { onTapped: capsule.clicked() }
        ToolTip.visible: backHover.hovered
        ToolTip.text: L10n.tr("common.back", L10n.language)
        FocusRing {
            controlRadius: capsule.radius
            shown: capsule.activeFocus
        }
    }
}
