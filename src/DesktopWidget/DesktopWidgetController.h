#pragma once
// The floating desktop widget. The shell configures it once after launch with the model; it then
// follows the widget setting through "Nerul.desktopWidgetToggled". The panel itself arrives with the
// widget.

#include "Core/NotificationCenter.h"

#include <QObject>
#include <QPointer>

namespace nerul {

class AppModel;

class DesktopWidgetController : public QObject {
    Q_OBJECT
public:
    static DesktopWidgetController& shared();

    /// Keeps the model (weakly) and shows or hides the widget as its setting says.
    void configure(AppModel* model);
    /// Whether the widget is meant to be on screen.
    bool isShown() const { return shown_; }

private:
    explicit DesktopWidgetController(QObject* parent = nullptr);
    void update();

    QPointer<AppModel> model_;
    ObserverRegistration toggled_;
    bool observing_ = false;
    bool shown_ = false;
};

} // namespace nerul
