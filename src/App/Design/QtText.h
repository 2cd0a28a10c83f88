#pragma once
// The engines speak UTF-8 std::string; the views speak QString.

#include <QString>

#include <string>

namespace nerul {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace nerul
