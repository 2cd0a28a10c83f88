import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Nerul

// One page in the sidebar: its element mark, its title, and its shortcut, or the live activity of the
// page's long work (a progress ring with the percentage, or a spinner when no progress is known).
T.AbstractButton {
    id: row
    /// The page's raw value.
    property string page
    readonly property bool selected: AppModel.page === page
    readonly property bool running: (TaskActivityCenter.activeTasks[page] ?? 0) > 0
    readonly property bool hasProgress: TaskActivityCenter.progress[page] !== undefined
    readonly property real progress: hasProgress ? TaskActivityCenter.progress[page] : 0
    readonly property elementalTheme element: ElementalThemes.forPage(page)

    objectName: "row:" + page
    hoverEnabled: true
    leftPadding: Theme.spacing.m + 2
    rightPadding: Theme.spacing.m + 2
    topPadding: 8
    bottomPadding: 8
    implicitWidth: content.implicitWidth + leftPadding + rightPadding
    implicitHeight: content.implicitHeight + topPadding + bottomPadding
    text: AppModel.pageLabel(page, L10n.language)

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: ViewRules.pageShortcutText(page)
    Accessible.selected: selected

    onClicked: AppModel.open(page)
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()

    FocusRing {
        controlRadius: Theme.radius.control
        shown: row.visualFocus
    }

    background: Rectangle {
        objectName: "rowBackground"
        radius: Theme.radius.control
        color: row.selected ? Theme.glassSurfaceActive : row.hovered ? Theme.glassSurfaceHover : "transparent"
        border.width: 0.5
        border.color: row.selected ? Theme.alpha(row.element.halo, 0.35) : "transparent"
        Behavior on color {
            enabled: !Theme.reduceMotion
            ColorAnimation { duration: Theme.motion.micro; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
        }
        Behavior on border.color {
            enabled: !Theme.reduceMotion
            ColorAnimation { duration: Theme.motion.micro; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
        }
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: row.leftPadding
        anchors.rightMargin: row.rightPadding
        anchors.topMargin: row.topPadding
        anchors.bottomMargin: row.bottomPadding
        spacing: Theme.spacing.m

        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            ElementalBadge {
                objectName: "rowBadge"
                anchors.fill: parent
                theme: row.element
                active: row.selected
                size: 17
                opacity: row.running ? 0 : 1
                visible: opacity > 0
            }
            ProgressRingItem {
                objectName: "rowRing"
                anchors.centerIn: parent
                width: 18
                height: 18
                visible: row.running && row.hasProgress
                progress: row.progress
                color: row.element.halo
                dotColor: row.element.base
            }
            ActivityIndicatorItem {
                objectName: "rowIndicator"
                anchors.fill: parent
                visible: row.running && !row.hasProgress
                color: Theme.textSecondary
                reduceMotion: Theme.reduceMotion
            }
        }

        ElidedText {
            objectName: "rowTitle"
            Layout.fillWidth: true
            elide: Text.ElideRight
            text: row.text
            font.pixelSize: 14
            font.weight: Font.Medium
            color: row.selected ? Theme.textPrimary : Theme.textSecondary
        }

        Item {
            // As wide as the widest of the three trailing items, which share one place.
            implicitWidth: Math.max(15, percent.implicitWidth, hint.implicitWidth)
            implicitHeight: Math.max(15, percent.implicitHeight, hint.implicitHeight)

            Text {
                id: percent
                objectName: "rowPercent"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                opacity: row.running && row.hasProgress ? 1 : 0
                visible: opacity > 0
                text: ViewRules.percentText(row.progress)
                font.pixelSize: 11
                font.weight: Font.DemiBold
                font.family: "monospace"
                color: row.element.halo
                Behavior on opacity {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: Theme.motion.micro }
                }
            }
            MiniSpinner {
                objectName: "rowSpinner"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 15
                height: 15
                opacity: row.running && !row.hasProgress ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    enabled: !Theme.reduceMotion
                    NumberAnimation { duration: Theme.motion.micro }
                }
            }
            Text {
                id: hint
                objectName: "rowHint"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.running
                text: ViewRules.pageShortcutText(row.page)
                font.pixelSize: 11
                font.weight: Font.Medium
                font.family: "monospace"
                color: row.selected ? Theme.textTertiary : Theme.textQuaternary
            }
        }
    }
}
