import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Nerul

ApplicationWindow {
    id: window
    objectName: "main"
    title: L10n.tr("app.name", L10n.language)
    width: 1180
    height: 760
    minimumWidth: 1000
    minimumHeight: 680
    visible: true

    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: Qt.quit()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Sidebar {
            Layout.fillHeight: true
            Layout.preferredWidth: 220
        }

        PagePlaceholder {
            Layout.fillWidth: true
            Layout.fillHeight: true
            page: AppModel.page
        }
    }
}
