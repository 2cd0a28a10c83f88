import QtQuick
import QtQuick.Layouts
import Nerul

// The clean page while a scan runs: the water emblem, after the first 0.3 s the live progress (counters,
// rule progress, the path being scanned, the latest finds), the scan log, and pause, resume and stop.
Item {
    id: scanning
    objectName: "cleanScanning"
    readonly property CleanViewModel vm: AppModel.sharedCleanVM

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacing.l

        Item { Layout.fillHeight: true }

        ElementalSigilView {
            Layout.alignment: Qt.AlignHCenter
            Layout.bottomMargin: Theme.spacing.m
            theme: ElementalThemes.water
            sigilState: ElementalSigilItem.Scanning
            size: 120
        }

        Text {
            objectName: "scanningLine"
            Layout.alignment: Qt.AlignHCenter
            visible: !scanning.vm.showProgress
            text: L10n.tr("clean.scanning", L10n.language)
            font.pixelSize: Theme.fontSize.bodyLg
            font.weight: Font.Medium
            color: Theme.textSecondary
        }

        ColumnLayout {
            id: progressPanel
            objectName: "progressPanel"
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            visible: opacity > 0
            opacity: scanning.vm.showProgress ? 1 : 0
            spacing: Theme.spacing.m
            Behavior on opacity {
                NumberAnimation { duration: Theme.reduceMotion ? 0 : 240; easing.type: Easing.Bezier; easing.bezierCurve: Theme.motion.easeOut }
            }

            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.tr("clean.scanning", L10n.language)
                font.pixelSize: Theme.fontSize.bodyLg
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                objectName: "phaseText"
                Layout.alignment: Qt.AlignHCenter
                visible: scanning.vm.phaseText.length > 0
                text: scanning.vm.phaseText
                font.pixelSize: Theme.fontSize.small
                font.weight: Font.Medium
                color: Theme.textPrimary
            }

            // The counters.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: counters.implicitWidth + 2 * Theme.spacing.xl
                implicitHeight: counters.implicitHeight + 2 * Theme.spacing.m
                radius: 16
                color: Theme.alpha(Theme.textPrimary, 0.04)
                RowLayout {
                    id: counters
                    anchors.centerIn: parent
                    spacing: 0
                    ColumnLayout {
                        Layout.minimumWidth: 140
                        spacing: 4
                        Row {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 3
                            Text {
                                id: itemsCounter
                                objectName: "itemsCounter"
                                text: L10n.integer(scanning.vm.itemsFound, L10n.language)
                                font.pixelSize: 30
                                font.bold: true
                                color: Theme.textPrimary
                            }
                            Text {
                                anchors.baseline: itemsCounter.baseline
                                objectName: "itemsUnit"
                                text: L10n.itemUnit(scanning.vm.itemsFound, L10n.language)
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                color: Theme.textSecondary
                            }
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: L10n.tr("clean.found.items", L10n.language)
                            font.pixelSize: 11
                            color: Theme.textTertiary
                        }
                    }
                    Rectangle {
                        Layout.leftMargin: Theme.spacing.l
                        Layout.rightMargin: Theme.spacing.l
                        implicitWidth: 1
                        implicitHeight: 38
                        color: Theme.hairlineStrong
                    }
                    ColumnLayout {
                        Layout.minimumWidth: 160
                        spacing: 4
                        Text {
                            objectName: "bytesCounter"
                            Layout.alignment: Qt.AlignHCenter
                            text: scanning.vm.bytesFoundText
                            font.pixelSize: 30
                            font.bold: true
                            color: Theme.infoBlue
                        }
                        Text {
                            Layout.alignment: Qt.AlignHCenter
                            text: L10n.tr("clean.found.bytes", L10n.language)
                            font.pixelSize: 11
                            color: Theme.textTertiary
                        }
                    }
                }
            }

            // The rule progress.
            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.fillWidth: false
                Layout.preferredWidth: Math.min(420, scanning.width - 2 * Theme.spacing.xl)
                spacing: 4
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: Theme.hairlineStrong
                    Rectangle {
                        objectName: "ruleBar"
                        anchors.left: parent.left
                        width: parent.width * Math.min(scanning.vm.ruleFraction, 1)
                        height: parent.height
                        radius: 2
                        color: Theme.infoBlue
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: scanning.vm.ruleProgressText
                        font.pixelSize: 11
                        color: Theme.textTertiary
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        objectName: "rulePercent"
                        text: scanning.vm.rulePercentText
                        font.pixelSize: 11
                        color: Theme.textTertiary
                    }
                }
            }

            Text {
                objectName: "scanPath"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: Math.min(480, scanning.width - 2 * Theme.spacing.xl)
                visible: scanning.vm.currentScanPath.length > 0
                text: scanning.vm.currentScanPath
                elide: Text.ElideMiddle
                maximumLineCount: 1
                font.pixelSize: 11
                font.family: "monospace"
                color: Theme.textTertiary
            }

            // The latest finds.
            Rectangle {
                objectName: "recentFinds"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: Math.min(420, scanning.width - 2 * Theme.spacing.xl)
                implicitHeight: finds.implicitHeight + 2 * Theme.spacing.m
                visible: scanning.vm.recentFindRows.length > 0
                radius: Theme.radius.control
                color: Theme.glassSurface
                ColumnLayout {
                    id: finds
                    anchors.fill: parent
                    anchors.margins: Theme.spacing.m
                    spacing: 3
                    Text {
                        text: L10n.tr("clean.recentFinds", L10n.language)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.textSecondary
                    }
                    Repeater {
                        model: scanning.vm.recentFindRows
                        delegate: RowLayout {
                            id: find
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: Theme.spacing.s
                            opacity: modelData.opacity
                            SymbolIcon {
                                implicitWidth: 10
                                implicitHeight: 10
                                name: "doc.badge.clock"
                                color: Theme.alpha(Theme.success, 0.8)
                            }
                            Text {
                                Layout.fillWidth: true
                                text: find.modelData.name
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                font.pixelSize: 11
                                color: Theme.textPrimary
                            }
                            Text {
                                text: find.modelData.sizeText
                                font.pixelSize: 11
                                color: Theme.textSecondary
                            }
                        }
                    }
                }
            }

            // The scan log.
            ColumnLayout {
                objectName: "liveLog"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.xl
                Layout.rightMargin: Theme.spacing.xl
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        text: L10n.tr("clean.log.title", L10n.language)
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.textSecondary
                    }
                    Item { Layout.fillWidth: true }
                    Text {
                        text: scanning.vm.completedRules + " / " + scanning.vm.totalRules
                        font.pixelSize: 11
                        color: Theme.textTertiary
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 120
                    radius: 8
                    color: Theme.alpha(Theme.textQuaternary, 0.4 * 0.4)
                    ListView {
                        id: logList
                        objectName: "logList"
                        anchors.fill: parent
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        anchors.topMargin: 8
                        anchors.bottomMargin: 8
                        clip: true
                        spacing: 3
                        model: scanning.vm.logLines
                        delegate: Text {
                            required property string modelData
                            required property int index
                            width: ListView.view.width
                            text: modelData
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 11
                            font.family: "monospace"
                            color: index === ListView.view.count - 1 ? Theme.textPrimary : Theme.textSecondary
                        }
                        onCountChanged: if (count > 0) positionViewAtEnd()
                    }
                }
            }
        }

        // Pause, resume, stop.
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: Theme.spacing.m
            ProminentButton {
                id: resumeButton
                objectName: "resumeButton"
                visible: scanning.vm.isPaused
                text: L10n.tr("clean.resume", L10n.language)
                contentItem: CleanButtonLabel {
                    symbol: "play.fill"
                    text: resumeButton.text
                    font: resumeButton.font
                    color: "white"
                }
                onClicked: scanning.vm.resumeScan()
            }
            GhostButton {
                objectName: "pauseButton"
                visible: !scanning.vm.isPaused
                text: L10n.tr("clean.pause", L10n.language)
                onClicked: scanning.vm.pauseScan()
            }
            GhostButton {
                id: stopButton
                objectName: "stopButton"
                text: L10n.tr("clean.stop", L10n.language)
                contentItem: Text {
                    text: stopButton.text
                    font: stopButton.font
                    color: Theme.danger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                onClicked: scanning.vm.cancelScan()
            }
            MiniSpinner {
                objectName: "scanSpinner"
                implicitWidth: 15
                implicitHeight: 15
                visible: scanning.vm.phaseText.length > 0 && !scanning.vm.isPaused
            }
        }

        Item { Layout.fillHeight: true }
    }
}
