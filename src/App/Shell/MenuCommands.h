#pragma once
// The application's menu commands, bound to application-wide shortcuts by the main window: one per
// page (Ctrl+1…Ctrl+6), search (Ctrl+F), settings (Ctrl+,), cancel (Escape), minimize (Ctrl+M), quit
// (Ctrl+Q) and quit completely (Ctrl+Alt+Q).

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class MenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static MenuCommands& shared();
    static MenuCommands* create(QQmlEngine*, QJSEngine*);

    /// Opens the page at a sidebar position (0 for the first page); other positions do nothing.
    Q_INVOKABLE void openPage(int index);
    /// Focuses the search field on screen in the focused window, if it shows one, and posts
    /// "Nerul.focusSearch".
    Q_INVOKABLE void search();
    /// Posts "Nerul.openSettings".
    Q_INVOKABLE void openSettings();
    /// Posts "Nerul.cancelCurrent".
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void minimize();
    /// Quits completely while the tray's panel is shown or no application window is in front;
    /// otherwise hides the main window when the tray keeps the application running, else quits
    /// completely.
    Q_INVOKABLE void quit();
    Q_INVOKABLE void quitAll();

private:
    explicit MenuCommands(QObject* parent = nullptr);
};

} // namespace nerul
