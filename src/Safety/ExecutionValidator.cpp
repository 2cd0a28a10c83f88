#include "Safety/ExecutionValidator.h"

#include "Core/FSUtil.h"

namespace nerul {

ExecutionValidator::ExecutionValidator(PathSafetyValidator safety, SQLiteSafetyGuard guard)
    : safety_(std::move(safety)), guard_(std::move(guard)) {}

ExecutionValidator::Revalidation ExecutionValidator::validate(const std::string& path,
                                                              const FileIdentity& expected) const {
    if (!safety_.evaluate(path).allow) return Revalidation::notAllowed;
    if (!FSUtil::fileExists(path)) return Revalidation::missing;
    const FileIdentity fresh = FileIdentity::of(path);
    if (fresh.canonicalPath != expected.canonicalPath || fresh.inode != expected.inode)
        return Revalidation::identityChanged;
    if (fresh.isDirectory != expected.isDirectory) return Revalidation::typeChanged;
    if (guard_.isDatabaseInUse(path)) return Revalidation::databaseInUse;
    return Revalidation::ok;
}

} // namespace nerul
