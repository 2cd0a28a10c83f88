#pragma once
// What a removal reports: bytes freed, items removed, and the entries skipped, failed or changed since they
// were found, each with its label and reason; and the one rule that says how such a run came out.

#include "Core/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nerul {

/// How a removal run came out. Completed when every item went. When some stayed: partial when any went,
/// or when nothing went but only because items were left alone (in use, changed since they were found,
/// gone, refused by the gate); failed when nothing went and a removal itself failed. Every removal run
/// (cleaning, uninstall, leftovers, the journal's record of each) reads its outcome here.
enum class RemovalVerdict { completed, partial, failed };
RemovalVerdict removalVerdict(std::int64_t removed, std::size_t leftAlone, std::size_t failed);
/// "completed", "partial", "failed".
std::string_view rawValue(RemovalVerdict v);

struct CleanResult {
    struct SkipEntry {
        std::string label;
        std::string reason;
        friend bool operator==(const SkipEntry&, const SkipEntry&) = default;
    };

    std::int64_t freedBytes = 0;
    int removedCount = 0;
    std::vector<SkipEntry> skipped;
    std::vector<SkipEntry> failed;
    std::vector<SkipEntry> changedBeforeExecution;
    /// The ids of the items behind `failed`, in the same order: still where they were, so still offered.
    std::vector<Uuid> failedItemIDs;
    /// Sentences about the run's own records (one that could not be saved), in the interface language.
    std::vector<std::string> notices;

    /// The run's outcome: skipped and changed items were left alone, failed ones were not.
    RemovalVerdict verdict() const;

    static const CleanResult& empty();
    friend bool operator==(const CleanResult&, const CleanResult&) = default;
};

} // namespace nerul
