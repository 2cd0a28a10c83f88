/*
 * Turns an error into text in two ways: a sentence in the interface language, and a fixed English
 * form for log lines. Both switch on the kind, which decides whether the payload is read as a path
 * or as finished text. The kind's own name enters only the log form, so renaming it there leaves
 * the localized sentences unchanged.
 */
#include "Core/AppError.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

namespace nerul {

const char* toString(AppError::Kind k) {
    switch (k) {
    case AppError::Kind::permissionNeeded: return "permissionNeeded";
    case AppError::Kind::protectedPath: return "protectedPath";
    case AppError::Kind::revalidationFailed: return "revalidationFailed";
    case AppError::Kind::sharedData: return "sharedData";
    case AppError::Kind::ioFailure: return "ioFailure";
    case AppError::Kind::notApplicable: return "notApplicable";
    case AppError::Kind::unsupported: return "unsupported";
    case AppError::Kind::systemUnavailable: return "systemUnavailable";
    case AppError::Kind::timeout: return "timeout";
    case AppError::Kind::inUse: return "inUse";
    case AppError::Kind::unknown: return "unknown";
    case AppError::Kind::cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumerators. Having no default case lets compilers warn
    // when a new kind lacks a name.
    return "unknown";
}

std::string AppError::errorDescription() const {
    using K = Kind;
    switch (kind) {
    case K::permissionNeeded: return formatText(L10n::tr("error.permission"), {payload});
    // Only the last component is shown: /home/a/Caches appears as Caches, while the log form keeps
    // the whole path.
    case K::protectedPath: return formatText(L10n::tr("error.protected"), {FSUtil::lastPathComponent(payload)});
    case K::revalidationFailed: return formatText(L10n::tr("error.revalidation"), {FSUtil::lastPathComponent(payload)});
    case K::sharedData:
        return formatText(L10n::tr("clean.protectReason.sharedContainer"), {FSUtil::lastPathComponent(payload)});
    case K::ioFailure: return formatText(L10n::tr("error.io"), {payload});
    case K::inUse: return formatText(L10n::tr("clean.protectReason.inUse"), {FSUtil::lastPathComponent(payload)});
    case K::cancelled: return L10n::tr("error.cancelled");
    // These payloads are already the whole message, so no template is applied.
    case K::notApplicable:
    case K::unsupported:
    case K::systemUnavailable:
    case K::timeout:
    case K::unknown: return payload;
    }
    return payload;
}

std::string AppError::describe() const {
    switch (kind) {
    case Kind::cancelled: return "cancelled";
    case Kind::protectedPath:
    case Kind::revalidationFailed:
    case Kind::sharedData:
    case Kind::inUse: return std::string(toString(kind)) + "(file://" + payload + ")";
    default: return std::string(toString(kind)) + "(\"" + payload + "\")";
    }
}

} // namespace nerul
