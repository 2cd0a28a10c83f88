/*
 * Works out both folders anew on each call, building the support folder on top of the data folder.
 */
#include "Platform/XdgDirs.h"

#include "Core/FSUtil.h"
#include "Platform/PlatformPaths.h"

namespace nerul::XdgDirs {

std::string dataHome() {
    return PlatformPaths::fromEnvironment(FSUtil::homeDirectory()).xdgDataHome;
}

std::string supportDirectory() {
    return FSUtil::appendingPathComponent(dataHome(), "Nerul");
}

} // namespace nerul::XdgDirs
