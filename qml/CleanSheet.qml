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

    onPresentedChanged: presented ? open() : close()
    Component.onCompleted: if (presented) open()
    onClosed: if (presented) dismissed()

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
