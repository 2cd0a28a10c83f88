import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// One leftover: its checkbox, kind, owner, Review badge below the confirmation threshold, path, origin and
// impact, size and risk; the reason it was not moved when the last run left it. Right click reveals it.
Item {
    id: row
    required property int index
    required property string owner
    required property string kindLabel
    required property string kindSymbol
    required property bool review
    required property string path
    required property string explanation
    required property string sizeText
    required property string riskText
    required property string riskTone
    required property bool checked
    required property string failure
    signal checkToggled(int row, bool checked)
    signal revealRequested(int row)

    objectName: "leftoverRow:" + index
    implicitHeight: layout.implicitHeight + 8

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: menu.popup()
    }
    Menu {
        id: menu
        MenuItem { text: L10n.tr("common.openInFinder", L10n.language); onTriggered: row.revealRequested(row.index) }
    }
    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: Theme.spacing.m
        CleanCheckBox {
            objectName: "leftoverCheck:" + row.index
            checked: row.checked
            onToggled: row.checkToggled(row.index, checked)
        }
        SymbolIcon { implicitWidth: 16; implicitHeight: 16; Layout.preferredWidth: 24; name: row.kindSymbol; color: Theme.infoBlue }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: Theme.spacing.s
                Text { text: row.owner; font.pixelSize: 13; font.weight: Font.Medium; color: Theme.textPrimary; elide: Text.ElideRight; Layout.maximumWidth: 320 }
                Text { text: row.kindLabel; font.pixelSize: 10; color: Theme.textSecondary }
                SoftwareTag {
                    visible: row.review
                    text: L10n.tr("sw.leftovers.review", L10n.language)
                    tint: Theme.warning
                    fill: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.12)
                }
            }
            Text { Layout.fillWidth: true; text: row.path; font.pixelSize: 11; font.family: "monospace"; color: Theme.textSecondary; elide: Text.ElideMiddle }
            Text { Layout.fillWidth: true; text: row.explanation; font.pixelSize: 10; color: Theme.textTertiary; elide: Text.ElideRight }
            Text { objectName: "leftoverFailure"; Layout.fillWidth: true; visible: row.failure.length > 0; text: row.failure; font.pixelSize: 10; color: Theme.danger; elide: Text.ElideRight }
        }
        ColumnLayout {
            Layout.preferredWidth: 80
            spacing: 2
            Text { Layout.alignment: Qt.AlignRight; text: row.sizeText; font.pixelSize: 13; font.weight: Font.DemiBold; font.family: "monospace"; color: Theme.textPrimary }
            Text {
                Layout.alignment: Qt.AlignRight
                text: row.riskText
                font.pixelSize: 10
                color: row.riskTone === "safe" ? Theme.success : row.riskTone === "low" ? Theme.infoBlue : Theme.warning
            }
        }
    }
}
