// Which icon a process gets, and what the cache remembers.

#include "Monitor/ProcessIconCache.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace nerul {
namespace {

struct Icons {
    test::TempDir dir;
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    ProcessIconCache cache{apps, table};
};

TEST(ProcessIconCache, runningApplicationFirstThenTheEnclosingBundle) {
    Icons t;
    t.apps->add({500, "org.example.Term", "Term", std::nullopt, "utilities-terminal"});
    t.apps->add({501, "org.example.Paint", "Paint", std::nullopt, "/opt/paint/paint.png"});
    t.apps->add({502, "org.example.Bare", "Bare"});
    // A running application's icon, whatever its path.
    EXPECT_EQ(t.cache.icon(500, "/usr/bin/term"),
              (ProcessIcon{ProcessIcon::Kind::themeName, "utilities-terminal"}));
    EXPECT_EQ(t.cache.icon(501), (ProcessIcon{ProcessIcon::Kind::file, "/opt/paint/paint.png"}));

    // The outermost bundle of the executable; its Info.plist names the image.
    const auto outer = t.dir / "Apps/Outer.app";
    t.dir.write("Apps/Outer.app/Contents/Info.plist",
                "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIconFile</key>"
                "<string>Outer</string></dict></plist>");
    t.dir.write("Apps/Outer.app/Contents/Resources/Outer.icns", "icns");
    const auto helper = outer + "/Contents/Frameworks/Helper.app/Contents/MacOS/Helper";
    EXPECT_EQ(t.cache.icon(502, helper),
              (ProcessIcon{ProcessIcon::Kind::file, outer + "/Contents/Resources/Outer.icns"}));
    // Without a named image: the generic application icon. The path comes from the process table when
    // none is given or it is empty.
    t.dir.dir("Apps/Plain.app/Contents/MacOS");
    t.table->add(503, "Plain", 0, 0, 1000, t.dir / "Apps/Plain.app/Contents/MacOS/Plain");
    EXPECT_EQ(t.cache.icon(503, ""), (ProcessIcon{ProcessIcon::Kind::themeName, "application-x-executable"}));
    EXPECT_EQ(t.cache.icon(503), t.cache.icon(503, std::nullopt));
}

TEST(ProcessIconCache, remembersBundlesAndMissingBundlesButNotTools) {
    Icons t;
    EXPECT_FALSE(t.cache.icon(600, "/usr/bin/ls"));
    EXPECT_FALSE(t.cache.icon(601)); // no path at all
    EXPECT_EQ(t.table->pathLookups(), 1);

    // A bundle that is missing when first asked stays missing for the life of the cache.
    const auto bundle = t.dir / "Gone.app";
    const auto exe = bundle + "/Contents/MacOS/Gone";
    EXPECT_FALSE(t.cache.icon(602, exe));
    t.dir.dir("Gone.app/Contents/MacOS");
    EXPECT_FALSE(t.cache.icon(602, exe));

    // A found icon is kept even when the bundle goes away afterwards.
    t.dir.dir("Kept.app/Contents/MacOS");
    const auto kept = t.dir / "Kept.app/Contents/MacOS/Kept";
    const auto first = t.cache.icon(603, kept);
    ASSERT_TRUE(first);
    std::filesystem::remove_all(t.dir / "Kept.app");
    EXPECT_EQ(t.cache.icon(604, kept), first);
}

} // namespace
} // namespace nerul
