#pragma once
// The one diagnostic channel: the system log (syslog, collected by journald) under the identifier
// io.dovrek.Dovrek, category "app". Warnings go out at error level, information at info level.

#include <functional>
#include <string>

namespace nerul {

namespace Log {

enum class Level { error, info };

void warn(const std::string& message);
void info(const std::string& message);

/// Replaces the system log (tests). Pass an empty function to restore it.
void setSink(std::function<void(Level, const std::string&)> sink);

inline constexpr const char* subsystem = "io.dovrek.Dovrek";
inline constexpr const char* category = "app";

} // namespace Log

} // namespace nerul
