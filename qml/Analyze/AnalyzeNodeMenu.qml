import QtQuick
import QtQuick.Controls
import Nerul

// The menu of one node: open, reveal, Quick Look (files of the child menu), move to the Trash (asks the
// page's confirmation; where the safety gate would refuse the node, not offered, with the gate's reason)
// and copy path.
Menu {
    id: menu
    required property AnalyzeViewModel vm
    /// The node, as the view model describes it (nodeInfo).
    property var node: ({})
    /// Why the gate would refuse to move the node; empty when it may go. Asked as the menu opens.
    property string refusal: ""
    /// The sidebar's menu has no Quick Look.
    property bool sidebar: false
    signal trashRequested(string path)

    function popupFor(path: string) {
        node = vm.nodeInfo(path)
        if (node.path === undefined) return
        refusal = vm.trashRefusal(path)
        popup()
    }

    MenuItem {
        text: L10n.tr("an.context.open", L10n.language)
        onTriggered: menu.vm.openPath(menu.node.path)
    }
    MenuItem {
        text: L10n.tr("an.context.reveal", L10n.language)
        onTriggered: menu.vm.revealPath(menu.node.path)
    }
    MenuItem {
        objectName: "analyzeMenuQuickLook"
        text: L10n.tr("an.context.quickLook", L10n.language)
        visible: !menu.sidebar && menu.node.isDirectory === false
        height: visible ? implicitHeight : 0
        onTriggered: menu.vm.quickLook(menu.node.path)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "analyzeMenuTrash"
        text: L10n.tr("an.context.trash", L10n.language)
        enabled: menu.refusal.length === 0
        // Dimmed where it is not offered.
        palette.windowText: enabled ? Theme.danger : Theme.textTertiary
        onTriggered: menu.trashRequested(menu.node.path)
    }
    MenuItem {
        objectName: "analyzeMenuTrashRefusal"
        visible: menu.refusal.length > 0
        height: visible ? implicitHeight : 0
        enabled: false
        text: menu.refusal
        font.pixelSize: 11
    }
    MenuItem {
        text: L10n.tr("an.context.copy", L10n.language)
        onTriggered: menu.vm.copyPath(menu.node.path)
    }
}
