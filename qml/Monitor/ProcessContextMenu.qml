import QtQuick
import QtQuick.Controls
import Nerul

// The secondary-click menu of a process row: its title, quit and force quit (or the protected notice),
// reveal, bring to front, pin, and three copies. Quitting and pinning go back to the page's model.
Menu {
    id: menu
    objectName: "processMenu"
    required property MonitorViewModel vm
    /// The row, as the model describes it.
    property var row: ({})
    /// The status page pins rows; the other tables do not.
    property bool pinnable: false
    /// The network page lists the process's connections first.
    property bool connectionsItem: false
    property bool canActivate: false
    readonly property bool hasPath: (row.path || "").length > 0
    signal connectionsRequested(int pid)

    function popupFor(r: var) {
        row = r
        canActivate = vm.canBringToFront(r.pid)
        vm.selectedPid = r.pid
        popup()
    }

    MenuItem {
        visible: menu.connectionsItem
        height: visible ? implicitHeight : 0
        text: L10n.tr("net.viewConnectionRequests", L10n.language)
        onTriggered: menu.connectionsRequested(menu.row.pid)
    }
    MenuSeparator {
        visible: menu.connectionsItem
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "menuTitle"
        text: menu.row.menuTitle || ""
        enabled: false
        font.weight: Font.DemiBold
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuProtected"
        visible: menu.row.protected === true
        height: visible ? implicitHeight : 0
        enabled: false
        text: L10n.tr("proc.ctx.protected", L10n.language)
    }
    MenuItem {
        objectName: "menuQuit"
        visible: menu.row.protected === false
        height: visible ? implicitHeight : 0
        text: L10n.tr("proc.ctx.terminate", L10n.language)
        onTriggered: menu.vm.requestQuit(menu.row.pid, false, menu.row.startTime)
    }
    MenuItem {
        objectName: "menuForceQuit"
        visible: menu.row.protected === false
        height: visible ? implicitHeight : 0
        text: L10n.tr("proc.ctx.terminateForce", L10n.language)
        onTriggered: menu.vm.requestQuit(menu.row.pid, true, menu.row.startTime)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuReveal"
        visible: menu.hasPath
        height: visible ? implicitHeight : 0
        text: L10n.tr("proc.ctx.revealInFinder", L10n.language)
        onTriggered: menu.vm.reveal(menu.row.path)
    }
    MenuItem {
        objectName: "menuActivate"
        visible: menu.canActivate
        height: visible ? implicitHeight : 0
        text: L10n.tr("proc.ctx.activate", L10n.language)
        onTriggered: menu.vm.bringToFront(menu.row.pid)
    }
    MenuItem {
        objectName: "menuPin"
        visible: menu.pinnable
        height: visible ? implicitHeight : 0
        text: L10n.tr(menu.row.pinned ? "proc.ctx.unpin" : "proc.ctx.pin", L10n.language)
        onTriggered: menu.vm.togglePin(menu.row.pid)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "menuCopyPid"
        text: menu.row.copyPid || ""
        onTriggered: menu.vm.copyText(String(menu.row.pid))
    }
    MenuItem {
        objectName: "menuCopyPath"
        visible: menu.hasPath
        height: visible ? implicitHeight : 0
        text: L10n.tr("proc.ctx.copyPath", L10n.language)
        onTriggered: menu.vm.copyText(menu.row.path)
    }
    MenuItem {
        objectName: "menuCopySummary"
        text: L10n.tr("proc.ctx.copySummary", L10n.language)
        onTriggered: menu.vm.copyText(menu.row.summary)
    }
}
