pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// The processes page: every process of the snapshot, searchable by name or path and sortable, at most 200
// rows, each with the actions menu, its badges and the process menu. Starts from the status page's sort.
SubPageScaffold {
    id: page
    objectName: "processDetailPage"
    sub: "processes"
    element: ElementalThemes.fire
    poetry: L10n.tr("sub.processes.poetry", L10n.language)
    status: vm.status
    hasStatus: vm.hasStatus

    MonitorViewModel {
        id: vm
        page: "processes"
        window: page.Window.window
    }
    Component.onCompleted: vm.shown = true
    Component.onDestruction: vm.shown = false

    MonitorTableCard {
        anchors.fill: parent
        anchors.margins: Theme.spacing.xxl
        title: L10n.tr("st.processes", L10n.language)
        vm: vm
        header: RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.s
            Item { implicitWidth: 18 + 6 }
            SortColumnHeader { vm: vm; key: "name"; title: L10n.tr("mem.colProcess", L10n.language) }
            Item { Layout.fillWidth: true }
            SortColumnHeader { vm: vm; key: "cpu"; trailing: true; Layout.preferredWidth: 80; title: L10n.tr("st.processes.colCpu", L10n.language) }
            SortColumnHeader { vm: vm; key: "mem"; trailing: true; Layout.preferredWidth: 100; title: L10n.tr("st.processes.colMem", L10n.language) }
            Text {
                Layout.preferredWidth: 150 + 6
                horizontalAlignment: Text.AlignRight
                rightPadding: 6
                text: L10n.tr("st.processes.colAction", L10n.language).toUpperCase()
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.textTertiary
            }
        }
        delegate: ProcessTableRow {
            width: ListView.view.width
            vm: vm
            menu: contextMenu
            actions: actionsMenu
            detail: true
        }
    }

    ProcessActionsMenu {
        id: actionsMenu
        vm: vm
        quitItem: true
    }

    ProcessContextMenu {
        id: contextMenu
        vm: vm
    }
    ProcessQuitDialogs {
        vm: vm
    }
}
