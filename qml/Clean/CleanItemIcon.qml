import QtQuick
import Nerul

// The icon of one file or folder: a placeholder symbol at once, replaced by the desktop theme's icon for
// the file's type once it has been looked up off the GUI thread. A path that no longer exists keeps the
// placeholder.
Item {
    id: icon
    property string path
    /// The item is a folder: its placeholder is a folder too.
    property bool isFolder: false

    SymbolIcon {
        objectName: "iconPlaceholder"
        anchors.centerIn: parent
        width: 11
        height: 11
        visible: image.status !== Image.Ready || image.sourceSize.width <= 0
        name: FileIcons.placeholder(icon.path, icon.isFolder)
        color: Theme.alpha(Theme.infoBlue, 0.85)
    }
    Image {
        id: image
        objectName: "iconImage"
        anchors.fill: parent
        asynchronous: true
        cache: false
        smooth: true
        fillMode: Image.Stretch
        source: icon.path.length > 0 ? FileIcons.source(icon.path) : ""
    }
}
