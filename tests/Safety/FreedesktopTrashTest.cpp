#include "Platform/linux/FreedesktopTrash.h"
#include "Core/Clock.h"
#include "Core/FSUtil.h"
#include "Core/ItemAnchor.h"
#include "Core/Shell.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace nerul;

namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
        ::tzset();
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
        ::tzset();
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string percentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

struct TrashInfo {
    std::string header, path, deletionDate;
};

// Reads a .trashinfo the way a file manager does: the group line, then "Key=Value" lines.
TrashInfo readInfo(const std::string& file) {
    TrashInfo info;
    std::istringstream in(test::readFile(file));
    std::string line;
    std::getline(in, info.header);
    while (std::getline(in, line)) {
        if (line.rfind("Path=", 0) == 0) info.path = percentDecoded(line.substr(5));
        if (line.rfind("DeletionDate=", 0) == 0) info.deletionDate = line.substr(13);
    }
    return info;
}

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

int modeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

struct Fixture {
    test::TempDir t;
    std::string data = t.dir("data");
    std::string trashDir = data + "/Trash";
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(dateFromSeconds(1'800'000'000.0));
    FreedesktopTrash trash{data, clock};
};

} // namespace

TEST(FreedesktopTrash, RoundTripThroughTheHomeTrash) {
    ScopedEnv tz("TZ", "JST-9");
    Fixture f;
    const std::string name = "Report #1 (final) 100% ü.txt";
    const std::string original = f.t.write("home/Documents/" + name, "contents");

    auto trashed = f.trash.moveToTrash(original);
    ASSERT_TRUE(trashed) << trashed.error().payload;
    EXPECT_EQ(*trashed, f.trashDir + "/files/" + name);
    EXPECT_FALSE(FSUtil::itemExists(original));
    EXPECT_EQ(test::readFile(*trashed), "contents");
    EXPECT_EQ(modeOf(f.trashDir), 0700);

    const std::string infoFile = f.trashDir + "/info/" + name + ".trashinfo";
    const std::string raw = test::readFile(infoFile);
    const auto info = readInfo(infoFile);
    EXPECT_EQ(info.header, "[Trash Info]");
    EXPECT_EQ(info.path, original);
    EXPECT_EQ(info.deletionDate, "2027-01-15T17:00:00"); // local time, no zone
    EXPECT_NE(
        raw.find("Path=" + f.t.path() + "/home/Documents/Report%20%231%20(final)%20100%25%20%C3%BC.txt\n"),
        std::string::npos)
        << raw;

    ASSERT_TRUE(f.trash.restore(*trashed, original));
    EXPECT_EQ(test::readFile(original), "contents");
    EXPECT_TRUE(names(f.trashDir + "/files").empty());
    EXPECT_TRUE(names(f.trashDir + "/info").empty());
}

TEST(FreedesktopTrash, TrashListerReadsWhatWasTrashed) {
    const auto lister = Shell::resolveTool("/usr/bin/trash-list");
    if (!lister) GTEST_SKIP() << "trash-list (trash-cli) is not installed";
    Fixture f;
    ScopedEnv dataHome("XDG_DATA_HOME", f.data);
    ScopedEnv tz("TZ", "UTC0");
    const std::string folder = f.t.dir("home/Library/Caches/com.example app");
    f.t.file("home/Library/Caches/com.example app/blob", 10);
    auto trashed = f.trash.moveToTrash(folder);
    ASSERT_TRUE(trashed);

    auto listed = Shell::run(*lister, {}, 30);
    ASSERT_TRUE(listed);
    EXPECT_NE(listed->find("2027-01-15 08:00:00 " + folder + "\n"), std::string::npos) << *listed;

    ASSERT_TRUE(f.trash.restore(*trashed, folder));
    listed = Shell::run(*lister, {}, 30);
    EXPECT_EQ(listed->find(folder), std::string::npos) << *listed;
    EXPECT_TRUE(FSUtil::itemExists(folder + "/blob"));
}

TEST(FreedesktopTrash, NamesInTheTrashNeverCollide) {
    Fixture f;
    const std::string a = f.t.file("a/report.pdf", 1);
    const std::string b = f.t.file("b/report.pdf", 2);
    const std::string cacheDir = f.t.dir("a/Cache.v2");
    const std::string cacheDir2 = f.t.dir("b/Cache.v2");
    f.t.file("data/Trash/files/orphan", 1); // left without its info file
    const std::string orphan = f.t.file("c/orphan", 3);
    const std::string longName = std::string(250, 'n') + ".bin";
    const std::string longItem = f.t.file("c/" + longName, 4);

    for (const auto& item : {a, b, cacheDir, cacheDir2, orphan, longItem})
        ASSERT_TRUE(f.trash.moveToTrash(item)) << item;
    const std::string truncated = std::string(NAME_MAX - 10, 'n');
    std::vector<std::string> expected{"Cache.v2",     "Cache.v2 2", "orphan", "orphan 2",
                                      "report 2.pdf", "report.pdf", truncated};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(f.trashDir + "/files"), expected);
    EXPECT_EQ(readInfo(f.trashDir + "/info/report.pdf.trashinfo").path, a);
    EXPECT_EQ(readInfo(f.trashDir + "/info/report 2.pdf.trashinfo").path, b);
    EXPECT_EQ(readInfo(f.trashDir + "/info/Cache.v2 2.trashinfo").path, cacheDir2);
    EXPECT_EQ(readInfo(f.trashDir + "/info/orphan 2.trashinfo").path, orphan);
    EXPECT_EQ(readInfo(f.trashDir + "/info/" + truncated + ".trashinfo").path, longItem);
}

TEST(FreedesktopTrash, FailuresLeaveTheItemAndNoRecord) {
    Fixture f;
    auto missing = f.trash.moveToTrash(f.t / "nothing-here");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, AppError::Kind::ioFailure);

    // A folder that holds the Trash cannot go into it.
    auto holder = f.trash.moveToTrash(f.data);
    ASSERT_FALSE(holder);
    EXPECT_TRUE(FSUtil::isDirectory(f.trashDir));
    EXPECT_TRUE(names(f.trashDir + "/info").empty());

    // Restoring onto an existing item refuses and keeps the record.
    const std::string item = f.t.write("x/item", "first");
    auto trashed = f.trash.moveToTrash(item);
    ASSERT_TRUE(trashed);
    f.t.write("x/item", "second");
    EXPECT_FALSE(f.trash.restore(*trashed, item));
    EXPECT_EQ(test::readFile(item), "second");
    EXPECT_EQ(test::readFile(*trashed), "first");
    EXPECT_EQ(names(f.trashDir + "/info"), std::vector<std::string>{"item.trashinfo"});
    EXPECT_FALSE(f.trash.restore(f.t.file("x/not-trashed", 1), f.t / "x/elsewhere"));
}

TEST(FreedesktopTrash, ItemsOnOtherVolumesUseThatVolumesTrash) {
    const std::string uid = std::to_string(::getuid());
    struct Case {
        const char* what;
        std::function<void(test::TempDir&)> prepare; // on the volume folder "vol"
        std::optional<std::string> trashDir;         // relative to the volume; none: the move fails
    };
    const Case cases[] = {
        {"no Trash yet: the user's own is made", [](test::TempDir&) {}, ".Trash-" + uid},
        {"shared Trash with the sticky bit",
         [](test::TempDir& t) { ::chmod(t.dir("vol/.Trash").c_str(), 01777); }, ".Trash/" + uid},
        {"shared Trash without the sticky bit is not used",
         [](test::TempDir& t) { ::chmod(t.dir("vol/.Trash").c_str(), 0777); }, ".Trash-" + uid},
        {"shared Trash that is a link is not used",
         [](test::TempDir& t) {
             ::chmod(t.dir("elsewhere").c_str(), 01777);
             t.symlink("vol/.Trash", t / "elsewhere");
         },
         ".Trash-" + uid},
        {"the user's Trash cannot be made",
         [](test::TempDir& t) { t.file("vol/.Trash-" + std::to_string(::getuid()), 1); }, std::nullopt},
        {"the user's Trash is a link",
         [](test::TempDir& t) { t.symlink("vol/.Trash-" + std::to_string(::getuid()), t.dir("elsewhere")); },
         std::nullopt},
    };
    for (const auto& c : cases) {
        Fixture f;
        const std::string vol = f.t.dir("vol");
        c.prepare(f.t);
        const std::string item = f.t.write("vol/projects/build/out.o", "object");
        // The folder "vol" stands for another mounted file system.
        FreedesktopTrash::Volumes volumes;
        volumes.deviceOf = [vol](const std::string& p) -> std::optional<std::uint64_t> {
            return FSUtil::isPathInside(p, vol) ? 2 : 1;
        };
        volumes.mountPointOf = [vol](const std::string&) { return vol; };
        FreedesktopTrash trash(f.data, f.clock, ::getuid(), volumes);

        auto trashed = trash.moveToTrash(item);
        EXPECT_FALSE(FSUtil::itemExists(f.trashDir)) << c.what; // the home Trash is not involved
        if (!c.trashDir) {
            ASSERT_FALSE(trashed) << c.what;
            EXPECT_NE(trashed.error().payload.find(vol), std::string::npos) << trashed.error().payload;
            EXPECT_EQ(test::readFile(item), "object") << c.what;
            continue;
        }
        ASSERT_TRUE(trashed) << c.what << ": " << trashed.error().payload;
        const std::string dir = vol + "/" + *c.trashDir;
        EXPECT_EQ(*trashed, dir + "/files/out.o") << c.what;
        EXPECT_EQ(modeOf(dir), 0700) << c.what;
        // Recorded relative to the mount point.
        EXPECT_EQ(readInfo(dir + "/info/out.o.trashinfo").path, "projects/build/out.o") << c.what;
        ASSERT_TRUE(trash.restore(*trashed, item)) << c.what;
        EXPECT_EQ(test::readFile(item), "object") << c.what;
    }
}

TEST(FreedesktopTrash, MountPointsOfThisMachine) {
    const auto volumes = FreedesktopTrash::systemVolumes();
    EXPECT_EQ(volumes.mountPointOf("/proc/1"), "/proc");
    EXPECT_EQ(volumes.mountPointOf("/"), "/");
    test::TempDir t;
    const std::string file = t.file("a/b", 1);
    const std::string top = volumes.mountPointOf(file);
    EXPECT_TRUE(FSUtil::isPathInside(file, top)) << top;
    EXPECT_EQ(volumes.deviceOf(top), volumes.deviceOf(file));
    EXPECT_NE(volumes.deviceOf("/proc/1"), volumes.deviceOf(file));
}

TEST(FreedesktopTrash, MovesActOnTheFoldersTheyOpened) {
    Fixture f;
    // The record names the folder the item really left, not the path that led there.
    f.t.file("real/cache/app/x", 3);
    f.t.symlink("via", f.t / "real");
    auto anchor = ItemAnchor::open(f.t / "via/cache/app");
    ASSERT_TRUE(anchor);
    std::filesystem::rename(f.t / "real/cache", f.t / "real/cache-renamed"); // after the anchor was taken
    auto moved = f.trash.moveToTrash(*anchor);
    ASSERT_TRUE(moved) << moved.error().payload;
    EXPECT_EQ(moved->originalPath, f.t / "real/cache-renamed/app");
    EXPECT_EQ(readInfo(f.trashDir + "/info/app.trashinfo").path, f.t / "real/cache-renamed/app");
    EXPECT_EQ(f.trash.recordedOriginalPath(moved->trashPath), f.t / "real/cache-renamed/app");

    // A restore whose destination folder has become a link puts nothing where the link leads.
    std::filesystem::rename(f.t / "real/cache-renamed", f.t / "real/aside");
    f.t.symlink("real/cache-renamed", f.t.dir("outside"));
    EXPECT_FALSE(f.trash.restore(moved->trashPath, f.t / "real/cache-renamed/app"));
    EXPECT_FALSE(FSUtil::itemExists(f.t / "outside/app"));
    EXPECT_TRUE(FSUtil::itemExists(moved->trashPath + "/x"));
    EXPECT_EQ(names(f.trashDir + "/info"), std::vector<std::string>{"app.trashinfo"});

    // The same restore into a real folder works.
    ASSERT_TRUE(f.trash.restore(moved->trashPath, f.t / "real/aside/app"));
    EXPECT_TRUE(FSUtil::itemExists(f.t / "real/aside/app/x"));
    EXPECT_TRUE(names(f.trashDir + "/info").empty());
}
