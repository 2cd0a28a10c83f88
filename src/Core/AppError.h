#pragma once
// The application's shared error type.

#include <string>

namespace nerul {

struct AppError {
    enum class Kind {
        permissionNeeded,
        protectedPath,
        revalidationFailed,
        sharedData,
        ioFailure,
        notApplicable,
        unsupported,
        systemUnavailable,
        timeout,
        inUse,
        unknown,
        cancelled,
    };

    Kind kind = Kind::unknown;
    /// A text for the text cases; an absolute path for the file cases (protectedPath, revalidationFailed,
    /// sharedData, inUse); empty for cancelled.
    std::string payload;

    static AppError permissionNeeded(std::string t) { return {Kind::permissionNeeded, std::move(t)}; }
    static AppError protectedPath(std::string path) { return {Kind::protectedPath, std::move(path)}; }
    static AppError revalidationFailed(std::string path) { return {Kind::revalidationFailed, std::move(path)}; }
    static AppError sharedData(std::string path) { return {Kind::sharedData, std::move(path)}; }
    static AppError ioFailure(std::string t) { return {Kind::ioFailure, std::move(t)}; }
    static AppError notApplicable(std::string t) { return {Kind::notApplicable, std::move(t)}; }
    static AppError unsupported(std::string t) { return {Kind::unsupported, std::move(t)}; }
    static AppError systemUnavailable(std::string t) { return {Kind::systemUnavailable, std::move(t)}; }
    static AppError timeout(std::string t) { return {Kind::timeout, std::move(t)}; }
    static AppError inUse(std::string path) { return {Kind::inUse, std::move(path)}; }
    static AppError unknown(std::string t) { return {Kind::unknown, std::move(t)}; }
    static AppError cancelled() { return {Kind::cancelled, {}}; }

    bool isCancelled() const { return kind == Kind::cancelled; }

    /// The localized message, looked up in the current language at the time of the call.
    std::string errorDescription() const;
    /// The printed form used in log lines, e.g. `protectedPath(file:///home/a/Caches)`.
    std::string describe() const;

    friend bool operator==(const AppError&, const AppError&) = default;
};

const char* toString(AppError::Kind k);

} // namespace nerul
