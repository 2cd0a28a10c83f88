#include "Safety/ExecutionValidator.h"

#include "Core/FSUtil.h"

#include <sys/stat.h>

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

ExecutionValidator::Revalidation ExecutionValidator::validate(const ItemAnchor& item,
                                                              const FileIdentity& expected) const {
    struct stat own;
    if (item.status(own) != 0) return Revalidation::missing;
    const auto current = item.currentPath();
    if (!current) return Revalidation::missing;
    // An item still where the scan found it, and no link, is refused as protected before anything else; an
    // item that moved or turned into a link since the scan is reported as changed by the comparison below.
    const bool wherePlaced = !S_ISLNK(own.st_mode) && *current == expected.canonicalPath;
    if (wherePlaced && !safety_.evaluate(*current).allow) return Revalidation::notAllowed;
    // The item's own place when it is no link; a link (recorded by what it points at) is followed, as
    // FileIdentity::of follows it.
    struct stat st = own;
    if (S_ISLNK(own.st_mode) && item.followedStatus(st) != 0) return Revalidation::missing; // points at nothing
    const FileIdentity fresh =
        FileIdentity::of(S_ISLNK(own.st_mode) ? PathSafetyValidator::canonicalPath(*current) : *current, st);
    if (const Revalidation same = compareIdentity(fresh, expected); same != Revalidation::ok) return same;
    if (!wherePlaced && !safety_.evaluate(*current).allow) return Revalidation::notAllowed;
    if (guard_.isDatabaseInUse(*current)) return Revalidation::databaseInUse;
    return Revalidation::ok;
}

ExecutionValidator::Revalidation ExecutionValidator::compareIdentity(const std::string& path,
                                                                     const FileIdentity& expected) {
    if (!FSUtil::fileExists(path)) return Revalidation::missing;
    return compareIdentity(FileIdentity::of(path), expected);
}

ExecutionValidator::Revalidation ExecutionValidator::compareIdentity(const FileIdentity& fresh,
                                                                     const FileIdentity& expected) {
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
