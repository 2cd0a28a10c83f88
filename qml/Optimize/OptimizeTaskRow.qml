import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// One maintenance task: checkbox, title with risk and admin mark, the inspection's line, the last run,
// the info button that opens the task's explanation, and the state mark.
ColumnLayout {
    id: row
    required property var task
    required property OptimizeViewModel vm
    property bool expanded: false
    signal infoToggled()
    spacing: 0
    objectName: "optimizeTask:" + task.id

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: line.implicitHeight + 8
        radius: 6
        color: hover.hovered ? Theme.glassSurfaceHover : "transparent"
        HoverHandler { id: hover }
        RowLayout {
            id: line
            anchors.fill: parent
            anchors.leftMargin: Theme.spacing.m
            anchors.rightMargin: Theme.spacing.m
            spacing: Theme.spacing.m
            CleanCheckBox {
                objectName: "taskCheck:" + row.task.id
                checked: row.vm.selectedCount >= 0 && row.vm.isSelected(row.task.id)
                enabled: row.task.applicable
                onToggled: row.vm.select(row.task.id, checked)
                Accessible.name: row.task.title
            }
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                RowLayout {
                    spacing: Theme.spacing.s
                    Text {
                        text: row.task.title
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.textPrimary
                    }
                    RiskBadge { level: row.task.risk }
                    SymbolIcon {
                        visible: row.task.needsAdmin
                        implicitWidth: 10
                        implicitHeight: 10
                        name: "lock.fill"
                        color: Theme.textSecondary
                        HoverHandler { id: lockHover }
                        ToolTip.visible: lockHover.hovered
                        ToolTip.text: L10n.tr("opt.skipReason.permissionDenied", L10n.language)
                    }
                }
                Text {
                    objectName: "taskSubline:" + row.task.id
                    Layout.fillWidth: true
                    text: row.task.subline
                    // Set, so a mirrored layout starts it at the right whatever the text's own direction.
                    horizontalAlignment: Text.AlignLeft
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSize.small
                    color: row.task.applicable ? Theme.textSecondary : Theme.warning
                }
            }
            Text {
                objectName: "taskLastRun:" + row.task.id
                visible: text.length > 0
                text: row.vm.lastRunTexts[row.task.id] ?? ""
                font.pixelSize: Theme.fontSize.small
                color: Theme.textTertiary
            }
            AbstractButton {
                id: infoButton
                objectName: "taskInfo:" + row.task.id
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                implicitWidth: 18
                implicitHeight: 18
                ToolTip.visible: hovered
                ToolTip.text: L10n.tr("opt.task.moreInfo", L10n.language)
                Accessible.name: L10n.tr("opt.task.moreInfo", L10n.language)
                contentItem: SymbolIcon {
                    name: row.expanded ? "info.circle.fill" : "info.circle"
                    color: row.expanded ? Theme.infoBlue : Theme.textSecondary
                }
                onClicked: row.infoToggled()
                FocusRing {
                    controlRadius: 9
                    shown: infoButton.visualFocus
                }
            }
            SymbolIcon {
                implicitWidth: 12
                implicitHeight: 12
                name: row.task.applicable ? "checkmark.circle" : "minus.circle"
                color: row.task.applicable ? Theme.success : Theme.warning
                opacity: row.task.applicable ? 0.7 : 0.6
            }
        }
    }
    Rectangle {
        objectName: "taskDetail:" + row.task.id
        visible: row.expanded
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spacing.s
        Layout.rightMargin: Theme.spacing.s
        Layout.bottomMargin: Theme.spacing.s
        implicitHeight: detailColumn.implicitHeight + 2 * Theme.spacing.m
        color: Qt.rgba(Theme.glassSurface.r, Theme.glassSurface.g, Theme.glassSurface.b, Theme.glassSurface.a * 0.6)
        radius: 6
        ColumnLayout {
            id: detailColumn
            anchors.fill: parent
            anchors.margins: Theme.spacing.m
            spacing: Theme.spacing.s
            Repeater {
                model: [
                    { text: row.task.principle, symbol: "text.book.closed", tint: Theme.infoBlue },
                    { text: row.task.expected, symbol: "sparkles", tint: Theme.success },
                    { text: row.task.impact, symbol: "exclamationmark.triangle", tint: Theme.warning }
                ]
                RowLayout {
                    id: detailLine
                    required property var modelData
                    spacing: Theme.spacing.s
                    Layout.fillWidth: true
                    SymbolIcon {
                        implicitWidth: 10
                        implicitHeight: 10
                        name: detailLine.modelData.symbol
                        color: detailLine.modelData.tint
                    }
                    Text {
                        objectName: "taskDetailText"
                        Layout.fillWidth: true
                        text: detailLine.modelData.text
                        // Set, so a mirrored layout starts it beside its mark whatever the text's own direction.
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.fontSize.small
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
