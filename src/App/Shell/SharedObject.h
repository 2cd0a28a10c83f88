#pragma once
// The process-wide Qt objects (the window manager, the tray, the application state, …): each is made on
// first use and, while the composition root exists, owned by it, which destroys them in a fixed order
// before the application object goes.

#include <QObject>

#include <functional>

namespace nerul {

/// Who owns the process-wide Qt objects while it exists (the composition root). GUI thread only.
class SharedObjectOwner {
public:
    /// Takes ownership of a process-wide object; `forget` empties its slot just before it is destroyed.
    virtual void adopt(QObject* object, std::function<void()> forget) = 0;
    /// The owner of this process, while it exists.
    static SharedObjectOwner* current();

protected:
    SharedObjectOwner();
    ~SharedObjectOwner();
    SharedObjectOwner(const SharedObjectOwner&) = delete;
    SharedObjectOwner& operator=(const SharedObjectOwner&) = delete;
};

/// The slot of a process-wide Qt object of type T, made on first use by `make`. While an owner exists it
/// owns the object; without one (tests that never make a composition root) the object lives until the
/// process ends. GUI thread only.
template <class T> class SharedObject {
public:
    template <class Make> static T& get(Make make) {
        T*& s = slot();
        if (!s) {
            T* made = make();
            s = made;
            if (auto* owner = SharedObjectOwner::current())
                owner->adopt(made, [made] {
                    if (slot() == made) slot() = nullptr;
                });
        }
        return *s;
    }
    /// Installs an instance the caller keeps alive (tests); nullptr makes the next use build one again.
    static void install(T* object) { slot() = object; }

private:
    static T*& slot() {
        static T* object = nullptr;
        return object;
    }
};

} // namespace nerul
