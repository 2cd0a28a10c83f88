// One reading of the process list shared for a short while.

#include "Platform/RecentRunningApplications.h"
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

} // namespace
} // namespace nerul
