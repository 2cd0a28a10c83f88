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

    component IconButton: ToolButton {
        id: b
        property string symbol
        property color tint: Theme.textSecondary
        implicitWidth: 24
        implicitHeight: 24
        focusPolicy: Qt.StrongFocus
        background: Rectangle {
            radius: 4
            color: b.hovered ? Theme.glassSurfaceHover : "transparent"
            border.color: b.visualFocus ? Theme.infoBlue : "transparent"
        }
        contentItem: SymbolIcon { name: b.symbol; color: b.tint }
    }

    IconButton {
        objectName: "analyzeBack"
        symbol: "chevron.left"
        enabled: bar.vm.canGoBack
        tint: bar.vm.canGoBack ? Theme.textPrimary : Theme.textTertiary
        onClicked: bar.vm.goBack()
    }
    IconButton {
        objectName: "analyzeForward"
        symbol: "chevron.right"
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
        onContentWidthChanged: contentX = Math.max(0, contentWidth - width)

        Row {
            id: crumbRow
            x: 2
            spacing: 4
            IconButton {
                objectName: "analyzeHome"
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
                        name: "chevron.right"
                        color: Theme.textSecondary
                    }
                    ToolButton {
                        focusPolicy: Qt.StrongFocus
                        implicitHeight: 24
                        onClicked: bar.vm.navigateTo(crumb.modelData.path)
                        background: Rectangle {
                            radius: 4
                            color: parent.hovered ? Theme.glassSurfaceHover : "transparent"
                            border.color: parent.visualFocus ? Theme.infoBlue : "transparent"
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
            model: [{ on: true, symbol: "rectangle.split.3x1" }, { on: false, symbol: "list.bullet.rectangle" }]
            delegate: ToolButton {
                required property var modelData
                implicitWidth: 38
                implicitHeight: 22
                checkable: true
                checked: bar.vm.columnMode === modelData.on
                focusPolicy: Qt.StrongFocus
                ToolTip.visible: hovered
                ToolTip.text: L10n.tr("an.pirel.columnMode", L10n.language)
                onClicked: bar.vm.columnMode = modelData.on
                background: Rectangle {
                    radius: 5
                    color: parent.checked ? Theme.glassSurfaceActive : Theme.glassSurface
                    border.color: parent.visualFocus ? Theme.infoBlue : Theme.hairline
                }
                contentItem: SymbolIcon { name: modelData.symbol; color: Theme.textPrimary }
            }
        }
    }
    Switch {
        objectName: "analyzeVisualSwitch"
        text: L10n.tr("an.pirel.visualMode", L10n.language)
        font.pixelSize: 13
        checked: bar.vm.visualMode
        onToggled: bar.vm.visualMode = checked
        palette.windowText: Theme.textPrimary
    }
}
