pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The breadcrumb bar: back, forward, home, one crumb per folder from the scan root to the current folder,
// and the presentation switches (list or columns, visualization).
RowLayout {
    id: bar
    objectName: "analyzeBreadcrumbBar"
    required property AnalyzeViewModel vm
    spacing: Theme.spacing.s

    AnalyzeIconButton {
        objectName: "analyzeBack"
        Accessible.name: L10n.tr("common.back", L10n.language)
        symbol: L10n.rightToLeft ? "chevron.right" : "chevron.left"
        enabled: bar.vm.canGoBack
        tint: bar.vm.canGoBack ? Theme.textPrimary : Theme.textTertiary
        onClicked: bar.vm.goBack()
    }
    AnalyzeIconButton {
        objectName: "analyzeForward"
        Accessible.name: L10n.tr("an.pirel.forward", L10n.language)
        symbol: L10n.rightToLeft ? "chevron.left" : "chevron.right"
        enabled: bar.vm.canGoForward
        tint: bar.vm.canGoForward ? Theme.textPrimary : Theme.textTertiary
        onClicked: bar.vm.goForward()
    }
    Flickable {
        id: strip
        Layout.fillWidth: true
        implicitHeight: crumbRow.implicitHeight
        contentWidth: crumbRow.implicitWidth + 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The current folder stays in view.
        onContentWidthChanged: strip.contentX = Math.max(0, strip.contentWidth - strip.width)

        Row {
            id: crumbRow
            x: 2
            spacing: 4
            AnalyzeIconButton {
                objectName: "analyzeHome"
                Accessible.name: L10n.tr("an.pirel.home", L10n.language)
                symbol: "house.fill"
                tint: bar.vm.homeIsCurrent ? Theme.infoBlue : Theme.textSecondary
                onClicked: bar.vm.goToRoot()
            }
            Repeater {
                model: bar.vm.crumbs
                delegate: Row {
                    id: crumb
                    required property var modelData
                    spacing: 4
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10
                        height: 10
                        name: L10n.rightToLeft ? "chevron.left" : "chevron.right"
                        color: Theme.textSecondary
                    }
                    ToolButton {
                        id: crumbButton
                        focusPolicy: Qt.StrongFocus
                        Accessible.name: crumb.modelData.name
                        implicitHeight: 24
                        onClicked: bar.vm.navigateTo(crumb.modelData.path)
                        background: Rectangle {
                            radius: 4
                            color: crumbButton.hovered ? Theme.glassSurfaceHover : "transparent"
                            border.color: crumbButton.visualFocus ? Theme.infoBlue : "transparent"
                        }
                        contentItem: Row {
                            spacing: 4
                            SymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 13
                                height: 13
                                name: "folder.fill"
                                color: crumb.modelData.isLast ? Theme.infoBlue : Theme.textSecondary
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: crumb.modelData.name
                                font.pixelSize: 13
                                color: crumb.modelData.isLast ? Theme.textPrimary : Theme.textTertiary
                            }
                        }
                    }
                }
            }
        }
    }
    Row {
        objectName: "analyzeColumnPicker"
        visible: !bar.vm.visualMode
        spacing: 0
        Repeater {
            model: [{ on: true, symbol: "rectangle.split.3x1", key: "an.pirel.columnMode" },
                    { on: false, symbol: "list.bullet.rectangle", key: "an.pirel.listMode" }]
            delegate: ToolButton {
                id: segment
                required property var modelData
                implicitWidth: 38
                implicitHeight: 22
                checkable: true
                checked: bar.vm.columnMode === segment.modelData.on
                focusPolicy: Qt.StrongFocus
                ToolTip.visible: hovered
                ToolTip.text: L10n.tr(segment.modelData.key, L10n.language)
                Accessible.name: ToolTip.text
                onClicked: bar.vm.columnMode = segment.modelData.on
                background: Rectangle {
                    radius: 5
                    color: segment.checked ? Theme.glassSurfaceActive : Theme.glassSurface
                    border.color: segment.visualFocus ? Theme.infoBlue : Theme.hairline
                }
                contentItem: SymbolIcon { name: segment.modelData.symbol; color: Theme.textPrimary }
            }
        }
    }
    ThemedSwitch {
        objectName: "analyzeVisualSwitch"
        text: L10n.tr("an.pirel.visualMode", L10n.language)
        font.pixelSize: 13
        checked: bar.vm.visualMode
        onToggled: bar.vm.visualMode = checked
        palette.windowText: Theme.textPrimary
    }
}
