#pragma once
// Installing from a mounted volume: a program started from below "/Volumes/" copies itself to
// "/Applications/Dovrek.app" and starts the copy. The copy goes to a temporary name beside the
// destination and replaces the old item only once it is complete.

#include <functional>
#include <string>

namespace nerul::MoveToApplications {

struct Options {
    std::string volumesPrefix = "/Volumes/";
    std::string destination = "/Applications/Dovrek.app";
};

enum class Outcome {
    notNeeded,  ///< not started from a volume
    moved,      ///< copied and the copy started: this process should end
    copyFailed, ///< the copy could not be made or put in place; `error` says why
    openFailed, ///< the copy is in place but could not be started; `error` says why
};

struct Result {
    Outcome outcome = Outcome::notNeeded;
    std::string error;
};

/// Starts the program at a path; an empty text on success, else the reason it failed.
using Opener = std::function<std::string(const std::string& path)>;

Result run(const std::string& source, const Options& options, const Opener& open);

} // namespace nerul::MoveToApplications
