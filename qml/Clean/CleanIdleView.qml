import QtQuick
import QtQuick.Layouts
import Nerul

// The clean page before any scan: the header with the last scan's status and the way into the undo
// history, and in the middle the last scan's size and the button that starts a scan.
Item {
    id: idle
    objectName: "cleanIdle"
    readonly property CleanViewModel vm: AppModel.sharedCleanVM
    signal historyRequested()

    // The last scan's age follows the clock while it is on screen (not hidden to the tray or minimized).
    Binding {
        target: idle.vm
        property: "lastScanShown"
        value: idle.visible && idle.Window.visibility !== Window.Hidden && idle.Window.visibility !== Window.Minimized
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The header, with the history button at its trailing edge.
        Item {
            Layout.fillWidth: true
            implicitHeight: idleHeader.implicitHeight + 2 * Theme.spacing.l
            PageHeroHeader {
                id: idleHeader
                objectName: "cleanIdleHeader"
                anchors.fill: parent
                anchors.leftMargin: Theme.spacing.xl
                anchors.rightMargin: Theme.spacing.xl + historyButton.width + Theme.spacing.m
                anchors.topMargin: Theme.spacing.l
                anchors.bottomMargin: Theme.spacing.l
                page: "clean"
                status: idle.vm.heroStatus
            }
            GhostButton {
                id: historyButton
                objectName: "historyButton"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacing.xl
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.tr("clean.history.title", L10n.language)
                opacity: CleanHistoryModel.empty ? 0.4 : 1.0
                contentItem: CleanButtonLabel {
                    symbol: "arrow.uturn.backward.circle"
                    text: historyButton.text
                    font: historyButton.font
                }
                onClicked: idle.historyRequested()
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.hairline
            opacity: 0.5
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: centre.implicitHeight + 2 * Theme.spacing.xxl

            ColumnLayout {
                id: centre
                anchors.centerIn: parent
                width: parent.width - 2 * Theme.spacing.xxl
                spacing: Theme.spacing.xl

                Text {
                    objectName: "idleLine"
                    Layout.fillWidth: true
                    text: idle.vm.idleLine
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textSecondary
                }
                ProminentButton {
                    id: scanButton
                    objectName: "scanButton"
                    Layout.alignment: Qt.AlignHCenter
                    leftPadding: Theme.spacing.xxl
                    rightPadding: Theme.spacing.xxl
                    text: L10n.tr("clean.scan", L10n.language)
                    font.weight: Font.DemiBold
                    contentItem: CleanButtonLabel {
                        symbol: "sparkles"
                        text: scanButton.text
                        font: scanButton.font
                        color: "white"
                    }
                    onClicked: idle.vm.startScan()
                }
                Text {
                    Layout.fillWidth: true
                    objectName: "idleRuleLine"
                    text: idle.vm.ruleDescriptionText("usercache", L10n.language)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font.pixelSize: 11
                    color: Theme.textTertiary
                }
            }
        }
    }
}
