/*
 * Checks how last-used dates for Linux apps are put together, working on files laid out under a
 * temporary directory. The fixture points the index at `share`, `proc` and `usr/bin` below that
 * root, so a test first writes its records, desktop entries or programs and then asks `dates` for
 * the result. Three sources are covered: the shell's application state, the recently-used list and
 * the access time of a program's file. The mount table is written out anew for each query, so its
 * options can change between two queries. The closing test calls the mount helpers directly and
 * needs no files.
 */
#include "Platform/linux/LinuxMetadataIndex.h"

#include "Core/Date.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>

namespace nerul {
namespace {

class LinuxMetadataIndexTest : public ::testing::Test {
protected:
    test::TempDir root;
    std::string mountinfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";

    // Writes the mount table at call time and returns a new index, so edits made to `mountinfo`
    // before the call take effect.
    LinuxMetadataIndex index() {
        root.write("proc/self/mountinfo", mountinfo);
        LinuxMetadataIndex::Options o;
        o.dataHome = root / "share";
        o.procRoot = root / "proc";
        // Programs are looked up below the test root instead of along the real PATH: `viewer`
        // becomes `usr/bin/viewer` under the root, and a name with no file there resolves to
        // nothing.
        o.resolveProgram = [this](const std::string& program) -> std::optional<std::string> {
            const std::string path = root / ("usr/bin/" + program);
            struct stat st {};
            if (stat(path.c_str(), &st) != 0) return std::nullopt;
            return path;
        };
        return LinuxMetadataIndex(o);
    }
    // Both optionals are read directly, which relies on `usage` leaving out apps it has no date
    // for. A missing key is therefore how the tests see "no date".
    std::map<std::string, double> dates(const std::vector<UsageSubject>& apps) {
        std::map<std::string, double> out;
        for (const auto& item : index().usage(apps, 5.0))
            out[*item.bundleIdentifier] = *item.lastUsedSeconds;
        return out;
    }
    /// A desktop entry starting `exec`.
    std::string entry(const std::string& id, const std::string& exec, const std::string& extra = {}) {
        return root.write("apps/" + id + ".desktop",
                          "[Desktop Entry]\nType=Application\nName=" + id + "\nExec=" + exec + "\n" + extra);
    }
    /// An executable program whose access and modification times are the given seconds.
    std::string program(const std::string& name, double accessed, double modified) {
        const std::string path = root.file("usr/bin/" + name, 10);
        chmod(path.c_str(), 0755);
        // utimensat takes the access time first and the modification time second. It cannot set
        // the change time, which becomes the present moment.
        const timespec times[2] = {{static_cast<time_t>(accessed), 0}, {static_cast<time_t>(modified), 0}};
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    }
    std::string realRoot() const {
        // Mount tables name resolved paths, so a mount line for the root needs its symbolic links
        // followed; if that fails, the path is used as it stands.
        char resolved[PATH_MAX];
        return realpath(root.path().c_str(), resolved) ? std::string(resolved) : root.path();
    }
};

TEST_F(LinuxMetadataIndexTest, TheShellsApplicationStateGivesTheLatestLastSeen) {
    root.write("share/gnome-shell/application_state", R"(<?xml version="1.0"?>
<application-state>
  <context id="">
    <application id="firefox-esr.desktop" open-window-count="1" score="40" last-seen="1790000000"/>
    <application id="window:12" open-window-count="1" score="2" last-seen="1799999999"/>
    <application id="org.example.Reader.desktop" score="3" last-seen="1780000000"/>
  </context>
  <context id="work">
    <application id="firefox-esr.desktop" score="5" last-seen="1795000000"/>
    <application id="paint-app.desktop" score="5" last-seen="1770000000"/>
  </context>
</application-state>)");
    const auto got = dates({{.id = "firefox-esr"},
                            {.id = "org.example.READER"},                          // case aside
                            {.id = "org.example.Paint", .aliases = {"paint-app"}}, // its desktop-file id
                            {.id = "org.example.Absent"}});
    // firefox-esr has 1790000000 in one context and 1795000000 in the other, and the larger is
    // expected. The key keeps the spelling asked for, READER, though the file writes Reader.
    EXPECT_EQ(got, (std::map<std::string, double>{{"firefox-esr", 1795000000.0},
                                                  {"org.example.READER", 1780000000.0},
                                                  {"org.example.Paint", 1770000000.0}}));

    // Broken records give nothing rather than a wrong date.
    root.write("share/gnome-shell/application_state",
               "<application-state><context><application id=\"firefox-esr.desktop\" last-seen=\"soon\"/>");
    // The date is not a number and two elements are left unclosed, so the app is left out
    // altogether.
    EXPECT_TRUE(dates({{.id = "firefox-esr"}}).empty());
}

TEST_F(LinuxMetadataIndexTest, TheRecentlyUsedListAddsWhenAppsLastOpenedFiles) {
    root.write("share/gnome-shell/application_state", R"(<application-state><context id="">
    <application id="org.example.Notes.desktop" last-seen="1790000000"/></context></application-state>)");
    root.write("share/recently-used.xbel", R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/a.txt" added="2026-01-01T10:00:00Z" modified="2026-01-02T10:00:00Z" visited="2026-01-02T10:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <mime:mime-type type="text/plain"/>
      <bookmark:applications>
        <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2026-01-02T10:00:00.123456Z" count="2"/>
        <bookmark:application name="Notes" exec="&apos;flatpak run org.example.Notes&apos;" modified="2026-12-01T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file:///home/u/b.txt" added="2025-01-01T10:00:00Z" modified="2025-01-01T10:00:00Z" visited="2025-01-01T10:00:00Z">
    <info><metadata owner="http://freedesktop.org">
      <bookmark:applications>
        <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" timestamp="1735725600" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>)");
    // The editor is known by its program; the notes app by the id its command line names, and the later
    // of the two records wins.
    const auto got = dates({{.id = "org.gnome.gedit", .desktopEntry = entry("org.gnome.gedit", "gedit %U")},
                            {.id = "org.example.Notes"}});
    // gedit's other record, timestamp 1735725600, is 2025-01-01T10:00:00Z and loses to this one.
    // `at` throws if the app got no date, so a lost record cannot pass for zero.
    EXPECT_EQ(secondsSince1970(*parseIso8601("2026-01-02T10:00:00.123456Z")), got.at("org.gnome.gedit"));
    // This date is 1796083200 in seconds, later than the 1790000000 in the shell's state.
    EXPECT_EQ(secondsSince1970(*parseIso8601("2026-12-01T00:00:00Z")), got.at("org.example.Notes"));
}

TEST_F(LinuxMetadataIndexTest, WithoutARecordTheExecutablesAccessTimeCountsWhereTheMountKeepsIt) {
    // After the files' change time, which is now.
    const double later = std::floor(secondsSince1970(std::chrono::system_clock::now())) + 86400;
    // `later` is floored because `program` cuts its times to whole seconds and the dates are
    // compared exactly.
    program("viewer", later, 1'600'000'000);
    program("untouched", 1'600'000'000, 1'600'000'000); // not read since it was installed
    program("python3", later, 1'600'000'000);
    // Ten seconds less than `later` tells this date apart from the viewer's.
    const std::string appImage = program("Tool.AppImage", later - 10, 1'600'000'000);
    const std::vector<UsageSubject> apps{
        {.id = "viewer", .desktopEntry = entry("viewer", "viewer %f")},
        {.id = "untouched", .desktopEntry = entry("untouched", "untouched")},
        {.id = "script",
         .desktopEntry = entry("script", "python3 /opt/script.py")}, // the interpreter says nothing
        {.id = "org.example.Tool", .desktopEntry = entry("tool", appImage), .location = appImage},
        {.id = "org.example.Flat",
         .desktopEntry = entry("org.example.Flat", root / "usr/bin/viewer", "X-Flatpak=org.example.Flat\n")},
        {.id = "nothing"}};
    // The Flatpak entry starts the freshly read viewer too, yet gets no date from it; `nothing`
    // has no desktop entry to lead to a program.
    EXPECT_EQ(dates(apps),
              (std::map<std::string, double>{{"viewer", later}, {"org.example.Tool", later - 10}}));

    // A mount without access times, or a read-only one, gives none.
    for (const char* options : {"rw,noatime", "ro,relatime"}) {
        // Mounting the root itself makes this line a longer match than `/`, whose options do allow
        // dates.
        mountinfo += "40 22 8:2 / " + realRoot() + " " + options + " - ext4 /dev/sdb1 rw\n";
        EXPECT_TRUE(dates(apps).empty()) << options;
        // Cuts the table back to its first line, so the second pass tests `ro` alone and not on
        // top of `noatime`.
        mountinfo.resize(mountinfo.find('\n') + 1);
    }
}

TEST(LinuxMetadataIndexMounts, TheLongestMountPointAboveThePathDecides) {
    std::vector<LinuxVolumeStats::MountEntry> mounts(3);
    mounts[0].mountPoint = "/";
    mounts[1].mountPoint = "/usr";
    mounts[1].noAtime = true;
    mounts[2].mountPoint = "/usr/local";
    // Matching goes by whole path components: `/usrx/bin` shares letters with `/usr` but is not
    // below it, so `/` decides. `/usr/local/bin/x` is below all three, and the longest, which
    // keeps access times, overrides `/usr`.
    EXPECT_TRUE(LinuxMetadataIndex::recordsAccessTimes(mounts, "/opt/x"));
    EXPECT_FALSE(LinuxMetadataIndex::recordsAccessTimes(mounts, "/usr/bin/x"));
    EXPECT_TRUE(LinuxMetadataIndex::recordsAccessTimes(mounts, "/usr/local/bin/x"));
    EXPECT_TRUE(LinuxMetadataIndex::recordsAccessTimes(mounts, "/usrx/bin"));
    // With no mounts at all there is nothing to show that access times are kept, so the answer is
    // no.
    EXPECT_FALSE(LinuxMetadataIndex::recordsAccessTimes({}, "/opt/x"));
    // The options of the kernel's table are read.
    const auto parsed = LinuxVolumeStats::parseMountInfo(
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n30 22 8:2 / /home rw,noatime - ext4 /dev/sda2 rw\n");
    ASSERT_EQ(parsed.size(), 2u);
    // `noatime` stands among the mount's own options, before the dash; the options after the dash
    // are `rw` in both lines.
    EXPECT_FALSE(parsed[0].noAtime);
    EXPECT_TRUE(parsed[1].noAtime);
}

} // namespace
} // namespace nerul
