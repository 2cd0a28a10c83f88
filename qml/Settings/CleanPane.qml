pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// The default deletion mode, the folders the user protects (the list the safety gate reads before every
// removal) and the folders the gate itself refuses on this computer.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property AppSettings settings: AppModel.settings
    objectName: "pane:clean"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "sparkles"
        title: L10n.tr("set.cat.clean", L10n.language)
        subtitle: L10n.tr("set.clean.subtitle", L10n.language)
    }

    SettingsGroup {
        title: L10n.tr("set.section.deletion", L10n.language)
        SettingRow {
            title: L10n.tr("set.deleteMode", L10n.language)
            description: L10n.tr("set.deleteMode.body", L10n.language)
            SegmentedPicker {
                objectName: "deleteModePicker"
                choices: [{ text: L10n.tr("set.deleteMode.trash", L10n.language), value: false },
                          { text: L10n.tr("set.deleteMode.permanent", L10n.language), value: true }]
                current: pane.settings.directDeleteEnabled
                onActivated: value => { pane.settings.directDeleteEnabled = value; }
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.userProtected", L10n.language)
        footer: L10n.tr("set.userProtected.body", L10n.language)
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.m
            spacing: Theme.spacing.s
            ThemedTextField {
                id: pathField
                objectName: "protectedPathField"
                Layout.fillWidth: true
                placeholderText: L10n.tr("set.userProtected.placeholder", L10n.language)
                onAccepted: pane.add()
                onTextEdited: error.text = ""
            }
            GhostButton {
                objectName: "addProtectedPath"
                text: L10n.tr("set.userProtected.add", L10n.language)
                enabled: pathField.text.trim().length > 0
                onClicked: pane.add()
            }
        }
        Text {
            id: error
            objectName: "protectedPathError"
            visible: text.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.s
            font.pixelSize: 11
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Text {
            visible: pane.panes.userProtectedPaths.length === 0
            Layout.leftMargin: Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.m
            text: L10n.tr("set.userProtected.none", L10n.language)
            font.pixelSize: 11
            color: Theme.textTertiary
        }
        Repeater {
            model: pane.panes.userProtectedPaths
            delegate: RowLayout {
                id: pathRow
                required property string modelData
                objectName: "userProtectedPath"
                Layout.fillWidth: true
                Layout.leftMargin: Theme.spacing.m
                Layout.rightMargin: Theme.spacing.m
                Layout.bottomMargin: Theme.spacing.s
                // The bullet before its path in reading order (at the right in a mirrored layout).
                Text {
                    text: "•"
                    font.pixelSize: 11
                    font.family: "monospace"
                    color: Theme.textPrimary
                }
                Text {
                    objectName: "userProtectedPathText"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: pathRow.modelData
                    font.pixelSize: 11
                    font.family: "monospace"
                    color: Theme.textPrimary
                    elide: Text.ElideMiddle
                }
                GhostButton {
                    objectName: "removeProtectedPath"
                    text: L10n.tr("set.userProtected.remove", L10n.language)
                    onClicked: pane.panes.removeProtectedPath(pathRow.modelData)
                }
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.protected", L10n.language)
        footer: L10n.tr("set.scanning.body", L10n.language)
        Text {
            objectName: "protectedIntro"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.m
            Layout.rightMargin: Theme.spacing.m
            Layout.topMargin: Theme.spacing.m
            text: L10n.tr("set.protected.outsideHome", L10n.language)
            horizontalAlignment: Text.AlignLeft
            font.pixelSize: 11
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
        Column {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.m
            Layout.topMargin: Theme.spacing.s
            spacing: 3
            Repeater {
                model: pane.panes.protectedLines
                // The bullet and its path as two pieces, so the bullet comes first in reading order (at the
                // right in a mirrored layout) and the path, read left to right, stands beside it.
                delegate: RowLayout {
                    id: line
                    required property string modelData
                    readonly property string text: modelData
                    objectName: "protectedLine"
                    width: parent.width
                    spacing: 4
                    Text {
                        text: "•"
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Theme.textSecondary
                    }
                    Text {
                        objectName: "protectedLinePath"
                        Layout.fillWidth: true
                        // Set, so a mirrored layout lines the paths up at the right.
                        horizontalAlignment: Text.AlignLeft
                        text: line.modelData.startsWith("• ") ? line.modelData.slice(2) : line.modelData
                        font.pixelSize: 10
                        font.family: "monospace"
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }

    function add() {
        error.text = pane.panes.addProtectedPath(pathField.text)
        if (error.text.length === 0)
            pathField.clear()
    }
}
