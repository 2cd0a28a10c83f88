/*
 * Derives a run's outcome from three counts, so that it is computed on demand and not stored
 * beside the lists.
 */
#include "Core/CleanResult.h"

namespace nerul {

RemovalVerdict removalVerdict(std::int64_t removed, std::size_t leftAlone, std::size_t failed) {
    if (leftAlone == 0 && failed == 0) return RemovalVerdict::completed;
    // With nothing removed and two left alone, no failure gives partial; one failure among them
    // gives failed.
    if (removed > 0 || failed == 0) return RemovalVerdict::partial;
    return RemovalVerdict::failed;
}

std::string_view rawValue(RemovalVerdict v) {
    switch (v) {
    case RemovalVerdict::completed:
        return "completed";
    case RemovalVerdict::partial:
        return "partial";
    case RemovalVerdict::failed:
        return "failed";
    }
    return "failed";
}

RemovalVerdict CleanResult::verdict() const {
    return removalVerdict(removedCount, skipped.size() + changedBeforeExecution.size(), failed.size());
}

// Made once on first call, so the reference stays usable across calls.
const CleanResult& CleanResult::empty() {
    static const CleanResult r{};
    return r;
}

} // namespace nerul
