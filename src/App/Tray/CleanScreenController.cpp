/*
 * Covers each screen with a black, frameless window that hides the cursor, until a key, a mouse
 * press or the loss of application focus ends the mode. begin creates the windows and starts
 * watching the application state; a press travels from its window through a queued callback to
 * exit, which stops the watch, hides the windows and reports the change. Both share the overlay
 * list, and an empty one tells exit that there is nothing to end.
 */
#include "App/Tray/CleanScreenController.h"

#include "App/Shell/SharedObject.h"
#include "Core/L10n.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>

namespace nerul {

namespace {

/// Black with the hint centred; any press ends the mode.
class CleanScreenWindow : public QRasterWindow {
public:
    explicit CleanScreenWindow(std::function<void()> onAction) : onAction_(std::move(onAction)) {
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setCursor(Qt::BlankCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(QPoint(), size()), Qt::black);
        QFont font = p.font();
        font.setPixelSize(20);
        font.setWeight(QFont::Medium);
        p.setFont(font);
        // White at alpha 89 of 255, about 35 percent, keeps the hint dim.
        p.setPen(QColor(255, 255, 255, 89));
        p.drawText(QRect(QPoint(), size()), Qt::AlignCenter,
                   QString::fromStdString(L10n::tr("cleanScreen.active")));
    }
    void mousePressEvent(QMouseEvent* e) override { act(e); }
    void keyPressEvent(QKeyEvent* e) override { act(e); }

private:
    void act(QEvent* e) {
        e->accept(); // the press that ends the mode reaches nothing else
        // Queued so that exit hides and releases the window only after its event handler has
        // returned; a second press delivered after that finds the list empty.
        if (onAction_) QMetaObject::invokeMethod(this, onAction_, Qt::QueuedConnection);
    }
    std::function<void()> onAction_;
};

} // namespace

CleanScreenController::CleanScreenController(QObject* parent) : QObject(parent) {}

CleanScreenController& CleanScreenController::shared() {
    return SharedObject<CleanScreenController>::get([] { return new CleanScreenController(); });
}

void CleanScreenController::begin() {
    if (isActive()) return;
    auto screens = QGuiApplication::screens();
    if (screens.isEmpty() && QGuiApplication::primaryScreen()) screens = {QGuiApplication::primaryScreen()};
    // A window's callback can run after the controller is gone, so it holds a guarded pointer that
    // turns null then.
    QPointer<CleanScreenController> self(this);
    for (QScreen* screen : screens) {
        auto* window = new CleanScreenWindow([self] {
            if (self) self->exit(true);
        });
        window->setScreen(screen);
        window->setGeometry(screen->geometry());
        window->showFullScreen();
        window->requestActivate();
        overlayWindows_.append(window);
    }
    // Input that goes to another application takes the focus from us: that ends the mode too.
    focusWatch_ =
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationInactive) exit(true);
        });
    emit activeChanged();
}

void CleanScreenController::exit(bool) {
    disconnect(focusWatch_);
    if (overlayWindows_.isEmpty()) return;
    // The list is emptied before any window is hidden, so a nested exit caused by hiding returns
    // at once and activeChanged is emitted only once.
    const auto windows = std::move(overlayWindows_);
    overlayWindows_.clear();
    for (const auto& w : windows) {
        if (!w) continue;
        w->hide();
        if (dynamic_cast<CleanScreenWindow*>(w.data()))
            w->deleteLater(); // ours; a window handed in stays its owner's
    }
    emit activeChanged();
}

void CleanScreenController::addOverlayWindow(QWindow* window) {
    if (window) overlayWindows_.append(window);
}

} // namespace nerul
