#pragma once
// Bringing a process's window to the front. Under X11 the desktop's window manager lists its windows
// (_NET_CLIENT_LIST), each with the pid of its owner (_NET_WM_PID), and activates one on request
// (_NET_ACTIVE_WINDOW); elsewhere (Wayland, no window manager) nothing can be activated.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nerul {

class WindowActivator {
public:
    virtual ~WindowActivator() = default;
    /// True when a managed window of process `pid` exists and the desktop lets us activate it.
    virtual bool canActivate(std::int32_t pid) = 0;
    /// Asks the window manager to activate that window; false when there is none.
    virtual bool activate(std::int32_t pid) = 0;

    /// The desktop's: X11 when the application runs on X11, else one that never activates (made by the
    /// composition root).
    static std::shared_ptr<WindowActivator> system();
};

/// Talks to the X server of `display` (empty: $DISPLAY), one connection per call.
class X11WindowActivator final : public WindowActivator {
public:
    explicit X11WindowActivator(std::string display = {});
    bool canActivate(std::int32_t pid) override;
    bool activate(std::int32_t pid) override;

    /// The first window of the window manager's list whose owner is `pid`.
    std::optional<std::uint32_t> windowOf(std::int32_t pid);

private:
    std::string display_;
};

} // namespace nerul
