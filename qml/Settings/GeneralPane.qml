pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// Language, appearance, temperature unit, reduced motion, the desktop widget and its opacity, quitting and
// launch at login, and the version. Every control writes its setting as it changes.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property AppSettings settings: AppModel.settings
    objectName: "pane:general"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "gearshape"
        title: L10n.tr("set.cat.general", L10n.language)
        subtitle: L10n.tr("set.general.subtitle", L10n.language)
    }

    SettingsGroup {
        title: L10n.tr("set.section.language", L10n.language)
        SettingRow {
            title: L10n.tr("set.language", L10n.language)
            description: L10n.tr("set.language.body", L10n.language)
            ThemedComboBox {
                objectName: "languagePicker"
                implicitWidth: Math.max(170, implicitContentWidth + leftPadding + rightPadding)
                model: pane.panes.languages
                textRole: "text"
                valueRole: "value"
                currentIndex: pane.panes.indexOfValue(pane.panes.languages, pane.settings.appLanguage)
                onActivated: pane.settings.appLanguage = currentValue
                Accessible.name: L10n.tr("set.language", L10n.language)
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.appearance", L10n.language)
        SettingRow {
            title: L10n.tr("set.appearance", L10n.language)
            description: L10n.tr("set.appearance.body", L10n.language)
            SegmentedPicker {
                objectName: "appearancePicker"
                choices: [{ text: L10n.tr("set.appearance.system", L10n.language), value: "system" },
                          { text: L10n.tr("set.appearance.dark", L10n.language), value: "dark" },
                          { text: L10n.tr("set.appearance.light", L10n.language), value: "light" }]
                current: pane.settings.appAppearance
                onActivated: value => { pane.settings.appAppearance = value; }
            }
        }
        RowDivider {}
        SettingRow {
            title: L10n.tr("set.tempUnit", L10n.language)
            description: L10n.tr("set.tempUnit.body", L10n.language)
            SegmentedPicker {
                objectName: "unitPicker"
                choices: [{ text: "°C", value: "celsius" }, { text: "°F", value: "fahrenheit" }]
                current: pane.settings.temperatureUnit
                onActivated: value => { pane.settings.temperatureUnit = value; }
            }
        }
        RowDivider {}
        SettingRow {
            title: L10n.tr("set.reduceMotion", L10n.language)
            description: L10n.tr("set.reduceMotion.body", L10n.language)
            ThemedSwitch {
                objectName: "reduceMotionSwitch"
                checked: pane.settings.reduceMotion
                onToggled: pane.settings.reduceMotion = checked
                Accessible.name: L10n.tr("set.reduceMotion", L10n.language)
            }
        }
        RowDivider {}
        SettingRow {
            title: L10n.tr("set.desktopWidget", L10n.language)
            description: L10n.tr("set.desktopWidget.body", L10n.language)
            ThemedSwitch {
                objectName: "desktopWidgetSwitch"
                checked: pane.settings.enableDesktopWidget
                onToggled: pane.settings.enableDesktopWidget = checked
                Accessible.name: L10n.tr("set.desktopWidget", L10n.language)
            }
        }
        RowDivider {
            visible: pane.settings.enableDesktopWidget
        }
        SettingRow {
            visible: pane.settings.enableDesktopWidget
            compactSpacing: true
            title: L10n.tr("set.desktopWidgetOpacity", L10n.language)
            description: L10n.tr("set.desktopWidgetOpacity.body", L10n.language)
            ThemedSlider {
                objectName: "opacitySlider"
                width: 120
                from: 0.2
                to: 1.0
                stepSize: 0.05
                snapMode: Slider.SnapAlways
                value: pane.settings.desktopWidgetOpacity
                onMoved: pane.settings.desktopWidgetOpacity = pane.panes.snap(value, from, to, stepSize)
                Accessible.name: L10n.tr("set.desktopWidgetOpacity", L10n.language)
            }
            Text {
                objectName: "opacityText"
                width: 44
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: pane.panes.wholePercent(pane.settings.desktopWidgetOpacity)
                font.pixelSize: 13
                font.weight: Font.Medium
                font.family: "monospace"
                color: Theme.textPrimary
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.system", L10n.language)
        SettingRow {
            title: L10n.tr("set.quitKeepsMenuBar", L10n.language)
            description: L10n.tr("set.quitKeepsMenuBar.body", L10n.language)
            ThemedSwitch {
                objectName: "quitKeepsSwitch"
                checked: pane.settings.quitKeepsMenuBar
                onToggled: pane.settings.quitKeepsMenuBar = checked
                Accessible.name: L10n.tr("set.quitKeepsMenuBar", L10n.language)
            }
        }
        RowDivider {}
        SettingRow {
            title: L10n.tr("set.launchAtLogin", L10n.language)
            description: L10n.tr("set.launchAtLogin.body", L10n.language)
            ThemedSwitch {
                id: launchSwitch
                objectName: "launchAtLoginSwitch"
                checked: AppModel.launchAtLogin
                // The switch always shows the agent's state: a failed change puts it back.
                onToggled: {
                    AppModel.setLaunchAtLogin(checked)
                    checked = Qt.binding(() => AppModel.launchAtLogin)
                }
                Accessible.name: L10n.tr("set.launchAtLogin", L10n.language)
            }
        }
        Text {
            objectName: "launchAtLoginError"
            visible: AppModel.launchAtLoginError.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.s
            text: AppModel.launchAtLoginError
            font.pixelSize: 11
            color: Theme.danger
            wrapMode: Text.Wrap
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.about", L10n.language)
        SettingRow {
            title: L10n.tr("set.about.version", L10n.language)
            description: L10n.tr("set.about.buildInfo", L10n.language)
            Rectangle {
                implicitWidth: version.implicitWidth + 16
                implicitHeight: version.implicitHeight + 6
                radius: height / 2
                color: Theme.alpha(Theme.infoBlue, 0.12)
                Text {
                    id: version
                    objectName: "versionBadge"
                    anchors.centerIn: parent
                    text: pane.panes.versionString
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    font.family: "monospace"
                    color: Theme.infoBlue
                }
            }
        }
    }
}
