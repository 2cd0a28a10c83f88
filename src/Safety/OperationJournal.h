#pragma once
// The audit trail of everything destructive or system-changing the user ran: one JSON line per finished
// operation in "journal.jsonl" of the support folder, the newest 500 kept. All file access of one journal
// is serialized. The journal keeps the lines it holds in memory, so an append writes its line without
// reading the file again: the file is read once, at the first append, and again only when something else
// changed it since. After each append that reached the file, the shell's observer receives the record on
// the main queue.

#include "Safety/OperationRecord.h"

#include <sys/stat.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class OperationJournal {
public:
    static constexpr std::size_t maxEntries = 500;

    /// Reads a whole file; none when it cannot be read.
    using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
    /// Receives each record that was appended, on the main queue.
    using AppendObserver = std::function<void(const OperationRecord& record)>;

    /// A journal kept in `path`; its folder is made when missing. The file is read through `reader`
    /// (none: straight from the disk).
    explicit OperationJournal(std::string path, FileReader reader = {});

    /// Where the application keeps its journal: "$XDG_DATA_HOME/Nerul/journal.jsonl".
    static std::string defaultPath();

    const std::string& url() const { return path_; }

    /// Writes one line at the end of the file, then cuts the file back to its newest 500 readable records
    /// when it grew past 500 lines (lines that do not read as records are not kept by the cut; a file that
    /// held such lines is first kept aside, see `keptAside`). Never throws: a record that cannot be
    /// encoded is dropped, a file that exists but cannot be opened is left as it is, and a line or a cut
    /// that cannot be written goes to the system log. True when the line reached the file; otherwise
    /// `lastFailure` tells why.
    bool append(const OperationRecord& record);
    /// The system's reason for the last append that did not reach the file; none after one that did.
    std::optional<std::string> lastFailure() const;
    /// Where the file was kept before a cut dropped lines of it that did not read; none until then.
    std::optional<std::string> keptAside() const;
    /// Every readable record, oldest first; an unreadable file gives none.
    std::vector<OperationRecord> loadAll() const;

    /// Runs on the main queue after every append that reached the file (the shell's state takes the
    /// record).
    void setDidAppendObserver(AppendObserver observer);

private:
    /// What the file was when the journal last read or wrote it.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        static Stamp of(const struct stat& st);
        bool operator==(const Stamp& other) const;
    };

    // The caller holds m_.
    bool appendLine(const std::string& json);
    void readLines(int fd, const struct stat& st);
    void trim();

    std::string path_;
    FileReader read_;
    mutable std::mutex m_;
    /// The file's non-empty lines (a last line cut short among them) as of `stamp_`; none known while
    /// `stamp_` is empty.
    std::deque<std::string> lines_;
    std::optional<Stamp> stamp_;
    bool endsWithLineFeed_ = true;
    std::optional<std::string> lastFailure_;
    std::optional<std::string> keptAside_;
    std::mutex observerMutex_;
    AppendObserver didAppend_;
};

/// The handle a safety platform keeps on its journal.
struct OperationJournalSync {
    std::shared_ptr<OperationJournal> actor;
};

} // namespace nerul
