import QtQuick
import QtQuick.Layouts
import Nerul

// The header at the top of every page: the page's emblem, its title with the element tag and shortcut,
// its motto, an optional status line and optional trailing controls.
Item {
    id: header
    /// The page's raw value ("clean").
    property string page: "home"
    /// The status line; empty shows none.
    property string status
    property Component trailing
    readonly property elementalTheme element: ElementalThemes.forPage(page)

    implicitWidth: row.implicitWidth
    implicitHeight: Math.max(110, row.implicitHeight) + 2 * Theme.spacing.s

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.topMargin: Theme.spacing.s
        anchors.bottomMargin: Theme.spacing.s
        spacing: Theme.spacing.xl

        Item {
            Layout.preferredWidth: 110
            Layout.preferredHeight: 110
            Layout.minimumWidth: 110
            Layout.minimumHeight: 110
            ElementalSigilView {
                anchors.centerIn: parent
                theme: header.element
                sigilState: ElementalSigilItem.Idle
                size: 92
            }
        }

        ColumnLayout {
            spacing: Theme.spacing.xs

            RowLayout {
                spacing: Theme.spacing.s
                Text {
                    objectName: "heroTitle"
                    text: AppModel.pageLabel(header.page, L10n.language)
                    font.pixelSize: Theme.fontSize.heroLg
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Rectangle {
                    objectName: "elementTag"
                    visible: header.element.trigram.length > 0
                    readonly property color accent: header.element.adaptiveAccent(Theme.dark)
                    implicitWidth: tagText.implicitWidth + 12
                    implicitHeight: tagText.implicitHeight + 4
                    radius: height / 2
                    color: Theme.dark ? Theme.alpha(header.element.deep, 0.65) : Theme.alpha(accent, 0.1)
                    border.width: 0.5
                    border.color: Theme.dark ? Theme.alpha(header.element.halo, 0.35) : Theme.alpha(accent, 0.25)
                    Text {
                        id: tagText
                        anchors.centerIn: parent
                        text: header.element.trigram + " " + header.element.elementName
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: parent.accent
                    }
                }
                Rectangle {
                    objectName: "shortcutHint"
                    implicitWidth: hintText.implicitWidth + 12
                    implicitHeight: hintText.implicitHeight + 4
                    radius: height / 2
                    color: Theme.glassSurface
                    Text {
                        id: hintText
                        anchors.centerIn: parent
                        text: ViewRules.pageShortcutText(header.page)
                        font.pixelSize: Theme.fontSize.small
                        font.family: "monospace"
                        color: Theme.textTertiary
                    }
                }
            }
            Text {
                objectName: "heroMotto"
                text: L10n.tr("poetry." + header.page, L10n.language)
                font: Theme.poetry(14)
                color: Theme.textSecondary
            }
            Text {
                objectName: "heroStatus"
                visible: header.status.length > 0
                Layout.topMargin: 2
                text: header.status
                font.pixelSize: Theme.fontSize.body
                color: Theme.textTertiary
            }
        }

        Item {
            Layout.fillWidth: true
        }
        Loader {
            sourceComponent: header.trailing
            active: header.trailing !== null
        }
    }
}
