// The developer cache rule on fixture homes.

#include "Cleaning/rules/DeveloperCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"

#include <gtest/gtest.h>

using namespace nerul;
using namespace nerul::test;

namespace {

// Checks which folders below ~/Library/Developer become items, in what order and with what
// grading. Each layout in the table is built in a fresh fixture, and the rule's items are reduced
// to "owner:name" strings, while a second helper builds the same strings from the folders on disk.
// The last test turns to the in-use mark when running processes cannot be read.
std::vector<std::string> ownersAndNames(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.owner + ":" + FSUtil::lastPathComponent(i.url));
    return out;
}

// Reads the expected names from the real listing, so no order within a folder has to be assumed.
// An empty folder adds nothing, which is how the empty iOS folder can stand in expectedFrom.
std::vector<std::string> listed(const std::string& folder, const std::string& owner) {
    std::vector<std::string> out;
    for (const auto& c : FSUtil::children(folder))
        out.push_back(owner + ":" + FSUtil::lastPathComponent(c));
    return out;
}

} // namespace

TEST(DeveloperCacheRule, Locations) {
    struct Case {
        const char* what;
        std::vector<std::string> dirs;         // folders below ~/Library/Developer with a 2 KB file each
        std::vector<std::string> empty;        // empty folders there
        std::vector<std::string> files;        // plain files there
        std::vector<std::string> expectedFrom; // the folders whose items come out, in order
    };
    // The order in expectedFrom is the rule's own and not that of creation: the third case writes
    // tvOS first, yet the iOS items must come first.
    const Case cases[] = {
        {"nothing", {}, {}, {}, {}},
        {"only the simulator caches", {"CoreSimulator/Caches/dyld"}, {}, {}, {"CoreSimulator/Caches"}},
        {"iOS and tvOS, no watchOS",
         {"Xcode/tvOS DeviceSupport/17.0", "Xcode/iOS DeviceSupport/16.4", "Xcode/iOS DeviceSupport/17.1",
          "Xcode/iOS DeviceSupport/17.2"},
         {},
         {},
         {"Xcode/iOS DeviceSupport", "Xcode/tvOS DeviceSupport"}},
        {"all, with an empty folder and a file in place of a folder",
         {"CoreSimulator/Caches/x", "Xcode/watchOS DeviceSupport/10.0"},
         {"Xcode/iOS DeviceSupport"},
         {"Xcode/tvOS DeviceSupport"},
         {"CoreSimulator/Caches", "Xcode/iOS DeviceSupport", "Xcode/watchOS DeviceSupport"}},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        const std::string developer = "Library/Developer/";
        for (const auto& d : c.dirs)
            f.setAge(f.homeFile(developer + d + "/data", 2048), 400); // long unused: age does not matter
        for (const auto& d : c.empty)
            f.homeDir(developer + d);
        // At 5000 bytes the file is well above the minimum size, so it is left out because it is
        // not a folder.
        for (const auto& file : c.files)
            f.homeFile(developer + file, 5000);

        const auto items = f.run(DeveloperCacheRule());
        ASSERT_TRUE(items) << c.what;
        std::vector<std::string> expected;
        // The simulator cache folder is one item as a whole, with its own owner, whereas a device
        // support folder gives one item per child. The third case therefore expects four items:
        // three for iOS and one for tvOS.
        for (const auto& from : c.expectedFrom) {
            if (from == "CoreSimulator/Caches")
                expected.push_back("Xcode Simulator:Caches");
            else
                for (const auto& e : listed(f.homePath(developer + from), "Xcode"))
                    expected.push_back(e);
        }
        // Compared unsorted, so the order of the folders is checked along with the names.
        EXPECT_EQ(ownersAndNames(*items), expected) << c.what;
        for (const auto& i : *items) {
            EXPECT_EQ(i.recovery, "Costly to rebuild");
            EXPECT_EQ(i.reason,
                      "Simulator caches and device support files. Re-downloaded when a device is connected.");
            EXPECT_EQ(i.tier, RiskTier::expensive);
            EXPECT_EQ(i.risk, RiskLevel::medium);
            EXPECT_EQ(i.cost, RegenerationCost::networkTime);
        }
    }
}

TEST(DeveloperCacheRule, InUseItemsStayAndRecentOnesCount) {
    CleaningFixture f;
    // Age 0 means written just now, which must not keep the entry from being offered.
    f.setAge(f.homeFile("Library/Developer/Xcode/iOS DeviceSupport/17.2 (21C62)/x", 3000), 0);
    f.homeFile("Library/Developer/Xcode/iOS DeviceSupport/iPhone15,2 17.2/x", 3000);
    // Without a process table nothing can prove that a name like a bundle identifier is idle, so
    // such items count as in use.
    f.setProcessTableReadable(false);
    const auto items = f.run(DeveloperCacheRule());
    ASSERT_TRUE(items);
    // Items in use are returned with a mark rather than dropped, so both must still be here.
    ASSERT_EQ(items->size(), 2u);
    for (const auto& i : *items) // "17.2 (21C62)" and "iPhone15,2 17.2" are both bundle-identifier-like
        EXPECT_TRUE(i.inUse) << i.url;
}
