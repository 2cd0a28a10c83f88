/*
 * Suspends, lowers, resumes and ends processes on request, and remembers which of these actions
 * can be undone. The controller does the work without keeping a list: it checks that a pid still
 * belongs to the recorded process, acts, and returns a token carrying the identity it found. The
 * action center keeps those tokens, signals each change of the list, and after suspending,
 * backgrounding or undoing compares them with the process's real state. Undoing goes by the
 * token's identity, so a pid reused by another process is refused.
 */
#include "Monitor/ProcessController.h"

#include "Core/L10n.h"
#include "Core/SharedInstance.h"
#include "Core/TextFormat.h"
#include "Core/Utf8.h"
#include "Monitor/ProcessMonitor.h"

#include <algorithm>
#include <cerrno>

namespace nerul {

namespace {

// Linux appends " (deleted)" to the executable path of a running process once its file is removed
// or replaced. Cutting it off lets "/usr/bin/tool" still match "/usr/bin/tool (deleted)" after an
// upgrade. A path that is nothing but the suffix is left whole.
std::string_view liveExecutable(std::string_view path) {
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.substr(path.size() - deleted.size()) == deleted)
        return path.substr(0, path.size() - deleted.size());
    return path;
}

// An empty recorded path means there is nothing to compare, so the other checks decide. A recorded
// path that can no longer be read now counts as a mismatch.
bool sameExecutable(const std::string& recorded, const std::string& now) {
    if (recorded.empty()) return true;
    if (now.empty()) return false;
    return liveExecutable(utf8Replacing(recorded)) == liveExecutable(utf8Replacing(now));
}

ProcessActionError fromErrno(int e) {
    return e == ESRCH ? ProcessActionError::notFound() : ProcessActionError::syscallFailed(e);
}

} // namespace

const char* rawValue(ProcessActionToken::Kind kind) {
    return kind == ProcessActionToken::Kind::suspended ? "suspended" : "backgrounded";
}

std::string ProcessActionError::errorDescription() const {
    switch (kind) {
    case Kind::syscallFailed:
        return formatText(L10n::tr("pm.err.syscall"), {errnoValue});
    case Kind::notFound:
        return L10n::tr("pm.err.notFound");
    case Kind::protectedProcess:
        return L10n::tr("pm.err.protected");
    case Kind::notSuspended:
        return L10n::tr("pm.err.notSuspended");
    case Kind::notBackgrounded:
        return L10n::tr("pm.err.notBackgrounded");
    }
    return {};
}

std::string ProcessUndoFailure::description() const {
    // Raising a priority back normally needs more rights than lowering it, so a refusal here gets
    // its own text. A refused resume keeps the general one.
    const bool refused = error.kind == ProcessActionError::Kind::syscallFailed &&
                         (error.errnoValue == EACCES || error.errnoValue == EPERM);
    if (token.kind == ProcessActionToken::Kind::backgrounded && refused)
        return L10n::tr("pm.err.restoreNeedsAdmin");
    return error.errorDescription();
}

ProcessController::ProcessController(std::shared_ptr<ProcessTable> table,
                                     std::shared_ptr<ProcessControl> control, std::shared_ptr<Clock> clock)
    : table_(std::move(table)), control_(std::move(control)), clock_(std::move(clock)) {}

std::string ProcessController::userName(const std::optional<std::uint32_t>& uid) {
    if (!uid) return "unknown";
    return table_->userName(*uid).value_or("unknown");
}

// Runs before every new action and returns the identity read now, which the callers use for the
// signal and the token. The order goes from cheap to exact: the record's own data, whether the pid
// exists, then start time, executable and owner. A mismatch is reported as not found, because the
// process the user chose is no longer there.
Expected<ProcessIdentity, ProcessActionError> ProcessController::checkTarget(const ProcessRecord& record) {
    if (ProcessMonitor::isSystemProcess(record.name, record.user, record.id, record.path))
        return unexpected(ProcessActionError::protectedProcess());
    const int probe = control_->probe(record.id);
    // EPERM still proves that the process exists; the action itself then reports the refusal.
    if (probe != 0 && probe != EPERM) return unexpected(ProcessActionError::notFound());

    // The pid must still name the process the record was taken from.
    const auto now = table_->identity(record.id);
    // Pids are reused, so the start time tells two processes with the same pid apart. A record
    // with start time 0 cannot prove which process it meant and is refused.
    if (!now || record.startTime == 0 || now->startTime != record.startTime)
        return unexpected(ProcessActionError::notFound());
    if (!sameExecutable(record.path, now->executable)) return unexpected(ProcessActionError::notFound());
    const std::string owner = userName(now->uid);
    // An empty or "unknown" user in the record skips this comparison. If the record has a real
    // name but the owner cannot be resolved now, the names differ and the action is refused.
    if (!record.user.empty() && record.user != "unknown" && record.user != owner)
        return unexpected(ProcessActionError::notFound());

    // The protection test is repeated on the live data, since the first one saw only the record,
    // which may be out of date.
    if (ProcessMonitor::isSystemIdentity(*now) ||
        ProcessMonitor::isSystemProcess(now->comm, owner, record.id, utf8Replacing(now->executable)))
        return unexpected(ProcessActionError::protectedProcess());
    return *now;
}

ProcessActionToken ProcessController::makeToken(const ProcessRecord& record, ProcessActionToken::Kind kind,
                                                const ProcessIdentity& identity) const {
    ProcessActionToken t;
    t.id = Uuid::make();
    t.pid = record.id;
    t.name = record.name;
    t.kind = kind;
    t.at = clock_->now();
    t.identity = identity;
    return t;
}

Expected<ProcessActionToken, ProcessActionError> ProcessController::suspend(const ProcessRecord& record) {
    auto target = checkTarget(record);
    if (!target) return unexpected(target.error());
    // The start time goes along with the signal, so the call names the checked process and not
    // just a pid.
    if (const int e = control_->sendSignal(record.id, target->startTime, ProcessSignal::stop); e != 0)
        return unexpected(fromErrno(e));
    return makeToken(record, ProcessActionToken::Kind::suspended, *target);
}

Expected<ProcessActionToken, ProcessActionError>
ProcessController::setBackground(const ProcessRecord& record) {
    auto target = checkTarget(record);
    if (!target) return unexpected(target.error());
    if (const int e = control_->setBackground(record.id); e != 0) return unexpected(fromErrno(e));
    return makeToken(record, ProcessActionToken::Kind::backgrounded, *target);
}

// Uses the identity stored in the token instead of a record, and compares start time, owner and
// executable before touching the process. On failure nothing is changed here, and the center keeps
// its token unless settling shows that it no longer holds.
Expected<void, ProcessActionError> ProcessController::reverse(const ProcessActionToken& token) {
    const int probe = control_->probe(token.pid);
    if (probe != 0 && probe != EPERM) return unexpected(ProcessActionError::notFound());
    const auto now = table_->identity(token.pid);
    if (!now || now->startTime != token.identity.startTime || now->uid != token.identity.uid ||
        !sameExecutable(token.identity.executable, now->executable))
        return unexpected(ProcessActionError::notFound());
    const int e = token.kind == ProcessActionToken::Kind::suspended
                      ? control_->sendSignal(token.pid, token.identity.startTime, ProcessSignal::cont)
                      : control_->restoreNormalPriority(token.pid);
    if (e != 0) return unexpected(fromErrno(e));
    return {};
}

std::optional<ProcessRunState> ProcessController::runState(std::int32_t pid) const {
    return control_->runState(pid);
}

Expected<void, ProcessActionError> ProcessController::terminate(const ProcessRecord& record, bool force) {
    auto target = checkTarget(record);
    if (!target) return unexpected(target.error());
    if (const int e = control_->sendSignal(record.id, target->startTime,
                                           force ? ProcessSignal::kill : ProcessSignal::terminate);
        e != 0)
        return unexpected(fromErrno(e));
    return {};
}

ProcessActionCenter::ProcessActionCenter(ProcessController controller) : controller_(std::move(controller)) {}

namespace {
SharedInstance<ProcessActionCenter>& sharedCenter() {
    // shared() hands out a plain reference, so a replaced center is kept alive for callers that
    // still hold the old one.
    static SharedInstance<ProcessActionCenter> instance(
        SharedInstance<ProcessActionCenter>::Replaced::keptAlive);
    return instance;
}
} // namespace

ProcessActionCenter& ProcessActionCenter::shared() {
    return *sharedCenter().installed("ProcessActionCenter::shared()");
}

void ProcessActionCenter::setShared(std::shared_ptr<ProcessActionCenter> center) {
    sharedCenter().set(std::move(center));
}

Expected<ProcessActionToken, ProcessActionError> ProcessActionCenter::suspend(const ProcessRecord& record) {
    auto token = controller_.suspend(record);
    if (token) {
        activeTokens_.push_back(*token);
        changed_.emit();
    }
    // A successful stop may not show in the process state yet, so settling is told not to take
    // "not stopped" as proof against the new token. After a failed one the state counts as it is.
    settle(record.id, static_cast<bool>(token));
    return token;
}

Expected<ProcessActionToken, ProcessActionError>
ProcessActionCenter::setBackground(const ProcessRecord& record) {
    auto token = controller_.setBackground(record);
    if (token) {
        activeTokens_.push_back(*token);
        changed_.emit();
    }
    // The new token is tested as well: if the process's nice value is still 0 or below, it is
    // removed again, although the caller receives it.
    settle(record.id, false);
    return token;
}

// Removes the token only after the reversal worked and matches by id, so other tokens of the same
// process remain. Settling is left to the callers, which lets undoAll do it once at the end.
Expected<void, ProcessActionError> ProcessActionCenter::undoOne(const ProcessActionToken& token) {
    auto r = controller_.reverse(token);
    if (!r) return r;
    std::erase_if(activeTokens_, [&](const ProcessActionToken& t) { return t.id == token.id; });
    changed_.emit();
    return {};
}

Expected<void, ProcessActionError> ProcessActionCenter::undo(const ProcessActionToken& token) {
    auto r = undoOne(token);
    // Settles after a failure too. If a process was suspended twice, undoing one token resumes it,
    // and this step then drops the other.
    settle(token.pid, false);
    return r;
}

std::vector<ProcessUndoFailure> ProcessActionCenter::undoAll(std::int32_t pid) {
    // Works on a copy because undoOne erases from activeTokens_ while the loop runs. Tokens are
    // undone in the order they were added, and one failure does not stop the rest.
    std::vector<ProcessActionToken> tokens;
    std::copy_if(activeTokens_.begin(), activeTokens_.end(), std::back_inserter(tokens),
                 [&](const ProcessActionToken& t) { return t.pid == pid; });
    std::vector<ProcessUndoFailure> failures;
    for (const auto& t : tokens)
        if (auto r = undoOne(t); !r) failures.push_back({t, r.error()});
    if (!tokens.empty()) settle(pid, false);
    return failures;
}

// Drops tokens that the process's real state contradicts, for instance when another program
// resumed it. It only removes tokens and never acts on the process.
void ProcessActionCenter::settle(std::int32_t pid, bool stopSent) {
    const auto state = controller_.runState(pid);
    if (!state) return; // gone or unreadable: nothing to go by
    const auto contradicted = [&](const ProcessActionToken& t) {
        // Tokens from an earlier process with the same pid are left alone, as this state says
        // nothing about them.
        if (t.pid != pid || t.identity.startTime != state->startTime) return false;
        // A backgrounded process has a positive nice value, so 0 or below means that its normal
        // priority is back.
        if (t.kind == ProcessActionToken::Kind::backgrounded) return state->nice <= 0;
        return !stopSent && !state->stopped;
    };
    // Signals only when something was removed, so listeners are not woken for an unchanged list.
    if (std::erase_if(activeTokens_, contradicted) > 0) changed_.emit();
}

Expected<void, ProcessActionError> ProcessActionCenter::terminate(const ProcessRecord& record, bool force) {
    return controller_.terminate(record, force);
}

// Answers from the tokens alone: a process stopped by another program is not reported, and the
// start time is not compared.
bool ProcessActionCenter::isSuspended(std::int32_t pid) const {
    return std::any_of(activeTokens_.begin(), activeTokens_.end(), [&](const ProcessActionToken& t) {
        return t.pid == pid && t.kind == ProcessActionToken::Kind::suspended;
    });
}

bool ProcessActionCenter::isBackgrounded(std::int32_t pid) const {
    return std::any_of(activeTokens_.begin(), activeTokens_.end(), [&](const ProcessActionToken& t) {
        return t.pid == pid && t.kind == ProcessActionToken::Kind::backgrounded;
    });
}

} // namespace nerul
