#include "Safety/OperationJournal.h"

#include "Core/FSUtil.h"
#include "Core/FileIO.h"
#include "Core/MainQueue.h"
#include "Core/NotificationCenter.h"
#include "Core/TextUtil.h"
#include "Core/Utf8.h"
#include "Platform/XdgDirs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace nerul {

namespace {

void makeFolder(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(path), ec);
}

std::optional<std::string> readAll(const std::string& path) { return readSmallFile(path, kStoreFileLimit); }

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    forEachLine(text, [&](std::string_view line) {
        if (!line.empty()) lines.push_back(line);
    });
    return lines;
}

} // namespace

OperationJournal::OperationJournal(std::string path) : path_(std::move(path)) {
    makeFolder(path_);
}

std::string OperationJournal::defaultPath() {
    return FSUtil::appendingPathComponent(XdgDirs::supportDirectory(), "journal.jsonl");
}

void OperationJournal::setDidAppendObserver(std::function<void()> observer) {
    std::lock_guard g(observerMutex_);
    didAppend_ = std::move(observer);
}

void OperationJournal::append(const OperationRecord& record) {
    const std::string json = record.journalLine();
    {
        std::lock_guard g(m_);
        UniqueFd fd(::open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
        if (!fd && errno == ENOENT) {
            makeFolder(path_);
            fd.reset(::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        }
        if (fd) {
            std::string line;
            // A last line cut short (an interrupted write) gets its line feed first, so the new record
            // starts a line of its own and stays readable.
            struct stat st;
            char last = '\n';
            if (::fstat(fd.get(), &st) == 0 && st.st_size > 0 && ::pread(fd.get(), &last, 1, st.st_size - 1) == 1 &&
                last != '\n')
                line.push_back('\n');
            line += json;
            line.push_back('\n');
            (void)writeAll(fd.get(), line);
        }
        trim();
    }

    std::function<void()> observer;
    {
        std::lock_guard g(observerMutex_);
        observer = didAppend_;
    }
    MainQueue::shared().post([observer = std::move(observer)] {
        if (observer) observer();
        NotificationCenter::shared().post(Notifications::journalDidUpdate);
    });
}

void OperationJournal::trim() {
    const auto text = readAll(path_);
    if (!text) return;
    const auto lines = nonEmptyLines(*text);
    if (lines.size() <= maxEntries) return;
    std::string kept;
    for (std::size_t i = lines.size() - maxEntries; i < lines.size(); ++i) {
        kept.append(lines[i]);
        kept.push_back('\n');
    }
    (void)writeFileAtomically(path_, kept);
}

std::vector<OperationRecord> OperationJournal::loadAll() const {
    std::optional<std::string> text;
    {
        std::lock_guard g(m_);
        text = readAll(path_);
    }
    std::vector<OperationRecord> records;
    if (!text) return records;
    // Lines are judged one by one: bytes that are not UTF-8 spoil only the line that holds them.
    for (auto line : nonEmptyLines(*text))
        if (isValidUtf8(line))
            if (auto r = OperationRecord::fromJournalLine(line)) records.push_back(std::move(*r));
    return records;
}

} // namespace nerul
