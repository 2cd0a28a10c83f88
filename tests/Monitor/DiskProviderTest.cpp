// Volume listing, measuring, classification, sorting and start-up disk rates on a scripted volume source.

#include "Monitor/DiskProvider.h"
#include "Platform/fake/FakeMetricSources.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {

// Decimal, and unsigned like the byte totals, hence the cast where a case puts it into the signed
// reported capacity.
constexpr std::uint64_t GB = 1'000'000'000;

// The counts are in blocks, so expected byte values carry a factor of 4096 unless a test passes
// its own block size.
FileSystemStats fsStats(std::uint64_t blocks, std::uint64_t freeBlocks, std::uint64_t available,
                        std::uint64_t blockSize = 4096) {
    return FileSystemStats{blocks, freeBlocks, available, blockSize};
}

// Fills in isLocal only when it is empty; an explicit false is kept. A test that needs the value
// to stay unreported has to build MountedVolume itself, as Classification does.
MountedVolume volume(std::string path, VolumeResources r = {}) {
    if (!r.isLocal) r.isLocal = true;
    return MountedVolume{std::move(path), r};
}

// Members are built in the order of declaration, so stats and clock have to stand above the
// provider that receives them.
struct Fixture {
    std::shared_ptr<FakeVolumeStats> stats = std::make_shared<FakeVolumeStats>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    DiskProvider provider{stats, clock};
    test::ScopedLanguage english{"en"};

    const DiskVolume* find(const DiskSample& s, const std::string& id) {
        for (const auto& v : s.volumes)
            if (v.id == id) return &v;
        return nullptr;
    }
};

} // namespace

TEST(DiskProvider, StartupVolumeIsMeasuredThroughTheDataVolumeAndSortsFirst) {
    Fixture f;
    // "/" is listed second and its name sorts after "Alpha", so neither the listing nor the name
    // can put it first.
    f.stats->volumes.set({volume("/Volumes/Alpha"), volume("/", {.name = "Zeta HD"})});
    f.stats->setStats("/", fsStats(100, 50, 50));
    f.stats->setStats("/System/Volumes/Data", fsStats(1000, 400, 300));
    f.stats->setStats("/Volumes/Alpha", fsStats(10, 5, 5));
    const auto s = f.provider.sample();
    ASSERT_EQ(s.volumes.size(), 2u);
    const auto& root = s.volumes[0];
    EXPECT_EQ(root.id, "/");
    EXPECT_EQ(root.volumeURL, "/");
    EXPECT_EQ(root.name, "Zeta HD");
    // 1000 blocks come from the data volume; the 100 set for "/" would show that the wrong one was
    // measured.
    EXPECT_EQ(root.totalBytes, 1000u * 4096);
    EXPECT_EQ(root.availableBytes, 300u * 4096);
    // Used is total minus free, 1000 - 400 = 600 blocks, not total minus available, which would be
    // 700.
    EXPECT_EQ(root.usedBytesOverride, 600u * 4096);
    EXPECT_TRUE(root.isInternal); // not reported: "/" counts as internal
    // With no name reported, the last path component is shown.
    EXPECT_EQ(s.volumes[1].name, "Alpha");
    EXPECT_FALSE(s.volumes[1].isInternal);

    // Without a data volume "/" measures itself.
    f.stats->setStats("/System/Volumes/Data", fsStats(0, 0, 0));
    EXPECT_EQ(f.provider.sample().volumes[0].totalBytes, 100u * 4096);
}

TEST(DiskProvider, SystemVolumeStandsForItsDataTwin) {
    Fixture f;
    // The pair is matched by path: the same path with " - Data" appended. "Solo - Data" has no
    // partner without the suffix.
    f.stats->volumes.set(
        {volume("/Volumes/Backup"), volume("/Volumes/Backup - Data"), volume("/Volumes/Solo - Data")});
    f.stats->addFile("/Volumes/Backup");
    f.stats->addFile("/Volumes/Backup - Data");
    f.stats->addFile("/Volumes/Solo - Data");
    f.stats->setStats("/Volumes/Backup", fsStats(10, 10, 10));
    f.stats->setStats("/Volumes/Backup - Data", fsStats(500, 100, 100));
    f.stats->setStats("/Volumes/Solo - Data", fsStats(7, 1, 1));
    const auto s = f.provider.sample();
    ASSERT_EQ(s.volumes.size(), 2u);
    EXPECT_EQ(s.volumes[0].id, "/Volumes/Backup");
    // The entry keeps the system volume's id but takes its size from the twin: 500 blocks instead
    // of 10.
    EXPECT_EQ(s.volumes[0].totalBytes, 500u * 4096);
    // Without a system volume to stand for it, a data volume is listed under its own path.
    EXPECT_EQ(s.volumes[1].id, "/Volumes/Solo - Data");
}

TEST(DiskProvider, Classification) {
    struct Case {
        const char* name;
        std::string path;
        VolumeResources resources;
        bool internal, removable, external, image;
    };
    // An image has to meet three conditions at once: reported read-only, not internal, and under
    // /Volumes. The second to fourth cases each break one of them. External means not internal and
    // not reported as a network volume, so a volume that reports nothing counts as external.
    const std::vector<Case> cases = {
        {"read-only image under the volumes folder",
         "/Volumes/Installer",
         {.isInternal = false, .isLocal = true, .isReadOnly = true},
         false,
         false,
         true,
         true},
        {"read-only internal volume is no image",
         "/Volumes/Recovery",
         {.isInternal = true, .isLocal = true, .isReadOnly = true},
         true,
         false,
         false,
         false},
        {"read-only value not reported",
         "/Volumes/Thing",
         {.isInternal = false, .isLocal = true},
         false,
         false,
         true,
         false},
        {"read-only outside the volumes folder",
         "/mnt/iso",
         {.isInternal = false, .isLocal = true, .isReadOnly = true},
         false,
         false,
         true,
         false},
        {"removable stick",
         "/Volumes/Stick",
         {.isRemovable = true, .isInternal = false, .isLocal = true},
         false,
         true,
         true,
         false},
        {"network share is not external",
         "/Volumes/Share",
         {.isInternal = false, .isLocal = false},
         false,
         false,
         false,
         false},
        {"nothing reported", "/Volumes/Unknown", {.isLocal = std::nullopt}, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Built directly, because volume() would turn the unreported isLocal of the last case into
        // true.
        f.stats->volumes.set({MountedVolume{c.path, c.resources}});
        f.stats->setStats(c.path, fsStats(10, 5, 5));
        const auto s = f.provider.sample();
        ASSERT_EQ(s.volumes.size(), 1u);
        const auto& v = s.volumes[0];
        EXPECT_EQ(v.isInternal, c.internal);
        EXPECT_EQ(v.isRemovable, c.removable);
        EXPECT_EQ(v.isExternal, c.external);
        EXPECT_EQ(v.isDiskImage, c.image);
        // No case sets a name, so the path supplies it: "/mnt/iso" gives "iso".
        EXPECT_EQ(v.name, c.path.substr(c.path.rfind('/') + 1));
    }
}

TEST(DiskProvider, CapacityRules) {
    struct Case {
        const char* name;
        VolumeResources resources;
        // Empty stands for a failing statfs call.
        std::optional<FileSystemStats> st;
        bool listed;
        std::uint64_t total = 0, available = 0;
        std::optional<std::uint64_t> used;
    };
    // Block size 1 makes blocks equal bytes. Used is normally total minus free, 100 - 40 = 60. An
    // important-usage capacity of 70 replaces the available figure and used becomes 100 - 70 = 30.
    // At 100 that subtraction would leave 0, so used goes back to 60. Free above total, 140
    // against 100, gives 0 instead of wrapping around.
    const std::vector<Case> cases = {
        {"file-system figures", {}, fsStats(100, 40, 30, 1), true, 100, 30, 60},
        {"free above total gives used 0", {}, fsStats(100, 140, 30, 1), true, 100, 30, 0},
        {"important capacity wins",
         {.availableCapacityForImportantUsage = 70},
         fsStats(100, 40, 30, 1),
         true,
         100,
         70,
         30},
        {"important at least total falls back to file-system used",
         {.availableCapacityForImportantUsage = 100},
         fsStats(100, 40, 30, 1),
         true,
         100,
         100,
         60},
        {"statfs fails: reported total, nothing else",
         {.totalCapacity = static_cast<std::int64_t>(5 * GB)},
         std::nullopt,
         true,
         5 * GB,
         0,
         std::nullopt},
        {"statfs fails and no total", {}, std::nullopt, false},
        {"zero blocks and negative total", {.totalCapacity = -1}, fsStats(0, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.stats->volumes.set({volume("/Volumes/V", c.resources)});
        // Setting nothing leaves the fake without figures for this path, which is how a case makes
        // the measurement fail.
        if (c.st) f.stats->setStats("/Volumes/V", c.st);
        const auto s = f.provider.sample();
        ASSERT_EQ(s.volumes.size(), c.listed ? 1u : 0u);
        // An unlisted volume leaves the list empty, so there is no first element to check.
        if (!c.listed) continue;
        EXPECT_EQ(s.volumes[0].totalBytes, c.total);
        EXPECT_EQ(s.volumes[0].availableBytes, c.available);
        EXPECT_EQ(s.volumes[0].usedBytesOverride, c.used);
    }
}

TEST(DiskProvider, UnreadableResourcesLeaveTheVolumeOutAndNetworkVolumesMayBlock) {
    Fixture f;
    // Gone has no resources at all, while Share has resources that mark it as not local; only the
    // first is a reason to leave a volume out.
    f.stats->volumes.set({MountedVolume{"/Volumes/Gone", std::nullopt},
                          MountedVolume{"/Volumes/Share", VolumeResources{.isLocal = false}}, volume("/")});
    f.stats->setStats("/Volumes/Share", fsStats(10, 5, 5));
    f.stats->setStats("/", fsStats(10, 5, 5));
    const auto s = f.provider.sample();
    ASSERT_EQ(s.volumes.size(), 2u);
    // Each record pairs a path with the flag passed for it: true for the network share, false for
    // the local start-up volume.
    const auto measured = f.stats->measured();
    EXPECT_NE(
        std::find(measured.begin(), measured.end(), std::pair<std::string, bool>{"/Volumes/Share", true}),
        measured.end());
    EXPECT_NE(std::find(measured.begin(), measured.end(), std::pair<std::string, bool>{"/", false}),
              measured.end());
    // The volume is dropped before it is measured, not filtered out afterwards.
    EXPECT_EQ(std::count_if(measured.begin(), measured.end(),
                            [](const auto& m) { return m.first == "/Volumes/Gone"; }),
              0);
}

TEST(DiskProvider, StartupDiskRates) {
    Fixture f;
    f.stats->volumes.set({volume("/"), volume("/Volumes/Other")});
    f.stats->setStats("/", fsStats(10, 5, 5));
    f.stats->setStats("/Volumes/Other", fsStats(10, 5, 5));

    // The first sample has nothing to compare with, so it gives no rates and only stores 1000 and
    // 2000 as the baseline.
    f.stats->counters.set(BlockCounters{1000, 2000});
    auto s = f.provider.sample();
    EXPECT_FALSE(s.volumes[0].readRate);
    EXPECT_FALSE(s.volumes[0].writeRate);

    f.clock->advance(2);
    f.stats->counters.set(BlockCounters{5000, 2000});
    s = f.provider.sample();
    // (5000 - 1000) / 2 s = 2000 bytes per second.
    EXPECT_EQ(s.volumes[0].readRate, 2000.0);
    // Unchanged counters give a rate of 0, which is distinct from having no rate.
    EXPECT_EQ(s.volumes[0].writeRate, 0.0);
    // Only "/" gets rates; other volumes leave them empty.
    EXPECT_FALSE(s.volumes[1].readRate);

    // Too soon: no rates, the baseline moves.
    f.clock->advance(0.1);
    f.stats->counters.set(BlockCounters{6000, 2100});
    s = f.provider.sample();
    EXPECT_FALSE(s.volumes[0].readRate);
    // The baseline is replaced even though no rate came out, so the next rate covers only the time
    // since this sample.
    EXPECT_EQ(f.provider.lastCounters().at("/").read, 6000u);

    // Lower counters: 0 in that direction and a new baseline.
    f.clock->advance(1);
    f.stats->counters.set(BlockCounters{10, 2600});
    s = f.provider.sample();
    EXPECT_EQ(s.volumes[0].readRate, 0.0);
    // (2600 - 2100) / 1 s = 500. The 2100 comes from the sample that was too soon, and the drop in
    // the read counter from 6000 to 10 does not disturb the write direction.
    EXPECT_EQ(s.volumes[0].writeRate, 500.0);

    // No counters: no rates and the baseline stays.
    f.clock->advance(1);
    f.stats->counters.set(std::nullopt);
    s = f.provider.sample();
    EXPECT_FALSE(s.volumes[0].readRate);
    // Still the 10 from the sample before, so a later reading has a baseline to be compared with.
    EXPECT_EQ(f.provider.lastCounters().at("/").read, 10u);
}

TEST(DiskProvider, NamesSortIgnoringCaseAndStably) {
    Fixture f;
    VolumeResources beta{.name = "beta"}, alpha{.name = "Alpha"}, twin{.name = "alpha"}, root{.name = "aaa"};
    // "Alpha" and "alpha" are equal once case is ignored, so only their order in this list can
    // place a1 before a2.
    f.stats->volumes.set({volume("/Volumes/b", beta), volume("/Volumes/a1", alpha), volume("/", root),
                          volume("/Volumes/a2", twin)});
    for (const char* p : {"/Volumes/b", "/Volumes/a1", "/", "/Volumes/a2"})
        f.stats->setStats(p, fsStats(1, 1, 1));
    const auto s = f.provider.sample();
    std::vector<std::string> ids;
    for (const auto& v : s.volumes)
        ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"/", "/Volumes/a1", "/Volumes/a2", "/Volumes/b"}));
}

TEST(DiskSample, DerivedLists) {
    const auto make = [](std::string id, bool internal, bool image) {
        DiskVolume v;
        v.id = std::move(id);
        v.isInternal = internal;
        v.isDiskImage = image;
        return v;
    };
    DiskSample empty;
    EXPECT_FALSE(empty.primary());

    // The image comes first and is marked internal, so primary() must pass over it as well as the
    // external volume to reach "/Volumes/int".
    DiskSample s{{make("/Volumes/img", true, true), make("/Volumes/ext", false, false),
                  make("/Volumes/int", true, false)}};
    EXPECT_EQ(s.primary()->id, "/Volumes/int");
    // Physical volumes are those that are not images, whether internal or external: here ext and
    // int.
    EXPECT_EQ(s.physicalVolumes().size(), 2u);
    ASSERT_EQ(s.imageVolumes().size(), 1u);
    EXPECT_EQ(s.imageVolumes()[0].id, "/Volumes/img");

    DiskSample noInternal{{make("/Volumes/img", true, true), make("/Volumes/ext", false, false)}};
    // With neither "/" nor an internal volume that is no image, the first entry is taken, even if
    // it is an image.
    EXPECT_EQ(noInternal.primary()->id, "/Volumes/img");
    // Appended last and not internal, so only its id can make it win over "/Volumes/int".
    s.volumes.push_back(make("/", false, false));
    EXPECT_EQ(s.primary()->id, "/");
}

TEST(DiskVolume, UsedBytes) {
    DiskVolume v;
    v.totalBytes = 100;
    v.availableBytes = 30;
    EXPECT_EQ(v.usedBytes(), 70u);
    // An override of 0 is treated like a missing one, and the result is again 100 - 30.
    v.usedBytesOverride = 0;
    EXPECT_EQ(v.usedBytes(), 70u);
    v.usedBytesOverride = 55;
    EXPECT_EQ(v.usedBytes(), 55u);
    // The override has to go first, or its 55 would hide the calculation checked next.
    v.usedBytesOverride.reset();
    // More available than total: 100 - 130 would wrap around in unsigned arithmetic, so the result
    // is held at 0.
    v.availableBytes = 130;
    EXPECT_EQ(v.usedBytes(), 0u);
}
