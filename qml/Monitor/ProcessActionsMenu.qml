import QtQuick
import QtQuick.Controls
import Nerul

// The actions menu of a process row: pause or resume, lower or restore priority, and on the processes page
// quit. One menu per page, not per row: rows move, change process and go away as processes come and go,
// and the open menu stays with the process it was opened for. Every item names that process by its pid
// and start time, so an action reaches it wherever its row went, or the page says that it has exited.
Menu {
    id: menu
    objectName: "actionsMenu"
    required property MonitorViewModel vm
    /// The processes page offers quitting here as well.
    property bool quitItem: false
    /// The row the menu was opened for, as it was then.
    property var row: ({})

    /// Opens the menu below `button` for the process `r` shows now.
    function popupFor(r: var, button: Item) {
        row = r
        const below = button.mapToItem(menu.parent, 0, button.height)
        popup(below.x, below.y)
    }

    MenuItem {
        objectName: "pauseItem"
        text: L10n.tr(menu.row.paused ? "pm.resume" : "pm.suspend", L10n.language)
        onTriggered: menu.row.paused ? menu.vm.resume(menu.row.pid, menu.row.startTime)
                                     : menu.vm.suspend(menu.row.pid, menu.row.startTime)
    }
    MenuItem {
        objectName: "priorityItem"
        text: L10n.tr(menu.row.backgrounded ? "pm.restorePriority" : "pm.setBackground", L10n.language)
        onTriggered: menu.row.backgrounded ? menu.vm.restorePriority(menu.row.pid, menu.row.startTime)
                                           : menu.vm.setBackground(menu.row.pid, menu.row.startTime)
    }
    MenuSeparator {
        visible: menu.quitItem
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "quitItem"
        visible: menu.quitItem
        height: visible ? implicitHeight : 0
        text: L10n.tr("st.terminate", L10n.language)
        palette.windowText: Theme.danger
        onTriggered: menu.vm.requestQuit(menu.row.pid, false, menu.row.startTime)
    }
}
