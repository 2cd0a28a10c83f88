/*
 * Computes a candidate's largest-item path and a scan's byte total afresh on each call.
 */
#include "Cleaning/CleanModels.h"

namespace nerul {

std::string CleanCandidate::representativePath() const {
    const FileItem* best = nullptr;
    for (const auto& item : items)
        if (!best || item.size > best->size) best = &item;
    return best ? best->url : std::string();
}

std::int64_t CleanScanResult::totalReclaimable() const {
    std::int64_t total = 0;
    // An item held by two candidates counts twice.
    for (const auto& c : candidates)
        for (const auto& i : c.items) total += i.size;
    return total;
}

} // namespace nerul
