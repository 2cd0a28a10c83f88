/*
 * Simulates signals and priority changes without touching real processes. Probes and actions are
 * logged first and then answered with a scripted errno value; a successful stop, continue or
 * priority change is written to runStates, where runState picks it up. Priority changes do not
 * consult the process table.
 */
#include "Platform/fake/FakeProcessControl.h"

#include <cerrno>

namespace nerul {

FakeProcessControl::FakeProcessControl(std::shared_ptr<ProcessTable> table) : table_(std::move(table)) {}

int FakeProcessControl::probe(std::int32_t pid) {
    calls.push_back("probe " + std::to_string(pid));
    // A scripted answer wins over the table, so a pid missing there can still probe as 0.
    if (const auto it = probeResult.find(pid); it != probeResult.end()) return it->second;
    if (table_ && !table_->stat(pid)) return ESRCH;
    return 0;
}

int FakeProcessControl::sendSignal(std::int32_t pid, std::uint64_t startTime, ProcessSignal signal) {
    // Indexed by the signal's numeric value, so the order has to match ProcessSignal.
    static const char* names[] = {"stop", "cont", "term", "kill"};
    calls.push_back(std::string(names[static_cast<int>(signal)]) + " " + std::to_string(pid));
    if (table_) {
        const auto st = table_->stat(pid);
        // A differing start time means the pid now belongs to another process. This comes before
        // the scripted result, which therefore cannot override ESRCH.
        if (!st || st->startTime != startTime) return ESRCH;
    }
    const auto it = actionResult.find(pid);
    const int result = it == actionResult.end() ? 0 : it->second;
    // A successful term or kill changes no state; a test that wants the process gone removes it
    // from the table.
    if (result == 0 && (signal == ProcessSignal::stop || signal == ProcessSignal::cont))
        runStates[pid].stopped = signal == ProcessSignal::stop;
    return result;
}

int FakeProcessControl::setBackground(std::int32_t pid) {
    calls.push_back("background " + std::to_string(pid));
    const auto it = actionResult.find(pid);
    const int result = it == actionResult.end() ? 0 : it->second;
    if (result == 0) runStates[pid].nice = 19;
    return result;
}

int FakeProcessControl::restoreNormalPriority(std::int32_t pid) {
    calls.push_back("normal " + std::to_string(pid));
    int result = 0;
    // An entry in restoreResult wins even when it is 0: with EPERM in actionResult and 0 here,
    // lowering fails but restoring succeeds.
    if (const auto it = restoreResult.find(pid); it != restoreResult.end())
        result = it->second;
    else if (const auto action = actionResult.find(pid); action != actionResult.end())
        result = action->second;
    if (result == 0) runStates[pid].nice = 0;
    return result;
}

std::optional<ProcessRunState> FakeProcessControl::runState(std::int32_t pid) {
    ProcessRunState state;
    if (const auto it = runStates.find(pid); it != runStates.end()) state = it->second;
    if (table_) {
        const auto st = table_->stat(pid);
        if (!st) return std::nullopt;
        state.startTime = st->startTime;
    }
    return state;
}

} // namespace nerul
