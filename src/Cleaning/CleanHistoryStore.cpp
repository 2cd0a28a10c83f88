/*
 * Keeps the list of past clean runs in memory, newest first, mirrors it in one JSON file, and
 * moves a run's items back out of the Trash. Construction reads the file through a tolerant
 * parser; from then on a new record or a restore changes the list under `m_`, rewrites the whole
 * file while still holding it, and calls the observer once it is released. Text that did not read
 * whole marks the store damaged, and the next save must first set the old file aside before it may
 * write. Restoring touches the file system without the lock and takes it only to update the list
 * afterwards.
 */
#include "Cleaning/CleanHistoryStore.h"

#include "Core/Clock.h"
#include "Core/ExactText.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/Log.h"
#include "Platform/TrashService.h"
#include "Platform/XdgDirs.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace nerul {

namespace {

// Exactly "YYYY-MM-DDThh:mm:ssZ".
bool isWholeSecondUtcDate(const std::string& s) {
    // With the length fixed at 20 here, the switch below can go by position alone:
    // "2024-05-01T10:20:30Z" has its dashes at 4 and 7, T at 10, colons at 13 and 16 and Z at 19.
    // Only the shape is checked, so a month of 99 passes and is left to `parseIso8601`.
    if (s.size() != 20) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        switch (i) {
        case 4:
        case 7:
            if (c != '-') return false;
            break;
        case 10:
            if (c != 'T') return false;
            break;
        case 13:
        case 16:
            if (c != ':') return false;
            break;
        case 19:
            if (c != 'Z') return false;
            break;
        default:
            if (c < '0' || c > '9') return false;
        }
    }
    return true;
}

// Reads a JSON number as a signed 64-bit value without rounding or wrapping. The parser stores 5
// as unsigned and -5 as signed, and `is_number_integer` is true for both, hence the two branches.
// 1.0 is a float and gives none, as does 9223372036854775808, one above INT64_MAX.
std::optional<std::int64_t> integer(const nlohmann::json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    return std::nullopt;
}

// The pointer leads into `object` itself, so it is good only while the parsed tree lives and is
// not changed. A missing key gives null, which lets `decodeRecord` look up all its fields first
// and test them together.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The item's folder with its links resolved, and its own name: how a Trash records where an item was.
std::string locationKey(const std::string& path) {
    // Only the folder is resolved, not the last component: if the item is itself a link, following
    // it would name its target instead. With /home/u/l linking to /data, both /home/u/l/a.txt and
    // /data/a.txt give /data/a.txt.
    const std::string p = FSUtil::standardizedPath(path);
    return FSUtil::appendingPathComponent(
        FSUtil::resolvingSymlinksInPath(FSUtil::deletingLastPathComponent(p)), FSUtil::lastPathComponent(p));
}

} // namespace

// The folder is made before the first load so that later saves have somewhere to write. An error
// here is not reported at once; it shows up as a failed write in `save`.
CleanHistoryStore::CleanHistoryStore(std::string fileURL, std::shared_ptr<TrashService> trash,
                                     std::shared_ptr<Clock> clock)
    : fileURL_(std::move(fileURL)), trash_(std::move(trash)), clock_(std::move(clock)) {
    std::error_code ec;
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(fileURL_), ec);
    load();
}

std::string CleanHistoryStore::defaultPath() {
    return FSUtil::appendingPathComponent(XdgDirs::supportDirectory(), "clean-history.json");
}

// Hands out a copy taken under the lock, so the caller can go through it while other threads add
// or restore.
std::vector<CleanHistoryStore::Record> CleanHistoryStore::records() const {
    std::lock_guard g(m_);
    return records_;
}

// None until the first `restore` has finished; each later one replaces it.
std::optional<CleanHistoryStore::RestoreResult> CleanHistoryStore::lastRestoreResult() const {
    std::lock_guard g(m_);
    return lastRestore_;
}

void CleanHistoryStore::setObserver(std::function<void()> observer) {
    std::lock_guard g(observerMutex_);
    observer_ = std::move(observer);
}

// Copies the observer under its own mutex and calls the copy with that mutex released, so the
// observer may replace itself through `setObserver`. Callers in this class also let go of `m_`
// first, which lets the observer call `records` and the other locking getters.
void CleanHistoryStore::notify() {
    std::function<void()> observer;
    {
        std::lock_guard g(observerMutex_);
        observer = observer_;
    }
    if (observer) observer();
}

std::string CleanHistoryStore::encode(const std::vector<Record>& records) {
    // nlohmann::json keeps object keys sorted, which is the file's key order.
    nlohmann::json array = nlohmann::json::array();
    for (const auto& r : records) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& i : r.items) {
            // Both paths go through `putExactText` and come back through `exactText` in
            // `decodeRecord`; the two calls must stay paired, since a restore depends on getting
            // the same path back.
            nlohmann::json item{{"id", i.id.toString()}, {"size", i.size}};
            putExactText(item, "originalPath", i.originalPath);
            putExactText(item, "trashPath", i.trashPath);
            items.push_back(std::move(item));
        }
        nlohmann::json record{{"id", r.id.toString()},
                              {"date", iso8601(r.date)},
                              {"freedBytes", r.freedBytes},
                              {"mode", r.mode},
                              {"items", std::move(items)}};
        // Written only when true; a record without the key reads back with the field's default.
        if (r.interrupted) record["interrupted"] = true;
        array.push_back(std::move(record));
    }
    // Compact output on a single line. The `replace` handler turns invalid UTF-8 into the
    // replacement character, where the default handler would throw and the save would be lost.
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

enum class ItemsRead { all, some };

// One record of the file; none when the record itself does not read. Items that do not read are dropped
// from it when `dropBadItems` is set (`dropped` then tells whether any was), else they spoil the record.
std::optional<CleanHistoryStore::Record> decodeRecord(const nlohmann::json& r, bool dropBadItems,
                                                      bool& dropped) {
    if (!r.is_object()) return std::nullopt;
    const auto *id = member(r, "id"), *date = member(r, "date"), *freed = member(r, "freedBytes"),
               *mode = member(r, "mode"), *items = member(r, "items");
    // These five keys are required, while "interrupted" is optional and is ignored when it is not
    // a boolean.
    if (!id || !date || !freed || !mode || !items) return std::nullopt;
    if (!id->is_string() || !date->is_string() || !mode->is_string() || !items->is_array())
        return std::nullopt;
    CleanHistoryStore::Record rec;
    const auto uuid = Uuid::parse(id->get<std::string>());
    const std::string dateText = date->get<std::string>();
    // The shape test comes first so that only the form `encode` writes is accepted, even if
    // `parseIso8601` would take others.
    const auto when = isWholeSecondUtcDate(dateText) ? parseIso8601(dateText) : std::nullopt;
    const auto freedBytes = integer(*freed);
    if (!uuid || !when || !freedBytes) return std::nullopt;
    rec.id = *uuid;
    rec.date = *when;
    rec.freedBytes = *freedBytes;
    rec.mode = mode->get<std::string>();
    if (const auto* interrupted = member(r, "interrupted"); interrupted && interrupted->is_boolean())
        rec.interrupted = interrupted->get<bool>();
    for (const auto& i : *items) {
        const auto itemOf = [&]() -> std::optional<CleanHistoryStore::TrashedItem> {
            if (!i.is_object()) return std::nullopt;
            const auto *iid = member(i, "id"), *original = member(i, "originalPath"),
                       *trash = member(i, "trashPath"), *size = member(i, "size");
            if (!iid || !original || !trash || !size) return std::nullopt;
            if (!iid->is_string() || !original->is_string() || !trash->is_string()) return std::nullopt;
            const auto itemId = Uuid::parse(iid->get<std::string>());
            const auto bytes = integer(*size);
            if (!itemId || !bytes) return std::nullopt;
            return CleanHistoryStore::TrashedItem{*itemId, exactText(i, "originalPath"),
                                                  exactText(i, "trashPath"), *bytes};
        };
        auto item = itemOf();
        if (!item) {
            if (!dropBadItems) return std::nullopt;
            // Only ever set, never cleared here: the caller has to start it at false.
            dropped = true;
            continue;
        }
        rec.items.push_back(std::move(*item));
    }
    return rec;
}

// Builds the JSON a text holds as far as it is JSON, counting the elements of the outer array that were
// read whole, so a text cut short or followed by garbage still gives what came before the fault.
class PartialReader : public nlohmann::json_sax<nlohmann::json> {
public:
    nlohmann::json root;
    std::size_t wholeElements = 0;
    bool failed = false;

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(v); }
    bool binary(binary_t& v) override { return put(nlohmann::json::binary(v)); }
    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    // Remembered until the value that follows it arrives. A nested object may overwrite it freely,
    // because `place` has used the outer key by the time the nested one opens.
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }
    // Returning false stops the parse, with `root` keeping what was built up to the fault. Text
    // after a complete array also ends here, after its elements have been counted.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        failed = true;
        return false;
    }

private:
    // Puts a value where the parse currently stands and returns its address in the tree: as the
    // root, at the end of the open array, or under the last key of the open object. A key that
    // occurs twice keeps its last value.
    nlohmann::json* place(nlohmann::json v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        nlohmann::json* parent = stack_.back();
        if (parent->is_array()) {
            parent->push_back(std::move(v));
            return &parent->back();
        }
        nlohmann::json& slot = (*parent)[key_];
        slot = std::move(v);
        return &slot;
    }
    bool put(nlohmann::json v) {
        place(std::move(v));
        // A depth of 1 means that only the outermost container is open, so this scalar is one of
        // its direct elements. Scalars deeper down belong to an element that is counted in
        // `close`.
        if (stack_.size() == 1) ++wholeElements;
        return true;
    }
    bool open(nlohmann::json v) {
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        // Counted after the pop: closing a record brings the depth from 2 to 1 and counts it,
        // closing the outer array brings it to 0 and counts nothing. For `[{A},{B},{"id":` the
        // result is 2, although `root` holds three elements.
        if (stack_.size() == 1) ++wholeElements;
        return true;
    }

    // The open containers, outermost first, as pointers into `root`. They stay valid because an
    // array only grows while it is the innermost open container, so a reallocation can move closed
    // elements but none that is on this stack.
    std::vector<nlohmann::json*> stack_;
    std::string key_;
};

bool blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

// The strict reading: all or nothing. One bad record or item, or any text that is not a JSON
// array, gives none, whereas `salvage` keeps whatever can be read.
std::optional<std::vector<CleanHistoryStore::Record>> CleanHistoryStore::decode(const std::string& text) {
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_array()) return std::nullopt;
    std::vector<Record> out;
    bool dropped = false;
    for (const auto& r : root) {
        auto rec = decodeRecord(r, false, dropped);
        if (!rec) return std::nullopt;
        out.push_back(std::move(*rec));
    }
    return out;
}

std::vector<CleanHistoryStore::Record> CleanHistoryStore::salvage(const std::string& text, bool& whole) {
    std::vector<Record> out;
    whole = false;
    // An empty or blank file counts as whole with no records, so `load` does not treat it as
    // damaged.
    if (blank(text)) {
        whole = true;
        return out;
    }
    PartialReader reader;
    try {
        nlohmann::json::sax_parse(text, &reader);
    } catch (const std::exception&) {
        // Exceptions thrown while the tree is built are treated like a parse error, and the
        // elements finished before them are still used.
        reader.failed = true;
    }
    // `whole` is still false here, so text whose root is an object or a scalar makes `load` mark
    // the file as damaged.
    if (!reader.root.is_array()) return out;
    whole = !reader.failed;
    // Leaves out a last element that was cut off in the middle: it is in `root` but was never
    // counted as whole.
    const std::size_t readable = std::min(reader.wholeElements, reader.root.size());
    for (std::size_t i = 0; i < readable; ++i) {
        bool dropped = false;
        auto rec = decodeRecord(reader.root[i], true, dropped);
        // A record that lost some items is kept, yet the text no longer counts as whole; otherwise
        // the next save would overwrite the lost items without a copy.
        if (!rec || dropped) whole = false;
        if (rec) out.push_back(std::move(*rec));
    }
    return out;
}

void CleanHistoryStore::load() {
    // `errno` is read right after this call to tell a missing file, which is a normal first start,
    // from one that exists but cannot be read. No other call may come between the two.
    const auto bytes = readSmallFile(fileURL_, kStoreFileLimit);
    if (!bytes) {
        // A file that is there but cannot be read is kept aside before anything is written over it.
        damaged_ = errno != ENOENT && errno != ENOTDIR;
        return;
    }
    bool whole = false;
    auto records = salvage(*bytes, whole);
    // Cuts from the end, where the oldest records are, since `add` keeps the list newest first.
    if (records.size() > maxRecords) records.resize(maxRecords);
    std::lock_guard g(m_);
    damaged_ = !whole;
    records_ = std::move(records);
    // Writes back at once, which sets a damaged file aside at load and leaves a readable one in
    // its place.
    save();
}

// The caller must hold `m_`. Encoding comes first, so a failure there leaves the disk untouched.
// On any failure the records stay in memory, the reason goes into `saveFailure_`, and the next
// save writes the full list again.
bool CleanHistoryStore::save() {
    std::string bytes;
    try {
        bytes = encode(records_);
    } catch (const std::exception&) {
        saveFailure_ = "encoding failed";
        return false;
    }
    if (damaged_) {
        // What the file held beyond what could be read is not thrown away: the file is kept as it was.
        keptAside_ = keepAside(fileURL_);
        if (!keptAside_) {
            saveFailure_ = std::strerror(errno);
            Log::warn("The clean history " + fileURL_ + " did not read whole and could not be kept aside (" +
                      *saveFailure_ + "); it is left as it is.");
            return false;
        }
        Log::warn("The clean history " + fileURL_ + " did not read whole; it was kept as " + *keptAside_);
        // Cleared only once the old file has been set aside. While that keeps failing, every save
        // stops before the write, so the damaged file is not overwritten.
        damaged_ = false;
    }
    if (!writeFileAtomically(fileURL_, bytes)) {
        saveFailure_ = std::strerror(errno);
        Log::warn("The clean history could not be written to " + fileURL_ + ": " + *saveFailure_);
        return false;
    }
    saveFailure_.reset();
    return true;
}

// Builds a record dated by the store's clock, with fresh identifiers for the run and for each
// item, and passes it to `add`. The result tells whether the list reached the disk; the record is
// in memory either way.
bool CleanHistoryStore::record(std::int64_t freedBytes, DeletionMode mode, const std::vector<Moved>& items) {
    Record rec;
    rec.id = Uuid::make();
    rec.date = clock_->now();
    rec.freedBytes = freedBytes;
    rec.mode = mode == DeletionMode::permanent ? "permanent" : "trash";
    for (const auto& m : items)
        rec.items.push_back({Uuid::make(), m.originalPath, m.trashPath, m.size});
    return add(std::move(rec));
}

// Adding the same record again is harmless: a known identifier returns true without a save or a
// notification, so a run folded in twice appears once.
bool CleanHistoryStore::add(Record record) {
    bool saved = true;
    {
        std::lock_guard g(m_);
        for (const auto& r : records_)
            if (r.id == record.id) return true;
        // Finds the first record that is not newer, which keeps the list newest first even when an
        // older run is added late. With dates 9, 7, 4 a record of 7 goes in front of the existing
        // 7, and one of 5 goes before the 4.
        const auto at = std::find_if(records_.begin(), records_.end(),
                                     [&](const Record& r) { return r.date <= record.date; });
        records_.insert(at, std::move(record));
        // Drops from the old end, so in a full list a record older than all the others is itself
        // the one cut.
        if (records_.size() > maxRecords) records_.resize(maxRecords);
        saved = save();
    }
    notify();
    return saved;
}

bool CleanHistoryStore::holds(const Uuid& id) const {
    std::lock_guard g(m_);
    return std::any_of(records_.begin(), records_.end(), [&](const Record& r) { return r.id == id; });
}

std::optional<std::string> CleanHistoryStore::keptAside() const {
    std::lock_guard g(m_);
    return keptAside_;
}

std::optional<std::string> CleanHistoryStore::saveFailure() const {
    std::lock_guard g(m_);
    return saveFailure_;
}

// Looks at the disk on each call and counts the items still present at their Trash path. Items
// with a relative path, or whose Trash path equals the original one, are passed over.
std::size_t CleanHistoryStore::itemsInTrash(const Record& record) {
    std::size_t n = 0;
    for (const auto& item : record.items) {
        const std::string trashed = FSUtil::standardizedPath(item.trashPath);
        if (trashed.empty() || trashed.front() != '/' ||
            trashed == FSUtil::standardizedPath(item.originalPath))
            continue;
        struct stat st;
        // `lstat` looks at the entry itself, so a trashed link counts even when its target no
        // longer exists.
        if (::lstat(trashed.c_str(), &st) == 0) ++n;
    }
    return n;
}

// Numbers the name ahead of its extension until one is free: with report.pdf taken it tries
// "report 1.pdf", then "report 2.pdf", in the same folder.
std::string CleanHistoryStore::freeDestination(const std::string& original) {
    const std::string folder = FSUtil::deletingLastPathComponent(original);
    const std::string name = FSUtil::lastPathComponent(original);
    const std::string ext = FSUtil::pathExtension(name);
    const std::string base = FSUtil::deletingPathExtension(name);
    for (long n = 1;; ++n) {
        std::string candidate = base + " " + std::to_string(n);
        if (!ext.empty()) candidate += "." + ext;
        const std::string path = FSUtil::appendingPathComponent(folder, candidate);
        if (!FSUtil::itemExists(path)) return path;
    }
}

// Moves one item back and sorts the outcome by whether a retry can help: `failed` keeps the item
// in the record, `gone` lets `restore` drop it. `destination` is filled in only once the checks
// have passed and the move is about to be tried.
CleanHistoryStore::ItemOutcome CleanHistoryStore::restoreItem(const TrashedItem& item,
                                                               std::string& destination) const {
    const std::string trashed = FSUtil::standardizedPath(item.trashPath);
    const std::string original = FSUtil::standardizedPath(item.originalPath);
    if (trashed.empty() || original.empty() || trashed.front() != '/' || original.front() != '/')
        return ItemOutcome::gone;
    // An item the Trash never took somewhere else is where it was: there is nothing to move back.
    if (trashed == original) return ItemOutcome::gone;
    if (!FSUtil::itemExists(trashed)) return ItemOutcome::gone;
    if (!trash_) return ItemOutcome::failed;
    const auto& trash = trash_;
    // Only the entry the run put there: the Trash must still record this original location for it.
    const auto recorded = trash->recordedOriginalPath(trashed);
    // The Trash path may meanwhile belong to a different item of the same name, so the location
    // must match as well. Both sides go through `locationKey`, so a folder reached through a link
    // still compares equal.
    if (!recorded || locationKey(*recorded) != locationKey(original)) return ItemOutcome::gone;

    std::error_code ec;
    // The original folder may have been removed since the run. An error is not looked at here; the
    // move that follows then decides the outcome.
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(original), ec);
    destination = FSUtil::itemExists(original) ? freeDestination(original) : original;
    if (!trash->restore(trashed, destination)) return ItemOutcome::failed;
    return destination == original ? ItemOutcome::restored : ItemOutcome::restoredRenamed;
}

// Tries every item, then updates the record. For three items, one restored, one restored under a
// new name and one gone, the result is restored 2, failed 1 and one entry in `renamedTo`; nothing
// remains to retry, so the record is erased.
void CleanHistoryStore::restore(const Record& record) {
    RestoreResult result;
    std::vector<TrashedItem> remaining;
    for (const auto& item : record.items) {
        std::string destination;
        switch (restoreItem(item, destination)) {
        case ItemOutcome::restoredRenamed:
            result.renamedTo.push_back(destination);
            [[fallthrough]];
        case ItemOutcome::restored:
            ++result.restored;
            result.bytes += item.size;
            break;
        case ItemOutcome::failed:
            ++result.failed;
            remaining.push_back(item); // still in the Trash: the user can try again
            break;
        case ItemOutcome::gone:
            ++result.failed; // no longer in the Trash as this run left it: no retry can bring it back
            break;
        }
    }
    {
        std::lock_guard g(m_);
        // The record is looked up again by identifier, because the list may have changed while the
        // files were moved without the lock. If it has been dropped since, nothing is altered
        // here, but the result is still stored.
        for (auto it = records_.begin(); it != records_.end();) {
            if (it->id != record.id) {
                ++it;
            } else if (remaining.empty()) {
                it = records_.erase(it);
            } else {
                // Only the items shrink to those worth retrying; the record's date and
                // `freedBytes` keep describing the original run.
                it->items = remaining;
                ++it;
            }
        }
        lastRestore_ = result;
        save();
    }
    notify();
}

} // namespace nerul
