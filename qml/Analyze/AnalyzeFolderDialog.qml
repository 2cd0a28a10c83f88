import QtQuick
import QtQuick.Dialogs
import Nerul

// The folder chooser of the volume picker. It lives in its own file so that the dialog module is loaded
// only when someone asks to choose a folder; it opens as soon as it is made.
FolderDialog {
    id: dialog
    objectName: "analyzeFolderDialog"
    required property AnalyzeViewModel vm
    title: L10n.tr("an.folderPicker.title", L10n.language)
    onAccepted: {
        const path = decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, ""))
        if (path.length > 0)
            dialog.vm.scan(path)
    }
    Component.onCompleted: open()
}
