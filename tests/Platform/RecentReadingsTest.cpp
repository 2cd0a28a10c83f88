// Readings of the process table and of the running applications shared for a short while.

#include "Platform/RecentProcessTable.h"
#include "Platform/RecentRunningApplications.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

TEST(RecentRunningApplications, sharesOneReadingForItsMaximumAge) {
    auto source = std::make_shared<FakeRunningApplications>();
    source->add("org.example.Editor", "Editor");
    auto clock = std::make_shared<FakeClock>();
    RecentRunningApplications apps(source, clock, 0.5);

    const auto first = apps.processes();
    ASSERT_EQ(first.size(), 1u);
    source->add("org.example.Player", "Player");
    clock->advance(0.4);
    EXPECT_EQ(apps.processes(), first); // the same tick: the kept reading
    EXPECT_EQ(apps.list().size(), 2u); // always afresh
    EXPECT_TRUE(apps.application(first[0].pid));

    clock->advance(0.2);
    EXPECT_EQ(apps.processes().size(), 2u); // older than the maximum age: read again
}

TEST(RecentProcessTable, readsEachProcessOnceWithinItsMaximumAge) {
    auto source = std::make_shared<FakeProcessTable>();
    source->add(10, "editor", 5'000, 4096, 1000, "/usr/bin/editor");
    auto clock = std::make_shared<FakeClock>();
    RecentProcessTable table(source, clock, 0.5);

    EXPECT_EQ(table.listAllPids(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(table.stat(10)->totalTimeNs, 5'000u);
    EXPECT_EQ(table.executablePath(10), "/usr/bin/editor");
    EXPECT_EQ(table.ownerUid(10), 1000u);
    EXPECT_FALSE(table.stat(11)); // a missing process is remembered as missing too

    source->at(10).stat.totalTimeNs = 9'000;
    source->at(10).uid = 0;
    source->add(11, "player");
    clock->advance(0.3);
    EXPECT_EQ(table.listAllPids(), (std::vector<std::int32_t>{10}));
    EXPECT_EQ(table.stat(10)->totalTimeNs, 5'000u);
    EXPECT_FALSE(table.stat(11));
    EXPECT_EQ(table.executablePath(10), "/usr/bin/editor");
    EXPECT_EQ(source->pathLookups(), 1);
    EXPECT_EQ(table.ownerUid(10), 1000u);

    clock->advance(0.3); // older than the maximum age: everything is read again
    EXPECT_EQ(table.listAllPids(), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(table.stat(10)->totalTimeNs, 9'000u);
    EXPECT_TRUE(table.stat(11));
    EXPECT_EQ(table.ownerUid(10), 0u);
}

} // namespace
} // namespace nerul
