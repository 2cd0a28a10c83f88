pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The folder chooser of the volume picker, opened as soon as it is made. The path field holds the folder
// a scan starts from: it shows the folder listed, takes a typed path, and takes the path of a row that is
// chosen; a double click (or Return in the list) opens a row's folder. Open, or Return in the path field,
// scans the folder the field names; a path that names no folder says so and keeps the chooser open.
CleanSheet {
    id: dialog
    objectName: "analyzeFolderDialog"
    required property AnalyzeViewModel vm
    presented: true
    width: 560
    height: 480

    // The field says what the error is about; typing again clears it.
    property bool showsError: false

    function showFolder(path) {
        chooser.folder = path
        shown()
    }
    function goUp() {
        chooser.goUp()
        shown()
    }
    // A folder was listed: no row is chosen, the field names the folder.
    function shown() {
        list.currentIndex = -1
        pathField.text = chooser.folder
        showsError = false
    }
    function choose(row) {
        list.currentIndex = row
        pathField.text = chooser.pathAt(row)
        showsError = false
    }
    function accept() {
        const path = chooser.resolve(pathField.text)
        if (path.length === 0) {
            showsError = true
            return
        }
        dialog.close()
        dialog.vm.scan(path)
    }

    AnalyzeFolderChooser {
        id: chooser
        homeFolder: dialog.vm.homeFolder
    }
    Component.onCompleted: showFolder(dialog.vm.homeFolder)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: Theme.spacing.xl
        spacing: Theme.spacing.m

        Text {
            text: L10n.tr("an.folderPicker.title", L10n.language)
            font.pixelSize: Theme.fontSize.title
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.s
            AnalyzeIconButton {
                objectName: "analyzeFolderUp"
                symbol: "arrow.up"
                enabled: chooser.canGoUp
                onClicked: dialog.goUp()
            }
            AnalyzeIconButton {
                objectName: "analyzeFolderHome"
                symbol: "house.fill"
                onClicked: dialog.showFolder(chooser.homeFolder)
            }
            ThemedTextField {
                id: pathField
                objectName: "analyzeFolderPath"
                Layout.fillWidth: true
                focus: true
                font.family: "monospace"
                selectByMouse: true
                onTextEdited: dialog.showsError = false
                onAccepted: dialog.accept()
            }
        }
        Text {
            objectName: "analyzeFolderError"
            Layout.fillWidth: true
            visible: dialog.showsError
            text: L10n.tr("an.folderPicker.notFolder", L10n.language)
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.WordWrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: Theme.radius.control
            color: Theme.alpha(Theme.glassSurface, Theme.glassSurface.a * 0.6)
            border.color: Theme.hairline
            border.width: 0.5
            clip: true

            ListView {
                id: list
                objectName: "analyzeFolderList"
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                model: chooser.names
                // Nothing is chosen until the user chooses: the path field names the folder listed.
                currentIndex: -1
                keyNavigationEnabled: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                highlightMoveDuration: 0
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                onCurrentIndexChanged: if (currentIndex >= 0 && activeFocus) dialog.choose(currentIndex)
                Keys.onReturnPressed: if (currentIndex >= 0) dialog.showFolder(chooser.pathAt(currentIndex))
                Keys.onEnterPressed: if (currentIndex >= 0) dialog.showFolder(chooser.pathAt(currentIndex))

                delegate: Rectangle {
                    id: row
                    required property int index
                    required property string modelData
                    readonly property string name: row.modelData
                    width: ListView.view.width
                    implicitHeight: 28
                    color: row.ListView.isCurrentItem ? Theme.alpha(Theme.infoBlue, 0.22)
                                                  : (rowHover.hovered ? Theme.glassSurfaceHover : "transparent")
                    HoverHandler { id: rowHover }
                    TapHandler {
                        onTapped: dialog.choose(row.index)
                        // The list is read again, which takes this row away: not from inside its own handler.
                        onDoubleTapped: {
                            const path = chooser.pathAt(row.index)
                            Qt.callLater(() => dialog.showFolder(path))
                        }
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: Theme.spacing.m
                        anchors.rightMargin: Theme.spacing.m
                        spacing: Theme.spacing.s
                        SymbolIcon {
                            implicitWidth: 14
                            implicitHeight: 14
                            name: "folder.fill"
                            color: Theme.alpha(Theme.infoBlue, 0.85)
                        }
                        Text {
                            objectName: "analyzeFolderName"
                            Layout.fillWidth: true
                            // Beside its icon, at the start (the right in a mirrored layout), whatever the
                            // name's own direction.
                            horizontalAlignment: Text.AlignLeft
                            text: row.name
                            color: Theme.textPrimary
                            font.pixelSize: Theme.fontSize.body
                            elide: Text.ElideMiddle
                        }
                        SymbolIcon {
                            implicitWidth: 10
                            implicitHeight: 10
                            name: "chevron.right"
                            color: Theme.textTertiary
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: Theme.spacing.s
            AnalyzeButton {
                objectName: "analyzeFolderCancel"
                text: L10n.tr("common.cancel", L10n.language)
                onClicked: dialog.close()
            }
            AnalyzeButton {
                objectName: "analyzeFolderOpen"
                prominent: true
                // Clicking it leaves the focus where it was: Open works while the path field is edited.
                focusPolicy: Qt.NoFocus
                text: L10n.tr("common.open", L10n.language)
                onClicked: dialog.accept()
            }
        }
    }
}
