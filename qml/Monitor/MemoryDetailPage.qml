pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// The memory page: pressure, compressed, swap and cached memory; the release card; and every process's
// memory with its growth and leak mark, searchable by name and sortable, at most 200 rows.
SubPageScaffold {
    id: page
    objectName: "memoryDetailPage"
    sub: "memory"
    element: ElementalThemes.water
    poetry: L10n.tr("sub.memory.poetry", L10n.language)
    status: vm.status
    hasStatus: vm.hasStatus

    MonitorViewModel {
        id: vm
        page: "memory"
        window: page.Window.window
    }
    readonly property var cards: vm.cards
    readonly property var memory: cards.memory
    Component.onCompleted: vm.shown = true
    Component.onDestruction: vm.shown = false

    component MiniStat: Item {
        id: mini
        property string title
        property string value
        property color tint
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        implicitHeight: miniColumn.implicitHeight + 2 * Theme.spacing.l
        GlassCardFill { anchors.fill: parent }
        ColumnLayout {
            id: miniColumn
            anchors.fill: parent
            anchors.margins: Theme.spacing.l
            spacing: Theme.spacing.xs
            Text {
                text: mini.title.toUpperCase()
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Theme.textTertiary
            }
            Text {
                text: mini.value
                font.family: "monospace"
                font.pixelSize: Theme.fontSize.titleLg
                font.weight: Font.DemiBold
                color: mini.tint
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing.xxl
        spacing: Theme.spacing.xl

        Text {
            visible: !page.memory.loaded
            text: L10n.tr("common.loading", L10n.language)
            color: Theme.textSecondary
        }
        RowLayout {
            objectName: "memoryOverview"
            visible: page.memory.loaded === true
            Layout.fillWidth: true
            spacing: Theme.spacing.l
            MiniStat { title: L10n.tr("st.pressure", L10n.language); value: page.memory.pressureFigure || ""; tint: MonitorStyle.color(page.memory.pressureTint || "") }
            MiniStat { title: L10n.tr("st.compressed", L10n.language); value: page.memory.compressed || ""; tint: Theme.infoBlue }
            MiniStat { objectName: "swapStat"; title: L10n.tr("st.swap", L10n.language); value: page.memory.swap || ""; tint: MonitorStyle.color(page.memory.swapTint || "") }
            MiniStat { title: L10n.tr("st.cached", L10n.language); value: page.memory.cached || ""; tint: Theme.success }
        }
        Item {
            objectName: "releaseCard"
            Layout.fillWidth: true
            implicitHeight: releaseRow.implicitHeight + 2 * Theme.spacing.l
            GlassCardFill { anchors.fill: parent }
            RowLayout {
                id: releaseRow
                anchors.fill: parent
                anchors.margins: Theme.spacing.l
                spacing: Theme.spacing.l
                // The texts take the room the button leaves; the result and the cooldown go under the hint,
                // where a reason of any length has the card's width to wrap in.
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacing.xs
                    Text {
                        text: L10n.tr("mem.release", L10n.language)
                        font.pixelSize: Theme.fontSize.title
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        objectName: "releaseHint"
                        Layout.fillWidth: true
                        text: vm.releaseHint
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontSize.body
                        color: Theme.textSecondary
                    }
                    RowLayout {
                        visible: vm.releasePhase === "done" || vm.releasePhase === "failed" || vm.cooldownText.length > 0
                        Layout.fillWidth: true
                        spacing: Theme.spacing.l
                        Text {
                            objectName: "releaseResult"
                            Layout.fillWidth: true
                            visible: vm.releasePhase === "done" || vm.releasePhase === "failed"
                            text: vm.releaseText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.fontSize.body
                            color: vm.releasePhase === "done" ? Theme.success : Theme.warning
                        }
                        Text {
                            visible: text.length > 0
                            text: vm.cooldownText
                            font.pixelSize: Theme.fontSize.body
                            color: Theme.textTertiary
                        }
                    }
                }
                ProminentButton {
                    objectName: "releaseButton"
                    // Off while a release runs, during the pause after one, and where none can run here
                    // (the hint beside it says why).
                    enabled: vm.canRelease
                    opacity: enabled ? 1.0 : 0.55
                    text: L10n.tr("mem.release", L10n.language)
                    tint: Theme.infoBlue
                    onClicked: vm.release()
                }
            }
        }
        MonitorTableCard {
            Layout.fillWidth: true
            Layout.fillHeight: true
            title: L10n.tr("mem.deepTitle", L10n.language)
            vm: vm
            extras: Row {
                visible: vm.leakCount > 0
                spacing: 4
                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 12
                    height: 12
                    name: "exclamationmark.triangle.fill"
                    color: Theme.warning
                }
                Text {
                    objectName: "leakBanner"
                    text: L10n.tr("mem.leakBanner", L10n.language).replace("%d", vm.leakCount)
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.warning
                }
            }
            header: RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.s
                Item { implicitWidth: 18 + 6 }
                SortColumnHeader { vm: vm; key: "name"; title: L10n.tr("mem.colProcess", L10n.language) }
                Item { Layout.fillWidth: true }
                SortColumnHeader { vm: vm; key: "memory"; trailing: true; Layout.preferredWidth: 100; title: L10n.tr("mem.colMemory", L10n.language) }
                SortColumnHeader { vm: vm; key: "growth"; trailing: true; Layout.preferredWidth: 100 + 6; title: L10n.tr("mem.colGrowth", L10n.language) }
            }
            delegate: MonitorDetailRow {
                width: ListView.view.width
                vm: vm
                menu: contextMenu
                badge: row.leak ? L10n.tr("mem.leakSuspected", L10n.language) : ""
                cells: [
                    { text: row.memory, color: "textPrimary", width: 100 },
                    { text: row.growth, color: row.growthColor, width: 100 }
                ]
            }
        }
    }

    ProcessContextMenu {
        id: contextMenu
        vm: vm
    }
    ProcessQuitDialogs {
        vm: vm
    }
}
