#pragma once
// Whether a database file (or one of its companion files) is open in some process. The question goes
// to lsof, with a time limit; whenever lsof cannot answer, the database counts as in use.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

class CommandRunner;

class SQLiteSafetyGuard {
public:
    /// Where lsof is looked for first; the runner falls back to the same name on PATH.
    static constexpr const char* lsofPath = "/usr/sbin/lsof";
    static constexpr double defaultTimeLimitSeconds = 10.0;

    /// lsof runs through `runner`; without one, lsof counts as not started (so a database counts as in use).
    explicit SQLiteSafetyGuard(std::shared_ptr<CommandRunner> runner,
                               double timeLimitSeconds = defaultTimeLimitSeconds);

    /// After lower-casing and removing one companion ending ("-wal", else "-shm", else "-journal"), the
    /// path ends with ".db", ".sqlite" or ".sqlite3".
    static bool isSQLiteFamily(std::string_view path);
    /// The family members that exist, in the order base, -wal, -shm, -journal; the base is the path
    /// without its companion ending, compared case-sensitively.
    static std::vector<std::string> existingFamilyFiles(const std::string& path);

    /// False for paths outside the family, for folders and for families without an existing member. Otherwise asks
    /// lsof; in use when it names any process, when it cannot be started, when it is stopped by a signal
    /// or reaches the time limit. Blocks until lsof has finished.
    bool isDatabaseInUse(const std::string& path) const;

private:
    std::shared_ptr<CommandRunner> runner_;
    double timeLimit_;
};

} // namespace nerul
