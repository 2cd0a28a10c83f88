#pragma once
// Every window of ours under X11 can be read back from the screen as the screen shows it.
//
// Tools that read the screen window by window (xwd, and screen readers built the same way) treat a window
// that lies wholly inside a lower window of the same visual and colormap as part of that lower window, and
// read it through the lower one, where it is covered: it comes out black although the screen shows it. Qt
// gives all windows of one visual one colormap of its own, so the settings window over the main window was
// read as a black rectangle. Each top-level window is therefore told apart by its colormap: a window of the
// screen's default visual takes the screen's default colormap, and such windows are read through the root
// window, which shows what lies on top; a window of another visual (translucent, or chosen by OpenGL) gets a
// colormap of its own and is read on its own. Colormaps of true-colour visuals change no pixel.

#include <QHash>
#include <QObject>

#include <cstdint>

class QWindow;

namespace nerul {

class X11Colormaps final : public QObject {
public:
    /// Gives every top-level window created from now on its colormap, when the application runs on X11;
    /// does nothing on other platforms. Once per application.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit X11Colormaps(QObject* parent);
    void windowCreated(QWindow* window);
    void windowGoing(QWindow* window);

    QHash<std::uint32_t, std::uint32_t> own_; ///< window → the colormap made for it
};

} // namespace nerul
