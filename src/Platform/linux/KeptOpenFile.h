#pragma once
// A procfs or sysfs file that is opened once and read again from its start on every call, so that a
// sampler polling it saves the open and close of each read.

#include "Core/FileIO.h"
#include "Core/TextUtil.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class KeptOpenFile {
public:
    explicit KeptOpenFile(std::string path);

    /// The whole file as it is now; nothing when it cannot be opened or read. The returned view stays
    /// valid until the next read.
    std::optional<std::string_view> read();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    UniqueFd fd_;
    std::string buffer_;
};

/// The file's first line without its line break and without surrounding blanks.
std::optional<std::string> readTrimmedLine(const std::string& path);
/// The names in a folder (without "." and ".."), sorted; empty when it cannot be listed.
std::vector<std::string> listFolder(const std::string& path);


} // namespace nerul
