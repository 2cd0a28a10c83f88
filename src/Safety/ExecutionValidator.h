#pragma once
// The re-check of one item immediately before a destructive step: the path must still pass the gate,
// the item must still exist, be the same file-system object that was recorded at scan time, and, for a
// database file, be open in no process.

#include "Cleaning/CleanModels.h"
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
        identityChanged, ///< the canonical path or the inode differs
        databaseInUse,   ///< a database file (or a companion) that a process has open
    };

    explicit ExecutionValidator(PathSafetyValidator safety, SQLiteSafetyGuard guard = SQLiteSafetyGuard());

    const PathSafetyValidator& safety() const { return safety_; }

    /// Compares the item at `path` with the identity recorded at scan time. Blocks while lsof runs for
    /// database files; run it on a background thread.
    Revalidation validate(const std::string& path, const FileIdentity& expected) const;

private:
    PathSafetyValidator safety_;
    SQLiteSafetyGuard guard_;
};

} // namespace nerul
