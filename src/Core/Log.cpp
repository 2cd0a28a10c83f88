#include "Core/Log.h"

#include <mutex>
#include <syslog.h>

namespace nerul::Log {

namespace {
std::mutex sinkMutex;
std::function<void(Level, const std::string&)>& sinkSlot() {
    static std::function<void(Level, const std::string&)> s;
    return s;
}

void write(Level level, const std::string& message) {
    {
        std::lock_guard g(sinkMutex);
        if (auto& s = sinkSlot()) {
            s(level, message);
            return;
        }
    }
    static std::once_flag opened;
    std::call_once(opened, [] { openlog(subsystem, LOG_PID | LOG_NDELAY, LOG_USER); });
    const int priority = level == Level::error ? LOG_ERR : LOG_INFO;
    // Whether a level is enabled is the log daemon's business; the message is one plain argument,
    // never a format.
    syslog(priority, "[%s] %s", category, message.c_str());
}
} // namespace

void warn(const std::string& message) { write(Level::error, message); }
void info(const std::string& message) { write(Level::info, message); }

void setSink(std::function<void(Level, const std::string&)> sink) {
    std::lock_guard g(sinkMutex);
    sinkSlot() = std::move(sink);
}

} // namespace nerul::Log
