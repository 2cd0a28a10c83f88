import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// How often the metrics are sampled, and the two low-battery notices with their thresholds.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property AppSettings settings: AppModel.settings
    objectName: "pane:status"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "waveform.path.ecg"
        title: L10n.tr("set.cat.status", L10n.language)
        subtitle: L10n.tr("set.status.subtitle", L10n.language)
    }

    SettingsGroup {
        title: L10n.tr("set.section.refresh", L10n.language)
        SettingRow {
            title: L10n.tr("set.refreshInterval", L10n.language)
            description: L10n.tr("set.refreshInterval.body", L10n.language)
            SegmentedPicker {
                objectName: "refreshPicker"
                choices: [{ text: "1 s", value: 1 }, { text: "2 s", value: 2 }, { text: "5 s", value: 5 }]
                current: pane.settings.refreshIntervalSec
                onActivated: value => { pane.settings.refreshIntervalSec = value; }
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.battery", L10n.language)
        footer: L10n.tr("set.batteryCare.footer", L10n.language)
        SettingRow {
            title: L10n.tr("set.batteryCare", L10n.language)
            description: L10n.tr("set.batteryCare.body", L10n.language)
            ThemedSwitch {
                objectName: "batteryCareSwitch"
                checked: pane.settings.batteryCareEnabled
                onToggled: pane.settings.batteryCareEnabled = checked
                Accessible.name: L10n.tr("set.batteryCare", L10n.language)
            }
        }
        RowDivider {
            visible: pane.settings.batteryCareEnabled
        }
        SettingRow {
            visible: pane.settings.batteryCareEnabled
            compactSpacing: true
            title: L10n.tr("set.batteryCare.threshold", L10n.language)
            description: L10n.tr("set.batteryCare.threshold.body", L10n.language)
            ThresholdStepper {
                objectName: "batteryStepper"
                panes: pane.panes
                value: pane.settings.batteryCareThreshold
                onStepped: value => { pane.settings.batteryCareThreshold = value; }
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.airpods", L10n.language)
        SettingRow {
            title: L10n.tr("set.airpodsNotify", L10n.language)
            description: pane.panes.airpodsDescription(pane.settings.airpodsThreshold, L10n.language)
            ThemedSwitch {
                objectName: "airpodsSwitch"
                checked: pane.settings.airpodsNotifyEnabled
                onToggled: pane.settings.airpodsNotifyEnabled = checked
                Accessible.name: L10n.tr("set.airpodsNotify", L10n.language)
            }
        }
        RowDivider {
            visible: pane.settings.airpodsNotifyEnabled
        }
        SettingRow {
            visible: pane.settings.airpodsNotifyEnabled
            compactSpacing: true
            title: L10n.tr("set.airpodsNotify.threshold", L10n.language)
            description: L10n.tr("set.airpodsNotify.threshold.body", L10n.language)
            ThresholdStepper {
                objectName: "airpodsStepper"
                panes: pane.panes
                value: pane.settings.airpodsThreshold
                onStepped: value => { pane.settings.airpodsThreshold = value; }
            }
        }
    }
}
