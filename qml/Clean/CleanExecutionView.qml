import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The clean page while the confirmed selection is removed (`finished` false: the emblem, the percentage,
// a bar and the item counter) and after the run (`finished` true: the freed size, the counts, why items
// were skipped, failed or changed, and the way back, a rescan and the undo history).
Item {
    id: view
    readonly property CleanViewModel vm: AppModel.sharedCleanVM
    property bool finished: false
    signal historyRequested()

    readonly property var outcome: vm.outcome

    implicitWidth: 560
    implicitHeight: done.implicitHeight

    ColumnLayout {
        id: executing
        objectName: "cleanExecuting"
        anchors.fill: parent
        visible: !view.finished
        spacing: Theme.spacing.l

        Item { Layout.fillHeight: true }
        ElementalSigilView {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacing.s
            theme: ElementalThemes.water
            sigilState: ElementalSigilItem.Processing
            size: 110
        }
        Text {
            objectName: "executePercent"
            Layout.alignment: Qt.AlignHCenter
            text: view.vm.executePercentText
            font.pixelSize: 44
            font.weight: Font.DemiBold
            font.family: "monospace"
            color: Theme.textPrimary
        }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 320
            implicitHeight: 4
            radius: 2
            color: Theme.hairlineStrong
            Rectangle {
                anchors.left: parent.left
                width: parent.width * Math.max(0, Math.min(view.vm.executeProgress, 1))
                height: parent.height
                radius: 2
                color: Theme.infoBlue
            }
        }
        Text {
            objectName: "executeCounter"
            Layout.alignment: Qt.AlignHCenter
            text: view.vm.executeCounterText
            font.pixelSize: 11
            color: Theme.textSecondary
        }
        Item { Layout.fillHeight: true }
    }

    // After the run: centred in the page, and scrolling when the reasons below need more than its height.
    Flickable {
        id: doneScroll
        objectName: "cleanDoneScroll"
        anchors.fill: parent
        visible: view.finished
        clip: true
        contentWidth: width
        contentHeight: Math.max(height, done.implicitHeight)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: done
            objectName: "cleanDone"
            width: doneScroll.width
            height: doneScroll.contentHeight
            spacing: Theme.spacing.xl

            Item { Layout.fillHeight: true }
            ElementalSigilView {
                objectName: "doneSigil"
                Layout.alignment: Qt.AlignHCenter
                theme: ElementalThemes.water
                // The success glow only when every item went; a run that left items behind rests.
                sigilState: view.outcome.verdict === "completed" ? ElementalSigilItem.Success : ElementalSigilItem.Idle
                size: 150
            }
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Text {
                    objectName: "freedText"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.outcome.freedText
                    font.pixelSize: 56
                    font.weight: Font.DemiBold
                    font.family: "monospace"
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "sizeCaption"
                    Layout.alignment: Qt.AlignHCenter
                    text: view.outcome.sizeCaption
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
            }

            // What became of the run's own records, when one could not be saved.
            Repeater {
                model: view.outcome.notices
                delegate: Text {
                    required property string modelData
                    objectName: "resultNotice"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 480
                    text: modelData
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 11
                    color: Theme.warning
                }
            }

            // The counts: removed and skipped always, failed and changed when there are any.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacing.xl
                Repeater {
                    model: [
                        { key: "clean.result.itemsRemoved", value: view.outcome.removed, shown: true, name: "removed" },
                        { key: "clean.result.itemsSkipped", value: view.outcome.skipped, shown: true, name: "skipped" },
                        { key: "clean.result.itemsFailed", value: view.outcome.failed, shown: view.outcome.failed > 0, name: "failed" },
                        { key: "clean.result.itemsChanged", value: view.outcome.changed, shown: view.outcome.changed > 0, name: "changed" }
                    ]
                    delegate: ColumnLayout {
                        id: countCell
                        required property var modelData
                        objectName: "count:" + modelData.name
                        visible: modelData.shown
                        spacing: 2
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: countCell.modelData.value
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                            font.family: "monospace"
                            color: Theme.textPrimary
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: L10n.countLabel(countCell.modelData.key, countCell.modelData.value ?? 0, L10n.language)
                            font.pixelSize: 11
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            // Why items were left: one box per kind.
            Repeater {
                model: view.outcome.groups
                delegate: Rectangle {
                    id: box
                    required property var modelData
                    objectName: "outcome:" + modelData.kind
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 480
                    Layout.maximumWidth: 480
                    implicitHeight: lines.implicitHeight + 2 * Theme.spacing.l
                    radius: Theme.radius.card
                    color: Theme.alpha(Theme.textQuaternary, 0.3 * 0.4)
                    ColumnLayout {
                        id: lines
                        anchors.fill: parent
                        anchors.margins: Theme.spacing.l
                        spacing: Theme.spacing.xs
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.bottomMargin: 2
                            SymbolIcon {
                                implicitWidth: 11
                                implicitHeight: 11
                                name: box.modelData.symbol
                                color: Theme.infoBlue
                            }
                            Text {
                                text: box.modelData.title
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: Theme.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                text: box.modelData.countText
                                font.pixelSize: 10
                                color: Theme.textTertiary
                            }
                        }
                        Repeater {
                            model: box.modelData.entries
                            // The item's name on the first line; its reason whole, wrapped over as many lines as
                            // it needs, each line starting where the name's line does.
                            delegate: RowLayout {
                                id: entryRow
                                required property var modelData
                                objectName: "outcomeEntry"
                                Layout.fillWidth: true
                                spacing: Theme.spacing.s
                                Rectangle {
                                    Layout.alignment: Qt.AlignTop
                                    Layout.topMargin: (entryLabel.implicitHeight - height) / 2
                                    implicitWidth: 5
                                    implicitHeight: 5
                                    radius: 2.5
                                    color: Theme.alpha(Theme.token(entryRow.modelData.dotToken), 0.8)
                                }
                                Text {
                                    id: entryLabel
                                    objectName: "outcomeLabel"
                                    Layout.alignment: Qt.AlignTop
                                    text: entryRow.modelData.label
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    Layout.maximumWidth: 180
                                    font.pixelSize: 11
                                    font.weight: Font.Medium
                                    color: Theme.textPrimary
                                }
                                Text {
                                    Layout.alignment: Qt.AlignTop
                                    text: "\u2014"
                                    font.pixelSize: 11
                                    color: Theme.textTertiary
                                }
                                Text {
                                    objectName: "outcomeReason"
                                    Layout.alignment: Qt.AlignTop
                                    Layout.fillWidth: true
                                    text: entryRow.modelData.reason
                                    // Set, so a mirrored layout starts it at the right whatever the text's own
                                    // direction.
                                    horizontalAlignment: Text.AlignLeft
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 11
                                    color: Theme.textSecondary
                                }
                            }
                        }
                        Text {
                            Layout.topMargin: 2
                            visible: box.modelData.more.length > 0
                            text: box.modelData.more
                            font.pixelSize: 10
                            color: Theme.textTertiary
                        }
                    }
                }
            }

            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: Theme.spacing.m
                ProminentButton {
                    objectName: "doneButton"
                    text: L10n.tr("common.done", L10n.language)
                    onClicked: view.vm.showResultsOrIdle()
                }
                GhostButton {
                    objectName: "doneRescanButton"
                    text: L10n.tr("clean.rescan", L10n.language)
                    onClicked: view.vm.startScan()
                }
                GhostButton {
                    id: undoButton
                    objectName: "undoLastButton"
                    visible: !CleanHistoryModel.empty
                    text: L10n.tr("clean.history.undoLast", L10n.language)
                    contentItem: CleanButtonLabel {
                        symbol: "arrow.uturn.backward"
                        text: undoButton.text
                        font: undoButton.font
                    }
                    onClicked: view.historyRequested()
                }
            }
            Item { Layout.fillHeight: true }
        }
    }
}
