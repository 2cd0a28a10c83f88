#include "App/Shell/WindowPresence.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

namespace nerul {

namespace {
bool timesInput = false;
std::function<qint64()>& inputClock() {
    static std::function<qint64()> clock;
    return clock;
}
qint64 inputNow() {
    if (inputClock()) return inputClock()();
    static QElapsedTimer since;
    if (!since.isValid()) since.start();
    return since.elapsed();
}
} // namespace

WindowPresence::WindowPresence(QWindow* window) : QObject(window), timesInput_(timesInput) {
    window->installEventFilter(this);
    connect(window, &QWindow::visibilityChanged, this, &WindowPresence::changed);
    connect(window, &QWindow::activeChanged, this, [this, window] {
        // Taking the focus is the user's doing; a window without it needs no input timer.
        if (window->isActive())
            noteInput();
        else
            inputTimer_.stop();
        emit changed();
    });
    // Focus moving into or out of a transient child leaves the window's own activation signal silent.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &WindowPresence::changed);
    if (auto* scene = qobject_cast<QQuickWindow*>(window)) {
        // Emitted on the render thread where there is one: the slot runs on this one.
        showedAFrame_ = false;
        connect(
            scene, &QQuickWindow::afterRendering, this,
            [this] {
                showedAFrame_ = true;
                emit firstFrameShown();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    inputTimer_.setSingleShot(true);
    connect(&inputTimer_, &QTimer::timeout, this, &WindowPresence::checkInput);
    noteInput();
}

WindowPresence* WindowPresence::of(QWindow* window) {
    if (auto* existing = window->findChild<WindowPresence*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new WindowPresence(window);
}

bool WindowPresence::isShown(const QWindow* window) {
    return window && window->isVisible() && window->isExposed() && window->visibility() != QWindow::Minimized;
}

bool WindowPresence::isActive(const QWindow* window) {
    if (!window) return false;
    for (const QWindow* w = QGuiApplication::focusWindow(); w; w = w->transientParent())
        if (w == window) return true;
    return window->isActive();
}

bool WindowPresence::showedAFrame(const QWindow* window) {
    if (!window) return false;
    const auto* presence = window->findChild<WindowPresence*>(QString(), Qt::FindDirectChildrenOnly);
    return !presence || presence->showedAFrame_;
}

bool WindowPresence::isLeftAlone(const QWindow* window) {
    if (!window) return false;
    const auto* presence = window->findChild<WindowPresence*>(QString(), Qt::FindDirectChildrenOnly);
    return presence && presence->leftAlone();
}

void WindowPresence::setTimesInput(bool on) {
    timesInput = on;
}

void WindowPresence::setInputClock(std::function<qint64()> clock) {
    inputClock() = std::move(clock);
}

void WindowPresence::noteInput() {
    if (!timesInput_) return;
    lastInput_ = inputNow();
    // The timer is armed once per stretch of input, not at every pointer move: when it fires it looks
    // at the time of the last input and waits for the rest.
    if (!inputTimer_.isActive()) inputTimer_.start(inputIdleMs);
    if (leftAlone_) {
        leftAlone_ = false;
        emit changed();
    }
}

void WindowPresence::checkInput() {
    if (!timesInput_) return;
    const qint64 quiet = inputNow() - lastInput_;
    if (quiet < inputIdleMs) {
        inputTimer_.start(int(inputIdleMs - quiet));
        return;
    }
    if (leftAlone_) return;
    leftAlone_ = true;
    emit changed();
}

bool WindowPresence::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
    case QEvent::WindowStateChange:
        emit changed();
        break;
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
        noteInput();
        break;
    default:
        break;
    }
    return false;
}

} // namespace nerul
