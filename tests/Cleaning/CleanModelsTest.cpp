/*
 * Pins down how the cleaning models pick a representative path and add up sizes, for filled values
 * and for default or empty ones.
 */
#include "Cleaning/CleanModels.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {
FileItem itemAt(const std::string& path, std::int64_t size) {
    return FileItem::make(path, size, 1, RiskTier::regenerable, RiskLevel::low, RegenerationCost::instant, false,
                          false, "r", "rec", "o", "c", std::nullopt, true, std::nullopt);
}
} // namespace

TEST(CleanCandidate, RepresentativePathAndTotals) {
    CleanCandidate c{"logs", 4, RiskTier::regenerable, {itemAt("/a", 10), itemAt("/b", 30), itemAt("/c", 30)}};
    // "/b" and "/c" tie at 30 bytes, so the first of the largest items wins.
    EXPECT_EQ(c.representativePath(), "/b");
    EXPECT_EQ(CleanCandidate{}.representativePath(), "");
    CleanScanResult r{{c, CleanCandidate{"x", 1, RiskTier::expensive, {itemAt("/d", 5)}}}, 0, Date{}};
    // 10 + 30 + 30 from one candidate and 5 from the other; the expensive tier counts too.
    EXPECT_EQ(r.totalReclaimable(), 75);
    EXPECT_EQ(CleanScanResult{}.totalReclaimable(), 0);
    EXPECT_EQ(CleanResult::empty().freedBytes, 0);
    EXPECT_TRUE(CleanResult::empty().failed.empty());
}
