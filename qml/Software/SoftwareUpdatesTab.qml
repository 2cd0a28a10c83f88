pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The updates tab: checking, the list of newer versions (informational rows), or the up-to-date panel after
// a check that found nothing, naming the sources that check consulted. Before the first check the panel says
// nothing was checked yet and offers the check button.
Item {
    id: tab
    required property SoftwareViewModel vm
    readonly property var panel: vm.updatePanel

    ColumnLayout {
        anchors.centerIn: parent
        visible: tab.vm.checkingUpdates
        spacing: Theme.spacing.m
        MiniSpinner { Layout.alignment: Qt.AlignHCenter; implicitWidth: 18; implicitHeight: 18 }
        Text { text: L10n.tr("sw.checking", L10n.language); color: Theme.textSecondary; font.pixelSize: Theme.fontSize.body }
    }

    ListView {
        id: list
        objectName: "softwareUpdateList"
        anchors.fill: parent
        anchors.margins: Theme.spacing.m
        visible: !tab.vm.checkingUpdates && tab.vm.updateCount > 0
        clip: true
        model: tab.vm.updateList
        spacing: Theme.spacing.xs
        ScrollBar.vertical: ScrollBar {}
        delegate: RowLayout {
            id: update
            required property string name
            required property string versions
            required property string sourceText
            width: list.width
            height: 44
            spacing: Theme.spacing.m
            SymbolIcon { implicitWidth: 16; implicitHeight: 16; name: "arrow.up.circle.fill"; color: Theme.infoBlue }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text { text: update.name; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.textPrimary }
                Text { text: update.versions; font.pixelSize: Theme.fontSize.small; color: Theme.textSecondary }
            }
            SoftwareTag {
                text: update.sourceText
                tint: Theme.textPrimary
                fill: Qt.rgba(Theme.infoBlue.r, Theme.infoBlue.g, Theme.infoBlue.b, 0.12)
                pixelSize: Theme.fontSize.small
            }
        }
    }

    ColumnLayout {
        objectName: "softwareUpToDate"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacing.xl, 460)
        visible: !tab.vm.checkingUpdates && tab.vm.updateCount === 0
        spacing: Theme.spacing.l
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48; implicitHeight: 48
            name: "checkmark.seal.fill"
            // Green only for a check that consulted some source.
            color: tab.vm.updateCheckDone && sources.count > 0 ? Theme.success : Theme.textTertiary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.tr(tab.panel.titleKey ?? "", L10n.language)
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            visible: (tab.panel.detailKey ?? "").length > 0
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: visible ? L10n.tr(tab.panel.detailKey, L10n.language) : ""
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
        }
        // The sources the last check consulted, and only those.
        RowLayout {
            objectName: "softwareUpdateSources"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.s
            visible: sources.count > 0
            spacing: Theme.spacing.s
            Repeater {
                id: sources
                model: tab.panel.sources ?? []
                RowLayout {
                    required property var modelData
                    spacing: Theme.spacing.xs
                    SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: parent.modelData.symbol; color: Theme.textTertiary }
                    Text { text: L10n.tr(parent.modelData.key, L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
                }
            }
        }
        GhostButton {
            objectName: "softwareCheckUpdatesPanel"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.s
            enabled: !tab.vm.checkingUpdates
            text: L10n.tr("sw.checkUpdates", L10n.language)
            onClicked: tab.vm.checkUpdates()
        }
    }
}
