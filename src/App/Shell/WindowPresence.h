#pragma once
// Whether a window can be seen and whether it has the user's attention, with one signal for every change:
// shown, exposed (the platform has not unmapped or fully covered it), minimized, active (it or a window
// transient for it holds the focus), and left alone (no pointer move, click, key, wheel or touch in it for
// `inputIdleMs`), and whether a scene window has shown its first frame. One instance per window, made on
// first request.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace nerul {

class WindowPresence : public QObject {
    Q_OBJECT
public:
    /// Milliseconds without input after which a window counts as left alone.
    static constexpr int inputIdleMs = 3000;

    /// The presence of `window`, made on first use and owned by the window.
    static WindowPresence* of(QWindow* window);
    /// Visible, exposed and not minimized; false for no window.
    static bool isShown(const QWindow* window);
    /// The window or one transient for it holds the focus; false for no window.
    static bool isActive(const QWindow* window);
    /// A scene window has put its first frame on screen since its presence was made; true for any other
    /// window, false for no window.
    static bool showedAFrame(const QWindow* window);
    /// No input reached the window for `inputIdleMs`; false for a window without a presence yet.
    static bool isLeftAlone(const QWindow* window);
    /// Whether windows made from now on time their input; off unless the application turns it on, so that
    /// tests and tools that send no input see no window left alone.
    static void setTimesInput(bool on);
    /// Replaces the monotonic clock (milliseconds) that times the input (tests); empty restores it.
    static void setInputClock(std::function<qint64()> clock);

    bool leftAlone() const { return leftAlone_; }
    /// Marks the window left alone once `inputIdleMs` passed since the last input (the timer's slot).
    void checkInput();

signals:
    void changed();
    /// The first frame of a scene window is on screen.
    void firstFrameShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowPresence(QWindow* window);
    void noteInput();

    bool timesInput_ = false;
    QTimer inputTimer_;
    qint64 lastInput_ = 0;
    bool leftAlone_ = false;
    bool showedAFrame_ = true;
};

} // namespace nerul
