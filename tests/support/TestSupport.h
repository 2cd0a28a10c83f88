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

/// Installs a fresh in-memory settings store as the process's store for the life of the object.
class ScopedSettings {
public:
    ScopedSettings();
    ~ScopedSettings();
    SettingsStore& store() { return *store_; }

private:
    std::shared_ptr<SettingsStore> previous_;
    std::shared_ptr<SettingsStore> store_;
};

/// Sets the interface language for the life of the object (through a scoped settings store).
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& code, std::vector<std::string> preferred = {"en-US"});
    ~ScopedLanguage();

private:
    ScopedSettings settings_;
};

/// Installs a journal in a fresh temporary folder as the process's journal for the life of the object.
class ScopedJournal {
public:
    ScopedJournal();
    ~ScopedJournal();
    OperationJournal& journal() { return *journal_; }
    const std::string& path() const;

private:
    TempDir dir_;
    std::shared_ptr<OperationJournal> previous_;
    std::shared_ptr<OperationJournal> journal_;
};

std::string readFile(const std::string& path);
void setModificationTime(const std::string& path, double secondsSince1970);

} // namespace nerul::test
