import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Nerul

// The memory card of the optimize page: share of memory in use, the pressure badge, used and available
// amounts in one unit, the running run's pulsing mark or the outcome of the last one (a failure with its
// heading and its detail), and the button that frees memory, off with its reason where no release can run.
MetricCard {
    id: card
    objectName: "optimizeMemoryCard"
    required property OptimizeViewModel vm
    title: L10n.tr("opt.memoryStatus", L10n.language)

    RowLayout {
        width: parent.width
        spacing: Theme.spacing.xxl

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: Theme.spacing.s
            RowLayout {
                spacing: Theme.spacing.s
                Text {
                    objectName: "memoryPercent"
                    text: card.vm.percentText
                    font.pixelSize: Theme.fontSize.titleLg
                    font.weight: Font.DemiBold
                    font.family: "monospace"
                    color: Theme.textPrimary
                }
                Rectangle {
                    visible: card.vm.pressureLabel.length > 0
                    readonly property color tint: Theme.token(card.vm.pressureColor)
                    implicitWidth: badge.implicitWidth + 16
                    implicitHeight: badge.implicitHeight + 4
                    radius: height / 2
                    color: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
                    Text {
                        id: badge
                        objectName: "pressureBadge"
                        anchors.centerIn: parent
                        text: card.vm.pressureLabel
                        font.pixelSize: Theme.fontSize.small
                        color: parent.tint
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 6
                radius: 3
                color: Theme.glassSurfaceHover
                Rectangle {
                    anchors.left: parent.left
                    width: parent.width * Math.max(0, Math.min(1, card.vm.usedFraction))
                    height: parent.height
                    radius: 3
                    color: Theme.token(card.vm.pressureColor)
                }
            }
            RowLayout {
                spacing: Theme.spacing.l
                Text {
                    text: card.vm.usedText
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textSecondary
                }
                Text {
                    text: card.vm.availableText
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textSecondary
                }
            }
            RowLayout {
                objectName: "memoryPhaseRow"
                Layout.fillWidth: true
                visible: card.vm.memoryPhase !== "idle"
                spacing: Theme.spacing.s
                readonly property color tint: card.vm.memoryPhase === "done" ? Theme.success
                                            : card.vm.memoryPhase === "failed" ? Theme.danger : Theme.infoBlue
                MemoryFreeAnimation {
                    objectName: "memoryFreeAnimation"
                    visible: card.vm.memoryPhase === "running"
                }
                SymbolIcon {
                    visible: card.vm.memoryPhase !== "running"
                    implicitWidth: 14
                    implicitHeight: 14
                    name: card.vm.memoryPhase === "done" ? "checkmark.circle.fill" : "xmark.circle.fill"
                    color: parent.tint
                }
                Text {
                    objectName: "memoryPhaseText"
                    Layout.fillWidth: card.vm.memoryPhaseDetail.length === 0
                    text: card.vm.memoryPhaseText
                    font.pixelSize: Theme.fontSize.small
                    font.weight: card.vm.memoryPhase === "running" ? Font.Normal : Font.Medium
                    color: parent.tint
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                // A failure's detail: the reason it gave, on one line.
                Text {
                    objectName: "memoryPhaseDetail"
                    Layout.fillWidth: true
                    visible: text.length > 0
                    text: card.vm.memoryPhaseDetail
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
            // Where no release can run on this system, the reason the button is off.
            UnavailableInline {
                objectName: "freeMemoryUnavailable"
                Layout.fillWidth: true
                visible: reason.length > 0
                reason: card.vm.freeMemoryUnavailableText
            }
        }
        ProminentButton {
            objectName: "freeMemoryButton"
            Layout.alignment: Qt.AlignTop
            text: L10n.tr("opt.freeMemory", L10n.language)
            enabled: card.vm.canFreeMemory
            opacity: enabled ? 1.0 : 0.55
            onClicked: card.vm.freeMemoryNow()
            ToolTip.visible: hovered
            ToolTip.text: L10n.tr("opt.task.flushMemory.detail", L10n.language)
        }
    }
}
