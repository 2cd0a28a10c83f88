import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import Nerul

// The left column of the main window: the brand header, one row per page and the settings button.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    implicitWidth: Theme.window.sidebarWidth
    color: Theme.sidebarBg

    // A soft light from the top-leading corner to the centre.
    GradientFillItem {
        anchors.fill: parent
        endX: 0.5
        endY: 0.5
        colors: [Qt.rgba(1, 1, 1, Theme.dark ? 0.025 : 0.35), Qt.rgba(1, 1, 1, 0)]
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        BrandHeader {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.l
            Layout.rightMargin: Theme.spacing.l
            Layout.topMargin: Theme.spacing.xl
            Layout.bottomMargin: Theme.spacing.xl
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            spacing: Theme.spacing.xs

            Repeater {
                objectName: "sidebarList"
                model: AppModel.pages
                SidebarRow {
                    required property string modelData
                    Layout.fillWidth: true
                    page: modelData
                }
            }
        }

        Item {
            Layout.fillHeight: true
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.hairline
        }

        T.AbstractButton {
            id: settingsButton
            objectName: "settingsButton"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.m
            hoverEnabled: true
            leftPadding: Theme.spacing.m
            rightPadding: Theme.spacing.m
            topPadding: 7
            bottomPadding: 7
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            text: L10n.tr("common.settings", L10n.language)
            readonly property string tooltipText: text + " (" + ViewRules.settingsShortcutText() + ")"

            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: tooltipText
            Accessible.name: text

            onClicked: NotificationCenter.post("Nerul.openSettings")
            Keys.onReturnPressed: settingsButton.clicked()
            Keys.onEnterPressed: settingsButton.clicked()

            FocusRing {
                controlRadius: Theme.radius.control
                shown: settingsButton.visualFocus
            }

            background: Rectangle {
                radius: Theme.radius.control
                color: settingsButton.hovered ? Theme.glassSurfaceHover : "transparent"
                Behavior on color {
                    enabled: !Theme.reduceMotion
                    ColorAnimation { duration: Theme.motion.micro; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
                }
            }
            contentItem: RowLayout {
                spacing: Theme.spacing.m
                SymbolIcon {
                    Layout.preferredWidth: 18
                    Layout.preferredHeight: 18
                    name: "gearshape"
                    weight: Font.Medium
                    color: settingsButton.hovered ? Theme.textPrimary : Theme.textSecondary
                }
                Text {
                    text: settingsButton.text
                    font.pixelSize: Theme.fontSize.body
                    font.weight: Font.Medium
                    color: settingsButton.hovered ? Theme.textPrimary : Theme.textSecondary
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: Theme.spacing.s
                }
                Text {
                    text: ViewRules.settingsShortcutText()
                    font.pixelSize: 10
                    font.family: "monospace"
                    color: Theme.textQuaternary
                }
            }
        }
    }
}
