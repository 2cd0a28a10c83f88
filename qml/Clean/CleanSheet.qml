import QtQuick
import QtQuick.Controls
import Nerul

// The frame of the clean page's sheets: a modal panel centred over the window, shown while `presented`
// is true. Escape closes it; closing it any way reports `dismissed` so the page clears its flag.
Popup {
    id: sheet
    property bool presented: false
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    focus: true

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: if (presented) dismissed()

    // The window's own Escape command would take the key first: the sheet keeps it while it has focus.
    contentItem: FocusScope {
        focus: true
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: sheet.close()
    }

    background: Rectangle {
        radius: Theme.radius.sheet
        color: Theme.spaceRaised
        border.color: Theme.hairlineStrong
        border.width: 0.5
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.25)
    }
}
