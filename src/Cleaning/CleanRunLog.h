#pragma once
// The record a cleaning run keeps of itself while it goes, so that a run the program did not live to finish
// (killed, crashed, the power gone) is still journaled and can still be restored.
//
// Each run writes one file of its own, "clean-runs/<run id>.jsonl" beside the clean history: a first line
// that names the run (its id, start, mode and item count), then one line per item handled (where a removed
// item was, where the Trash put it, its size; only the status of one left alone), appended as the item is
// settled and synced to the disk every few removed items, then a line once the journal holds the run and
// one once the run has ended. The file is locked while its run goes. When the history has taken the run the
// file goes. At the next start `recover` folds every file no running run holds into the journal (the run
// cancelled, with what went) and the history (the run marked interrupted, with its items), and removes it.

#include "Cleaning/CleanHistoryStore.h"
#include "Core/Date.h"
#include "Core/FileIO.h"
#include "Core/FileItem.h"
#include "Core/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class Clock;
class OperationJournal;

class CleanRunLog {
public:
    /// The removed items between two syncs to the disk.
    static constexpr int syncEvery = 32;

    /// What a run's file tells of it.
    struct Run {
        Uuid id;
        Date start;
        std::string mode; ///< "trash" or "permanent"
        std::int64_t total = 0;
        int removed = 0;
        int skipped = 0;
        int failed = 0;
        std::int64_t bytes = 0;
        /// The removed items that the Trash holds, in the order they went.
        std::vector<CleanHistoryStore::Moved> moved;
        bool journaled = false;
        bool ended = false;
        friend bool operator==(const Run&, const Run&) = default;
    };

    /// The folder of the run files beside the clean history file `historyFile`.
    static std::string folderFor(const std::string& historyFile);

    /// Starts the file of a run in `folder` (made when missing). A file that cannot be made leaves a log
    /// that writes nothing (`isOpen` false).
    CleanRunLog(const std::string& folder, const Uuid& id, Date start, DeletionMode mode, std::size_t total);
    ~CleanRunLog();
    CleanRunLog(const CleanRunLog&) = delete;
    CleanRunLog& operator=(const CleanRunLog&) = delete;

    bool isOpen() const { return fd_.valid(); }
    const std::string& path() const { return path_; }

    /// One item removed: where it was, where the Trash put it (none: deleted), its size.
    void removed(const std::string& originalPath, const std::optional<std::string>& trashPath,
                 std::int64_t size);
    /// One item left alone ("skipped", "changed") or whose removal failed ("failed").
    void leftAlone(const char* status);
    /// The journal holds the run.
    void journaled();
    /// The run has ended (the history may still not have it on disk).
    void ended();
    /// The history holds the run on disk: the file goes.
    void discard();

    /// Reads a run's file; none when its first line does not name a run. A last line cut short is passed
    /// over.
    static std::optional<Run> read(const std::string& text);

    /// Folds each run left in the folder beside `history`'s file that no running run holds into `journal`
    /// and `history` (see above) and removes its file once both took it. Returns the runs folded.
    static std::vector<Run> recover(CleanHistoryStore& history, OperationJournal& journal);

private:
    void write(const std::string& line, bool sync);

    std::string path_;
    UniqueFd fd_;
    int unsynced_ = 0;
};

} // namespace nerul
