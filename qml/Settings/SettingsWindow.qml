pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The settings window: the six categories in a sidebar, the chosen one's pane beside it, and Done. Every
// control applies its setting at once; Done, Return (outside a text field), Escape and Ctrl+W only close
// the window, which is only ever hidden. Each opening starts on the general pane, or on the one that
// "debug.settingsPane" names.
Window {
    id: settingsWindow
    objectName: "settings"
    title: L10n.title("common.settings", L10n.language)
    width: 960
    height: 640
    minimumWidth: 920
    minimumHeight: 580
    visible: false
    color: Theme.spaceDeep

    property string selected: "general"
    readonly property SettingsPaneModel panes: paneModel

    // Right-to-left languages mirror the window as they do the main window.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    SettingsPaneModel {
        id: paneModel
    }

    function indexOf(raw: string): int {
        for (let i = 0; i < paneModel.categories.length; ++i)
            if (paneModel.categories[i].raw === raw)
                return i
        return 0
    }

    // Each pane opens at its top, with its title and first switch in view, whatever the pane before it
    // was scrolled to.
    function scrollToTop() {
        (detailScroll.contentItem as Flickable).contentY = 0
    }
    onVisibleChanged: if (visible) {
        selected = paneModel.preselected
        scrollToTop()
    }
    onSelectedChanged: {
        sidebar.currentIndex = indexOf(selected)
        scrollToTop()
    }
    // A control that takes the keyboard focus is scrolled into view.
    Component.onCompleted: KeyboardNavigation.follow(settingsWindow)

    WindowBackdrop {
        anchors.fill: parent
    }

    // Escape and Ctrl+W close the window (the settings window is only ever hidden).
    Shortcut {
        sequences: ["Ctrl+W", "Escape"]
        context: Qt.WindowShortcut
        onActivated: settingsWindow.close()
    }
    // Return is the Done button's, except in a text field, where it confirms the field, and in the list of
    // panes, where it chooses the pane.
    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        enabled: !(settingsWindow.activeFocusItem instanceof TextInput) && !sidebar.activeFocus
        onActivated: settingsWindow.close()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // Sidebar.
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 220
            Layout.minimumWidth: 200
            color: Theme.sidebarBg
            ListView {
                id: sidebar
                objectName: "settingsSidebar"
                anchors.fill: parent
                anchors.margins: Theme.spacing.s
                anchors.topMargin: Theme.spacing.l
                spacing: 2
                model: paneModel.categories
                // Tab reaches the list; the arrows move through it and choose the pane they land on.
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                // The selection follows the current row only while the keyboard moves it: a model made anew
                // (another language) puts the current row back on the selection instead.
                Component.onCompleted: currentIndex = settingsWindow.indexOf(settingsWindow.selected)
                onModelChanged: currentIndex = settingsWindow.indexOf(settingsWindow.selected)
                onCurrentIndexChanged: if (activeFocus && currentIndex >= 0) settingsWindow.selected = paneModel.categories[currentIndex].raw
                function chooseCurrent() {
                    if (currentIndex >= 0)
                        settingsWindow.selected = paneModel.categories[currentIndex].raw
                }
                Keys.onReturnPressed: chooseCurrent()
                Keys.onEnterPressed: chooseCurrent()
                Keys.onSpacePressed: chooseCurrent()
                delegate: ItemDelegate {
                    id: categoryRow
                    required property var modelData
                    required property int index
                    readonly property bool current: settingsWindow.selected === modelData.raw
                    objectName: "category:" + modelData.raw
                    width: ListView.view.width
                    topPadding: 3 + Theme.spacing.s
                    bottomPadding: 3 + Theme.spacing.s
                    Accessible.name: modelData.title
                    Accessible.role: Accessible.ListItem
                    Accessible.selected: current
                    onClicked: settingsWindow.selected = modelData.raw
                    contentItem: RowLayout {
                        spacing: Theme.spacing.s
                        SymbolIcon {
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 14
                            name: categoryRow.modelData.icon
                            color: categoryRow.current ? Theme.infoBlue : Theme.textSecondary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: categoryRow.modelData.title
                            horizontalAlignment: Text.AlignLeft
                            font.pixelSize: 13
                            font.weight: categoryRow.current ? Font.DemiBold : Font.Normal
                            color: Theme.textPrimary
                            elide: Text.ElideRight
                        }
                    }
                    background: Rectangle {
                        radius: Theme.radius.small
                        color: categoryRow.current ? Theme.glassSurfaceActive : categoryRow.hovered ? Theme.glassSurfaceHover : "transparent"
                        FocusRing {
                            objectName: "categoryFocusRing"
                            control: categoryRow
                            controlRadius: Theme.radius.small
                            shown: sidebar.activeFocus && categoryRow.ListView.isCurrentItem
                        }
                    }
                }
            }
        }

        // Detail column and Done bar.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ScrollView {
                id: detailScroll
                objectName: "settingsDetail"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                // The pane at its own height, with room below it: a pane made taller than its content would
                // spread the difference between its groups.
                contentHeight: paneLoader.y + paneLoader.implicitHeight + 80
                Loader {
                    id: paneLoader
                    objectName: "paneLoader"
                    x: Theme.spacing.xxl
                    y: Theme.spacing.xxl
                    width: detailScroll.availableWidth - 2 * Theme.spacing.xxl
                    height: implicitHeight
                    // A pane shown again starts afresh from its stored settings.
                    source: "qrc:/qt-project.org/imports/Nerul/Settings/" + (settingsWindow.selected === "clean" ? "CleanPane"
                            : settingsWindow.selected === "status" ? "StatusPane"
                            : settingsWindow.selected === "menuBar" ? "MenuBarPane"
                            : settingsWindow.selected === "alerts" ? "AlertsPane"
                            : settingsWindow.selected === "privacy" ? "PrivacyPane"
                            : "GeneralPane") + ".qml"
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: doneRow.implicitHeight + 2 * Theme.spacing.l
                color: Theme.spaceMid
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.hairline
                }
                RowLayout {
                    id: doneRow
                    anchors.fill: parent
                    anchors.margins: Theme.spacing.l
                    Item { Layout.fillWidth: true }
                    ProminentButton {
                        objectName: "settingsDone"
                        text: L10n.tr("common.done", L10n.language)
                        onClicked: settingsWindow.close()
                    }
                }
            }
        }
    }
}
