#pragma once
// The values a cleaning scan finds and reports while it runs. Every value here is immutable once built
// and is copied freely between the engine's threads and the GUI thread.

#include "Core/CleanResult.h"
#include "Core/Date.h"
#include "Core/FileItem.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nerul {

/// The findings of one rule in one scan.
struct CleanCandidate {
    std::string id; ///< the rule's id
    int ruleIndex = 0;
    RiskTier tier = RiskTier::regenerable;
    std::vector<FileItem> items;

    /// The path of the largest item (the first of equal sizes); empty without items.
    std::string representativePath() const;
};

struct CleanScanResult {
    std::vector<CleanCandidate> candidates;
    int protectedCount = 0;
    Date scanDate;

    std::int64_t totalReclaimable() const;
};

/// One event of a cleaning scan's stream.
namespace ScanEvents {
struct Phase {
    std::string ruleID;
};
struct Progress {
    int itemsFound = 0;
    std::int64_t bytesFound = 0;
};
struct Found {
    std::string path;
    std::int64_t size = 0;
    std::string ruleID;
};
struct Scanning {
    std::string path;
};
struct Log {
    std::string message;
};
struct ScanCompleted {
    CleanScanResult result;
};
struct Failed {
    std::string message;
};
struct ScanStarted {};
struct Cancelled {};
} // namespace ScanEvents

using ScanEvent = std::variant<ScanEvents::Phase, ScanEvents::Progress, ScanEvents::Found, ScanEvents::Scanning,
                               ScanEvents::Log, ScanEvents::ScanCompleted, ScanEvents::Failed,
                               ScanEvents::ScanStarted, ScanEvents::Cancelled>;

} // namespace nerul
