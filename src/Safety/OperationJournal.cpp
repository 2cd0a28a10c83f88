#include "Safety/OperationJournal.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/Log.h"
#include "Core/MainQueue.h"
#include "Core/TextUtil.h"
#include "Core/Utf8.h"
#include "Platform/XdgDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nerul {

namespace {

void makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(path), ec);
}

std::optional<std::string> readFromDisk(const std::string& path) {
    return readSmallFile(path, kStoreFileLimit);
}

std::string reason() {
    return std::strerror(errno);
}

} // namespace

OperationJournal::OperationJournal(std::string path, FileReader reader)
    : path_(std::move(path)), read_(reader ? std::move(reader) : FileReader(readFromDisk)) {
    makeFolder(path_);
}

std::string OperationJournal::defaultPath() {
    return FSUtil::appendingPathComponent(XdgDirs::supportDirectory(), "journal.jsonl");
}

OperationJournal::Stamp OperationJournal::Stamp::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

bool OperationJournal::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

void OperationJournal::setDidAppendObserver(AppendObserver observer) {
    std::lock_guard g(observerMutex_);
    didAppend_ = std::move(observer);
}

bool OperationJournal::append(const OperationRecord& record) {
    const std::string json = record.journalLine();
    {
        std::lock_guard g(m_);
        if (!appendLine(json)) {
            lastFailure_ = reason();
            return false;
        }
        lastFailure_.reset();
    }
    AppendObserver observer;
    {
        std::lock_guard g(observerMutex_);
        observer = didAppend_;
    }
    if (observer) MainQueue::shared().post([observer = std::move(observer), record] { observer(record); });
    return true;
}

std::optional<std::string> OperationJournal::lastFailure() const {
    std::lock_guard g(m_);
    return lastFailure_;
}

std::optional<std::string> OperationJournal::keptAside() const {
    std::lock_guard g(m_);
    return keptAside_;
}

bool OperationJournal::appendLine(const std::string& json) {
    UniqueFd fd(::open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
    if (!fd && errno == ENOENT) {
        makeFolder(path_);
        fd.reset(::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    }
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        Log::warn("A journal record could not be written: " + path_ + " cannot be opened (" + reason() + ")");
        stamp_.reset();
        return false;
    }
    // What the journal knows of the file holds while the file is the one it last saw.
    if (!stamp_ || !(*stamp_ == Stamp::of(st))) readLines(fd.get(), st);

    std::string line;
    // A last line cut short (an interrupted write) gets its line feed first, so the new record starts a
    // line of its own and stays readable.
    if (!endsWithLineFeed_) line.push_back('\n');
    line += json;
    line.push_back('\n');
    if (!writeAll(fd.get(), line)) {
        Log::warn("A journal record could not be written to " + path_ + ": " + reason());
        stamp_.reset(); // part of it may have gone out
        return false;
    }
    lines_.push_back(json);
    endsWithLineFeed_ = true;
    if (lines_.size() > maxEntries && stamp_) {
        trim();
    } else if (stamp_) {
        if (::fstat(fd.get(), &st) == 0)
            stamp_ = Stamp::of(st);
        else
            stamp_.reset();
    }
    return true;
}

void OperationJournal::readLines(int fd, const struct stat& st) {
    lines_.clear();
    stamp_.reset();
    const auto text = read_(path_);
    if (!text) {
        // Unreadable: nothing is cut, and the next append tries again. Only the last byte decides
        // whether the new line needs a line feed before it.
        char last = '\n';
        endsWithLineFeed_ = st.st_size == 0 || ::pread(fd, &last, 1, st.st_size - 1) != 1 || last == '\n';
        return;
    }
    forEachLine(*text, [&](std::string_view line) {
        if (!line.empty()) lines_.emplace_back(line);
    });
    endsWithLineFeed_ = text->empty() || text->back() == '\n';
    stamp_ = Stamp::of(st);
}

namespace {
bool readsAsRecord(std::string_view line) {
    return isValidUtf8(line) && OperationRecord::fromJournalLine(line).has_value();
}
} // namespace

void OperationJournal::trim() {
    // The cut keeps the newest records that read: a line that does not (a line cut short by a crash,
    // bytes that are not a record) is not carried into the new file.
    std::deque<std::string> kept;
    bool dropsUnreadable = false;
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) {
        if (!readsAsRecord(*it)) {
            dropsUnreadable = dropsUnreadable || kept.size() < maxEntries;
            continue;
        }
        if (kept.size() < maxEntries) kept.push_front(std::move(*it));
    }
    lines_ = std::move(kept);
    if (dropsUnreadable) {
        // The file as it was stays beside it, so what the cut drops can still be looked at.
        if (auto aside = keepAside(path_)) {
            Log::warn("The journal " + path_ + " held lines that are not records; it was kept as " + *aside);
            keptAside_ = std::move(aside);
        }
    }
    std::string text;
    for (const auto& line : lines_) {
        text.append(line);
        text.push_back('\n');
    }
    struct stat st;
    if (!writeFileAtomically(path_, text)) {
        Log::warn("The journal could not be cut back to its newest " + std::to_string(maxEntries) +
                  " records at " + path_ + ": " + reason());
        stamp_.reset();
    } else if (::stat(path_.c_str(), &st) == 0) {
        stamp_ = Stamp::of(st);
    } else {
        stamp_.reset();
    }
}

std::vector<OperationRecord> OperationJournal::loadAll() const {
    std::optional<std::string> text;
    {
        std::lock_guard g(m_);
        text = read_(path_);
    }
    std::vector<OperationRecord> records;
    if (!text) return records;
    // Lines are judged one by one: bytes that are not UTF-8 spoil only the line that holds them.
    forEachLine(*text, [&](std::string_view line) {
        if (!line.empty() && isValidUtf8(line))
            if (auto r = OperationRecord::fromJournalLine(line)) records.push_back(std::move(*r));
    });
    return records;
}

} // namespace nerul
