#include "Core/FileIO.h"
#include "Core/TextUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace nerul;
using Views = std::vector<std::string_view>;

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
    int raw = -1;
    {
        UniqueFd a(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        raw = a.get();
        ASSERT_TRUE(a);
        UniqueFd b(std::move(a));
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), raw);
        UniqueFd c;
        c = std::move(b);
        EXPECT_TRUE(isOpen(raw));
    }
    EXPECT_FALSE(isOpen(raw)); // closed when the last owner went

    UniqueFd d(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    raw = d.release();
    EXPECT_FALSE(d);
    EXPECT_TRUE(isOpen(raw)); // released: the caller owns it
    UniqueFd e(raw);
    errno = EAGAIN;
    e.reset();
    EXPECT_EQ(errno, EAGAIN); // closing keeps the error the caller is about to report
    EXPECT_FALSE(isOpen(raw));
}

namespace {
void ignoreSignal(int) {}
} // namespace

TEST(FileIO, WriteAllResumesAfterSignalsAndShortWrites) {
    // A writer blocked on a small pipe is interrupted again and again (no SA_RESTART), so its write
    // calls end early or fail with EINTR; every byte still arrives once and in order.
    struct sigaction action {}, previous{};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    UniqueFd readEnd(p[0]), writeEnd(p[1]);
    ::fcntl(writeEnd.get(), F_SETPIPE_SZ, 4096);
    std::string data(std::size_t{1} << 20, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);

    bool written = false;
    std::thread writer([&] {
        written = writeAll(writeEnd.get(), data);
        writeEnd.reset();
    });
    std::string got;
    char buffer[1024];
    for (;;) {
        ::pthread_kill(writer.native_handle(), SIGUSR1);
        const ssize_t n = ::read(readEnd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    writer.join();
    ::sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);

    // A write error is reported with its errno.
    int closed[2];
    ASSERT_EQ(::pipe2(closed, O_CLOEXEC), 0);
    ::close(closed[0]);
    UniqueFd lonely(closed[1]);
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    EXPECT_FALSE(writeAll(lonely.get(), "x"));
    EXPECT_EQ(errno, EPIPE);
    std::signal(SIGPIPE, oldPipe);
}

TEST(FileIO, ReadSmallFileTakesOnlySmallRegularFiles) {
    test::TempDir t;
    t.write("text", "hello\n");
    t.write("empty", "");
    t.write("four", "1234");
    t.dir("folder");
    ASSERT_EQ(::mkfifo((t / "pipe").c_str(), 0600), 0);
    t.symlink("link", t / "text");

    struct Case {
        const char* what;
        std::string path;
        std::size_t limit;
        FinalLink link;
        std::optional<std::string> content;
        int error; ///< errno when nothing is read
    };
    const Case cases[] = {
        {"regular file", t / "text", 100, FinalLink::follow, "hello\n", 0},
        {"empty file", t / "empty", 100, FinalLink::follow, "", 0},
        {"exactly the limit", t / "four", 4, FinalLink::follow, "1234", 0},
        {"one byte past the limit", t / "four", 3, FinalLink::follow, std::nullopt, EFBIG},
        {"missing", t / "missing", 100, FinalLink::follow, std::nullopt, ENOENT},
        {"a folder", t / "folder", 100, FinalLink::follow, std::nullopt, EINVAL},
        {"a named pipe nobody writes to", t / "pipe", 100, FinalLink::follow, std::nullopt, EINVAL},
        {"a device", "/dev/zero", 100, FinalLink::follow, std::nullopt, EINVAL},
        {"a link followed", t / "link", 100, FinalLink::follow, "hello\n", 0},
        {"a link refused", t / "link", 100, FinalLink::refuse, std::nullopt, ELOOP},
    };
    for (const auto& c : cases) {
        errno = 0;
        const auto content = readSmallFile(c.path, c.limit, c.link);
        const int error = errno;
        EXPECT_EQ(content, c.content) << c.what;
        if (!c.content) {
            EXPECT_EQ(error, c.error) << c.what;
        }
    }

    // procfs reports a size of 0: the file is read all the same, and the cap holds for what is read.
    const auto status = readSmallFile("/proc/self/status");
    ASSERT_TRUE(status);
    EXPECT_TRUE(kilobyteField(*status, "VmRSS").has_value());
    errno = 0;
    EXPECT_FALSE(readSmallFile("/proc/self/status", 16));
    EXPECT_EQ(errno, EFBIG);
}

TEST(FileIO, WriteFileAtomicallyReplacesWholeOrNotAtAll) {
    test::TempDir t;
    const std::string path = t / "deep/er/settings.json";
    ASSERT_TRUE(writeFileAtomically(path, "first")); // missing folders are made
    EXPECT_EQ(test::readFile(path), "first");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    ASSERT_TRUE(writeFileAtomically(path, std::string(100000, 'x'), 0644));
    EXPECT_EQ(test::readFile(path), std::string(100000, 'x'));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(namesIn(t / "deep/er"), std::vector<std::string>{"settings.json"}); // no temporary left

    // A folder in the target's place: the rename fails, the folder stays, no temporary is left.
    t.dir("deep/er/taken/inside");
    errno = 0;
    EXPECT_FALSE(writeFileAtomically(t / "deep/er/taken", "x"));
    EXPECT_NE(errno, 0);
    EXPECT_TRUE(std::filesystem::is_directory(t / "deep/er/taken/inside"));
    EXPECT_EQ(namesIn(t / "deep/er"), (std::vector<std::string>{"settings.json", "taken"}));

    // A folder that cannot be made (a file in its place).
    errno = 0;
    EXPECT_FALSE(writeFileAtomically(path + "/below", "x"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_EQ(test::readFile(path), std::string(100000, 'x'));
}

TEST(FileIO, OpenFolderAtOwnsItsDescriptor) {
    test::TempDir t;
    t.write("a/one", "1");
    const UniqueFd root(::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* listing = openFolderAt(root.get(), "a");
    ASSERT_NE(listing, nullptr);
    const int fd = ::dirfd(listing);
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing)) names.emplace_back(e->d_name);
    ::closedir(listing);
    EXPECT_FALSE(isOpen(fd));
    EXPECT_NE(std::find(names.begin(), names.end(), "one"), names.end());
    errno = 0;
    EXPECT_EQ(openFolderAt(root.get(), "missing"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(openFolderAt(root.get(), "a/one"), nullptr); // not a folder
}

TEST(TextUtil, LinesAndProcfsFields) {
    struct Case {
        std::string_view text;
        Views each;  // forEachLine
        Views split; // splitLines
    };
    const Case cases[] = {
        {"", {""}, {}},
        {"a", {"a"}, {"a"}},
        {"a\n", {"a", ""}, {"a"}},
        {"a\n\nb", {"a", "", "b"}, {"a", "", "b"}},
        {"\n", {"", ""}, {""}},
        {"a\r\nb\n\n", {"a\r", "b", "", ""}, {"a\r", "b", ""}},
    };
    for (const auto& c : cases) {
        Views each;
        forEachLine(c.text, [&](std::string_view line) { each.push_back(line); });
        EXPECT_EQ(each, c.each) << c.text;
        EXPECT_EQ(splitLines(c.text), c.split) << c.text;
    }
    // A callback returning false stops the walk.
    Views seen;
    forEachLine("a\nstop\nb", [&](std::string_view line) {
        seen.push_back(line);
        return line != "stop";
    });
    EXPECT_EQ(seen, (Views{"a", "stop"}));

    const std::string_view meminfo = "MemTotal:       16311480 kB\nMemFree:  1 kB\nMemAvailable:\t9000 kB\n"
                                      "Bad: 12x kB\nEmpty:\nMemTotalX: 5 kB\nMemFree: 2 kB\n";
    const std::pair<std::string_view, std::optional<std::uint64_t>> fields[] = {
        {"MemTotal", 16311480ull * 1024},
        {"MemFree", 1024},          // the first line of a key counts
        {"MemAvailable", 9000ull * 1024},
        {"Bad", std::nullopt},
        {"Empty", std::nullopt},
        {"Mem", std::nullopt},      // a key is whole, never a prefix
        {"Swap", std::nullopt},
    };
    for (const auto& [key, bytes] : fields) EXPECT_EQ(kilobyteField(meminfo, key), bytes) << key;
}

// A name's control characters show as escapes, so a name never reads cut at a line break; every other
// character, in any script, stays as it is.
TEST(TextUtil, NamesShowTheirControlCharacters) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"new\nline", "new\\nline"},
        {"~/.cache/new\nline/file", "~/.cache/new\\nline/file"},
        {"tab\there", "tab\\there"},
        {"cr\rlf\r\n", "cr\\rlf\\r\\n"},
        {std::string_view("nul\0x", 5), "nul\\x00x"},
        {"bell\a esc\x1b us\x1f", "bell\\x07 esc\\x1b us\\x1f"},
        {"del\x7f", "del\\x7f"},
        {"next\xc2\x85line \xc2\x80 \xc2\x9f", "next\\u0085line \\u0080 \\u009f"},
        {"plain name.txt", "plain name.txt"},
        {"café 日本語 ملف ©\xc2\xa0x", "café 日本語 ملف ©\xc2\xa0x"}, // U+00A0 and U+00A9 are not C1
        {"broken \xc2", "broken \xc2"},
        {"back\\slash", "back\\slash"},
        {"", ""},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(escapedName(name), shown) << name;
}

// A window's title carries no direction marks, which a task bar may draw as stray glyphs: the English name
// that an Arabic table lacks comes set apart by them from the lookup, and bare from here.
TEST(TextUtil, ATitleLosesItsDirectionMarks) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"\u2066Dovrek\u2069", "Dovrek"},
        {"\u200Fإعدادات\u200E", "إعدادات"},
        {"a\u202Bb\u202Cc\u2067d\u2068e\u061Cf\u202Dg\u202Eh\u202Ai", "abcdefghi"},
        {"Settings", "Settings"},
        {"", ""},
    };
    for (const auto& [title, shown] : cases)
        EXPECT_EQ(withoutDirectionMarks(title), shown) << title;
}
