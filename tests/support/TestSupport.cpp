/*
 * Implements the scoped helpers that give a test its own folder, settings store, language and
 * journal, along with small file utilities. The constructors set up state on disk or for the whole
 * process, and the destructors undo it, so objects that replace process-wide state must end in the
 * reverse order of their creation.
 */
#include "support/TestSupport.h"
#include "Core/SettingsKeys.h"

#include "Core/L10n.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "nerul-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // writable buffer.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    // Tests compare canonical paths; resolve the temporary folder itself once.
    path_ = fs::canonical(tmpl).string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Make everything writable first, so folders a test locked can be removed.
    for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so links are excluded; otherwise chmod would change the mode
        // of a folder outside this tree. The mode is set before the iterator moves on and tries to
        // enter the folder.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
    }
    ::chmod(path_.c_str(), 0700);
    fs::remove_all(path_, ec);
}

// dir_ is declared before journal_, so the folder exists when the journal's path is formed.
ScopedJournal::ScopedJournal() : journal_(std::make_shared<OperationJournal>(dir_ / "Nerul/journal.jsonl")) {}

const std::string& ScopedJournal::path() const { return journal_->url(); }

// Plain joining without normalising: a trailing slash or ".." in the argument survives, which path
// tests rely on.
std::string TempDir::operator/(const std::string& relative) const { return path_ + "/" + relative; }

std::string TempDir::file(const std::string& relative, std::size_t size) const {
    return write(relative, std::string(size, 'x'));
}

std::string TempDir::write(const std::string& relative, const std::string& contents) const {
    const std::string p = *this / relative;
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << contents;
    return p;
}

std::string TempDir::dir(const std::string& relative) const {
    const std::string p = *this / relative;
    fs::create_directories(p);
    return p;
}

std::string TempDir::symlink(const std::string& relative, const std::string& target) const {
    const std::string p = *this / relative;
    fs::create_directories(fs::path(p).parent_path());
    // The target is stored as given and need not exist, so dangling links can be made.
    fs::create_symlink(target, p);
    return p;
}

ScopedSettings::ScopedSettings()
    : previous_(SettingsStore::standardPtr()), store_(std::make_shared<SettingsStore>()) {
    // The previous store was saved in the initialiser list, before this call replaces it.
    SettingsStore::setStandard(store_);
}

ScopedSettings::~ScopedSettings() { SettingsStore::setStandard(previous_); }

ScopedLanguage::ScopedLanguage(const std::string& code, std::vector<std::string> preferred) {
    // settings_ is already installed as the process's store at this point, so the language is
    // written there and not into the previous store.
    Settings::appLanguage.set(settings_.store(), code);
    L10n::overridePreferredLanguages(std::move(preferred));
}

ScopedLanguage::~ScopedLanguage() { L10n::overridePreferredLanguages(std::nullopt); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void setModificationTime(const std::string& path, double secondsSince1970) {
    struct timespec times[2];
    // The fraction is dropped: 12.9 becomes 12. Access time gets the same value, and a link is
    // stamped itself, not its target.
    times[0].tv_sec = static_cast<time_t>(secondsSince1970);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace nerul::test
