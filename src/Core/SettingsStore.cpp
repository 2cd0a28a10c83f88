#include "Core/SettingsStore.h"

#include "Core/Base64.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul {

namespace {

constexpr const char* kDataTag = "$data";

std::shared_ptr<SettingsStore>& standardSlot() {
    static std::shared_ptr<SettingsStore> s = std::make_shared<SettingsStore>();
    return s;
}
std::atomic<SettingsStore*> standardRaw{nullptr};
std::mutex standardMutex;

// The reading rules of a text's Boolean value: after blanks, an optional sign and leading zeros,
// Y, y, T, t or a digit 1 to 9 means true.
bool textBool(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const char c = s[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

double textNumber(const std::string& s) {
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p) return 0;
    return v;
}

} // namespace

std::optional<nlohmann::json> readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

bool writeFileAtomically(const std::string& path, const std::string& contents) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fchmod(fd, 0600);
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmpl.c_str());
    return ok;
}

SettingsStore::SettingsStore(std::string filePath) : path_(std::move(filePath)) {
    if (path_.empty()) return;
    if (auto j = readJsonFile(path_); j && j->is_object()) values_ = std::move(*j);
}

SettingsStore& SettingsStore::standard() {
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
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/') base = x;
    else if (const char* h = std::getenv("HOME"); h && *h) base = std::string(h) + "/.config";
    else base = "/tmp";
    return base + "/Nerul/settings.json";
}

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
    if (d != d) return 0;
    if (d >= 9.2233720368547758e18) return INT64_MAX;
    if (d <= -9.2233720368547758e18) return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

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

void SettingsStore::set(const std::string& key, nlohmann::json value) {
    std::unique_lock g(m_);
    values_[key] = std::move(value);
    persist();
}

void SettingsStore::setData(const std::string& key, const std::vector<std::uint8_t>& bytes) {
    set(key, nlohmann::json{{kDataTag, base64Encode(std::string_view(
                                           reinterpret_cast<const char*>(bytes.data()), bytes.size()))}});
}

void SettingsStore::remove(const std::string& key) {
    std::unique_lock g(m_);
    values_.erase(key);
    persist();
}

void SettingsStore::setArguments(const std::vector<std::string>& argv) {
    std::unique_lock g(m_);
    arguments_ = nlohmann::json::object();
    auto isOption = [](const std::string& a) {
        return a.size() >= 2 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9') && a[1] != '.';
    };
    for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (!isOption(a) || a[1] == '-') continue;
        // A flag followed by another option has no value of its own ("-settings -page clean").
        if (isOption(argv[i + 1])) continue;
        arguments_[a.substr(1)] = argv[i + 1];
        ++i;
    }
}

void SettingsStore::persist() const {
    if (path_.empty()) return;
    writeFileAtomically(path_, values_.dump(2) + "\n");
}

} // namespace nerul
