// The engine's scan: the events it streams, how it treats what rules return or fail with, pause and
// cancellation, and the overlap rule between items of different rules.

#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/rules/UserCacheRule.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace nerul;
using namespace nerul::test;

namespace {

// Fills every field but path, size and tier with fixed values, so tests differ only in those
// three. It makes no file itself, which lets a test offer a path such as /etc/passwd or one that
// is not on disk.
FileItem itemAt(const std::string& path, std::int64_t size, RiskTier tier = RiskTier::regenerable) {
    return FileItem::make(path, size, 1, tier, RiskLevel::low, RegenerationCost::instant, false, false,
                          "reason", "recovery", "owner", "", std::nullopt, true, std::nullopt);
}

// The lambda holds its own copy of the items and hands out a fresh copy at each run, so the rule
// does not depend on the caller's vector and gives the same answer in a second scan.
std::shared_ptr<const CleanRule> returning(CleanRuleRow row, std::vector<FileItem> items) {
    return std::make_shared<ScriptedRule>(
        row, [items](const ScriptedRule&, const ScanContext&) { return RuleItems(items); });
}

// The lambda needs its written return type: unexpected(error) alone is not a RuleItems, and only
// the conversion on return makes it one. Callers may also pass an AppError, which converts to the
// parameter type.
std::shared_ptr<const CleanRule> failing(CleanRuleRow row, CleanRuleError error) {
    return std::make_shared<ScriptedRule>(
        row, [error](const ScriptedRule&, const ScanContext&) -> RuleItems { return unexpected(error); });
}

// For rules that must act while the scan runs. The body is copied, but what it captures by
// reference is not, so tests declare such variables before the engine and the stream, which are
// then destroyed first.
std::shared_ptr<const CleanRule> running(CleanRuleRow row,
                                         std::function<RuleItems(const ScanContext&)> body) {
    return std::make_shared<ScriptedRule>(
        row, [body](const ScriptedRule&, const ScanContext& c) { return body(c); });
}

// Waits (without sleeping) until `done` holds.
template <class F> void spinUntil(F done) {
    // There is no time limit: a condition that never comes true hangs the test instead of failing
    // it.
    while (!done())
        std::this_thread::yield();
}

// The reference points into the caller's vector, so the vector has to be kept in a named variable
// for as long as the result is used. The last event must be ScanCompleted: std::get throws for a
// scan that was cancelled, and an empty vector has no back().
const CleanScanResult& resultOf(const std::vector<ScanEvent>& events) {
    return std::get<ScanEvents::ScanCompleted>(events.back()).result;
}

// Takes the size text from the formatter, so that expected log lines do not fix its rounding or
// unit by hand.
std::string kb(std::int64_t n) {
    return Format::byteCounter().string(n);
}

} // namespace

TEST(CleanEngineScan, EmptyRegistry) {
    CleaningFixture f;
    auto stream = f.engine()->scan();
    const auto events = collect(stream);
    // The number after "completed:" counts candidates, meaning rules that kept something, not
    // items. The test below keeps two items of one rule and ends with "completed:1".
    EXPECT_EQ(describeAll(events), (std::vector<std::string>{"started", "log:Scan started", "completed:0"}));
    EXPECT_EQ(resultOf(events).protectedCount, 0);
    EXPECT_EQ(resultOf(events).scanDate, f.clock->now());
}

TEST(CleanEngineScan, EventsOfRulesThatKeepItemsAndNothing) {
    CleaningFixture f;
    const std::string a = f.homePath("Library/Caches/a"), b = f.homePath("Library/Caches/b");
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::httpCache, {}), // listed first, runs second: the registry sorts by order
        returning(RuleCatalogue::userCache, {itemAt(a, 3000), itemAt(b, 5000)}),
    }));
    auto stream = engine->scan();
    const auto events = collect(stream);
    const std::string parent = f.homePath("Library/Caches");
    // A rule that keeps items sends a found event for each, then one log line for the largest (b,
    // with 5000) and the totals so far. The totals follow again after its completed line. They run
    // over the whole scan, 3000 + 5000 = 8000, so HTTP Cache, which keeps nothing, repeats 2:8000
    // once.
    EXPECT_EQ(describeAll(events), (std::vector<std::string>{
                                       "started",
                                       "log:Scan started",
                                       "phase:usercache",
                                       "log:Scanning User & Application Cache",
                                       "found:a:3000:usercache",
                                       "found:b:5000:usercache",
                                       "log:Found b (" + kb(5000) + ") in " + parent,
                                       "progress:2:8000",
                                       "log:Completed User & Application Cache in 0.0s",
                                       "progress:2:8000",
                                       "phase:httpcache",
                                       "log:Scanning HTTP Cache",
                                       "log:Completed HTTP Cache in 0.0s",
                                       "progress:2:8000",
                                       "completed:1",
                                   }));
    const auto& candidate = resultOf(events).candidates.at(0);
    EXPECT_EQ(candidate.id, "usercache");
    // The rule runs first and is the only candidate, yet its index is 1, so the value is not a
    // zero-based place in either of those orders.
    EXPECT_EQ(candidate.ruleIndex, 1);
    EXPECT_EQ(candidate.tier, RiskTier::regenerable);
    EXPECT_EQ(names(candidate.items), (std::vector<std::string>{"a", "b"}));
}

TEST(CleanEngineScan, IrreplaceableAndRefusedItemsAreLeftOut) {
    CleaningFixture f;
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::userCache,
                  {itemAt(f.homePath("x/lost"), 9000, RiskTier::irreplaceable), itemAt("/usr/bin/x", 4000),
                   itemAt(f.homePath("Library/Keychain/k"), 4000),
                   itemAt(f.homePath("x/kept"), 2000, RiskTier::expensive)}),
        returning(RuleCatalogue::logs, {itemAt(f.homePath("x/only"), 5000, RiskTier::irreplaceable)}),
        returning(RuleCatalogue::derivedData, {itemAt("/etc/passwd", 5000), itemAt(f.home, 5000)}),
    }));
    auto stream = engine->scan();
    const auto events = withoutScanning(collect(stream));
    const auto& result = resultOf(events);
    // Six of the seven items are left out. Four are refused for where they lie: /usr/bin/x, the
    // Keychain path, /etc/passwd and the home folder itself. These make up the count, so the two
    // irreplaceable items are dropped without adding to it.
    EXPECT_EQ(result.protectedCount, 4);
    ASSERT_EQ(result.candidates.size(), 1u);
    // The rule's tier is the candidate's; the item keeps its own.
    EXPECT_EQ(result.candidates[0].tier, RiskTier::regenerable);
    // The kept item is expensive while its candidate is regenerable, which shows that neither
    // value is copied over the other.
    EXPECT_EQ(result.candidates[0].items.at(0).tier, RiskTier::expensive);
    EXPECT_EQ(names(result.candidates[0].items), (std::vector<std::string>{"kept"}));

    // A rule that keeps nothing: its phase, its scanning line, its completed line and one progress.
    const auto d = describeAll(events);
    const auto logs = std::find(d.begin(), d.end(), "phase:logs");
    ASSERT_NE(logs, d.end());
    // The 1:2000 is x/kept from the User Cache rule, carried unchanged through a rule that adds
    // nothing. Reading four entries needs the check above, since going past the end of the vector
    // would be undefined.
    EXPECT_EQ(std::vector<std::string>(logs, logs + 4),
              (std::vector<std::string>{"phase:logs", "log:Scanning Logs", "log:Completed Logs in 0.0s",
                                        "progress:1:2000"}));
}

TEST(CleanEngineScan, SkippedAndFailingRulesCostOnlyThemselves) {
    CleaningFixture f;
    std::vector<std::string> warnings;
    // The sink is shared by the whole process and this one writes to a local vector, so it has to
    // be taken out again before the test returns.
    Log::setSink([&](Log::Level level, const std::string& m) {
        if (level == Log::Level::error) warnings.push_back(m);
    });
    // Two kinds of failure sit between two rules that work: a skip, which names the applications
    // in the way, and an ordinary error. Both working rules still have to give their candidate.
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::userCache, {itemAt(f.homePath("x/a"), 2000)}),
        failing(RuleCatalogue::browserCache, CleanRuleError::skip("Chrome, Arc")),
        failing(RuleCatalogue::chatAppCache, AppError::ioFailure("disk unreadable")),
        returning(RuleCatalogue::editorObsoleteExtensions, {itemAt(f.homePath("x/b"), 3000)}),
    }));
    auto stream = engine->scan();
    // Collecting to the end comes before the sink is reset, so whatever the rules log during the
    // scan is caught.
    const auto d = describeAll(withoutScanning(collect(stream)));
    Log::setSink({});

    // Chat App Cache comes before Browser Cache although it is listed after it, because the
    // registry sorts. A rule that fails or is skipped has no completed line; its message takes
    // that place, and the progress event still follows with the totals unchanged at 1:2000.
    const std::vector<std::string> expectedTail{
        "phase:chatcache",
        "log:Scanning Chat App Cache",
        "log:Chat App Cache \u2014 Operation failed: disk unreadable",
        "progress:1:2000",
        "phase:browsercache",
        "log:Scanning Browser Cache",
        "log:Skipped Browser Cache \u2014 Chrome, Arc is running",
        "progress:1:2000",
        "phase:obsoleteextensions",
    };
    const auto at = std::find(d.begin(), d.end(), "phase:chatcache");
    ASSERT_NE(at, d.end());
    EXPECT_EQ(std::vector<std::string>(at, at + static_cast<long>(expectedTail.size())), expectedTail);
    EXPECT_EQ(d.back(), "completed:2");
    // Only the real error reaches the log at error level. The skip is told to the user through the
    // stream and leaves no entry here.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"clean rule chatcache failed: ioFailure(\"disk unreadable\")"}));
}

TEST(CleanEngineScan, ElapsedTimeCountsFromTheScanStart) {
    CleaningFixture f;
    auto clock = f.clock;
    // Each rule moves the shared fake clock forward instead of waiting, so the elapsed times are
    // exact and the test takes no real time. The clock pointer is captured by value because the
    // rules outlive this lambda's call.
    auto advancing = [clock](CleanRuleRow row, double seconds) {
        return running(row, [clock, seconds](const ScanContext&) {
            clock->advance(seconds);
            return RuleItems(std::vector<FileItem>());
        });
    };
    auto engine = f.engine(CleanRuleRegistry::of(
        {advancing(RuleCatalogue::userCache, 2.0), advancing(RuleCatalogue::httpCache, 2.5),
         advancing(RuleCatalogue::gpuCache, 2.3), advancing(RuleCatalogue::logs, 0.5)}));
    auto stream = engine->scan();
    const auto d = describeAll(collect(stream));
    // Times add up from the start of the scan: 2.0 + 2.5 + 2.3 = 6.8 after GPU Cache and 0.5 more
    // gives 7.3 after Logs. Per-rule times would have read 2.3s and 0.5s.
    EXPECT_NE(std::find(d.begin(), d.end(), "log:Completed Logs in 7.3s"), d.end());
    EXPECT_NE(std::find(d.begin(), d.end(), "log:Completed GPU Cache in 6.8s"), d.end());
}

TEST(CleanEngineScan, FoundLineNamesTheLargestItem) {
    struct Case {
        std::vector<std::pair<const char*, std::int64_t>> items;
        std::string line;
    };
    CleaningFixture f;
    const std::string folder = f.homePath("x");
    // With two items of 7000 the one listed first is named. Sizes of zero or less still give a
    // line, and 0 wins over -5. A search that began with a best size of 0 and asked for something
    // larger would name no item in the last two cases.
    const Case cases[] = {
        {{{"small", 100}, {"first", 7000}, {"second", 7000}},
         "log:Found first (" + kb(7000) + ") in " + folder},
        {{{"zero", 0}}, "log:Found zero (0 KB) in " + folder},
        {{{"neg", -5}, {"zero", 0}}, "log:Found zero (0 KB) in " + folder},
    };
    for (const auto& c : cases) {
        std::vector<FileItem> items;
        for (const auto& [name, size] : c.items)
            items.push_back(itemAt(folder + "/" + name, size));
        // Each case gets an engine of its own on the same fixture. The stream is declared after
        // the engine, so it is gone before the engine is.
        auto engine = f.engine(CleanRuleRegistry::of({returning(RuleCatalogue::userCache, items)}));
        auto stream = engine->scan();
        const auto d = describeAll(collect(stream));
        EXPECT_NE(std::find(d.begin(), d.end(), c.line), d.end()) << c.line;
    }
}

TEST(CleanEngineScan, RuleCancellationEndsTheScan) {
    CleaningFixture f;
    std::atomic<bool> laterRuleRan{false};
    // A cancelled error is not treated like the failures above: it stops the scan, not only its
    // own rule.
    auto engine = f.engine(CleanRuleRegistry::of({
        failing(RuleCatalogue::userCache, CleanRuleError::cancelled()),
        running(RuleCatalogue::httpCache,
                [&](const ScanContext&) {
                    laterRuleRan = true;
                    return RuleItems(std::vector<FileItem>());
                }),
    }));
    auto stream = engine->scan();
    const auto d = describeAll(collect(stream));
    // After the rule's scanning line come only the cancel line and the cancelled event, with no
    // progress and no completed event. There is therefore no ScanCompleted here for resultOf to
    // read.
    EXPECT_EQ(d, (std::vector<std::string>{"started", "log:Scan started", "phase:usercache",
                                           "log:Scanning User & Application Cache", "log:Scan Cancelled",
                                           "cancelled"}));
    EXPECT_FALSE(laterRuleRan);
}

TEST(CleanEngineScan, ConsumerStoppingCancelsTheRunningRule) {
    CleaningFixture f;
    // Both flags are written on the scan thread and read on the test's thread, hence atomic.
    std::atomic<bool> sawCancellation{false}, laterRuleRan{false};
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::userCache, {}),
        running(RuleCatalogue::httpCache,
                [&](const ScanContext& c) -> RuleItems {
                    // Reports until the reporter answers false.
                    while (c.progressReporter("working"))
                        std::this_thread::yield();
                    // Read after the reporter has answered false, to show that the two ways a rule
                    // can learn of cancellation agree.
                    sawCancellation = c.isCancelled();
                    return unexpected(CleanRuleError::cancelled());
                }),
        running(RuleCatalogue::gpuCache,
                [&](const ScanContext&) {
                    laterRuleRan = true;
                    return RuleItems(std::vector<FileItem>());
                }),
    }));
    auto stream = engine->scan();
    // Leaving the loop at the first Scanning event means the rule is still in its reporting loop
    // when cancel() is called, so the cancellation meets a running rule and not a finished one.
    while (auto e = stream.next()) {
        if (const auto* s = std::get_if<ScanEvents::Scanning>(&*e)) {
            // The rule reported only "working"; the engine puts the rule's title in front.
            EXPECT_EQ(s->path, "HTTP Cache \u2014 working");
            break;
        }
    }
    stream.cancel(); // returns once the scan thread has ended
    // The flag has its final value only because cancel() waited for the thread. Without that wait
    // the rule might not yet have stored it.
    EXPECT_TRUE(sawCancellation);
    EXPECT_FALSE(laterRuleRan);
    // A consumer that stops gets nothing more, not even a cancelled event, unlike in the test
    // above where the rule gave up.
    EXPECT_FALSE(stream.next());
}

TEST(CleanEngineScan, PauseHoldsTheNextRule) {
    CleaningFixture f;
    // The third rule has to reach the engine, which does not exist until its rules have been
    // built. The pointer is captured by reference and set before scan() starts, so it is filled by
    // the time the rule runs.
    CleanEngine* enginePtr = nullptr;
    std::atomic<bool> fourthStarted{false};
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::userCache, {}),
        returning(RuleCatalogue::httpCache, {}),
        running(RuleCatalogue::gpuCache,
                [&](const ScanContext&) {
                    // Pausing does not interrupt a rule that is already running. This one still
                    // returns its item, and the pause takes hold only before the next rule.
                    enginePtr->setPaused(true); // while the third rule runs
                    return RuleItems(std::vector<FileItem>{itemAt(f.homePath("x/a"), 2000)});
                }),
        running(RuleCatalogue::logs,
                [&](const ScanContext&) {
                    fourthStarted = true;
                    return RuleItems(std::vector<FileItem>());
                }),
    }));
    enginePtr = engine.get();
    auto stream = engine->scan();
    // The third rule's events all arrive.
    std::vector<std::string> seen;
    // next() is dereferenced unchecked, so this relies on the awaited line arriving before the
    // stream ends.
    while (seen.empty() || seen.back() != "log:Completed GPU Cache in 0.0s")
        seen.push_back(describe(*stream.next()));
    EXPECT_EQ(describe(*stream.next()), "progress:1:2000");

    // Then the scan waits in 120 ms steps of its clock and starts nothing.
    spinUntil([&] { return f.clock->sleepCalls() >= 5; });
    // Five sleeps show that the scan thread has reached the wait and gone round it several times,
    // so a fourth rule that ignored the pause would have had its chance to start.
    EXPECT_FALSE(fourthStarted);
    EXPECT_TRUE(engine->isPaused());
    engine->setPaused(false);
    EXPECT_EQ(describe(*stream.next()), "phase:logs");
    // Checked only after "phase:logs" has arrived, when the wait is over. During the wait another
    // sleep could fall between reading the sum and reading the count. Five calls would give 0.6
    // seconds; the tolerance allows for rounding in the sum.
    EXPECT_NEAR(f.clock->sleptSeconds(), 0.12 * f.clock->sleepCalls(), 1e-9);
    // Draining the stream lets the last rule finish before its flag is read.
    collect(stream);
    EXPECT_TRUE(fourthStarted);
}

TEST(CleanEngineScan, ScanStartedWhilePausedWaitsBeforeTheFirstRule) {
    CleaningFixture f;
    std::atomic<bool> ran{false};
    auto engine = f.engine(CleanRuleRegistry::of({running(RuleCatalogue::userCache, [&](const ScanContext&) {
        ran = true;
        return RuleItems(std::vector<FileItem>());
    })}));
    // Set before the scan starts, so the wait comes ahead of the first rule. The two opening
    // events are still sent, because the pause is looked at only after them.
    engine->setPaused(true);
    auto stream = engine->scan();
    EXPECT_EQ(describe(*stream.next()), "started");
    EXPECT_EQ(describe(*stream.next()), "log:Scan started");
    // Three sleeps prove that the scan is in its wait, so the cancel below ends a real pause.
    spinUntil([&] { return f.clock->sleepCalls() >= 3; });
    EXPECT_FALSE(ran);

    // Ending consumption while paused ends the wait too.
    stream.cancel();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(engine->isPaused()); // the flag outlives the scan

    engine->setPaused(false);
    // The same engine scans again once the flag is cleared, so the cancelled scan left nothing
    // behind that blocks it. The rule runs this time but returns no items, hence "completed:0".
    auto again = engine->scan();
    EXPECT_EQ(describeAll(collect(again)).back(), "completed:0");
    EXPECT_TRUE(ran);
}

TEST(CleanEngineScan, NoItemInsideAnItemAlreadyOffered) {
    CleaningFixture f;
    // The sibling folder made below is com.example.app2, whose path begins with the whole text of
    // this one. Comparing plain prefixes without a path separator would wrongly take it as lying
    // inside.
    const std::string appCache = f.homeDir("Library/Caches/com.example.app");
    f.homeFile("Library/Caches/com.example.app/fsCachedData/x", 4000);
    f.homeFile("Library/Caches/com.example.app2/fsCachedData/x", 4000);
    f.homeFile(".npm/_cacache/x", 4000);
    f.root.symlink("home/alias", appCache);

    // Rules that run earlier win. The aiHistory rule offers a folder inside .npm and then .npm
    // itself, both covered by the package manager's item, so it ends with nothing and gives no
    // candidate.
    auto engine = f.engine(CleanRuleRegistry::of({
        returning(RuleCatalogue::userCache, {itemAt(appCache, 4000)}),
        returning(
            RuleCatalogue::httpCache,
            {itemAt(appCache + "/fsCachedData", 4000),                                 // inside: dropped
             itemAt(f.homePath("Library/Caches/com.example.app2/fsCachedData"), 4000), // a sibling: kept
             itemAt(f.homePath("alias/fsCachedData"), 4000)}), // inside through a link
        returning(RuleCatalogue::packageManager, {itemAt(f.homePath(".npm"), 4000)}),
        returning(RuleCatalogue::aiHistory,
                  {itemAt(f.homePath(".npm/_cacache"), 4000), itemAt(f.homePath(".npm"), 4000)}),
    }));
    auto stream = engine->scan();
    const auto events = withoutScanning(collect(stream));
    const auto& result = resultOf(events);
    ASSERT_EQ(result.candidates.size(), 3u);
    EXPECT_EQ(names(result.candidates[0].items), (std::vector<std::string>{"com.example.app"}));
    EXPECT_EQ(names(result.candidates[1].items), (std::vector<std::string>{"fsCachedData"}));
    // The kept item and the dropped ones share the name fsCachedData, so only the full path tells
    // which one stayed.
    EXPECT_EQ(result.candidates[1].items[0].url, f.homePath("Library/Caches/com.example.app2/fsCachedData"));
    EXPECT_EQ(result.candidates[2].id, "pkgcache");
    // Three items of 4000 remain: the app cache, the sibling's data and .npm. Overlapping items
    // are not summed twice, and as the next check shows they do not count as protected either.
    EXPECT_EQ(result.totalReclaimable(), 12000);
    EXPECT_EQ(result.protectedCount, 0);
    // The last event is the completed one, so the final totals are one before it.
    EXPECT_EQ(describe(events[events.size() - 2]), "progress:3:12000");
}

TEST(CleanEngineScan, ItemConstructionPassesOverWhatAnEarlierRuleOffered) {
    CleaningFixture f;
    const std::string appCache = f.homeDir("Library/Caches/com.example.app");
    f.homeFile("Library/Caches/com.example.app/fsCachedData/x", 4000);
    f.homeFile("Library/Caches/com.example.app2/fsCachedData/x", 4000);
    f.homeFile("Library/Caches/other/data/x", 4000);
    f.root.symlink("home/Library/Caches/com.example.app/link", f.homePath("Library/Caches/other"));
    f.root.symlink("home/alias", appCache);

    const ItemOptions options{.reason = "reason", .recovery = "recovery", .owner = "owner"};
    // Filled on the scan thread and read only after the stream has been collected, so it needs no
    // lock.
    std::map<std::string, bool> made; // what item construction gave the second rule, by path
    auto engine =
        f.engine(
            CleanRuleRegistry::of({
                std::make_shared<ScriptedRule>(
                    RuleCatalogue::userCache,
                    [&](const ScriptedRule& self, const ScanContext& c) -> RuleItems {
                        // item() has two levels of result: an error, or success with possibly no
                        // item. Both are tested before the double dereference.
                        auto item = self.item(appCache, c, options);
                        if (!item || !*item) return std::vector<FileItem>();
                        return std::vector<FileItem>{**item};
                    }),
                std::make_shared<ScriptedRule>(
                    RuleCatalogue::httpCache,
                    [&](const ScriptedRule& self, const ScanContext& c) -> RuleItems {
                        std::vector<FileItem> items;
                        for (const std::string& path :
                             {appCache + "/fsCachedData", // inside: not measured
                              f.homePath("Library/Caches/com.example.app2/fsCachedData"), // a sibling
                              appCache + "/link/data", // written inside, but a link leads elsewhere
                              f.homePath("alias/fsCachedData")}) { // written elsewhere, inside through a link
                            auto item = self.item(path, c, options);
                            if (!item) return unexpected(item.error());
                            // Records whether construction gave an item, before the engine applies
                            // its own overlap rule to the returned list. The two stages can
                            // therefore be checked apart.
                            made[path] = item->has_value();
                            if (*item) items.push_back(std::move(**item));
                        }
                        return items;
                    }),
            }));
    auto stream = engine->scan();
    const auto events = collect(stream);
    const auto& result = resultOf(events);

    // Only the path truly inside and written so is passed over. The one through "link" is written
    // inside but resolves to another folder, so it is made. The alias path is made too, although
    // it resolves into the app cache; catching that is left to the engine.
    EXPECT_EQ(made,
              (std::map<std::string, bool>{{appCache + "/fsCachedData", false},
                                           {f.homePath("Library/Caches/com.example.app2/fsCachedData"), true},
                                           {appCache + "/link/data", true},
                                           {f.homePath("alias/fsCachedData"), true}}));
    // The engine keeps what it kept before: the sibling and what lies elsewhere; the path through the alias
    // is measured and then left out, as it always was.
    ASSERT_EQ(result.candidates.size(), 2u);
    std::vector<std::string> second;
    for (const auto& item : result.candidates[1].items)
        second.push_back(item.url);
    EXPECT_EQ(second, (std::vector<std::string>{f.homePath("Library/Caches/com.example.app2/fsCachedData"),
                                                appCache + "/link/data"}));
    // 4000 each for the app cache, the sibling and other/data. The link inside the app cache adds
    // nothing to that folder's own size, or other/data would be counted twice.
    EXPECT_EQ(result.totalReclaimable(), 12000);
}

TEST(CleanEngineScan, CachesKeptBecauseTheirApplicationRunsCountAsProtected) {
    CleaningFixture f;
    f.homeFile("Library/Caches/com.example.app/a", 3000);
    f.homeFile("Library/Caches/com.example.other/a", 3000);
    f.homeFile("Library/Caches/org.example.tool/a", 3000);
    // The identifiers added here equal the names of two of the cache folders, and that match is
    // what holds them back. Nothing is added for com.example.other, so it is the one offered.
    f.apps->add("com.example.app", "Example");
    f.apps->add("org.example.tool", "Tool");
    auto engine = f.engine(CleanRuleRegistry::of({std::make_shared<UserCacheRule>()}));
    auto stream = engine->scan();
    const auto events = withoutScanning(collect(stream));
    const auto& result = resultOf(events);
    // Unlike overlapping or irreplaceable items, folders the rule itself holds back do reach the
    // protected count: two of three here.
    EXPECT_EQ(result.protectedCount, 2);
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(names(result.candidates[0].items), (std::vector<std::string>{"com.example.other"}));
}
