/*
 * Holds the settings as one JSON object in memory, loads it from a file on construction and writes
 * it back from a background thread. Typed reads go through lookup, where launch arguments hide
 * stored values, and convert what they find. Setters change the object under m_, release it, then
 * call changed, which raises a generation counter and wakes the write thread; flush waits until
 * the generation it saw has been handled. The counters have their own mutex in Writer, and the two
 * locks are never held together here. A process-wide store can be reached through standard and
 * replaced with setStandard.
 */
#include "Core/SettingsStore.h"

#include "Core/Base64.h"
#include "Core/FileIO.h"
#include "Core/Log.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nerul {

namespace {

// Marks an object as bytes in the file; dataForm writes it and dataValue looks for it, so changing
// it would make saved data values unreadable.
constexpr const char* kDataTag = "$data";

std::shared_ptr<SettingsStore>& standardSlot() {
    static std::shared_ptr<SettingsStore> s = std::make_shared<SettingsStore>();
    return s;
}
// A copy of the slot's pointer that lets standard skip the mutex once it is set. The slot keeps
// ownership, and both are changed under standardMutex.
std::atomic<SettingsStore*> standardRaw{nullptr};
std::mutex standardMutex;

// The reading rules of a text's Boolean value: after blanks, an optional sign and leading zeros,
// Y, y, T, t or a digit 1 to 9 means true.
bool textBool(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    // Only blanks, a sign and zeros, as in "+00". Otherwise the next character decides: " -07" is
    // true, while "on" and "0.5" are false.
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double textNumber(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    // strtod reads the longest numeric start, so "12abc" gives 12; with no number at the start, as
    // in "abc", the result is 0.
    if (end == p) return 0;
    return v;
}

} // namespace

// An unreadable file and malformed JSON both give none; any valid JSON passes, so the caller
// checks that it is an object.
std::optional<nlohmann::json> readJsonFile(const std::string& path) {
    const auto bytes = readSmallFile(path);
    if (!bytes) return std::nullopt;
    auto j = nlohmann::json::parse(*bytes, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

namespace {

// "settings.json.bad-20261216T134604Z", with a counter when that name is taken.
std::string damagedCopyName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    std::string name = path + ".bad-" + stamp;
    struct stat st {};
    // rename would replace an existing file, so the loop looks for a free name: first the bare
    // stamp, then "-2", "-3" and so on. lstat also counts a dangling link as taken.
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = path + ".bad-" + stamp + "-" + std::to_string(n);
    return name;
}

// Moves an unreadable settings file out of the way so the next write cannot destroy it.
std::optional<std::string> keepDamaged(const std::string& path) {
    const std::string kept = damagedCopyName(path);
    if (::rename(path.c_str(), kept.c_str()) == 0) {
        Log::warn("The settings file " + path + " could not be read; it was kept as " + kept +
                  " and the settings start from their defaults.");
        return kept;
    }
    // Saved at once, because building the message may change errno.
    const int err = errno;
    Log::warn("The settings file " + path + " could not be read and could not be kept aside (" +
              std::strerror(err) + "); it stays untouched until a setting is changed.");
    return std::nullopt;
}

} // namespace

/// The write thread and what it shares with the store. Generations count assignments: `requested` is
/// the latest, `written` the latest whose write has ended (successfully or not).
struct SettingsStore::Writer {
    std::mutex m;
    // The _any variant is needed for the waits that take a stop token.
    std::condition_variable_any cv;
    std::uint64_t requested = 0;
    std::uint64_t written = 0;
    bool lastWriteOK = true;
    int urgent = 0; ///< flushes waiting: write without the burst delay
    // Declared last so that it is destroyed, and thereby joined, before the mutex and condition it
    // uses.
    std::jthread thread;
};

SettingsStore::SettingsStore(std::string filePath) : path_(std::move(filePath)) {
    // Without a path there is no writer: the store lives in memory only, and changed and flush
    // return at once.
    if (path_.empty()) return;
    writer_ = std::make_unique<Writer>();
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) return; // no file yet: a first start
    if (auto j = readJsonFile(path_); j && j->is_object())
        values_ = std::move(*j);
    else
        keptDamaged_ = keepDamaged(path_);
}

// The order matters: flush gets pending changes written, then the thread is stopped and joined
// while the members that it reads through this still exist.
SettingsStore::~SettingsStore() {
    if (!writer_) return;
    flush();
    if (writer_->thread.joinable()) {
        writer_->thread.request_stop();
        writer_->thread.join();
    }
}

// Called after each change with m_ already released. The thread starts with the first change, so a
// store that is only read never has one. Counting under the mutex keeps the writer from missing
// the wake-up between its check and its wait.
void SettingsStore::changed() {
    if (!writer_) return;
    {
        std::lock_guard g(writer_->m);
        ++writer_->requested;
        if (!writer_->thread.joinable())
            writer_->thread = std::jthread([this](std::stop_token stop) { writeLoop(stop); });
    }
    writer_->cv.notify_all();
}

bool SettingsStore::flush() {
    if (!writer_) return true;
    std::unique_lock g(writer_->m);
    // Fixes what this call waits for: with requested at 5 and written at 3 it waits for 5, and a
    // sixth change made meanwhile does not prolong it.
    const std::uint64_t target = writer_->requested;
    if (writer_->written >= target) return writer_->lastWriteOK;
    ++writer_->urgent;
    // Wakes a writer that is sitting in its burst delay, which ends as soon as urgent is above 0.
    writer_->cv.notify_all();
    writer_->cv.wait(g, [&] { return writer_->written >= target; });
    --writer_->urgent;
    return writer_->lastWriteOK;
}

void SettingsStore::writeLoop(std::stop_token stop) {
    // Assignments that come within this time of each other are written once.
    constexpr auto burst = std::chrono::milliseconds(50);
    Writer& w = *writer_;
    std::unique_lock g(w.m);
    for (;;) {
        // A stop is only asked for after the destructor's flush: nothing is pending then.
        if (!w.cv.wait(g, stop, [&] { return w.requested > w.written; })) return;
        // The delay runs from the first pending change and later ones do not restart it: changes
        // at 0 and 30 ms share a write, one at 60 ms gets the next.
        if (w.urgent == 0) w.cv.wait_for(g, stop, burst, [&] { return w.urgent > 0; });
        // Must be read before the values are copied. Setters change the value first and count
        // afterwards, so the copy holds at least this generation; a newer change that slips in is
        // merely written again. Read after the copy, it could mark an unsaved change as written.
        const std::uint64_t generation = w.requested;
        g.unlock();
        std::string text;
        {
            std::shared_lock values(m_);
            // Only values_ is saved, so launch arguments never reach the file. The shared lock
            // covers just the copy to text, not the slow disk write.
            text = values_.dump(2) + "\n";
        }
        const bool ok = writeFileAtomically(path_, text);
        if (!ok) Log::warn("The settings could not be written to " + path_ + ": " + std::strerror(errno));
        g.lock();
        // Advances after a failure too, so that flush returns false instead of waiting forever. A
        // failed write is not repeated until another change comes.
        w.written = generation;
        w.lastWriteOK = ok;
        w.cv.notify_all();
    }
}

SettingsStore& SettingsStore::standard() {
    // The acquire pairs with the release stores of the pointer, so a thread that sees it also sees
    // the finished store behind it.
    if (auto* p = standardRaw.load(std::memory_order_acquire)) return *p;
    std::lock_guard g(standardMutex);
    standardRaw.store(standardSlot().get(), std::memory_order_release);
    return *standardSlot();
}

std::shared_ptr<SettingsStore> SettingsStore::standardPtr() {
    std::lock_guard g(standardMutex);
    return standardSlot();
}

void SettingsStore::setStandard(std::shared_ptr<SettingsStore> store) {
    std::lock_guard g(standardMutex);
    if (!store) store = std::make_shared<SettingsStore>();
    // The previous store stays alive until the end of the process: readers on other threads may still
    // hold a reference obtained from standard().
    static std::vector<std::shared_ptr<SettingsStore>> retired;
    retired.push_back(standardSlot());
    standardSlot() = std::move(store);
    standardRaw.store(standardSlot().get(), std::memory_order_release);
}

std::string SettingsStore::defaultPath() {
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored. With HOME set to /home/u the result is
    // /home/u/.config/Nerul/settings.json.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = "/tmp";
    return base + "/Nerul/settings.json";
}

// Takes no lock, so the caller must hold m_. The result is a copy and stays valid after the lock
// is released.
std::optional<nlohmann::json> SettingsStore::lookup(const std::string& key) const {
    if (auto it = arguments_.find(key); it != arguments_.end()) return *it;
    if (auto it = values_.find(key); it != values_.end()) return *it;
    return std::nullopt;
}

bool SettingsStore::contains(const std::string& key) const {
    std::shared_lock g(m_);
    return lookup(key).has_value();
}

std::optional<nlohmann::json> SettingsStore::objectValue(const std::string& key) const {
    std::shared_lock g(m_);
    return lookup(key);
}

std::optional<std::string> SettingsStore::stringValue(const std::string& key) const {
    std::shared_lock g(m_);
    auto v = lookup(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<std::int64_t>());
    if (v->is_number_unsigned()) return std::to_string(v->get<std::uint64_t>());
    // The JSON writer gives the short form that reads back to the same number, such as "0.5",
    // where std::to_string would give "0.500000".
    if (v->is_number_float()) return nlohmann::json(v->get<double>()).dump();
    if (v->is_boolean()) return std::string(v->get<bool>() ? "1" : "0");
    return std::nullopt;
}

bool SettingsStore::boolValue(const std::string& key) const {
    std::shared_lock g(m_);
    auto v = lookup(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) return textBool(v->get<std::string>());
    return false;
}

double SettingsStore::doubleValue(const std::string& key) const {
    std::shared_lock g(m_);
    auto v = lookup(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return textNumber(v->get<std::string>());
    return 0;
}

std::int64_t SettingsStore::integerValue(const std::string& key) const {
    std::shared_lock g(m_);
    auto v = lookup(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(u);
    }
    double d = 0;
    if (v->is_number_float()) d = v->get<double>();
    else if (v->is_string()) d = textNumber(v->get<std::string>());
    // NaN is the only value unequal to itself; the text "nan" produces it, and converting it to an
    // integer would be undefined.
    if (d != d) return 0;
    // The bound is 2^63, one above INT64_MAX, which a double cannot hold exactly. Larger values
    // such as "1e30" are clamped before the cast, which would be undefined for them.
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    // Cuts toward zero: 20.9 becomes 20 and -1.5 becomes -1.
    return static_cast<std::int64_t>(d);
}

// Gives none unless the value is an object with base64 text under the tag that decodes; plain text
// is never taken for bytes.
std::optional<std::vector<std::uint8_t>> SettingsStore::dataValue(const std::string& key) const {
    std::shared_lock g(m_);
    auto v = lookup(key);
    if (!v || !v->is_object()) return std::nullopt;
    auto it = v->find(kDataTag);
    if (it == v->end() || !it->is_string()) return std::nullopt;
    auto bytes = base64Decode(it->get<std::string>());
    if (!bytes) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// Changes only the stored values: while a launch argument has the same key, reads go on giving the
// argument.
void SettingsStore::set(const std::string& key, nlohmann::json value) {
    std::unique_lock g(m_);
    values_[key] = std::move(value);
    g.unlock();
    changed();
}

void SettingsStore::setData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    set(key, dataForm(bytes));
}

// JSON has no type for bytes, so they become an object with one member, the tag, holding base64
// text.
nlohmann::json SettingsStore::dataForm(const std::vector<std::uint8_t>& bytes) {
    return nlohmann::json{
        {kDataTag, base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))}};
}

void SettingsStore::remove(const std::string& key) {
    std::unique_lock g(m_);
    values_.erase(key);
    g.unlock();
    changed();
}

void SettingsStore::setArguments(const std::vector<std::string>& argv) {
    std::unique_lock g(m_);
    // Each call replaces the earlier arguments as a whole. changed is not called, since arguments
    // are not saved.
    arguments_ = nlohmann::json::object();
    auto isOption = [](const std::string& a) {
        // A minus before a digit or a point starts a negative number, so "-5" and "-.5" can be
        // values of an option.
        return a.size() >= 2 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') && a[1] != '.';
    };
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (!isOption(a) || a[1] == '-') continue;
        // A flag followed by another option has no value of its own ("-settings -page clean").
        if (isOption(argv[i + 1])) continue;
        // Given app, -page, clean, only page is set, to "clean", and the value is then skipped.
        // Values stay texts, so a setting with the exact rule for a Boolean or number reads its
        // default while such an argument is present. A repeated option keeps its last value.
        arguments_[a.substr(1)] = argv[i + 1];
        ++i;
    }
}

} // namespace nerul
