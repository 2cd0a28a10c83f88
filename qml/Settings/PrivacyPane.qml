pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Nerul

// Whether this user can read the home folder (Dovrek reads what its user can read) with Check Again, the
// privacy commitments, and the journal's folder.
ColumnLayout {
    id: pane
    readonly property SettingsPaneModel panes: SettingsPaneModel {}
    readonly property bool granted: AppModel.fullDiskAccessGranted
    objectName: "pane:privacy"
    spacing: Theme.spacing.xl

    PaneHeader {
        icon: "lock.shield"
        title: L10n.tr("set.cat.privacy", L10n.language)
        subtitle: L10n.tr("set.privacy.body", L10n.language)
    }

    SettingsGroup {
        title: L10n.tr("set.section.access", L10n.language)
        footer: L10n.tr("set.fda.footer", L10n.language)
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.m
            spacing: Theme.spacing.m
            SymbolIcon {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                name: pane.granted ? "checkmark.circle.fill" : "exclamationmark.triangle.fill"
                color: pane.granted ? Theme.success : Theme.warning
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "fdaTitle"
                    Layout.fillWidth: true
                    text: L10n.tr(pane.granted ? "set.fda.granted" : "set.fda.notGranted", L10n.language)
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
                Text {
                    Layout.fillWidth: true
                    text: L10n.tr(pane.granted ? "set.fda.granted.body" : "set.fda.notGranted.body", L10n.language)
                    font.pixelSize: 11
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
            }
            GhostButton {
                objectName: "fdaRecheck"
                text: L10n.tr("common.recheck", L10n.language)
                onClicked: AppModel.checkFullDiskAccess()
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.privacy.title", L10n.language)
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing.m
            spacing: Theme.spacing.m
            Repeater {
                model: pane.panes.privacyCards
                delegate: ColumnLayout {
                    id: card
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: Theme.spacing.m
                    Rectangle {
                        visible: card.index > 0
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.alpha(Theme.hairline, 0.4)
                    }
                    RowLayout {
                        objectName: "privacyCard"
                        Layout.fillWidth: true
                        Layout.topMargin: 2
                        Layout.bottomMargin: 2
                        spacing: Theme.spacing.m
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 20
                            Layout.preferredHeight: 14
                            name: card.modelData.icon
                            color: Theme.infoBlue
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 3
                            Text {
                                Layout.fillWidth: true
                                text: card.modelData.title
                                font.pixelSize: 11
                                font.weight: Font.DemiBold
                                color: Theme.textPrimary
                                wrapMode: Text.Wrap
                            }
                            Text {
                                Layout.fillWidth: true
                                text: card.modelData.content
                                font.pixelSize: 11
                                lineHeight: 1.2
                                color: Theme.textSecondary
                                wrapMode: Text.Wrap
                            }
                        }
                    }
                }
            }
        }
    }

    SettingsGroup {
        title: L10n.tr("set.section.journal", L10n.language)
        SettingRow {
            title: L10n.tr("set.journal", L10n.language)
            description: L10n.tr("set.privacy.journalBody", L10n.language)
            GhostButton {
                objectName: "showJournal"
                text: L10n.tr("set.showJournal", L10n.language)
                onClicked: RevealService.reveal(pane.panes.supportFolder)
            }
        }
    }
}
