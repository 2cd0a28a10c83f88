#pragma once
// The user's settings: one JSON file, read once, rewritten whole and atomically on every assignment.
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
#include <string>
#include <vector>

namespace nerul {

class SettingsStore {
public:
    /// A store persisted at `filePath`; an empty path keeps the store in memory only.
    explicit SettingsStore(std::string filePath = {});

    /// The process's store. Until `setStandard` is called it is an in-memory store.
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

    /// Stores a value and writes the file, also when the value is equal to the stored one.
    void set(const std::string& key, nlohmann::json value);
    void setData(const std::string& key, const std::vector<std::uint8_t>& bytes);
    void remove(const std::string& key);

    /// Installs the arguments domain from the process arguments: every "-key value" pair.
    void setArguments(const std::vector<std::string>& argv);

    const std::string& path() const { return path_; }

private:
    std::optional<nlohmann::json> lookup(const std::string& key) const; // caller holds the lock
    void persist() const;                                               // caller holds the lock

    std::string path_;
    mutable std::shared_mutex m_;
    nlohmann::json values_ = nlohmann::json::object();
    nlohmann::json arguments_ = nlohmann::json::object();
};

/// Reads a JSON file; an unreadable or undecodable file gives nullopt.
std::optional<nlohmann::json> readJsonFile(const std::string& path);

} // namespace nerul
