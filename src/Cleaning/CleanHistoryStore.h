#pragma once
// The ten most recent cleaning runs, kept in "clean-history.json" of the support folder, and the way back:
// restoring a run moves its items from the Trash to where they were.
//
// The store lives on the main queue: the engine posts `record` there, the history sheet calls `restore`
// there, and the observer runs there after every change. A mutex guards the state all the same, and no
// call out (file moves, the observer) happens while it is held.

#include "Cleaning/CleanModels.h"
#include "Core/Date.h"
#include "Core/Uuid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class Clock;
class TrashService;

class CleanHistoryStore {
public:
    static constexpr std::size_t maxRecords = 10;

    struct TrashedItem {
        Uuid id;
        std::string originalPath; ///< where the item was before it was cleaned
        std::string trashPath;    ///< where the Trash put it
        std::int64_t size = 0;    ///< bytes it counted for when it was cleaned
        friend bool operator==(const TrashedItem&, const TrashedItem&) = default;
    };

    struct Record {
        Uuid id;
        Date date;
        std::int64_t freedBytes = 0;
        std::string mode; ///< "trash" or "permanent"
        std::vector<TrashedItem> items;
        /// The run ended before it finished (the program was stopped): the items are those that went.
        bool interrupted = false;
        friend bool operator==(const Record&, const Record&) = default;
    };

    struct RestoreResult {
        int restored = 0;
        int failed = 0;
        std::int64_t bytes = 0;
        /// Of `restored`, the items that went back under a new name ("name N.ext") because their own
        /// name was taken: where each went, in the record's order.
        std::vector<std::string> renamedTo;
        friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
    };

    /// One item of a run as the engine reports it: where it was, where the Trash put it, its size.
    struct Moved {
        std::string originalPath;
        std::string trashPath;
        std::int64_t size = 0;
    };

    /// A store kept in `fileURL` (its folder is made when missing), restoring through `trash` (without one,
    /// every restore fails) and dating records by `clock`. The file is loaded at once.
    CleanHistoryStore(std::string fileURL, std::shared_ptr<TrashService> trash, std::shared_ptr<Clock> clock);

    /// Where the application keeps its history: "$XDG_DATA_HOME/Nerul/clean-history.json".
    static std::string defaultPath();

    const std::string& fileURL() const { return fileURL_; }
    /// Newest first, at most ten.
    std::vector<Record> records() const;
    /// The counts of the last restore of this process; none before the first.
    std::optional<RestoreResult> lastRestoreResult() const;

    /// Adds one run at the front (also one without items), keeps the ten newest and saves. False when the
    /// file could not be written: the record is kept in memory all the same.
    bool record(std::int64_t freedBytes, DeletionMode mode, const std::vector<Moved>& items);
    /// Adds `record` where its date puts it among the records (newest first), unless a record with its id
    /// is already held; keeps the ten newest and saves. False when the file could not be written.
    bool add(Record record);
    /// Whether a record with this id is held.
    bool holds(const Uuid& id) const;

    /// Where a file that did not read whole was kept before the store first wrote over it; none while
    /// the file read whole (or has not been written over yet).
    std::optional<std::string> keptAside() const;
    /// The system's reason for the last save that failed; none after a save that succeeded.
    std::optional<std::string> saveFailure() const;

    /// How many of the record's items are still in the Trash where the run put them (a cheap look at
    /// each path, links not followed).
    static std::size_t itemsInTrash(const Record& record);
    /// Moves the record's items back from the Trash, each to its original path or, when that is taken, to
    /// the first free "name N.ext" beside it. Only an item whose Trash entry still records that original
    /// path is moved. An item whose move fails while its entry is still in the Trash stays in the record
    /// for another attempt; restored items, and items no longer in the Trash as the run left them, leave
    /// it. The record goes when no item is left. Saves.
    void restore(const Record& record);

    /// Runs after every change of `records` or `lastRestoreResult`, on the thread that made it.
    void setObserver(std::function<void()> observer);

    /// The JSON array the file holds (sorted keys, compact). A path that is not valid UTF-8 is written
    /// readable, with replacement characters, and also exactly, in Base64 under "originalPathBytes" or
    /// "trashPathBytes".
    static std::string encode(const std::vector<Record>& records);
    /// None when the text is not such an array or any record or item lacks a key, has a value of another
    /// kind, or a date in another form than "YYYY-MM-DDThh:mm:ssZ". A path's exact bytes, where given,
    /// are taken over its readable text, so files written before they were kept load as they are.
    static std::optional<std::vector<Record>> decode(const std::string& text);
    /// What can be read of a damaged file: the records of the array up to where it stops being JSON (text
    /// after a whole array is passed over), each record or item that does not read dropped on its own.
    /// `whole` tells whether nothing was dropped.
    static std::vector<Record> salvage(const std::string& text, bool& whole);
    /// The path `original` is restored to when something already exists there.
    static std::string freeDestination(const std::string& original);

private:
    void load();
    bool save(); // caller holds m_
    void notify();
    enum class ItemOutcome { restored, restoredRenamed, failed, gone };
    /// Moves one item back; `destination` is where it went.
    ItemOutcome restoreItem(const TrashedItem& item, std::string& destination) const;

    std::string fileURL_;
    std::shared_ptr<TrashService> trash_;
    std::shared_ptr<Clock> clock_;
    mutable std::mutex m_;
    std::vector<Record> records_;
    std::optional<RestoreResult> lastRestore_;
    /// The file on disk did not read whole: it is kept aside before the first save writes over it.
    bool damaged_ = false;
    std::optional<std::string> keptAside_;
    std::optional<std::string> saveFailure_;
    std::mutex observerMutex_;
    std::function<void()> observer_;
};

} // namespace nerul
