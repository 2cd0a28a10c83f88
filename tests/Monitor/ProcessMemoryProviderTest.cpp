// Per-process memory, its history and the leak rule.

#include "Monitor/ProcessMemoryProvider.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

// Checks how repeated process listings become memory records, a growth rate and a leak flag. The
// rate rule is tested directly by passing made-up histories to growthRate, while the other tests
// go through sample(), which reads the fake table, application list and clock. Histories build up
// from one sample() to the next, so the order of samples, clock steps and table edits decides what
// each check sees.
constexpr std::uint64_t MiB = 1024 * 1024;
using Entry = ProcessMemoryProvider::HistoryEntry;

// Spaces the entries stepSeconds apart from a fixed start, so ten sizes at 5 s span 45 s, not 50.
// A step of 0 gives every entry the same time, which the one-instant case relies on.
std::vector<Entry> history(const std::vector<std::uint64_t>& sizesMiB, double stepSeconds = 5) {
    std::vector<Entry> h;
    const Date start = dateFromSeconds(1'800'000'000);
    for (std::size_t i = 0; i < sizesMiB.size(); ++i)
        h.push_back({sizesMiB[i] * MiB,
                     start + std::chrono::milliseconds(static_cast<long>(i * stepSeconds * 1000))});
    return h;
}

TEST(ProcessMemoryGrowth, rateAndLeakRule) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> sizes;
        double step;
        std::optional<double> perMinMiB;
        bool leak;
    };
    // The rate is the last size minus the lowest, divided by the time between the first and last
    // entries. For 300, 200, 100 up to 170 that is 70 MiB over the whole 45 s, about 93.3 MiB a
    // minute, although the low point came 10 s in. That row grows by more than 64 MiB, yet two
    // falling steps out of nine keep the leak flag off.
    const Case cases[] = {
        {"nine entries: no rate yet", {100, 110, 120, 130, 140, 150, 160, 170, 180}, 5, std::nullopt, false},
        {"ten rising entries, 90 MiB over 45 s",
         {100, 110, 120, 130, 140, 150, 160, 170, 180, 190},
         5,
         120.0,
         true},
        {"two of nine steps falling", {100, 110, 105, 130, 140, 135, 160, 170, 180, 190}, 5, 120.0, false},
        {"flat", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 5, 0.0, false},
        {"growth counts from the lowest point",
         {300, 200, 100, 110, 120, 130, 140, 150, 160, 170},
         5,
         70 * 60 / 45.0,
         false},
        {"equal steps count as rising",
         {100, 100, 130, 130, 160, 160, 190, 190, 200, 200},
         5,
         100 * 60 / 45.0,
         true},
        {"rising but less than 64 MiB", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 5, 12.0, false},
        {"one instant: divided by one second",
         {100, 110, 120, 130, 140, 150, 160, 170, 180, 190},
         0,
         90 * 60.0,
         true},
    };
    for (const auto& c : cases) {
        const auto g = ProcessMemoryProvider::growthRate(history(c.sizes, c.step));
        // Ends the test on a mismatch, so the dereference of perMinMiB below is reached only when
        // both sides hold a value.
        ASSERT_EQ(g.has_value(), c.perMinMiB.has_value()) << c.what;
        if (!g) continue;
        EXPECT_NEAR(g->perMin / MiB, *c.perMinMiB, 1e-9) << c.what;
        EXPECT_EQ(g->leakSuspected, c.leak) << c.what;
    }
}

struct Provider {
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ProcessMemoryProvider provider{table, apps, clock};
};

TEST(ProcessMemoryProvider, recordsInListingOrderWithFootprintAndNames) {
    Provider p;
    p.table->add(300, "tool", 0, 10 * MiB, 1000, "/usr/bin/tool");
    p.table->at(300).footprint = 4 * MiB;
    p.table->add(301, "zero", 0, 6 * MiB, 1000, "/usr/bin/zero");
    p.table->at(301).footprint = 0; // read as 0: the resident size stands in
    p.table->add(302, "kworker/1:0", 0, 0, 0, std::nullopt);
    p.table->add(303, "", 0, 1 * MiB, 1000, std::nullopt); // nothing to call it: left out
    p.table->add(304, "ed", 0, 2 * MiB, 1000, "/opt/ed/ed");
    p.apps->add({304, "org.example.Ed", "Ed Deluxe"});

    const auto rs = p.provider.sample();
    // Five processes were added, but the nameless 303 gets neither a record nor a history, so 304
    // moves up to index 3.
    ASSERT_EQ(rs.size(), 4u);
    EXPECT_EQ(rs[0],
              (ProcessMemoryRecord{300, "tool", "/usr/bin/tool", 10 * MiB, 4 * MiB, std::nullopt, false, 1}));
    EXPECT_EQ(rs[1].footprintBytes, 6 * MiB);
    EXPECT_EQ(rs[2].name, "kworker/1:0");
    EXPECT_EQ(rs[2].path, "");
    EXPECT_EQ(rs[2].footprintBytes, 0u);
    EXPECT_EQ(rs[3].id, 304);
    EXPECT_EQ(rs[3].name, "Ed Deluxe");
    EXPECT_EQ(p.provider.history().size(), 4u);
}

TEST(ProcessMemoryProvider, historyFollowsOneProcessForItsLife) {
    Provider p;
    p.table->add(400, "grow", 0, 100 * MiB, 1000, "/opt/grow", 11);
    p.table->add(401, "gone", 0, 1 * MiB, 1000, "/opt/gone", 12);
    std::vector<ProcessMemoryRecord> rs;
    // Clock and size change after each sample, so pass i sees 100 + 10 * i MiB at 5 * i seconds.
    // Nine passes leave the history one entry short of a rate.
    for (int i = 0; i < 9; ++i) {
        rs = p.provider.sample();
        p.clock->advance(5);
        p.table->at(400).stat.residentBytes += 10 * MiB;
    }
    EXPECT_FALSE(rs[0].growthBytesPerMin);
    p.table->remove(401);
    rs = p.provider.sample(); // the tenth entry
    ASSERT_EQ(rs.size(), 1u);
    ASSERT_TRUE(rs[0].growthBytesPerMin);
    // The tenth sample reads 190 MiB at 45 s: 90 MiB of growth, or 120 MiB a minute.
    EXPECT_NEAR(*rs[0].growthBytesPerMin, 90.0 * MiB * 60 / 45, 1);
    EXPECT_TRUE(rs[0].isLeakSuspected);
    EXPECT_EQ(p.provider.history().size(), 1u); // the ended process is dropped

    // Sixty entries at most.
    for (int i = 0; i < 70; ++i) {
        p.clock->advance(5);
        (void)p.provider.sample();
    }
    // Ten earlier passes plus these seventy would make 80 entries without the limit.
    EXPECT_EQ(p.provider.history().begin()->second.size(), ProcessMemoryProvider::maxHistory);

    // The same pid, now another process: a new history, so no rate and no leak flag.
    p.table->at(400).stat.startTime = 99;
    rs = p.provider.sample();
    EXPECT_FALSE(rs[0].growthBytesPerMin);
    EXPECT_FALSE(rs[0].isLeakSuspected);
    ASSERT_EQ(p.provider.history().size(), 1u);
    // The key pairs pid with start time, which is what separates the new process from the old one;
    // the old key must also be gone.
    EXPECT_EQ(p.provider.history().begin()->first, (ProcessMemoryProvider::ProcessKey{400, 99}));

    // A failed listing gives nothing and empties the history.
    p.table->setListingFails(true);
    EXPECT_TRUE(p.provider.sample().empty());
    EXPECT_TRUE(p.provider.history().empty());
}

} // namespace
} // namespace nerul
