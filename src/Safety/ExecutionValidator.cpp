#include "Safety/ExecutionValidator.h"

#include "Core/FSUtil.h"

namespace nerul {

ExecutionValidator::ExecutionValidator(PathSafetyValidator safety, SQLiteSafetyGuard guard)
    : safety_(std::move(safety)), guard_(std::move(guard)) {}

ExecutionValidator::Revalidation ExecutionValidator::validate(const std::string& path,
                                                              const FileIdentity& expected) const {
    if (!safety_.evaluate(path).allow) return Revalidation::notAllowed;
    if (const Revalidation same = compareIdentity(path, expected); same != Revalidation::ok) return same;
    if (guard_.isDatabaseInUse(path)) return Revalidation::databaseInUse;
    return Revalidation::ok;
}

ExecutionValidator::Revalidation ExecutionValidator::compareIdentity(const std::string& path,
                                                                     const FileIdentity& expected) {
    if (!FSUtil::fileExists(path)) return Revalidation::missing;
    const FileIdentity fresh = FileIdentity::of(path);
    if (fresh.canonicalPath != expected.canonicalPath) return Revalidation::identityChanged;
    if (expected.knowsObject() && (fresh.device != expected.device || fresh.inode != expected.inode))
        return Revalidation::identityChanged;
    if (fresh.isDirectory != expected.isDirectory) return Revalidation::typeChanged;
    // A folder's own size and date change whenever something inside it does; a file's mean new contents.
    if (!fresh.isDirectory) {
        if (expected.knowsObject() && fresh.size != expected.size) return Revalidation::contentChanged;
        if (fresh.modified != expected.modified) return Revalidation::contentChanged;
    }
    return Revalidation::ok;
}

} // namespace nerul
