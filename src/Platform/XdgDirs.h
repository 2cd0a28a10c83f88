#pragma once
// The per-user data folders of the XDG base directory convention.

#include <string>

namespace nerul::XdgDirs {

/// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string dataHome();
/// The application's support folder: dataHome() + "/Nerul" (journal, clean history).
std::string supportDirectory();

} // namespace nerul::XdgDirs
