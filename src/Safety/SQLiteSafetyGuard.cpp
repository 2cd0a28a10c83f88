#include "Safety/SQLiteSafetyGuard.h"

#include "Core/FSUtil.h"
#include "Core/Shell.h"
#include "Core/TextUtil.h"

#include <array>

namespace nerul {

namespace {

constexpr std::array<std::string_view, 3> kCompanions{"-wal", "-shm", "-journal"};

std::string_view withoutCompanion(std::string_view path) {
    for (auto ending : kCompanions)
        if (path.ends_with(ending)) return path.substr(0, path.size() - ending.size());
    return path;
}

// A line of `lsof -t` output that is a process id.
bool namesAProcess(std::string_view output) {
    bool found = false;
    forEachLine(output, [&](std::string_view line) {
        found = !line.empty() && line.find_first_not_of("0123456789") == std::string_view::npos;
        return !found;
    });
    return found;
}

} // namespace

SQLiteSafetyGuard::SQLiteSafetyGuard(std::shared_ptr<CommandRunner> runner, double timeLimitSeconds)
    : runner_(std::move(runner)), timeLimit_(timeLimitSeconds) {}

bool SQLiteSafetyGuard::isSQLiteFamily(std::string_view path) {
    std::string lower(path);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const auto rest = withoutCompanion(lower);
    return rest.ends_with(".db") || rest.ends_with(".sqlite") || rest.ends_with(".sqlite3");
}

std::vector<std::string> SQLiteSafetyGuard::existingFamilyFiles(const std::string& path) {
    const std::string base(withoutCompanion(path));
    std::vector<std::string> out;
    for (const std::string& candidate : {base, base + "-wal", base + "-shm", base + "-journal"})
        if (FSUtil::fileExists(candidate)) out.push_back(candidate);
    return out;
}

bool SQLiteSafetyGuard::isDatabaseInUse(const std::string& path) const {
    if (!isSQLiteFamily(path)) return false;
    if (FSUtil::isDirectory(path)) return false; // a folder named like a database is none
    const auto files = existingFamilyFiles(path);
    if (files.empty()) return false;

    // -t prints one process id per line for every open file among the names. lsof exits with 1 as soon as
    // one name is not open anywhere, so the exit status says nothing about the others: only the ids count.
    std::vector<std::string> args{"-nP", "-t", "--"};
    args.insert(args.end(), files.begin(), files.end());
    if (!runner_) return true;
    const auto result = runner_->execute(lsofPath, args, timeLimit_);
    if (!result) return true;
    if (result->timedOut || !result->exitStatus) return true;
    if (namesAProcess(result->output)) return true;
    // Without any id, 1 is lsof's answer "none of these is open"; 0 would claim a listing that is absent.
    return *result->exitStatus != 1;
}

} // namespace nerul
