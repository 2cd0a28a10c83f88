import QtQuick
import QtQuick.Controls
import Nerul

ApplicationWindow {
    id: window
    objectName: "main"
    title: L10n.title("app.name", L10n.language)
    width: 1180
    height: 760
    minimumWidth: 1000
    minimumHeight: 680
    visible: true

    // Right-to-left languages mirror the whole layout; drawings keep their own direction.
    LayoutMirroring.enabled: L10n.rightToLeft
    LayoutMirroring.childrenInherit: true

    // The settings window is made by the window manager when it first opens. A control that takes the
    // keyboard focus is scrolled into view.
    Component.onCompleted: {
        WindowManager.attach(window)
        KeyboardNavigation.follow(window)
    }

    // Menu commands, application-wide.
    Shortcut { sequence: "Ctrl+1"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(0) }
    Shortcut { sequence: "Ctrl+2"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(1) }
    Shortcut { sequence: "Ctrl+3"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(2) }
    Shortcut { sequence: "Ctrl+4"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(3) }
    Shortcut { sequence: "Ctrl+5"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(4) }
    Shortcut { sequence: "Ctrl+6"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openPage(5) }
    Shortcut { sequence: "Ctrl+F"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.search() }
    Shortcut { sequence: "Ctrl+,"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.openSettings() }
    Shortcut { sequence: "Escape"; context: Qt.WindowShortcut; onActivated: MenuCommands.cancel() }
    Shortcut { sequence: "Ctrl+M"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.minimize() }
    Shortcut { sequence: "Ctrl+Q"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.quit() }
    Shortcut { sequence: "Ctrl+Alt+Q"; context: Qt.ApplicationShortcut; onActivated: MenuCommands.quitAll() }

    RootView {
        anchors.fill: parent
    }
}
