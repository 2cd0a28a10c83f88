#pragma once
// Pausing a process, lowering it to background priority, undoing either, and quitting it. Every action
// first reads the target's identity again (start time, executable, owner) and refuses when the pid now
// belongs to another process; the action centre records each successful pause or lowering as a token.

#include "Core/Clock.h"
#include "Core/Date.h"
#include "Core/Expected.h"
#include "Core/Uuid.h"
#include "Monitor/ChangeSignal.h"
#include "Monitor/ProcessRecords.h"
#include "Platform/ProcessControl.h"
#include "Platform/ProcessTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nerul {

struct ProcessActionToken {
    enum class Kind { suspended, backgrounded };

    Uuid id;
    std::int32_t pid = 0;
    std::string name;
    Kind kind = Kind::suspended;
    Date at;
    /// The process acted on: its start time, executable and owner when the action succeeded. Undoing
    /// touches the pid only while it still belongs to that process.
    ProcessIdentity identity;

    friend bool operator==(const ProcessActionToken&, const ProcessActionToken&) = default;
};

const char* rawValue(ProcessActionToken::Kind kind);

struct ProcessActionError {
    enum class Kind { syscallFailed, notFound, protectedProcess, notSuspended, notBackgrounded };

    Kind kind = Kind::notFound;
    int errnoValue = 0; ///< for syscallFailed

    static ProcessActionError syscallFailed(int e) { return {Kind::syscallFailed, e}; }
    static ProcessActionError notFound() { return {Kind::notFound, 0}; }
    static ProcessActionError protectedProcess() { return {Kind::protectedProcess, 0}; }
    static ProcessActionError notSuspended() { return {Kind::notSuspended, 0}; }
    static ProcessActionError notBackgrounded() { return {Kind::notBackgrounded, 0}; }

    /// The localized text ("Operation failed (errno 1)", "Process no longer exists", …).
    std::string errorDescription() const;

    friend bool operator==(const ProcessActionError&, const ProcessActionError&) = default;
};

/// A token whose action could not be undone, and why.
struct ProcessUndoFailure {
    ProcessActionToken token;
    ProcessActionError error;

    /// The text shown to the user. Raising a lowered process back to normal priority needs a privilege an
    /// ordinary user lacks on this system; that refusal says so, anything else is the error's own text.
    std::string description() const;

    friend bool operator==(const ProcessUndoFailure&, const ProcessUndoFailure&) = default;
};

/// The system calls on one process. Holds no state of its own.
class ProcessController {
public:
    ProcessController(std::shared_ptr<ProcessTable> table, std::shared_ptr<ProcessControl> control,
                      std::shared_ptr<Clock> clock);

    Expected<ProcessActionToken, ProcessActionError> suspend(const ProcessRecord& record);
    Expected<ProcessActionToken, ProcessActionError> setBackground(const ProcessRecord& record);
    /// Continues a paused process or returns a lowered one to normal priority.
    Expected<void, ProcessActionError> reverse(const ProcessActionToken& token);
    /// Whether the process is stopped and its priority, read from the system now.
    std::optional<ProcessRunState> runState(std::int32_t pid) const;
    /// Asks the process to quit (SIGTERM), or ends it (SIGKILL) with `force`. A record from any of the
    /// process tables will do: id, name, path, start time and, when known, the user.
    Expected<void, ProcessActionError> terminate(const ProcessRecord& record, bool force);

private:
    /// The checks every action on a record makes, in order: the system-process rule, the liveness probe,
    /// the identity read just now against the record, and the rule again on what was read.
    Expected<ProcessIdentity, ProcessActionError> checkTarget(const ProcessRecord& record);
    ProcessActionToken makeToken(const ProcessRecord& record, ProcessActionToken::Kind kind,
                                 const ProcessIdentity& identity) const;
    std::string userName(const std::optional<std::uint32_t>& uid);

    std::shared_ptr<ProcessTable> table_;
    std::shared_ptr<ProcessControl> control_;
    std::shared_ptr<Clock> clock_;
};

/// The actions the user took, as tokens. Used on the GUI thread. After every action the centre reads the
/// process back from the system and drops the tokens it no longer bears out (a lowered process whose nice
/// value is back to normal, a paused one that runs again), so the tokens show what the system holds, not
/// what was asked; a process that is gone keeps its tokens.
class ProcessActionCenter {
public:
    explicit ProcessActionCenter(ProcessController controller);

    /// The application's centre, as the application installed it; throws std::logic_error before that.
    static ProcessActionCenter& shared();
    /// Installs the application's centre (kept alive to the end of the process).
    static void setShared(std::shared_ptr<ProcessActionCenter> center);

    const ProcessController& controller() const { return controller_; }
    /// In the order the actions succeeded. `changed` fires after every change.
    const std::vector<ProcessActionToken>& activeTokens() const { return activeTokens_; }
    ChangeSignal& changed() { return changed_; }

    Expected<ProcessActionToken, ProcessActionError> suspend(const ProcessRecord& record);
    Expected<ProcessActionToken, ProcessActionError> setBackground(const ProcessRecord& record);
    /// Reverses one token's action and removes the token; the token stays when that fails.
    Expected<void, ProcessActionError> undo(const ProcessActionToken& token);
    /// Reverses every token of a process in the order they were made; a failure leaves its token in place
    /// and the rest go on. Returns the failures, in the same order.
    std::vector<ProcessUndoFailure> undoAll(std::int32_t pid);
    Expected<void, ProcessActionError> terminate(const ProcessRecord& record, bool force);

    bool isSuspended(std::int32_t pid) const;
    bool isBackgrounded(std::int32_t pid) const;

private:
    Expected<void, ProcessActionError> undoOne(const ProcessActionToken& token);
    /// Drops the tokens of `pid` that the process read back now contradicts. `stopSent` leaves the paused
    /// tokens alone: a stop signal just sent may not have been delivered yet.
    void settle(std::int32_t pid, bool stopSent);

    ProcessController controller_;
    std::vector<ProcessActionToken> activeTokens_;
    ChangeSignal changed_;
};

} // namespace nerul
