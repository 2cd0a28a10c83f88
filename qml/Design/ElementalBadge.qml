import QtQuick
import Nerul

// The round mark of a page's element, `size` across; the caller sets the frame around it.
Item {
    id: root
    property elementalTheme theme: ElementalThemes.none
    property bool active: false
    property real size: 17

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    ElementalBadgeItem {
        objectName: "badgeItem"
        anchors.centerIn: parent
        // Room for the turning arc, 1.5 × the badge.
        width: Math.ceil(1.5 * root.size) + 4
        height: width
        theme: root.theme
        active: root.active
        size: root.size
        reduceMotion: Theme.reduceMotion
        neutralRingColor: Theme.textSecondary
        neutralFigureColor: Theme.textPrimary
        figureBackColor: Theme.sidebarBg
    }
}
