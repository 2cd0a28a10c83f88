#include "Cleaning/CleanHistoryStore.h"

#include "Core/Clock.h"
#include "Core/ExactText.h"
#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Platform/TrashService.h"
#include "Platform/XdgDirs.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace nerul {

namespace {

// Exactly "YYYY-MM-DDThh:mm:ssZ".
bool isWholeSecondUtcDate(const std::string& s) {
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

std::optional<std::int64_t> integer(const nlohmann::json& j) {
    if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    return std::nullopt;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The item's folder with its links resolved, and its own name: how a Trash records where an item was.
std::string locationKey(const std::string& path) {
    const std::string p = FSUtil::standardizedPath(path);
    return FSUtil::appendingPathComponent(
        FSUtil::resolvingSymlinksInPath(FSUtil::deletingLastPathComponent(p)), FSUtil::lastPathComponent(p));
}

} // namespace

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

std::vector<CleanHistoryStore::Record> CleanHistoryStore::records() const {
    std::lock_guard g(m_);
    return records_;
}

std::optional<CleanHistoryStore::RestoreResult> CleanHistoryStore::lastRestoreResult() const {
    std::lock_guard g(m_);
    return lastRestore_;
}

void CleanHistoryStore::setObserver(std::function<void()> observer) {
    std::lock_guard g(observerMutex_);
    observer_ = std::move(observer);
}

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
            nlohmann::json item{{"id", i.id.toString()}, {"size", i.size}};
            putExactText(item, "originalPath", i.originalPath);
            putExactText(item, "trashPath", i.trashPath);
            items.push_back(std::move(item));
        }
        array.push_back({{"id", r.id.toString()},
                         {"date", iso8601(r.date)},
                         {"freedBytes", r.freedBytes},
                         {"mode", r.mode},
                         {"items", std::move(items)}});
    }
    return array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::vector<CleanHistoryStore::Record>> CleanHistoryStore::decode(const std::string& text) {
    const auto root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_array()) return std::nullopt;
    std::vector<Record> out;
    for (const auto& r : root) {
        if (!r.is_object()) return std::nullopt;
        const auto *id = member(r, "id"), *date = member(r, "date"), *freed = member(r, "freedBytes"),
                   *mode = member(r, "mode"), *items = member(r, "items");
        if (!id || !date || !freed || !mode || !items) return std::nullopt;
        if (!id->is_string() || !date->is_string() || !mode->is_string() || !items->is_array())
            return std::nullopt;
        Record rec;
        const auto uuid = Uuid::parse(id->get<std::string>());
        const std::string dateText = date->get<std::string>();
        const auto when = isWholeSecondUtcDate(dateText) ? parseIso8601(dateText) : std::nullopt;
        const auto freedBytes = integer(*freed);
        if (!uuid || !when || !freedBytes) return std::nullopt;
        rec.id = *uuid;
        rec.date = *when;
        rec.freedBytes = *freedBytes;
        rec.mode = mode->get<std::string>();
        for (const auto& i : *items) {
            if (!i.is_object()) return std::nullopt;
            const auto *iid = member(i, "id"), *original = member(i, "originalPath"),
                       *trash = member(i, "trashPath"), *size = member(i, "size");
            if (!iid || !original || !trash || !size) return std::nullopt;
            if (!iid->is_string() || !original->is_string() || !trash->is_string()) return std::nullopt;
            const auto itemId = Uuid::parse(iid->get<std::string>());
            const auto bytes = integer(*size);
            if (!itemId || !bytes) return std::nullopt;
            rec.items.push_back({*itemId, exactText(i, "originalPath"), exactText(i, "trashPath"), *bytes});
        }
        out.push_back(std::move(rec));
    }
    return out;
}

void CleanHistoryStore::load() {
    const auto bytes = readSmallFile(fileURL_, kStoreFileLimit);
    if (!bytes) return;
    auto decoded = decode(*bytes);
    if (!decoded) return; // left as it is; the next save replaces it
    if (decoded->size() > maxRecords) decoded->resize(maxRecords);
    std::lock_guard g(m_);
    records_ = std::move(*decoded);
    save();
}

void CleanHistoryStore::save() {
    std::string bytes;
    try {
        bytes = encode(records_);
    } catch (const std::exception&) {
        return;
    }
    writeFileAtomically(fileURL_, bytes);
}

void CleanHistoryStore::record(std::int64_t freedBytes, DeletionMode mode, const std::vector<Moved>& items) {
    Record rec;
    rec.id = Uuid::make();
    rec.date = clock_->now();
    rec.freedBytes = freedBytes;
    rec.mode = mode == DeletionMode::permanent ? "permanent" : "trash";
    for (const auto& m : items)
        rec.items.push_back({Uuid::make(), m.originalPath, m.trashPath, m.size});
    {
        std::lock_guard g(m_);
        records_.insert(records_.begin(), std::move(rec));
        if (records_.size() > maxRecords) records_.resize(maxRecords);
        save();
    }
    notify();
}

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
    if (!recorded || locationKey(*recorded) != locationKey(original)) return ItemOutcome::gone;

    std::error_code ec;
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(original), ec);
    destination = FSUtil::itemExists(original) ? freeDestination(original) : original;
    if (!trash->restore(trashed, destination)) return ItemOutcome::failed;
    return destination == original ? ItemOutcome::restored : ItemOutcome::restoredRenamed;
}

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
        for (auto it = records_.begin(); it != records_.end();) {
            if (it->id != record.id) {
                ++it;
            } else if (remaining.empty()) {
                it = records_.erase(it);
            } else {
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
