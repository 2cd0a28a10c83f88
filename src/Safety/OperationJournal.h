#pragma once
// The audit trail of everything destructive or system-changing the user ran: one JSON line per finished
// operation in "journal.jsonl" of the support folder, the newest 500 kept. All file access of one journal
// is serialized; after each append the shell's observer runs on the main queue and then
// "Nerul.journalDidUpdate" is posted there.

#include "Safety/OperationRecord.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace nerul {

class OperationJournal {
public:
    static constexpr std::size_t maxEntries = 500;

    /// A journal kept in `path`; its folder is made when missing.
    explicit OperationJournal(std::string path);

    /// Where the application keeps its journal: "$XDG_DATA_HOME/Nerul/journal.jsonl".
    static std::string defaultPath();

    const std::string& url() const { return path_; }

    /// Writes one line at the end of the file, then cuts the file back to its newest 500 lines when it
    /// grew past them. Never fails: a record that cannot be encoded is dropped, and a file that exists but
    /// cannot be opened is left as it is.
    void append(const OperationRecord& record);
    /// Every readable record, oldest first; an unreadable file gives none.
    std::vector<OperationRecord> loadAll() const;

    /// Runs on the main queue after every append, before the notification (the shell reloads its state).
    void setDidAppendObserver(std::function<void()> observer);

private:
    void trim(); // caller holds m_

    std::string path_;
    mutable std::mutex m_;
    std::mutex observerMutex_;
    std::function<void()> didAppend_;
};

/// The handle a safety platform keeps on its journal.
struct OperationJournalSync {
    std::shared_ptr<OperationJournal> actor;
};

} // namespace nerul
