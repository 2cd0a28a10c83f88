pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// Which metrics the tray item shows and in which order, their colour and density, with a preview of them on
// sample values.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property AppSettings settings: AppModel.settings
    objectName: "pane:menuBar"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "menubar.rectangle"
        title: L10n.tr("set.cat.menubar", L10n.language)
        subtitle: L10n.tr("menubar.metrics.hint", L10n.language)
    }

    SettingsGroup {
        title: L10n.tr("menubar.preview", L10n.language)
        footer: L10n.tr("menubar.preview.samples", L10n.language)
        MenuBarPreviewStrip {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.l
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            panes: pane.panes
            metrics: pane.settings.menuBarMetricEnabled
            theme: pane.settings.menuBarTheme
            density: pane.settings.menuBarDensity
        }
    }

    SettingsGroup {
        title: L10n.tr("menubar.metrics.title", L10n.language)
        footer: L10n.tr("menubar.metrics.footer", L10n.language)
        Repeater {
            model: pane.panes.menuMetrics
            delegate: ColumnLayout {
                id: metricRow
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 0
                SettingRow {
                    compactSpacing: true
                    title: metricRow.modelData.title
                    description: metricRow.modelData.description
                    ThemedSwitch {
                        objectName: "metricSwitch:" + metricRow.modelData.id
                        checked: pane.settings.menuBarMetricEnabled.indexOf(metricRow.modelData.id) >= 0
                        Accessible.name: metricRow.modelData.title
                        onToggled: {
                            const next = pane.panes.toggledMetrics(pane.settings.menuBarMetricEnabled, metricRow.modelData.id, checked)
                            if (next !== undefined)
                                pane.settings.menuBarMetricEnabled = next
                            checked = Qt.binding(() => pane.settings.menuBarMetricEnabled.indexOf(metricRow.modelData.id) >= 0)
                        }
                    }
                }
                RowDivider {
                    visible: metricRow.index < pane.panes.menuMetrics.length - 1
                }
            }
        }
        RowLayout {
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.s
            spacing: Theme.spacing.s
            GhostButton {
                objectName: "recommendedMetrics"
                text: L10n.tr("common.recommended", L10n.language)
                onClicked: pane.settings.menuBarMetricEnabled = pane.panes.recommendedMetrics
            }
            GhostButton {
                objectName: "deselectAllMetrics"
                text: L10n.tr("common.deselectAll", L10n.language)
                onClicked: pane.settings.menuBarMetricEnabled = []
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("menubar.appearance", L10n.language)
        SettingRow {
            title: L10n.tr("menubar.theme", L10n.language)
            description: L10n.tr("menubar.theme.body", L10n.language)
            ThemedComboBox {
                objectName: "menuBarThemePicker"
                implicitWidth: Math.max(150, implicitContentWidth + leftPadding + rightPadding)
                textRole: "text"
                valueRole: "value"
                model: [{ text: L10n.tr("menubar.theme.auto", L10n.language), value: "auto" },
                        { text: L10n.tr("menubar.theme.white", L10n.language), value: "white" },
                        { text: L10n.tr("menubar.theme.black", L10n.language), value: "black" },
                        { text: L10n.tr("menubar.theme.accent", L10n.language), value: "accent" }]
                currentIndex: pane.panes.indexOfValue(model, pane.settings.menuBarTheme)
                onActivated: pane.settings.menuBarTheme = currentValue
                Accessible.name: L10n.tr("menubar.theme", L10n.language)
            }
        }
        RowDivider {}
        SettingRow {
            title: L10n.tr("menubar.density", L10n.language)
            description: L10n.tr("menubar.density.body", L10n.language)
            SegmentedPicker {
                objectName: "densityPicker"
                choices: [{ text: L10n.tr("menubar.density.compact", L10n.language), value: "compact" },
                          { text: L10n.tr("menubar.density.regular", L10n.language), value: "regular" }]
                current: pane.settings.menuBarDensity
                onActivated: value => { pane.settings.menuBarDensity = value; }
            }
        }
    }
}
