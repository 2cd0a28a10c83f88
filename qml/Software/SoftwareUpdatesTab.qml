pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The updates tab: checking, the list of newer versions (informational rows), or the up-to-date panel after
// a check that found nothing. Before the first check the panel says nothing was checked yet and offers the
// check button.
Item {
    id: tab
    required property SoftwareViewModel vm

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
            color: tab.vm.updateCheckDone ? Theme.success : Theme.textTertiary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: tab.vm.updateCheckDone ? L10n.tr("sw.upToDate", L10n.language) : L10n.tr("sw.updates.notChecked", L10n.language)
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            visible: tab.vm.updateCheckDone
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            Layout.alignment: Qt.AlignHCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: L10n.tr("sw.upToDate.detail", L10n.language)
            font.pixelSize: Theme.fontSize.body
            color: Theme.textSecondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.s
            spacing: Theme.spacing.s
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "cup.and.saucer"; color: Theme.textTertiary }
            Text { text: L10n.tr("sw.upToDate.scopeHomebrew", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "sparkles"; color: Theme.textTertiary }
            Text { text: L10n.tr("sw.upToDate.scopeSparkle", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "shippingbox"; color: Theme.textTertiary }
            Text { text: L10n.tr("sw.source.flatpak", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
            SymbolIcon { implicitWidth: 11; implicitHeight: 11; name: "square.grid.2x2"; color: Theme.textTertiary }
            Text { text: L10n.tr("sw.source.package", L10n.language); font.pixelSize: Theme.fontSize.small; color: Theme.textTertiary }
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
