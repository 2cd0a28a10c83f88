// Per-process network use: the traffic-tool and socket-listing readers on recorded outputs, the choice of
// source, rates, names.

#include "Monitor/ProcessNetworkProvider.h"
#include "Platform/fake/FakeProcessTable.h"
#include "Platform/fake/FakeSocketCounters.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

using Row = ProcessNetworkProvider::NetRow;
using Rows = ProcessNetworkProvider::Rows;

// Reads a recorded tool output by its path below NERUL_FIXTURES_DIR, which the build has to define
// as a string, for example "nettop/csv.txt".
std::string fixture(const std::string& name) {
    return test::readFile(std::string(NERUL_FIXTURES_DIR) + "/" + name);
}

TEST(NettopReader, commaSeparatedLines) {
    // Rows are keyed by pid and each row repeats its pid, so a mismatch between key and content
    // would show here. The two counters stand in the order received, sent.
    const Rows expected = {
        {1, {1, "launchd", 0, 0}},
        {336, {336, "mDNSResponder", 5482176, 1534988}},
        {456, {456, "com.example.Web.Networking", 88123456, 2301122}},
        {789, {789, "Browser Helper", 1048576 + 1024, 65536 + 2048}}, // two lines of one process add up
    };
    EXPECT_EQ(ProcessNetworkProvider::parseNettop(fixture("nettop/csv.txt")), expected);
}

// Pins down which single lines are taken and which are dropped, so that a heading or a damaged
// line can never turn into a process.
TEST(NettopReader, lineRules) {
    struct Case {
        const char* line;
        std::optional<Row> row;
    };
    // The last dot separates name and pid, so "a.b.c.456" is "a.b.c" with pid 456. Blanks around a
    // field, a leading plus sign and fields after the third are tolerated. A pid of 0, one too
    // large for 32 bits, and a missing, empty, negative or non-numeric counter each drop the whole
    // line.
    const Case cases[] = {
        {"a.b.c.456,1,2", Row{456, "a.b.c", 1, 2}},
        {"\t name.7 ,\t+5\t, 6 ,extra,fields", Row{7, "name", 5, 6}},
        {".8,1,2", Row{8, "", 1, 2}},
        {"name.0,1,2", std::nullopt},
        {"name.abc,1,2", std::nullopt},
        {"name,1,2", std::nullopt},
        {"name.9,1", std::nullopt},
        {"name.9,1,", std::nullopt},
        {"name.9,x,2", std::nullopt},
        {"name.9,-1,2", std::nullopt},
        {"name.99999999999,1,2", std::nullopt},
        {"x.1,bytes_in,3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto rows = ProcessNetworkProvider::parseNettop(c.line);
        if (!c.row) {
            EXPECT_TRUE(rows.empty()) << c.line;
            continue;
        }
        // Stops the test on an empty result, because the next line dereferences begin().
        ASSERT_EQ(rows.size(), 1u) << c.line;
        EXPECT_EQ(rows.begin()->second, *c.row) << c.line;
    }
    // Sums that would pass the largest counter stop there.
    const auto big = ProcessNetworkProvider::parseNettop("a.5,18446744073709551615,1\na.5,10,1\n");
    // The first line is already at 2^64 - 1, so adding 10 would wrap around to 9. Each counter is
    // limited separately: the sent side still adds 1 + 1 = 2.
    EXPECT_EQ(big.at(5).inBytes, 18446744073709551615ULL);
    EXPECT_EQ(big.at(5).outBytes, 2u);
}

// Output without a usable line is tried as JSON, where process entries may sit at any depth that
// the fixture shows and may lack a name.
TEST(NettopReader, jsonWhenNoLineMatches) {
    const Rows expected = {
        {77, {77, "cloudd-helper", 11, 22}},
        {78, {78, "nsurlsessiond", 30, 40}}, // nested in another member
        {80, {80, "", 7, 8}},
        // 79: "bytes_in" is there but is no number, so "in" is not consulted.
    };
    EXPECT_EQ(ProcessNetworkProvider::parseNettop(fixture("nettop/nested.json")), expected);
    EXPECT_TRUE(ProcessNetworkProvider::parseNettop("").empty());
    // A bare number is valid JSON without a process in it, and the next input is not JSON at all.
    // Both give an empty result instead of an exception.
    EXPECT_TRUE(ProcessNetworkProvider::parseNettop("42").empty());
    EXPECT_TRUE(ProcessNetworkProvider::parseNettop("{not json").empty());
    // 4294967297 is 2^32 + 1 and is found under key 1, so only the low 32 bits of the pid are
    // kept. The fractional counter 1.5 is cut to 1.
    EXPECT_EQ(
        ProcessNetworkProvider::parseNettop(R"({"pid": 4294967297, "in": 1.5, "out": 2})").at(1).inBytes, 1u);
}

TEST(SocketStatsReader, addsUpTheSocketsOfEachProcess) {
    // A process whose counters are zero keeps its row, so it is still listed. For 7523 the
    // counters of several sockets are summed: 1234 + 5000 received and 5000 + 1234 sent.
    const Rows expected = {
        {7463, {7463, "my app", 0, 0}},
        {7523, {7523, "python3", 1234 + 5000, 5000 + 1234}},
        {7525, {7525, "sleep", 0, 0}},
        {17798, {17798, "python3", 0, 0}},
    };
    EXPECT_EQ(ProcessNetworkProvider::parseSocketStats(fixture("ss/tinpH.txt")), expected);
    // A socket shared by two processes counts for both; a socket without owners for nobody.
    const std::string shared =
        "ESTAB 0 0 10.0.0.1:22 10.0.0.2:5000 users:((\"sshd\",pid=10,fd=3),(\"sshd\",pid=11,fd=3))\n"
        "\t cubic bytes_sent:100 bytes_received:40 bytes_retrans:7\n"
        "ESTAB 0 0 10.0.0.1:80 10.0.0.2:5001\n\t cubic bytes_received:999\n";
    // The indented line belongs to the socket above it. Received comes first in a row, so 40 and
    // 100 appear in the opposite order to the text, and bytes_retrans is not mixed into the sent
    // bytes. The 999 bytes of the ownerless socket appear nowhere.
    EXPECT_EQ(ProcessNetworkProvider::parseSocketStats(shared),
              (Rows{{10, {10, "sshd", 40, 100}}, {11, {11, "sshd", 40, 100}}}));
    EXPECT_TRUE(ProcessNetworkProvider::parseSocketStats("").empty());
}

// A provider with all its sources replaced by fakes. A test changes the process table, clock and
// tool output between calls of sample() to play through the life of a process.
struct Sampler {
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeProcessTable> table = std::make_shared<FakeProcessTable>();
    // Shares the process table with the provider, so a process added to the table gets its name
    // and its start time from one entry.
    std::shared_ptr<ProcessNameCache> names = std::make_shared<ProcessNameCache>(table);
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    /// Unusable unless a test sets counters: the socket listing answers.
    std::shared_ptr<FakeSocketCounters> counters = std::make_shared<FakeSocketCounters>();
    // Has to stay the last member: members are initialized in order of declaration, and this one
    // takes all the others.
    ProcessNetworkProvider provider{runner, table, names, clock, counters};

    // Builds one socket as the listing prints it, an owner line followed by an indented counter
    // line. The parameters are received then sent, while the text has sent first. Joining several
    // results gives a listing of several sockets.
    static std::string socket(int pid, const std::string& name, std::uint64_t in, std::uint64_t out) {
        return "ESTAB 0 0 1.2.3.4:5 6.7.8.9:10 users:((\"" + name + "\",pid=" + std::to_string(pid) +
               ",fd=3))\n\t cubic bytes_sent:" + std::to_string(out) +
               " bytes_received:" + std::to_string(in) + "\n";
    }
    // The answer stays in force until it is replaced, so a test can sample again without serving
    // anything new.
    void serve(const std::string& output) { runner->answer(ProcessNetworkProvider::socketTool, output); }
};

TEST(ProcessNetworkProvider, ratesAgainstThePreviousReading) {
    Sampler s;
    s.table->add(900, "curl", 0, 0, 1000, "/usr/bin/curl", 5);
    s.table->add(901, "wget", 0, 0, 1000, std::nullopt, 6); // no path: the listing's name stands
    s.serve(Sampler::socket(900, "curl", 1000, 500) + Sampler::socket(901, "wget", 10, 10));
    auto first = s.provider.sample();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 2u);
    // A rate needs two readings, so the first one marks its records as having none.
    for (const auto& r : *first)
        EXPECT_FALSE(r.hasRates);
    EXPECT_EQ((*first)[0].name, "curl");
    EXPECT_EQ((*first)[1].name, "wget");
    EXPECT_EQ((*first)[0].startTime, 5u);
    const auto calls = s.runner->calls();
    EXPECT_EQ(calls.back().args, std::vector<std::string>{"-tinpH"});
    EXPECT_EQ(calls.back().timeout, 15);

    // Two seconds pass, so each difference is halved. curl received 3000 - 1000 = 2000 bytes,
    // which makes 1000 per second; its sent counter went from 500 to 400 and yields a rate of 0,
    // not a negative one.
    s.clock->advance(2);
    s.serve(Sampler::socket(900, "curl", 3000, 400) + Sampler::socket(901, "wget", 410, 30));
    auto second = s.provider.sample();
    ASSERT_TRUE(second);
    ASSERT_EQ(second->size(), 2u);
    // wget moved 220 bytes per second in total, curl 1000: curl first. curl's sent counter fell (a socket
    // closed): its session total keeps the 500 bytes already sent.
    EXPECT_EQ((*second)[0], (ProcessNetworkRecord{900, "curl", 1000, 0, 3000, 500, true, 5}));
    // (410 - 10) / 2 = 200 received and (30 - 10) / 2 = 10 sent per second.
    EXPECT_EQ((*second)[1].downloadRate, 200);
    EXPECT_EQ((*second)[1].uploadRate, 10);
    // The records of the last successful sample can be read again without running the tool.
    EXPECT_EQ(s.provider.cachedRecords(), *second);

    // Read again within 0.2 s: no rates.
    s.clock->advance(0.2);
    auto third = s.provider.sample();
    ASSERT_TRUE(third);
    for (const auto& r : *third)
        EXPECT_FALSE(r.hasRates);
}

TEST(ProcessNetworkProvider, processesThatLeaveStartOverAndFailuresChangeNothing) {
    Sampler s;
    s.table->add(910, "a", 0, 0, 1000, "/usr/bin/a", 1);
    s.table->add(911, "b", 0, 0, 1000, "/usr/bin/b", 1);
    s.serve(Sampler::socket(910, "a", 1, 1) + Sampler::socket(911, "b", 1, 1));
    ASSERT_TRUE(s.provider.sample());
    s.clock->advance(1);
    s.table->remove(911); // b quit: its sockets went with it
    s.serve(Sampler::socket(910, "a", 2, 2));
    ASSERT_TRUE(s.provider.sample());
    // The entry of a process that has left the table is dropped. Otherwise a later process with
    // pid 911 would be measured against the old counters.
    EXPECT_FALSE(s.provider.lastCounters().contains(911));

    s.clock->advance(1);
    // Only the start time tells the two processes apart, since pid and name stay the same.
    s.table->at(910).stat.startTime = 2; // pid 910 now belongs to another process
    s.table->add(911, "b", 0, 0, 1000, "/usr/bin/b", 3);
    s.serve(Sampler::socket(910, "a", 9, 9) + Sampler::socket(911, "b", 5, 5));
    auto rs = s.provider.sample();
    ASSERT_TRUE(rs);
    for (const auto& r : *rs) {
        // For 910 this is the telling check: carrying on from 2 by adding 7 would also reach 9,
        // but it would produce rates.
        EXPECT_FALSE(r.hasRates) << r.id;
        EXPECT_EQ(r.cumulativeInBytes, r.id == 910 ? 9u : 5u) << r.id; // counted afresh
    }

    // A failed reading has to leave both the cached records and the counters alone, so that the
    // next good reading still has something to compare with.
    const auto before = s.provider.cachedRecords();
    s.runner->fail(ProcessNetworkProvider::socketTool);
    s.clock->advance(1);
    EXPECT_FALSE(s.provider.sample());
    EXPECT_EQ(s.provider.cachedRecords(), before);
    EXPECT_EQ(s.provider.lastCounters().size(), 2u);

    // Both processes must leave the table as well, because a living process keeps its entry even
    // without sockets.
    s.table->remove(910);
    s.table->remove(911);
    s.serve("");
    rs = s.provider.sample();
    // An empty listing is a successful sample with no records, unlike the failed tool above, which
    // returns nothing.
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->empty());
    EXPECT_TRUE(s.provider.lastCounters().empty());
}

TEST(ProcessNetworkProvider, theSessionTotalNeverGoesDownWhenASocketCloses) {
    Sampler s;
    s.table->add(920, "browser", 0, 0, 1000, "/usr/bin/browser", 4);
    // Two sockets of one process: 1000 + 500 = 1500 received and 100 + 50 = 150 sent. The session
    // total starts from what the open sockets have already carried.
    s.serve(Sampler::socket(920, "browser", 1000, 100) + Sampler::socket(920, "browser", 500, 50));
    ASSERT_TRUE(s.provider.sample());
    EXPECT_EQ(s.provider.cachedRecords().at(0).cumulativeInBytes, 1500u);

    // The larger socket closed: the open sockets' sum falls, the session's total does not.
    s.clock->advance(1);
    s.serve(Sampler::socket(920, "browser", 500, 50));
    auto rs = s.provider.sample();
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->at(0).cumulativeInBytes, 1500u);
    EXPECT_EQ(rs->at(0).cumulativeOutBytes, 150u);

    // Every socket closed, the process lives on and opens another: its total carries on.
    s.clock->advance(1);
    // The process is still in the table, so its entry survives with its total, while the sum it is
    // compared with drops to zero.
    s.serve("");
    ASSERT_TRUE(s.provider.sample());
    EXPECT_EQ(s.provider.lastCounters().at(920).totalIn, 1500u);
    s.clock->advance(1);
    s.serve(Sampler::socket(920, "browser", 300, 30));
    rs = s.provider.sample();
    ASSERT_TRUE(rs);
    // The new socket's 300 bytes count in full from zero: 1500 + 300. Had the earlier sum of 500
    // remained the base, 300 would look like another fall and the total would stay at 1500.
    EXPECT_EQ(rs->at(0).cumulativeInBytes, 1800u);
    EXPECT_EQ(rs->at(0).cumulativeOutBytes, 180u);
    EXPECT_DOUBLE_EQ(rs->at(0).downloadRate, 300);
}

TEST(ProcessNetworkProvider, socketCountersFirstAndTheListingWhenTheyCannotBeRead) {
    Sampler s;
    s.table->add(900, "curl", 0, 0, 1000, "/usr/bin/curl", 5);
    s.table->add(902, "nc", 0, 0, 1000, std::nullopt, 7); // no path and no listing: the command name
    // Keyed by pid, with received before sent in each entry.
    s.counters->counters.set(std::map<std::int32_t, SocketBytes>{{900, {1000, 500}}, {902, {7, 8}}});
    // The listing holds another name and other figures on purpose, so that any use of it would
    // show in the records.
    s.serve(Sampler::socket(900, "listing", 1, 1));
    const auto first = s.provider.sample();
    ASSERT_TRUE(first);
    // The fields are pid, name, download rate, upload rate, received, sent, whether there are
    // rates, and start time.
    EXPECT_EQ(*first, (std::vector<ProcessNetworkRecord>{{900, "curl", 0, 0, 1000, 500, false, 5},
                                                         {902, "nc", 0, 0, 7, 8, false, 7}}));
    EXPECT_TRUE(s.runner->calls().empty());

    // The counters cannot be read: the listing answers, and rates go on from the counters' reading.
    s.counters->counters.set(std::nullopt);
    s.clock->advance(2);
    s.serve(Sampler::socket(900, "listing", 3000, 700));
    const auto second = s.provider.sample();
    ASSERT_TRUE(second);
    // (3000 - 1000) / 2 = 1000 and (700 - 500) / 2 = 100, measured from the counters' reading. The
    // name still comes from the executable, not from the listing, and 902 has no record because
    // the listing does not mention it.
    EXPECT_EQ(*second, (std::vector<ProcessNetworkRecord>{{900, "curl", 1000, 100, 3000, 700, true, 5}}));
    EXPECT_EQ(s.runner->calls().size(), 1u);
    // The counters are asked first in every sample, also in the one that ends up with the listing.
    EXPECT_EQ(s.counters->counters.calls(), 2);

    // Neither source: the sample fails and nothing changes.
    s.runner->fail(ProcessNetworkProvider::socketTool);
    s.clock->advance(2);
    EXPECT_FALSE(s.provider.sample());
    EXPECT_EQ(s.provider.cachedRecords(), *second);
    EXPECT_EQ(s.provider.lastCounters().at(900).in, 3000u);
}

TEST(ProcessNameCache, namesFromExecutablesAndAClearingLimit) {
    auto table = std::make_shared<FakeProcessTable>();
    ProcessNameCache cache(table);
    table->add(5, "x", 0, 0, 1000, "/opt/App/bin/app-server");
    EXPECT_EQ(cache.nameFor(5), "app-server");
    EXPECT_FALSE(cache.nameFor(6)); // unreadable: not remembered
    EXPECT_FALSE(cache.nameFor(6));
    // One lookup for pid 5 and two for pid 6, because a failure is asked again each time.
    EXPECT_EQ(table->pathLookups(), 3);
    EXPECT_EQ(cache.nameFor(5), "app-server");
    EXPECT_EQ(table->pathLookups(), 3);

    for (std::int32_t pid = 100; pid < 100 + 2000; ++pid)
        table->add(pid, "p", 0, 0, 1000, "/bin/p");
    for (std::int32_t pid = 100; pid < 100 + 2000; ++pid)
        (void)cache.nameFor(pid);
    // The 2000 new names plus pid 5. The unreadable pid 6 takes no place.
    EXPECT_EQ(cache.size(), 2001u);
    table->add(9000, "q", 0, 0, 1000, "/bin/q");
    EXPECT_EQ(cache.nameFor(9000), "q"); // the 2002nd name: the cache is emptied first
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace nerul
