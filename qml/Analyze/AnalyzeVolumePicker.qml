import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The volume picker: the analyzer's introduction, one row per scannable volume with its usage, and a
// button to choose any folder instead. Choosing starts a scan.
Item {
    id: picker
    objectName: "analyzeVolumePicker"
    required property AnalyzeViewModel vm

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        PageHeroHeader {
            Layout.fillWidth: true
            Layout.leftMargin: Theme.spacing.xl
            Layout.rightMargin: Theme.spacing.xl
            Layout.topMargin: Theme.spacing.l
            Layout.bottomMargin: Theme.spacing.s
            page: "analyze"
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.hairline; opacity: 0.5 }

        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: centre.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: centre
                width: parent.width
                spacing: Theme.spacing.xl

                Item { implicitHeight: 20 }
                PirelIcon { size: 72; Layout.alignment: Qt.AlignHCenter }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: L10n.tr("an.pirel.title", L10n.language)
                    font.pixelSize: 24
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 460
                    text: L10n.tr("an.empty.body", L10n.language)
                    font.pixelSize: Theme.fontSize.body
                    color: Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: rows.implicitWidth + 2 * Theme.spacing.l
                    implicitHeight: rows.implicitHeight + 2 * Theme.spacing.l
                    radius: Theme.radius.card
                    color: Theme.alpha(Theme.glassSurface, Theme.glassSurface.a * 0.4)

                    Column {
                        id: rows
                        anchors.centerIn: parent
                        spacing: Theme.spacing.s
                        Repeater {
                            model: picker.vm.volumes
                            delegate: AnalyzeVolumeRow {
                                id: volumeRow
                                required property var modelData
                                volume: volumeRow.modelData
                            }
                            onItemAdded: (index, item) => item.clicked.connect(() => picker.vm.scan(item.volume.path))
                        }
                    }
                }
                GhostButton {
                    objectName: "analyzePickFolder"
                    Layout.alignment: Qt.AlignHCenter
                    text: L10n.tr("an.pickFolder", L10n.language)
                    onClicked: {
                        // A fresh chooser for each choice; it opens itself.
                        folderDialog.source = ""
                        folderDialog.setSource("AnalyzeFolderDialog.qml", { vm: picker.vm })
                    }
                }
                Item { implicitHeight: 40 }
            }
        }
    }

    Loader {
        id: folderDialog
    }
}
