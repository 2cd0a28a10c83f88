/*
 * Loads a library with dlopen on first use and looks up its functions, so a missing library shows
 * as a failed call with a stored reason.
 */
#include "Core/SharedLibrary.h"

#include <dlfcn.h>
#include <utility>

namespace nerul {

SharedLibrary::SharedLibrary(std::vector<std::string> names) : names_(std::move(names)) {}

SharedLibrary::~SharedLibrary() {
    // Left open: functions handed out may still be referenced by thread-local state at exit.
}

bool SharedLibrary::open() {
    // The outcome sticks: a failed attempt is not repeated, and later calls return false at once.
    std::call_once(once_, [this] {
        std::string failures;
        for (const auto& name : names_) {
            handle_ = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle_) return;
            if (const char* why = ::dlerror()) failures += (failures.empty() ? "" : "; ") + std::string(why);
        }
        const std::lock_guard lock(mutex_);
        error_ = failures.empty() ? "no library name given" : failures;
    });
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name) {
    // `open()` locks `mutex_` itself when it fails, so it has to run before the lock is taken
    // here.
    if (!open()) return nullptr;
    const std::lock_guard lock(mutex_);
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found) {
        const char* why = ::dlerror();
        error_ = why ? why : std::string("no symbol ") + name;
    }
    return found;
}

std::string SharedLibrary::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

} // namespace nerul
