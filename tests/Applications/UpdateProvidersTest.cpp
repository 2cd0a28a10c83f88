/*
 * Checks how newer versions are found through application feeds, Homebrew, Flatpak and apt. Feed
 * tests write a feed address into a bundle's Info.plist, and the provider fetches it with the real
 * HTTP client from a small server on the loopback address. Tool tests put executable files at the
 * fixture's paths, while a scripted runner returns the listings in place of the tools. Throughout,
 * having no update is told apart from a failed check, and request and call counts show when no
 * source was asked.
 */
#include "Applications/UpdateProviders.h"
#include "SoftwareFixture.h"

#include "Platform/linux/CurlHttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <thread>

namespace nerul {
namespace {

/// A web server on 127.0.0.1 for the feed tests: answers each path with a prepared response, serves at
/// most 64 connections and stops when it goes away.
class LoopbackServer {
public:
    // Tests fill this by position as status, body and location, so the order of the fields
    // matters.
    struct Response {
        int status = 200;
        std::string body;
        std::string location; ///< a redirect's target
    };

    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The port was left at zero, so the system picks a free one at bind and it is read back
        // here. Tests running side by side therefore do not collide on a fixed port.
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        // The thread starts last, when the socket is listening and the port is known.
        thread_ = std::thread([this] { serve(); });
    }
    // Shutting down the listening socket makes a blocked accept4 fail, which ends serve(). Without
    // that the join would wait for a connection that does not come.
    ~LoopbackServer() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Filled before the request that needs it: serve() looks entries up from its own thread,
    // without a lock.
    std::map<std::string, Response> routes;
    int requests() const { return requests_; }

private:
    void serve() {
        for (int served = 0; served < 64; ++served) {
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return;
            ++requests_;
            std::string request;
            char buf[4096];
            // Reads until the blank line that ends the request header, since one read may bring
            // just a part of it.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            // Takes the text between the first two spaces: in "GET /new HTTP/1.1" they are at 3
            // and 8, so 8 - 3 - 1 = 4 characters from position 4 give "/new".
            const size_t sp = request.find(' ');
            const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
            // A path without a prepared route is answered with 404, which the failure test uses
            // for "/absent".
            Response r{404, "missing", ""};
            if (auto it = routes.find(path); it != routes.end()) r = it->second;
            // Closing after each answer makes the client connect again for the next request, so
            // counting connections counts requests.
            std::string out = "HTTP/1.1 " + std::to_string(r.status) +
                              " X\r\nContent-Length: " + std::to_string(r.body.size()) +
                              "\r\nConnection: close\r\n";
            if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
            out += "\r\n" + r.body;
            size_t sent = 0;
            // A write may take fewer bytes than offered, so the rest is sent in further rounds.
            while (sent < out.size()) {
                const ssize_t n = ::write(c, out.data() + sent, out.size() - sent);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    // Atomic because the server thread counts while the test thread reads.
    std::atomic<int> requests_{0};
    std::thread thread_;
};

TEST(VersionComparisonTest, NumericPiecesInOrder) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // The results fit one rule. Versions split at dots, other characters drop out of a piece, and
    // pieces without a usable number vanish; missing pieces at the end count as zero. So "0 (45)"
    // becomes 45 and beats 44, "1.beta.3" becomes (1, 3) and beats (1, 2), and "1.2.0" equals
    // "1.2". Pieces compare as numbers, which puts 1.10 after 1.9.
    const Case cases[] = {
        {"1.2.0", "1.2", false},
        {"1.2", "1.2.0", false},
        {"1.10", "1.9", true},
        {"2.0b5", "2.0", true},
        {"1.beta.3", "1.2", true},
        {"1.0", "-", true},
        {"", "", false},
        {"1.9", "1.10", false},
        {"0 (45)", "44", true},
        {"1..2", "1.1", true},
        {"١.٥", "1.0", false}, // Arabic-Indic digits are dropped
        {"99999999999999999999.1", "0.2",
         true}, // the overflowing piece is dropped, not zero: (1) against (0, 2)
    };
    for (const auto& c : cases)
        EXPECT_EQ(SparkleUpdateProvider::isNewer(c.candidate, c.current), c.newer)
            << c.candidate << " vs " << c.current;
}

TEST(FeedTest, TheFirstItemsVersionAttributes) {
    // The first item has both attributes, and the short version string wins over the other. The
    // higher 3.0 in the second item must not be looked at.
    EXPECT_EQ(
        SparkleUpdateProvider::offeredVersion(
            R"(<rss><channel><item><enclosure sparkle:version="200" sparkle:shortVersionString="2.0"/></item>)"
            R"(<item><enclosure sparkle:shortVersionString="3.0"/></item></channel></rss>)"),
        "2.0");
    EXPECT_EQ(SparkleUpdateProvider::offeredVersion(R"(<item><enclosure sparkle:version="310"/></item>)"),
              "310");
    // The version has to stand in an attribute; an element of the same name gives nothing.
    EXPECT_EQ(SparkleUpdateProvider::offeredVersion(R"(<item><sparkle:version>3</sparkle:version></item>)"),
              std::nullopt);
    EXPECT_EQ(SparkleUpdateProvider::offeredVersion(R"(<item sparkle:version='3'></item>)"), std::nullopt);
    EXPECT_EQ(SparkleUpdateProvider::offeredVersion(R"(<item sparkle:version="3">)"),
              std::nullopt); // no </item>
    // An empty value is passed over and the search goes on to the next one.
    EXPECT_EQ(
        SparkleUpdateProvider::offeredVersion(R"(<item><x sparkle:version="" sparkle:version="4"/></item>)"),
        "4");
    // A huge item is searched, not matched with a backtracking pattern.
    const std::string big = "<item>" + std::string(4u << 20, 'x') + R"( sparkle:version="5"</item>)";
    // The filler is 4 << 20 = 4,194,304 characters, and the attribute is found behind it although
    // no tag of its own surrounds it.
    EXPECT_EQ(SparkleUpdateProvider::offeredVersion(big), "5");
}

class FeedCheckTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    // The feed address goes into the Info.plist, not into the record, so the provider has to read
    // the bundle. The counter gives each call a bundle of its own; otherwise a second application
    // would overwrite the feed of the first.
    AppRecord app(const std::string& version, std::optional<std::string> feed) {
        auto d = info("com.example.feed", "Feed", version);
        if (feed) d["SUFeedURL"] = test::str(*feed);
        return {.id = "com.example.feed",
                .bundleURL = bundle(paths.applicationsFolder, "Feed" + std::to_string(n_++) + ".app", d),
                .name = "Feed",
                .version = version};
    }
    // The second item defaults to 9.9, newer than the versions under test, so a provider that
    // looked past the first item would offer it and be caught.
    static std::string feed(const std::string& first, const std::string& second = "9.9") {
        return "<rss><channel><item><enclosure sparkle:shortVersionString=\"" + first +
               "\"/></item><item>"
               "<enclosure sparkle:shortVersionString=\"" +
               second + "\"/></item></channel></rss>";
    }
    LoopbackServer server;
    SparkleUpdateProvider provider{std::make_shared<CurlHttpClient>(HttpClient::Limits{5.0, 4096, 3})};
    int n_ = 0;
};

TEST_F(FeedCheckTest, OffersTheFirstItemWhenItIsNewer) {
    server.routes["/new"] = {200, feed("2.0"), ""};
    server.routes["/same"] = {200, feed("1.0"), ""};
    server.routes["/older-first"] = {200, feed("0.9", "5.0"), ""};
    server.routes["/moved"] = {301, "", server.url("/new")};
    auto r = provider.check(app("1.0", server.url("/new")));
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->has_value());
    EXPECT_EQ(**r, (UpdateInfo{"com.example.feed", "1.0", "2.0", AppSource::sparkle, std::nullopt}));
    // The outer value is a successful check and the inner one is empty: no update is not an error.
    EXPECT_FALSE(provider.check(app("1.0", server.url("/same")))->has_value());
    // The second item, 5.0, would be newer, but the first, 0.9, decides.
    EXPECT_FALSE(provider.check(app("1.0", server.url("/older-first")))->has_value());
    auto redirected = provider.check(app("1.0", server.url("/moved")));
    ASSERT_TRUE(redirected);
    EXPECT_TRUE(redirected->has_value());
}

TEST_F(FeedCheckTest, NoFeedAddressMeansNoNetwork) {
    const int before = server.requests();
    EXPECT_FALSE(provider.check(app("1.0", std::nullopt))->has_value());
    // Text that is no address counts as having no feed, so this is a successful check without an
    // update.
    EXPECT_FALSE(provider.check(app("1.0", "not a url"))->has_value());
    EXPECT_FALSE(provider.check({.id = "x", .bundleURL = root / "missing.app", .version = "1"})->has_value());
    EXPECT_EQ(server.requests(), before);
}

TEST_F(FeedCheckTest, FetchFailuresAreErrors) {
    // The body offers 9.0 although the status is 500, so ignoring the status would show up as an
    // update.
    server.routes["/error"] = {500, feed("9.0"), ""};
    // The 5000 blanks alone exceed the 4096 in the client's limits, although the offered version
    // stands at the start of the body.
    server.routes["/big"] = {200, feed("9.0") + std::string(5000, ' '), ""};
    // A redirect from the web server to a local file must fail and not be followed.
    server.routes["/to-file"] = {302, "", "file:///etc/passwd"};
    for (const std::string path : {"/error", "/big", "/to-file", "/absent"}) {
        auto r = provider.check(app("1.0", server.url(path)));
        EXPECT_FALSE(r) << path;
    }
    // Unlike "not a url", these are proper addresses with a scheme the check does not accept, so
    // they end in an error instead of counting as no feed.
    EXPECT_FALSE(provider.check(app("1.0", "file:///etc/hostname")));
    EXPECT_FALSE(provider.check(app("1.0", "ftp://127.0.0.1/feed")));
}

TEST_F(FeedCheckTest, CheckAllKeepsInputOrderAndTreatsFailuresAsNoUpdate) {
    server.routes["/a"] = {200, feed("2.0"), ""};
    server.routes["/b"] = {500, "", ""};
    std::vector<AppRecord> apps;
    for (int i = 0; i < 12; ++i) {
        // Applications 1, 4, 7 and 10 get the failing route, so 12 - 4 = 8 updates remain, from f0
        // to f11.
        auto a = app("1.0", server.url(i % 3 == 1 ? "/b" : "/a"));
        // The bundles all carry the same identifier; the one set on the record here has to reach
        // the result, which makes the order checkable.
        a.id = "com.example.f" + std::to_string(i);
        apps.push_back(a);
    }
    const auto found = provider.checkAll(apps);
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found.front().id, "com.example.f0");
    EXPECT_EQ(found.back().id, "com.example.f11");
}

TEST_F(FeedCheckTest, AFeedIsASourceOnlyWhereSomeApplicationCarriesOne) {
    const auto withFeed = app("1.0", server.url("/feed"));
    const auto without = app("1.0", std::nullopt);
    const auto notAUrl = app("1.0", "not a url");
    EXPECT_EQ(SparkleUpdateProvider::feedURL(withFeed), server.url("/feed"));
    EXPECT_EQ(SparkleUpdateProvider::feedURL(without), std::nullopt);
    EXPECT_EQ(SparkleUpdateProvider::feedURL(notAUrl), std::nullopt);
    const AppRecord desktop{.id = "org.gnome.Maps",
                            .bundleURL = root / "usr/share/applications/maps.desktop"};
    // None of these three yields a feed address: one has no key, one has an unusable value and one
    // is a desktop file without an Info.plist. One application with a feed is enough to turn the
    // source on below.
    EXPECT_FALSE(availableUpdateSources(paths, {without, notAUrl, desktop}).feeds);
    EXPECT_TRUE(availableUpdateSources(paths, {without, withFeed}).feeds);
    EXPECT_FALSE(availableUpdateSources(paths, {}).any());
    EXPECT_EQ(server.requests(), 0); // looking for a feed fetches none
}

class ToolUpdatesTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    void answer(std::string out) {
        // The text is captured by copy because the runner keeps the answer after this function has
        // returned.
        runner->answerOthers([out](const ScriptedToolRunner::Call&) {
            return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(0, out));
        });
    }
    void executable(const std::string& path) const {
        root.file(path.substr(root.path().size() + 1), 1);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
};

TEST_F(ToolUpdatesTest, BrewIsRunOnlyWhereItIsAndItsCasksAreRead) {
    // The provider is made before a brew exists and finds one later, so the tool is looked up when
    // casks are asked for and not at construction.
    HomebrewUpdateProvider brew(paths, runner);
    EXPECT_TRUE(brew.outdatedCasks().empty());
    EXPECT_TRUE(runner->calls().empty());

    // The second path is created first, so that the choice of the first path below comes from the
    // order of the list and not from the age of the files.
    executable(paths.brewPaths[1]);
    executable(paths.brewPaths[0]);
    answer(R"({"formulae":[{"name":"x"}],"casks":[
        {"token":"a","installed_versions":["1.0","1.1"],"current_version":"2.0"},
        {"name":"no-token","current_version":"3"},
        {"token":"b","installed_versions":["1"]},
        {"token":"c","installed_versions":["1"],"current_version":"2"},
        {"token":"c","installed_versions":["1"],"current_version":"3"}]})");
    const auto casks = brew.outdatedCasks();
    // Installed versions are joined to "1.0, 1.1", the entry without a token is left out, a
    // missing current version becomes an empty string, and for the repeated "c" the later entry
    // wins.
    EXPECT_EQ(casks, (HomebrewUpdateProvider::CaskMap{
                         {"a", {"1.0, 1.1", "2.0"}}, {"b", {"1", ""}}, {"c", {"1", "3"}}}));
    const auto call = runner->calls().at(0);
    EXPECT_EQ(call.path, paths.brewPaths[0]);
    EXPECT_EQ(call.args, (std::vector<std::string>{"outdated", "--json=v2"}));
    EXPECT_EQ(call.timeout, 30.0);

    for (const char* bad : {"Error: not json", "[1,2]", R"({"casks":{}})",
                            R"({"casks":[{"token":"a","installed_versions":[1]}]})"}) {
        // Text that is no JSON or has the wrong shape must not throw. The last sample has a valid
        // token but a number as version, so an entry may exist, with no installed version in it.
        const auto map = HomebrewUpdateProvider::parseOutdated(bad);
        EXPECT_TRUE(map.empty() || map.at("a").first.empty()) << bad;
    }
}

TEST_F(ToolUpdatesTest, EachToolIsASourceOnlyWhereItIsInstalled) {
    struct Case {
        std::vector<std::string> installed;
        UpdateSources sources;
    };
    const std::vector<Case> cases{
        {{}, {}},
        {{paths.apt}, {.apt = true}},
        {{paths.apt, paths.flatpak}, {.flatpak = true, .apt = true}},
        {{paths.brewPaths[1]}, {.homebrew = true}},
    };
    for (const auto& c : cases) {
        // Tools of the case before are removed first, or they would count for the next one.
        for (const std::string& tool : {paths.apt, paths.flatpak, paths.brewPaths[0], paths.brewPaths[1]})
            std::filesystem::remove(tool);
        for (const std::string& tool : c.installed)
            executable(tool);
        EXPECT_EQ(availableUpdateSources(paths, {}), c.sources) << c.installed.size();
    }
    // A file that cannot be run is no tool.
    root.file(paths.flatpak.substr(root.path().size() + 1), 1);
    // The file exists but has no execute permission, so testing for existence alone would report
    // Flatpak as a source.
    std::filesystem::permissions(paths.flatpak, std::filesystem::perms::owner_read);
    EXPECT_FALSE(availableUpdateSources(paths, {}).flatpak);
    EXPECT_TRUE(runner->calls().empty()); // looked at, never run
}

TEST_F(ToolUpdatesTest, FlatpakAndAptListingsMatchTheInventory) {
    executable(paths.flatpak);
    executable(paths.apt);
    std::vector<AppRecord> apps{
        {.id = "org.example.Paint", .version = "1.0", .source = AppSource::flatpak},
        {.id = "org.example.Other", .version = "1.0", .source = AppSource::flatpak},
        {.id = "org.gnome.Calculator",
         .version = "43.0-1",
         .source = AppSource::systemPackage,
         .packageName = "gnome-calculator"},
    };
    // Rows hold identifier and version parted by a tab. The second has no version and is expected
    // as "-", and the heading row matches no application and disappears.
    answer("org.example.Paint\t2.0\norg.example.Other\t\nApplication ID\tVersion\n");
    const auto flatpak = FlatpakUpdateProvider(paths, runner).updates(apps);
    ASSERT_EQ(flatpak.size(), 2u);
    EXPECT_EQ(flatpak[0], (UpdateInfo{"org.example.Paint", "1.0", "2.0", AppSource::flatpak, std::nullopt}));
    EXPECT_EQ(flatpak[1].availableVersion, "-");
    EXPECT_EQ(runner->calls().back().args,
              (std::vector<std::string>{"remote-ls", "--updates", "--columns=application,version"}));

    // The name before the slash is matched with packageName, not with the identifier. The
    // "Listing..." line and the package missing from the inventory give no update.
    answer("Listing... Done\ngnome-calculator/stable-security 1:43.0-2 amd64 [upgradable from: 1:43.0-1]\n"
           "libfoo/stable,now 2 amd64 [upgradable from: 1]\n");
    const auto apt = AptUpdateProvider(paths, runner).updates(apps);
    ASSERT_EQ(apt.size(), 1u);
    // The installed version comes from the listing, "1:43.0-1" with its epoch, and not from the
    // record's "43.0-1", so both sides of the update are written alike.
    EXPECT_EQ(apt[0], (UpdateInfo{"org.gnome.Calculator", "1:43.0-1", "1:43.0-2", AppSource::systemPackage,
                                  std::nullopt}));
    EXPECT_EQ(runner->calls().back().args, (std::vector<std::string>{"list", "--upgradable"}));
}

} // namespace
} // namespace nerul
