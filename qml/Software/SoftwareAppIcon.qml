import QtQuick
import Nerul

// An application's icon, decoded off the GUI thread and kept once decoded; a rounded placeholder until it
// arrives and a generic symbol when the application has none.
Item {
    id: icon
    property string spec
    property real radius: 8

    Rectangle {
        anchors.fill: parent
        radius: icon.radius
        color: Theme.glassSurfaceHover
        visible: image.status !== Image.Ready || image.implicitWidth <= 1
        SymbolIcon {
            anchors.centerIn: parent
            width: parent.width * 0.5
            height: width
            visible: image.status === Image.Error || image.status === Image.Null || (image.status === Image.Ready && image.implicitWidth <= 1)
            name: "square.grid.2x2"
            color: Theme.textTertiary
        }
    }
    Image {
        id: image
        anchors.fill: parent
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectFit
        sourceSize.width: 64
        sourceSize.height: 64
        source: AppIcons.source(icon.spec)
    }
}
