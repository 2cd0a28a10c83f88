#pragma once
// The user's settings: one JSON file, read once, rewritten whole and atomically after every assignment.
// Writing happens on the store's own thread: a burst of assignments becomes one write of the latest
// values, and `flush()` (also run by the destructor) waits until everything assigned is on disk. A file
// that cannot be read as a JSON object is kept beside it as "<name>.bad-<UTC time>" before anything is
// written, and the log says so.
//
// Reading follows the conversions of a user-defaults store: any value reads as a Boolean, a non-number
// reads as 0 where a number is asked for, and a launch argument "-key value" overrides the stored value
// for the life of the process without being written (the arguments domain). The store is safe to use
// from any thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace nerul {

class SettingsStore {
public:
    /// A store persisted at `filePath`; an empty path keeps the store in memory only.
    explicit SettingsStore(std::string filePath = {});
    /// Writes what is still pending.
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The process's store, which the interface language is read from (everything else is handed the store
    /// it reads). Until `setStandard` is called it is an in-memory store.
    static SettingsStore& standard();
    static std::shared_ptr<SettingsStore> standardPtr();
    static void setStandard(std::shared_ptr<SettingsStore> store);
    /// "$XDG_CONFIG_HOME/Nerul/settings.json" (XDG_CONFIG_HOME defaults to ~/.config).
    static std::string defaultPath();

    bool contains(const std::string& key) const;
    std::optional<nlohmann::json> objectValue(const std::string& key) const;
    /// A stored text; a number reads as its decimal text; other kinds read as absent.
    std::optional<std::string> stringValue(const std::string& key) const;
    bool boolValue(const std::string& key) const;
    std::int64_t integerValue(const std::string& key) const;
    double doubleValue(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> dataValue(const std::string& key) const;

    /// Stores a value and schedules a write of the file, also when the value is equal to the stored one.
    void set(const std::string& key, nlohmann::json value);
    void setData(const std::string& key, const std::vector<std::uint8_t>& bytes);
    /// The JSON value `setData` stores for `bytes`.
    static nlohmann::json dataForm(const std::vector<std::uint8_t>& bytes);
    void remove(const std::string& key);

    /// Installs the arguments domain from the process arguments: every "-key value" pair.
    void setArguments(const std::vector<std::string>& argv);

    /// Waits until every assignment made before the call has been written (or its write has failed);
    /// true when the file holds them. An in-memory store returns true at once.
    bool flush();

    const std::string& path() const { return path_; }
    /// Where the unreadable file found at start was kept, if there was one.
    const std::optional<std::string>& keptDamagedFile() const { return keptDamaged_; }

private:
    struct Writer;
    std::optional<nlohmann::json> lookup(const std::string& key) const; // caller holds the lock
    void changed();                                                     // caller holds no lock
    void writeLoop(std::stop_token stop);

    std::string path_;
    std::optional<std::string> keptDamaged_;
    mutable std::shared_mutex m_;
    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json arguments_ = nlohmann::json::object();
    std::unique_ptr<Writer> writer_;
};

/// Reads a JSON file; an unreadable or undecodable file gives nullopt.
std::optional<nlohmann::json> readJsonFile(const std::string& path);

} // namespace nerul
