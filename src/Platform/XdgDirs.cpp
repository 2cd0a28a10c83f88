#include "Platform/XdgDirs.h"

#include "Core/FSUtil.h"

#include <cstdlib>

namespace nerul::XdgDirs {

std::string dataHome() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return FSUtil::standardizedPath(x);
    return FSUtil::appendingPathComponent(FSUtil::homeDirectory(), ".local/share");
}

std::string supportDirectory() {
    return FSUtil::appendingPathComponent(dataHome(), "Nerul");
}

} // namespace nerul::XdgDirs
