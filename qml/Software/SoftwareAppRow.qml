import QtQuick
import QtQuick.Layouts
import Nerul

// One application: icon, name with its system and source tags, identifier, size and last use (coloured by
// age). The whole row opens the detail sheet.
Rectangle {
    id: row
    required property int index
    required property string name
    required property string bundleId
    required property bool systemApp
    required property string sourceTag
    required property string sourceText
    required property string sizeText
    required property string lastUsedText
    required property string lastUsedTone
    required property string icon
    property bool current: false
    signal activated(int row)

    objectName: "softwareAppRow:" + bundleId
    implicitHeight: 52
    radius: Theme.radius.control
    color: mouse.containsMouse || row.current ? Theme.glassSurfaceHover : "transparent"
    Behavior on color { ColorAnimation { duration: Theme.motion.micro } }
    FocusRing { controlRadius: row.radius; shown: row.current }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.activated(row.index)
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.s
        anchors.rightMargin: Theme.spacing.s
        spacing: Theme.spacing.m

        SoftwareAppIcon {
            implicitWidth: 36
            implicitHeight: 36
            spec: row.icon
            opacity: row.systemApp ? 0.75 : 1
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            RowLayout {
                spacing: Theme.spacing.s
                Text {
                    text: row.name
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                    Layout.maximumWidth: 360
                }
                SoftwareTag {
                    visible: row.systemApp
                    text: L10n.tr("sw.systemApp", L10n.language)
                    tint: Theme.textSecondary
                    fill: Theme.glassSurfaceHover
                }
                SoftwareTag {
                    visible: row.sourceText.length > 0
                    text: row.sourceText
                    tint: row.sourceTag === "homebrew" ? Theme.warning : Theme.infoBlue
                    fill: Qt.rgba(tint.r, tint.g, tint.b, 0.12)
                    monospace: row.sourceTag === "homebrew"
                }
            }
            Text {
                Layout.fillWidth: true
                text: row.bundleId
                font.pixelSize: 10
                font.family: "monospace"
                color: Theme.textTertiary
                elide: Text.ElideMiddle
            }
        }
        ColumnLayout {
            spacing: 3
            Text {
                Layout.alignment: Qt.AlignRight
                text: row.sizeText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: "monospace"
                color: Theme.textSecondary
            }
            Text {
                Layout.alignment: Qt.AlignRight
                text: row.lastUsedText
                font.pixelSize: 10
                color: row.lastUsedTone === "recent" ? Theme.success
                       : row.lastUsedTone === "secondary" ? Theme.textSecondary
                       : row.lastUsedTone === "stale" ? Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.8)
                       : Theme.textTertiary
            }
        }
    }
}
