#pragma once
// The re-check of one item immediately before a destructive step: the path must still pass the gate,
// the item must still exist, be the same file-system object that was recorded at scan time (same
// canonical path, device, inode and kind; a regular file also of the same size and modification time,
// while a folder may have changed inside), and, for a database file, be open in no process.

#include "Core/FileItem.h"
#include "Core/ItemAnchor.h"
#include "Safety/PathSafetyValidator.h"
#include "Safety/SQLiteSafetyGuard.h"

#include <string>

namespace nerul {

class ExecutionValidator {
public:
    enum class Revalidation {
        ok,              ///< nothing relevant changed
        typeChanged,     ///< same canonical path and inode, but the directory flag differs
        missing,         ///< nothing exists at the path any more
        notAllowed,      ///< the gate now refuses the path
        identityChanged, ///< the canonical path, the device or the inode differs
        databaseInUse,   ///< a database file (or a companion) that a process has open
        contentChanged,  ///< a regular file whose size or modification time differs (written since)
    };

    ExecutionValidator(PathSafetyValidator safety, SQLiteSafetyGuard guard);

    const PathSafetyValidator& safety() const { return safety_; }

    /// Compares the item at `path` with the identity recorded at scan time. Blocks while lsof runs for
    /// database files; run it on a background thread.
    Revalidation validate(const std::string& path, const FileIdentity& expected) const;

    /// The same for the item `item` names, all of it through the item's open folder: first whether it is
    /// still the object recorded (where it really is now, its device, inode and kind, a file's size and
    /// date), and only then the gate's judgement of where it really is and the database test. So an item
    /// that has been swapped for something else since (a link to a protected place, say) reads as changed,
    /// never as protected.
    Revalidation validate(const ItemAnchor& item, const FileIdentity& expected) const;

    /// The identity part of `validate` alone (no gate, no database test): `ok`, `missing`,
    /// `identityChanged`, `typeChanged` or `contentChanged`. Of an identity that does not know its object
    /// (no device) only the canonical path, the kind and a file's modification time are compared.
    static Revalidation compareIdentity(const std::string& path, const FileIdentity& expected);
    /// The comparison of an identity taken now with the one recorded.
    static Revalidation compareIdentity(const FileIdentity& fresh, const FileIdentity& expected);

private:
    PathSafetyValidator safety_;
    SQLiteSafetyGuard guard_;
};

} // namespace nerul
