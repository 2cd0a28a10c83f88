/*
 * Copies a program found below the volumes prefix to its destination and opens the copy; a source
 * elsewhere returns at once with the default result. The copy is built in a fresh staging folder,
 * renamed into place and then opened, and each failing step ends the run with its own reason. The
 * staging folder is cleared up before the copy's error is examined, so this happens after success
 * and failure alike.
 */
#include "App/Shell/MoveToApplications.h"

#include "Core/FSUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace nerul::MoveToApplications {

namespace fs = std::filesystem;

Result run(const std::string& source, const Options& options, const Opener& open) {
    if (source.rfind(options.volumesPrefix, 0) != 0) return {};

    const std::string parent = FSUtil::deletingLastPathComponent(options.destination);
    // For /Applications/Dovrek.app the template is /Applications/.Dovrek.app.XXXXXX. mkdtemp
    // overwrites the X's in place, hence the writable string.
    std::string staging = FSUtil::appendingPathComponent(
        parent, "." + FSUtil::lastPathComponent(options.destination) + ".XXXXXX");
    if (!::mkdtemp(staging.data())) return {Outcome::copyFailed, std::strerror(errno)};
    const std::string copy =
        FSUtil::appendingPathComponent(staging, FSUtil::lastPathComponent(options.destination));

    std::error_code ec;
    fs::copy(source, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec) {
        // The old item goes only now that the new one is complete; a failed removal shows up as a
        // failed rename below.
        std::error_code ignored;
        fs::remove_all(options.destination, ignored);
        fs::rename(copy, options.destination, ec);
    }
    std::error_code ignored;
    fs::remove_all(staging, ignored);
    if (ec) return {Outcome::copyFailed, ec.message()};

    if (std::string why = open ? open(options.destination) : std::string("no way to start the copy");
        !why.empty())
        return {Outcome::openFailed, why};
    return {Outcome::moved, {}};
}

} // namespace nerul::MoveToApplications
