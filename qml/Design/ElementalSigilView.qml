import QtQuick
import Nerul

// The animated emblem of a page's element. Its frame is 1.35 × `size` square; the glow may reach past it.
Item {
    id: root
    property elementalTheme theme: ElementalThemes.taiji
    property int sigilState: ElementalSigilItem.Idle
    property real size: 180

    implicitWidth: 1.35 * size
    implicitHeight: 1.35 * size
    Accessible.ignored: true

    ElementalSigilItem {
        objectName: "sigil"
        anchors.centerIn: parent
        width: extent
        height: extent
        theme: root.theme
        sigilState: root.sigilState
        size: root.size
        reduceMotion: Theme.reduceMotion
    }
}
