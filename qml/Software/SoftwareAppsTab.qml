pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Nerul

// The applications tab: eight placeholder rows while the first inventory loads, the shown applications
// (filtered and ordered by the view model), or a placeholder when nothing was found. A row opens the
// application's detail sheet (click, Return or Space).
Item {
    id: tab
    required property SoftwareViewModel vm

    Column {
        objectName: "softwareSkeleton"
        visible: tab.vm.loading && tab.vm.appCount === 0
        anchors.fill: parent
        Repeater {
            model: 8
            Row {
                x: Theme.spacing.xl
                spacing: Theme.spacing.m
                topPadding: Theme.spacing.s
                bottomPadding: Theme.spacing.s
                Rectangle { width: 36; height: 36; radius: 8; color: Theme.glassSurfaceHover }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Rectangle { width: 120 + Math.random() * 100; height: 11; radius: 3; color: Theme.glassSurfaceHover }
                    Rectangle { width: 80 + Math.random() * 80; height: 8; radius: 3; color: Theme.glassSurface }
                }
            }
        }
    }

    EmptyStateView {
        anchors.fill: parent
        visible: !tab.vm.loading && tab.vm.appCount === 0
        icon: "hourglass"
        title: L10n.tr("common.loading", L10n.language)
        message: ""
    }

    ListView {
        id: list
        objectName: "softwareAppList"
        anchors.fill: parent
        anchors.margins: Theme.spacing.s
        visible: tab.vm.appCount > 0
        clip: true
        model: tab.vm.appList
        keyNavigationEnabled: true
        activeFocusOnTab: true
        highlightFollowsCurrentItem: false
        ScrollBar.vertical: ScrollBar {}
        delegate: SoftwareAppRow {
            width: list.width
            current: ListView.isCurrentItem && list.activeFocus
            onActivated: (row) => tab.vm.selectRow(row)
        }
        Keys.onReturnPressed: tab.vm.selectRow(currentIndex)
        Keys.onSpacePressed: tab.vm.selectRow(currentIndex)
    }
}
