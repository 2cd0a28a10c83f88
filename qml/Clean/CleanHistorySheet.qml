import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The recorded cleaning runs, newest first: each with its date, size and item count, its items on demand,
// and a restore from the Trash after a confirmation. The sheet stays open after a restore; `restored`
// lets the page leave the done or cancelled view.
CleanSheet {
    id: sheet
    objectName: "historySheet"
    signal restored()

    width: 640
    height: 480
    onAboutToShow: CleanHistoryModel.resetSheetState()

    readonly property string restoreTarget: CleanHistoryModel.restoreTarget
    onRestoreTargetChanged: restoreTarget.length > 0 ? question.open() : question.close()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.l
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    text: L10n.tr("clean.history.title", L10n.language)
                    font.pixelSize: Theme.fontSize.bodyLg
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.tr("clean.history.body", L10n.language)
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: Theme.textSecondary
                }
            }
            CleanCloseButton {
                objectName: "historyClose"
                onClicked: sheet.close()
            }
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        // Centred by anchors in a frame that fills the sheet, so it stays centred whenever it is shown
        // (a layout that becomes visible after a restore would keep the width it had while hidden).
        Item {
            objectName: "historyEmpty"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: CleanHistoryModel.empty
            Column {
                objectName: "historyEmptyContent"
                anchors.centerIn: parent
                spacing: Theme.spacing.m
                SymbolIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 36
                    height: 36
                    name: "tray"
                    weight: Font.Light
                    color: Theme.textTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.tr("clean.history.empty", L10n.language)
                    font.pixelSize: Theme.fontSize.small
                    color: Theme.textSecondary
                }
            }
        }

        ListView {
            id: records
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !CleanHistoryModel.empty
            clip: true
            model: CleanHistoryModel
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            delegate: ColumnLayout {
                id: record
                required property string recordID
                required property string dateText
                required property string freedText
                required property string countText
                required property bool isTrash
                required property string modeText
                required property bool canRestore
                required property bool interrupted
                required property string modeColor
                readonly property bool expanded: CleanHistoryModel.expandedRecord === recordID
                objectName: "record:" + recordID
                width: ListView.view.width
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacing.l
                    Layout.rightMargin: Theme.spacing.l
                    Layout.topMargin: 6
                    Layout.bottomMargin: 6
                    spacing: Theme.spacing.m
                    SymbolIcon {
                        implicitWidth: 16
                        implicitHeight: 16
                        name: record.isTrash ? "trash" : "flame"
                        color: record.isTrash ? Theme.infoBlue : Theme.danger
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: Theme.spacing.s
                            Text {
                                text: record.dateText
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: Theme.textPrimary
                            }
                            Text {
                                text: record.freedText
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                font.family: "monospace"
                                color: Theme.textSecondary
                            }
                            Text {
                                text: record.countText
                                font.pixelSize: 10
                                color: Theme.textTertiary
                            }
                        }
                        Text {
                            objectName: "modeText"
                            text: record.modeText
                            font.pixelSize: 10
                            color: Theme.alpha(Theme.token(record.modeColor), 0.8)
                        }
                        Text {
                            objectName: "interruptedText"
                            visible: record.interrupted
                            text: L10n.tr("clean.history.interrupted", L10n.language)
                            font.pixelSize: 10
                            color: Theme.warning
                        }
                    }
                    AbstractButton {
                        id: expandButton
                        objectName: "expand"
                        implicitWidth: 18
                        implicitHeight: 18
                        ToolTip.visible: hovered
                        ToolTip.text: L10n.tr("clean.history.detail", L10n.language)
                        contentItem: SymbolIcon {
                            name: record.expanded ? "chevron.up.circle" : "chevron.down.circle"
                            color: Theme.textSecondary
                        }
                        onClicked: CleanHistoryModel.toggleExpanded(record.recordID)
                        Keys.onReturnPressed: expandButton.clicked()
                        Keys.onEnterPressed: expandButton.clicked()
                        FocusRing {
                            controlRadius: 9
                            shown: expandButton.visualFocus
                        }
                    }
                    ProminentButton {
                        objectName: "restoreButton"
                        visible: record.canRestore
                        topPadding: 4
                        bottomPadding: 4
                        leftPadding: Theme.spacing.m
                        rightPadding: Theme.spacing.m
                        font.pixelSize: 11
                        text: L10n.tr("clean.history.restore", L10n.language)
                        onClicked: CleanHistoryModel.restoreTarget = record.recordID
                    }
                }

                Rectangle {
                    objectName: "recordItems"
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.spacing.l
                    Layout.rightMargin: Theme.spacing.l
                    visible: record.expanded
                    implicitHeight: itemLines.implicitHeight + 2 * Theme.spacing.s
                    color: Theme.alpha(Theme.glassSurface, 0.5)
                    radius: Theme.radius.small
                    ColumnLayout {
                        id: itemLines
                        anchors.fill: parent
                        anchors.margins: Theme.spacing.s
                        spacing: 2
                        Repeater {
                            model: record.expanded ? CleanHistoryModel.items(record.recordID) : []
                            delegate: RowLayout {
                                id: line
                                required property var modelData
                                Layout.fillWidth: true
                                Text {
                                    Layout.fillWidth: true
                                    text: line.modelData.path
                                    elide: Text.ElideMiddle
                                    maximumLineCount: 1
                                    font.pixelSize: 10
                                    font.family: "monospace"
                                    color: Theme.textSecondary
                                }
                                Text {
                                    text: line.modelData.sizeText
                                    font.pixelSize: 11
                                    color: Theme.textTertiary
                                }
                            }
                        }
                        Text {
                            readonly property string more: record.expanded ? CleanHistoryModel.moreText(record.recordID) : ""
                            visible: more.length > 0
                            text: more
                            font.pixelSize: 10
                            color: Theme.textTertiary
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.topMargin: 2
                    Layout.leftMargin: Theme.spacing.l
                    implicitHeight: 1
                    color: Theme.hairline
                }
            }
        }

        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline }

        // What became of the history file itself, when it did not read whole or could not be saved.
        Text {
            objectName: "historyNotice"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.l
            Layout.rightMargin: Theme.spacing.l
            Layout.topMargin: Theme.spacing.m
            visible: text.length > 0
            text: CleanHistoryModel.noticeText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Theme.warning
        }
        // The latest outcome on lines of its own above the footer: a restore that names the new names of
        // its items runs long, and the list above gives way to it.
        Text {
            objectName: "restoreResult"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.l
            Layout.rightMargin: Theme.spacing.l
            Layout.topMargin: Theme.spacing.m
            visible: CleanHistoryModel.hasLastOutcome
            text: CleanHistoryModel.lastOutcomeText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Theme.token(CleanHistoryModel.lastOutcomeColor)
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.l
            Text {
                Layout.fillWidth: true
                text: L10n.tr("clean.history.retention", L10n.language)
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Theme.textTertiary
            }
            GhostButton {
                objectName: "historyDone"
                text: L10n.tr("common.close", L10n.language)
                onClicked: sheet.close()
            }
        }
    }

    // The restore question.
    Popup {
        id: question
        objectName: "restoreQuestion"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        padding: Theme.spacing.xl
        closePolicy: Popup.CloseOnEscape
        focus: true
        contentItem: FocusScope {
            focus: true
            Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
            Keys.onEscapePressed: question.close()
        }
        onClosed: CleanHistoryModel.restoreTarget = ""
        background: Rectangle {
            radius: Theme.radius.card
            color: Theme.spaceRaised
            border.color: Theme.hairlineStrong
            border.width: 0.5
        }
        ColumnLayout {
            spacing: Theme.spacing.l
            Text {
                objectName: "restoreQuestionText"
                Layout.maximumWidth: 360
                text: CleanHistoryModel.confirmText(CleanHistoryModel.restoreTarget)
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.fontSize.body
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                GhostButton {
                    objectName: "restoreCancel"
                    text: L10n.tr("common.cancel", L10n.language)
                    onClicked: CleanHistoryModel.restoreTarget = ""
                }
                ProminentButton {
                    objectName: "restoreConfirm"
                    tint: Theme.danger
                    text: L10n.tr("clean.history.restore", L10n.language)
                    onClicked: {
                        if (CleanHistoryModel.confirmRestore())
                            sheet.restored()
                    }
                }
            }
        }
    }
}
