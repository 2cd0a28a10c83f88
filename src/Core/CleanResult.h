#pragma once
// What a removal reports: bytes freed, items removed, and the entries skipped, failed or changed since they
// were found, each with its label and reason.

#include "Core/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nerul {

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

    static const CleanResult& empty();
    friend bool operator==(const CleanResult&, const CleanResult&) = default;
};

} // namespace nerul
