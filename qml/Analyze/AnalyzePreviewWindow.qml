import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

// The page's own preview, where the desktop has no previewer: an image, the start of a text file, or the
// file's icon and a line saying there is no preview of it (any other file, a binary one named like text
// too). Escape or Close ends it.
Popup {
    id: window
    objectName: "analyzePreviewWindow"
    required property FilePreview preview
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 80 : 800, 800)
    height: Math.min(parent ? parent.height - 80 : 600, 600)
    modal: true
    dim: true
    padding: Theme.spacing.l
    closePolicy: Popup.CloseOnEscape
    // The sheet takes the keyboard while open, so Escape reaches it before the window's own Escape.
    focus: true
    visible: preview.windowOpen
    onClosed: preview.closeWindow()

    background: Rectangle {
        radius: Theme.radius.sheet
        color: Theme.spaceRaised
        border.color: Theme.hairlineStrong
        border.width: 0.5
    }
    contentItem: ColumnLayout {
        spacing: Theme.spacing.m
        focus: true
        Keys.onShortcutOverride: (event) => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: window.close()
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: window.preview.path
                font.pixelSize: 12
                font.family: "monospace"
                color: Theme.textSecondary
                elide: Text.ElideMiddle
            }
            AnalyzeButton { text: L10n.tr("common.close", L10n.language); onClicked: window.close() }
        }
        Image {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.preview.kind === "image"
            source: visible ? window.preview.url : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            sourceSize.width: 1600
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.preview.kind === "text"
            TextArea {
                readOnly: true
                text: window.preview.text
                font.family: "monospace"
                font.pixelSize: 12
                color: Theme.textPrimary
                wrapMode: TextEdit.NoWrap
                background: null
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.preview.kind === "none"
            Column {
                anchors.centerIn: parent
                width: parent.width
                spacing: Theme.spacing.m
                CleanItemIcon { anchors.horizontalCenter: parent.horizontalCenter; path: window.preview.path; width: 96; height: 96 }
                Text {
                    objectName: "noPreviewText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.tr("an.preview.none", L10n.language)
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
            }
        }
    }
}
