#pragma once
// Helpers shared by the engine tests.

#include "Core/SettingsStore.h"
#include "Safety/OperationJournal.h"

#include <memory>
#include <string>
#include <vector>

namespace nerul::test {

/// A fresh temporary folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path() + "/" + relative
    std::string operator/(const std::string& relative) const;

    /// Writes a file (parents created) of `size` bytes, or with `contents` when given.
    std::string file(const std::string& relative, std::size_t size = 0) const;
    std::string write(const std::string& relative, const std::string& contents) const;
    std::string dir(const std::string& relative) const;
    std::string symlink(const std::string& relative, const std::string& target) const;

private:
    std::string path_;
};

/// Installs a fresh in-memory settings store as the process's store (the one the interface language is
/// read from) for the life of the object.
class ScopedSettings {
public:
    ScopedSettings();
    ~ScopedSettings();
    SettingsStore& store() { return *store_; }
    const std::shared_ptr<SettingsStore>& ptr() const { return store_; }

private:
    std::shared_ptr<SettingsStore> previous_;
    std::shared_ptr<SettingsStore> store_;
};

/// Sets the interface language for the life of the object (through a scoped settings store).
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& code, std::vector<std::string> preferred = {"en-US"});
    ~ScopedLanguage();
    /// The store that holds the language, for engines that read settings.
    SettingsStore& store() { return settings_.store(); }
    const std::shared_ptr<SettingsStore>& settings() const { return settings_.ptr(); }

private:
    ScopedSettings settings_;
};

/// A journal in a fresh temporary folder, removed with it.
class ScopedJournal {
public:
    ScopedJournal();
    OperationJournal& journal() { return *journal_; }
    const std::shared_ptr<OperationJournal>& ptr() const { return journal_; }
    const std::string& path() const;

private:
    TempDir dir_;
    std::shared_ptr<OperationJournal> journal_;
};

std::string readFile(const std::string& path);
void setModificationTime(const std::string& path, double secondsSince1970);

} // namespace nerul::test
