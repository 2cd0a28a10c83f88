pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The threshold alerts: the global switch, and for each watched metric whether it is watched, its
// threshold, how the user is told (with how a tray alert is shown) and how long before telling again. Written
// to the alert engine at once.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property var rows: panes.alertRows
    objectName: "pane:alerts"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "bell.badge"
        title: L10n.tr("alert.paneTitle", L10n.language)
        subtitle: L10n.tr("alert.paneSubtitle", L10n.language)
    }

    SettingsGroup {
        SettingRow {
            title: L10n.tr("alert.globalEnable", L10n.language)
            description: L10n.tr("alert.globalDesc", L10n.language)
            ThemedSwitch {
                objectName: "alertsSwitch"
                checked: pane.panes.alertsEnabled
                onToggled: pane.panes.alertsEnabled = checked
                Accessible.name: L10n.tr("alert.globalEnable", L10n.language)
            }
        }
    }

    SettingsGroup {
        visible: pane.panes.alertsEnabled
        title: L10n.tr("alert.paneTitle", L10n.language)
        // One block per category, made once: a change of a setting changes what the blocks show, never the
        // blocks, so the slider being dragged keeps the pointer and the keyboard focus.
        Repeater {
            model: pane.rows.length
            delegate: ColumnLayout {
                id: block
                required property int index
                readonly property var modelData: pane.rows[index]
                objectName: "alertBlock:" + modelData.raw
                Layout.fillWidth: true
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: Theme.spacing.m
                    Layout.bottomMargin: Theme.spacing.m
                    Layout.leftMargin: Theme.spacing.l
                    Layout.rightMargin: Theme.spacing.l
                    spacing: Theme.spacing.s
                    RowLayout {
                        Layout.fillWidth: true
                        SymbolIcon {
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 14
                            name: block.modelData.icon
                            color: Theme.infoBlue
                        }
                        Text {
                            text: block.modelData.title
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            color: Theme.textPrimary
                        }
                        Text {
                            objectName: "alertNote"
                            visible: block.modelData.note.length > 0
                            Layout.fillWidth: true
                            text: block.modelData.note
                            // Set, so a mirrored layout starts it at the right whatever the text's own
                            // direction.
                            horizontalAlignment: Text.AlignLeft
                            font.pixelSize: 11
                            color: Theme.textSecondary
                            elide: Text.ElideRight
                        }
                        Item {
                            Layout.fillWidth: true
                            visible: block.modelData.note.length === 0
                        }
                        ThemedSwitch {
                            objectName: "alertEnabled"
                            checked: block.modelData.enabled
                            onToggled: pane.panes.setAlert(block.modelData.raw, "enabled", checked)
                            Accessible.name: block.modelData.title
                        }
                    }
                    RowLayout {
                        visible: block.modelData.enabled
                        Layout.leftMargin: 24
                        Layout.topMargin: 4
                        spacing: Theme.spacing.xl
                        ColumnLayout {
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            RowLayout {
                                Layout.preferredHeight: 16
                                Text {
                                    text: L10n.tr("alert.thresholdLabel", L10n.language)
                                    font.pixelSize: 11
                                    color: Theme.textSecondary
                                }
                                Item { Layout.fillWidth: true }
                                Text {
                                    objectName: "thresholdText"
                                    text: block.modelData.thresholdText
                                    font.pixelSize: 12
                                    font.bold: true
                                    font.family: "monospace"
                                    color: Theme.infoBlue
                                }
                            }
                            ThemedSlider {
                                objectName: "thresholdSlider"
                                implicitWidth: 180
                                from: block.modelData.min
                                to: block.modelData.max
                                stepSize: 1
                                snapMode: Slider.SnapAlways
                                value: block.modelData.threshold
                                onMoved: pane.panes.setAlert(block.modelData.raw, "threshold", value)
                                Accessible.name: L10n.tr("alert.thresholdLabel", L10n.language)
                            }
                        }
                        ColumnLayout {
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            Text {
                                Layout.preferredHeight: 16
                                text: L10n.tr("alert.channel", L10n.language)
                                font.pixelSize: 11
                                color: Theme.textSecondary
                            }
                            ThemedComboBox {
                                objectName: "channelPicker"
                                implicitWidth: Math.max(140, implicitContentWidth + leftPadding + rightPadding)
                                model: pane.panes.channels
                                textRole: "text"
                                valueRole: "value"
                                currentIndex: pane.panes.indexOfValue(pane.panes.channels, block.modelData.channel)
                                onActivated: pane.panes.setAlert(block.modelData.raw, "channel", currentValue)
                                Accessible.name: L10n.tr("alert.channel", L10n.language)
                            }
                        }
                        ColumnLayout {
                            Layout.alignment: Qt.AlignTop
                            spacing: 4
                            Text {
                                Layout.preferredHeight: 16
                                text: L10n.tr("alert.cooldown", L10n.language)
                                font.pixelSize: 11
                                color: Theme.textSecondary
                            }
                            ThemedComboBox {
                                objectName: "cooldownPicker"
                                implicitWidth: Math.max(110, implicitContentWidth + leftPadding + rightPadding)
                                model: pane.panes.cooldowns
                                textRole: "text"
                                valueRole: "value"
                                currentIndex: pane.panes.indexOfValue(pane.panes.cooldowns, block.modelData.cooldown)
                                onActivated: pane.panes.setAlert(block.modelData.raw, "cooldown", currentValue)
                                Accessible.name: L10n.tr("alert.cooldown", L10n.language)
                            }
                        }
                    }
                    // How a tray alert reaches the user, under the channel it belongs to.
                    RowLayout {
                        objectName: "channelNote"
                        visible: block.modelData.enabled && block.modelData.channelNote.length > 0
                        Layout.fillWidth: true
                        Layout.leftMargin: 24
                        spacing: 6
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            Layout.preferredWidth: 12
                            Layout.preferredHeight: 12
                            name: "info.circle"
                            color: Theme.textTertiary
                        }
                        Text {
                            objectName: "channelNoteText"
                            Layout.fillWidth: true
                            text: block.modelData.channelNote
                            wrapMode: Text.WordWrap
                            font.pixelSize: 11
                            color: Theme.textSecondary
                        }
                    }
                }
                RowDivider {
                    visible: block.index < pane.panes.alertRows.length - 1
                }
            }
        }
    }
}
