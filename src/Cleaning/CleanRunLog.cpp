/*
 * Writes a cleanup's progress as one JSON object per line, and later turns leftover files into
 * journal and history entries. A live log writes its header first, then item lines, then the
 * journaled and ended marks, and discard removes the file. The open descriptor carries a lock that
 * tells recover the run is still alive. recover parses each unlocked file with read, fills in
 * whichever store lacks the run, and deletes the file only when neither store still needs it.
 */
#include "Cleaning/CleanRunLog.h"

#include "Cleaning/CleanEngine.h"
#include "Core/CleanResult.h"
#include "Core/ExactText.h"
#include "Core/FSUtil.h"
#include "Core/Log.h"
#include "Core/TextUtil.h"
#include "Safety/OperationJournal.h"

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nerul {

namespace {

// Shared by the constructor and recover, so that recovery finds exactly the names that runs
// create.
constexpr const char* kSuffix = ".jsonl";

// Indent -1 keeps the object on one line, which read depends on as it parses line by line. Invalid
// UTF-8 is replaced instead of making dump throw in the middle of a cleanup.
std::string compact(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Syncing a file does not guarantee that its directory entry is on disk; syncing the folder does.
// This is best effort: a folder that cannot be opened is passed over.
void syncFolder(const std::string& folder) {
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) ::fsync(dir.get());
}

// A missing key and a value of another type, such as 12.0 or "12", both give none, so callers need
// only one check.
std::optional<std::int64_t> integer(const nlohmann::json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

} // namespace

// For "/a/history.json" this is "/a/clean-runs". recover looks only here, so a run must be started
// with this same folder to be found again.
std::string CleanRunLog::folderFor(const std::string& historyFile) {
    return FSUtil::appendingPathComponent(FSUtil::deletingLastPathComponent(historyFile), "clean-runs");
}

CleanRunLog::CleanRunLog(const std::string& folder, const Uuid& id, Date start, DeletionMode mode,
                         std::size_t total) {
    std::error_code ec;
    // The error is not examined here, because a folder that could not be made shows itself when
    // the open below fails.
    std::filesystem::create_directories(folder, ec);
    path_ = FSUtil::appendingPathComponent(folder, id.toString() + kSuffix);
    // O_EXCL refuses an existing file, so two runs never share one. O_APPEND puts each line at the
    // end.
    fd_.reset(::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!fd_) {
        Log::warn("The progress of a cleanup cannot be recorded at " + path_ + ": " + std::strerror(errno));
        return;
    }
    // Held while the run goes: a recovery passes over a file whose run is still going.
    ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    const nlohmann::json header{{"run", id.toString()},
                                {"start", iso8601(start)},
                                {"mode", mode == DeletionMode::permanent ? "permanent" : "trash"},
                                {"total", static_cast<std::int64_t>(total)}};
    // Synced at once, since read ignores every later line when the header is missing.
    write(compact(header), true);
    syncFolder(folder);
}

// Does not remove the file: a log destroyed without discard leaves it for recover.
CleanRunLog::~CleanRunLog() = default;

void CleanRunLog::write(const std::string& line, bool sync) {
    if (!fd_) return;
    if (!writeAll(fd_.get(), line + "\n")) {
        Log::warn("The progress of a cleanup could not be recorded at " + path_ + ": " +
                  std::strerror(errno));
        return;
    }
    // With sync set, the short circuit skips the counter. Otherwise the 32nd counted line triggers
    // the sync, so a power loss can cost at most the last few removals.
    if (sync || ++unsynced_ >= syncEvery) {
        ::fdatasync(fd_.get());
        unsynced_ = 0;
    }
}

void CleanRunLog::removed(const std::string& originalPath, const std::optional<std::string>& trashPath,
                          std::int64_t size) {
    if (!fd_) return;
    // read counts a removal only if it has both size and originalPath; trashPath is optional and
    // marks an item that can be restored.
    nlohmann::json line{{"s", "removed"}, {"size", size}};
    putExactText(line, "originalPath", originalPath);
    if (trashPath) putExactText(line, "trashPath", *trashPath);
    write(compact(line), false);
}

void CleanRunLog::leftAlone(const char* status) {
    if (!fd_) return;
    // Not synced on its own: it changes only the counts, and the next removal or the end syncs it.
    write(compact(nlohmann::json{{"s", status}}), false);
    // Takes back the count that write added: from 5 it went to 6 and returns to 5. At 31 the write
    // reaches 32, syncs and resets to 0, hence the check.
    if (unsynced_ > 0) --unsynced_;
}

void CleanRunLog::journaled() {
    write(R"({"journaled":true})", true);
}

void CleanRunLog::ended() {
    write(R"({"ended":true})", true);
}

// The name goes before the descriptor closes, so the lock is held until recover can no longer find
// the file.
void CleanRunLog::discard() {
    if (!fd_) return;
    ::unlink(path_.c_str());
    fd_.reset();
}

// Returns none unless the first non-empty line is a full header. Unreadable later lines are
// skipped one by one, so the lines around them still count.
std::optional<CleanRunLog::Run> CleanRunLog::read(const std::string& text) {
    std::optional<Run> run;
    bool first = true;
    forEachLine(text, [&](std::string_view line) {
        if (line.empty()) return;
        // The last argument turns off exceptions: bad JSON comes back as a discarded value.
        const auto j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
        const bool isObject = !j.is_discarded() && j.is_object();
        if (first) {
            first = false;
            if (!isObject) return;
            const auto id = j.contains("run") && j["run"].is_string()
                                ? Uuid::parse(j["run"].get<std::string>())
                                : std::nullopt;
            const auto start = j.contains("start") && j["start"].is_string()
                                   ? parseIso8601(j["start"].get<std::string>())
                                   : std::nullopt;
            const auto total = integer(j, "total");
            // Leaves run empty with first already cleared, so all later lines are ignored and the
            // result is none.
            if (!id || !start || !total || !j.contains("mode") || !j["mode"].is_string()) return;
            run = Run{};
            run->id = *id;
            run->start = *start;
            run->mode = j["mode"].get<std::string>() == "permanent" ? "permanent" : "trash";
            run->total = *total;
            return;
        }
        if (!run || !isObject) return; // a line cut short
        // The marks are read before the status because their lines carry no "s" and would return
        // below.
        if (j.value("journaled", false)) run->journaled = true;
        if (j.value("ended", false)) run->ended = true;
        const auto status = j.find("s");
        if (status == j.end() || !status->is_string()) return;
        const std::string s = status->get<std::string>();
        if (s == "removed") {
            const auto size = integer(j, "size");
            if (!size || !j.contains("originalPath")) return;
            ++run->removed;
            run->bytes += *size;
            // A removal without trashPath was a permanent deletion: it adds to the count and bytes
            // but has nothing to restore.
            if (j.contains("trashPath"))
                run->moved.push_back({exactText(j, "originalPath"), exactText(j, "trashPath"), *size});
        } else if (s == "failed") {
            ++run->failed;
        } else {
            // Takes "skipped", "changed" and any status not named above.
            ++run->skipped;
        }
    });
    return run;
}

// Works file by file and can be repeated: a file that one of the stores did not take stays for the
// next start, and a run already held is not added again.
std::vector<CleanRunLog::Run> CleanRunLog::recover(CleanHistoryStore& history, OperationJournal& journal) {
    std::vector<Run> folded;
    const std::string folder = folderFor(history.fileURL());
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > std::strlen(kSuffix) && name.ends_with(kSuffix))
                files.push_back(FSUtil::appendingPathComponent(folder, name));
        }
        ::closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the order of folding repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        // Opened for appending as well, because a journaled mark may have to be added below.
        // O_NOFOLLOW refuses a symbolic link in place of the file.
        UniqueFd fd(::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue; // its run is still going
        const auto text = readSmallFile(file, kStoreFileLimit, FinalLink::refuse);
        if (!text) continue;
        const auto run = read(*text);
        if (!run) {
            Log::warn("A cleanup's progress file does not name its run and was left as it is: " + file);
            continue;
        }
        // A copy, so that the end of the loop can tell a run journaled just now from one whose
        // file already said so.
        bool journaled = run->journaled;
        if (!journaled) {
            struct stat st;
            OperationRecord record;
            record.id = run->id;
            record.startTime = run->start;
            // The last thing the run wrote is as near to its end as can be known.
            record.endTime =
                ::fstat(fd.get(), &st) == 0 ? Date(std::chrono::seconds(st.st_mtim.tv_sec)) : run->start;
            // The modification time is cut to whole seconds and the clock may have been set back,
            // so it can fall before the start.
            record.endTime = std::max(record.endTime, record.startTime);
            record.type = OperationType::clean;
            record.targetCount = run->removed;
            record.totalBytes = run->bytes;
            record.summary = CleanEngine::summary(run->removed, static_cast<std::size_t>(run->skipped),
                                                  static_cast<std::size_t>(run->failed));
            if (run->ended) {
                // It ran to its end; only its journal line was never written.
                switch (removalVerdict(run->removed, static_cast<std::size_t>(run->skipped),
                                       static_cast<std::size_t>(run->failed))) {
                case RemovalVerdict::completed:
                    record.result = OperationOutcome::completed;
                    break;
                case RemovalVerdict::partial:
                    record.result = OperationOutcome::partial;
                    break;
                case RemovalVerdict::failed:
                    record.result = OperationOutcome::failed;
                    break;
                }
            } else {
                record.result = OperationOutcome::cancelled;
                // With 3 removed, 1 skipped, 1 failed and a total of 10, the text says 5 of 10
                // items.
                const int handled = run->removed + run->skipped + run->failed;
                record.error = "interrupted: the program stopped after " + std::to_string(handled) + " of " +
                               std::to_string(run->total) + " items; the others were not touched";
            }
            journaled = journal.append(record);
        }
        // True when the program stopped after the history took the run but before its file was
        // removed.
        bool recorded = history.holds(run->id);
        // An interrupted run that removed nothing gets no history entry; the else branch counts it
        // as recorded so that its file can still go.
        if (!recorded && (run->removed > 0 || run->ended)) {
            CleanHistoryStore::Record record;
            record.id = run->id;
            record.date = run->start;
            record.freedBytes = run->bytes;
            record.mode = run->mode;
            record.interrupted = !run->ended;
            if (run->mode == "trash")
                for (const auto& m : run->moved)
                    record.items.push_back({Uuid::make(), m.originalPath, m.trashPath, m.size});
            recorded = history.add(std::move(record));
        } else {
            recorded = true;
        }
        // Both stores must have the run before its only other record is deleted.
        if (journaled && recorded) {
            ::unlink(file.c_str());
        } else if (journaled && !run->journaled) {
            // The journal has it now: a later start must not journal it twice.
            writeAll(fd.get(), "{\"journaled\":true}\n");
        }
        // Reached even when a store failed and the file stays, so the same run can be returned
        // again at the next start.
        folded.push_back(*run);
    }
    return folded;
}

} // namespace nerul
