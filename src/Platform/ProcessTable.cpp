#include "Platform/ProcessTable.h"

namespace nerul {

std::optional<ProcessIdentity> ProcessTable::identity(std::int32_t pid) {
    const auto st = stat(pid);
    if (!st) return std::nullopt;
    ProcessIdentity id;
    id.pid = pid;
    id.startTime = st->startTime;
    id.comm = st->comm;
    id.kernelThread = st->kernelThread;
    id.executable = executablePath(pid).value_or(std::string());
    id.uid = ownerUid(pid);
    // A process that ended while it was being read, and whose pid went to another process in between,
    // shows a different start time on a second look.
    const auto again = stat(pid);
    if (!again || again->startTime != st->startTime) return std::nullopt;
    return id;
}

} // namespace nerul
