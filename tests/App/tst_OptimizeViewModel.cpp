// The optimize page's view model on a fixture machine: inspection, selection, runs in catalogue order
// with their results, last-run times and journal records, the memory figures and the memory-freeing phase
// on a manual clock; and the page's pure rules.

// Before any Qt header: the releaser's change signal has a member that Qt's keywords would rename.
#include "Monitor/MemoryReleaser.h"
#include "Platform/fake/FakeMemoryPressure.h"

#include "OptimizeTestSupport.h"
#include "Core/SettingsKeys.h"

#include "Core/L10n.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

using namespace nerul;
namespace Rules = nerul::OptimizePageRules;

using Harness = nerul::test::OptimizeHarness;


class OptimizeViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void inspectionListsEveryTaskSortedByTitle() {
        Harness h;
        Settings::optimizeTaskLastRun.set(*h.settings, Rules::encodeLastRun({{"ql", dateFromSeconds(1000)}}));
        h.vm->inspectAll();
        QVERIFY(h.vm->inspecting());
        QCOMPARE(h.vm->taskCount(), 0);
        h.settle();
        QVERIFY(!h.vm->inspecting());
        QCOMPARE(h.vm->taskCount(), 12);
        auto sorted = h.titles();
        std::stable_sort(sorted.begin(), sorted.end(), Rules::titleLess);
        QVERIFY(sorted == h.titles());
        QCOMPARE(h.vm->lastRunByTask().size(), size_t(1));
        // Groups in their order, each with its applicable count; a task not available here is in none.
        h.installTool("update-desktop-database");
        h.installTool("ip");
        h.installTool("networkctl");
        h.vm->inspectAll();
        h.settle();
        const QVariantList groups = h.vm->groups();
        QStringList ids;
        for (const auto& g : groups)
            ids << g.toMap()["id"].toString();
        QCOMPARE(ids, (QStringList{"caches", "maintenance", "network"}));
        QCOMPARE(groups[0].toMap()["count"].toString(), QString("2/2")); // thumbnails and caches here
        // The application database's tool is here, but the folder it works on is not: idle, not apart.
        QCOMPARE(groups[1].toMap()["count"].toString(), QString("0/1"));
        const QVariantList cacheRows = groups[0].toMap()["tasks"].toList();
        QVERIFY(cacheRows.last().toMap()["last"].toBool());
        QVERIFY(!cacheRows.first().toMap()["last"].toBool());
    }

    // The tasks that can never apply here are listed apart with their reasons and can never be chosen:
    // not by hand, not by Select All, not in a run.
    void tasksThatCannotApplyHereAreListedApartAndNeverChosen() {
        Harness h;
        h.vm->inspectAll();
        h.settle();
        std::map<QString, QString> apart;
        for (const auto& row : h.vm->unavailableTasks())
            apart[row.toMap()["id"].toString()] = row.toMap()["reason"].toString();
        const std::map<QString, QString> expected = {
            {"derived", "Nothing of this kind exists on this system"},
            {"dhcp", "Needs ip, which is not installed"},
            {"flushMemory", QString::fromStdString(L10n::tr("mem.releaseHintNeedsAdmin"))},
            {"fontCache", "Needs fc-cache, which is not installed"},
            {"iconCache", "Needs gtk-update-icon-cache, which is not installed"},
            {"kextcache", "Nothing of this kind exists on this system"},
            {"launchServices", "Needs update-desktop-database, which is not installed"},
            {"metadata", "Needs tracker3 / balooctl, which is not installed"},
            {"savedState", "Nothing of this kind exists on this system"},
            {"services", "Needs resolvectl, which is not installed"},
        };
        QCOMPARE(apart, expected);
        for (const auto& g : h.vm->groups())
            for (const auto& row : g.toMap()["tasks"].toList())
                QVERIFY2(!apart.count(row.toMap()["id"].toString()),
                         qPrintable(row.toMap()["id"].toString()));

        for (const auto& [id, reason] : apart)
            h.vm->select(id, true);
        QVERIFY(h.vm->selected().empty());
        h.vm->selectAllApplicable();
        QCOMPARE(h.vm->selected(), (std::set<std::string>{"caches", "ql"}));
    }

    void selectionRunsInCatalogueOrderAndIsJournaled() {
        Harness h;
        h.vm->inspectAll();
        h.settle();
        h.vm->selectAllApplicable();
        QCOMPARE(h.vm->selected(), (std::set<std::string>{"caches", "ql"}));
        h.vm->select("flushMemory", true); // not available here: never chosen
        h.vm->select("nonexistent", true);
        QVERIFY(h.vm->canRun());
        h.vm->runSelected();
        QVERIFY(h.vm->running());
        QVERIFY(!h.vm->canRun());
        h.vm->runSelected(); // ignored while running
        h.settle();
        QVERIFY(!h.vm->running());
        std::vector<std::string> order;
        for (const auto& r : h.vm->results())
            order.push_back(r.taskID);
        QVERIFY((order == std::vector<std::string>{"ql", "caches"}));
        // Completed tasks get a last-run time; the selection stays.
        const auto stored = Rules::decodeLastRun(Settings::optimizeTaskLastRun.get(*h.settings));
        QCOMPARE(stored.size(), size_t(2));
        QVERIFY(stored.count("ql") && stored.count("caches"));
        QVERIFY(h.vm->selected().count("nonexistent"));
        const auto records = h.journal->loadAll();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].targetCount, 2);
        QCOMPARE(QString::fromStdString(records[0].summary), QString("optimize: 2 tasks executed"));
        QCOMPARE(records[0].result, OperationOutcome::completed);
        QCOMPARE(h.vm->taskCount(), 12); // inspected again
        // Coming back to the page starts afresh.
        h.vm->appear();
        QVERIFY(h.vm->selected().empty());
        QVERIFY(h.vm->results().empty());
    }

    void aRunThatCarriedOutNothingIsJournaledFailed() {
        Harness h;
        h.installTool("update-desktop-database"); // but there is no folder of applications to index
        h.vm->inspectAll();
        h.settle();
        h.vm->select("launchServices", true); // ticked by hand although it finds nothing to do: skipped
        h.vm->runSelected();
        h.settle();
        QCOMPARE(h.vm->results().size(), size_t(1));
        QCOMPARE(h.vm->results()[0].outcome, OptimizationResult::Outcome::skipped);
        const auto records = h.journal->loadAll();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].type, OperationType::optimize);
        QCOMPARE(records[0].result, OperationOutcome::failed);
    }

    // Removals the Trash refuses fail the folder tasks: nothing went, so the tasks and the run failed; some
    // went, so the run is partial and its record holds the size of what went.
    void refusedRemovalsFailTheRunAndItsRecord() {
        using O = OptimizationResult::Outcome;
        struct Case {
            std::vector<std::string> refused;
            O ql, caches;
            OperationOutcome run;
            std::int64_t bytes;
        };
        // ql moves thumbnails/normal (1 byte); caches then meets the emptied thumbnails folder and appcache.
        const Case cases[] = {
            {{"normal", "thumbnails", "appcache"}, O::failed, O::failed, OperationOutcome::failed, 0},
            {{"appcache"}, O::completed, O::partial, OperationOutcome::partial, 1},
            {{}, O::completed, O::completed, OperationOutcome::completed, 2},
        };
        for (const auto& c : cases) {
            Harness h;
            h.trash->refuseNames(c.refused);
            h.vm->inspectAll();
            h.settle();
            h.vm->selectAllApplicable();
            h.vm->runSelected();
            h.settle();
            QCOMPARE(h.vm->results().size(), size_t(2));
            QCOMPARE(h.vm->results()[0].outcome, c.ql);
            QCOMPARE(h.vm->results()[1].outcome, c.caches);
            const QVariantMap caches = h.vm->resultRows()[1].toMap();
            if (c.caches != O::completed) {
                QVERIFY2(caches["message"].toString().endsWith("Operation failed: Permission denied"),
                         qPrintable(caches["message"].toString()));
                QVERIFY(caches["symbol"].toString() != "checkmark.circle.fill");
            }
            for (const auto& name : c.refused)
                if (name == "appcache") QVERIFY(QFile::exists(h.root.path() + "/home/.cache/appcache/x"));
            // Only a completed task counts as run.
            QCOMPARE(h.vm->lastRunByTask().count("caches"), size_t(c.caches == O::completed ? 1 : 0));
            const auto records = h.journal->loadAll();
            QCOMPARE(records.size(), size_t(1));
            QCOMPARE(records[0].result, c.run);
            QCOMPARE(records[0].totalBytes, c.bytes);
        }
    }

    void runOutcomeFollowsTheTasks() {
        using O = OptimizationResult::Outcome;
        const O ok = O::completed, skip = O::skipped, fail = O::failed;
        struct Case {
            std::vector<O> tasks;
            bool stopped;
            OperationOutcome expected;
        };
        const Case cases[] = {
            {{ok, ok}, false, OperationOutcome::completed},
            {{ok, skip}, false, OperationOutcome::completed},
            {{ok, fail}, false, OperationOutcome::partial},
            {{O::partial}, false, OperationOutcome::partial},
            {{O::partial, skip}, false, OperationOutcome::partial},
            {{skip, fail, ok}, false, OperationOutcome::partial},
            {{fail, fail}, false, OperationOutcome::failed},
            {{fail, skip}, false, OperationOutcome::failed},
            {{skip, skip}, false, OperationOutcome::failed},
            {{}, false, OperationOutcome::failed},
            {{ok, ok}, true, OperationOutcome::cancelled},
            {{fail}, true, OperationOutcome::cancelled},
        };
        for (const auto& c : cases) {
            std::vector<OptimizationResult> results;
            for (auto o : c.tasks)
                results.push_back({"task" + std::to_string(results.size()), o, {}});
            QCOMPARE(Rules::runOutcome(results, c.stopped), c.expected);
        }
    }

    void anEmptyRunIsStillRecordedAndBadStoredTimesReadAsNone() {
        Harness h;
        Settings::optimizeTaskLastRun.set(*h.settings, SettingBytes{'[', '1', ']'});
        QVERIFY(h.vm->loadLastRunTimestamps().empty());
        h.vm->runSelected();
        h.settle();
        QVERIFY(!h.vm->running());
        const auto records = h.journal->loadAll();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(records[0].targetCount, 0);
        QCOMPARE(QString::fromStdString(records[0].summary), QString("optimize: 0 tasks executed"));
        h.vm->saveLastRunTimestamp("ql", dateFromSeconds(5));
        const auto stored = Rules::decodeLastRun(Settings::optimizeTaskLastRun.get(*h.settings));
        QCOMPARE(stored.size(), size_t(1));
    }

    void memoryFiguresAndTheFreeingPhase() {
        Harness h;
        MemoryReading r;
        r.totalBytes = 16'000'000'000ULL;
        r.usedBytes = 10'080'000'000ULL;
        r.pressureLevel = 2;
        h.memory->reading.set(r);
        h.vm->refreshMemory();
        QCOMPARE(h.vm->percentText(), QString("63%"));
        QCOMPARE(h.vm->pressureLabel(), QString("Pressure 2/4"));
        QCOMPARE(h.vm->pressureColor(), QString("warning"));
        // Without the system's pressure figure the card shows no badge.
        r.pressureLevel.reset();
        h.memory->reading.set(r);
        h.vm->refreshMemory();
        QCOMPARE(h.vm->pressureLabel(), QString());
        QCOMPARE(h.vm->pressureColor(), QString("infoBlue"));
        r.pressureLevel = 2;
        h.memory->reading.set(r);
        h.vm->refreshMemory();

        h.vm->freeMemoryNow();
        QCOMPARE(h.vm->memoryPhase(), QString("running"));
        h.vm->freeMemoryNow(); // ignored while running
        QCOMPARE(h.pendingReleases.size(), size_t(1));
        h.pendingReleases[0]({0, {}});
        QCOMPARE(h.vm->memoryPhase(), QString("done"));
        QCOMPARE(h.vm->memoryPhaseText(), QString("Memory in use did not go down — nothing was freed"));
        auto records = h.journal->loadAll();
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(QString::fromStdString(records[0].summary), QString("optimize: memory purge (0 KiB freed)"));

        // Pressing again while "done" is shown starts a new run at once; it keeps its own phase for its
        // own six seconds.
        h.clock->advance(4);
        QVERIFY(h.vm->canFreeMemory());
        h.vm->freeMemoryNow();
        QCOMPARE(h.vm->memoryPhase(), QString("running"));
        h.pendingReleases[1]({std::nullopt, "Could not start /usr/sbin/purge"});
        QCOMPARE(h.vm->memoryPhase(), QString("failed"));
        h.clock->advance(3);
        QCOMPARE(h.vm->memoryPhase(), QString("failed"));
        h.clock->advance(3);
        QCOMPARE(h.vm->memoryPhase(), QString("idle"));
        QCOMPARE(h.journal->loadAll().size(), size_t(1)); // a failure writes no record
    }

    // Where no release can run here the button is off with its reason and a press starts nothing; where
    // one can, the tool's run is measured and journaled. Memory in use that drops while nothing freed it
    // is no release.
    void memoryIsFreedOnlyWhenAReleaseRan() {
        for (const bool purgeHere : {false, true}) {
            Harness h;
            ManualMainQueue queue;
            MainQueue::setShared(&queue);
            const std::string purge = (h.root.path() + "/sbin/purge").toStdString();
            if (purgeHere) {
                h.write("sbin/purge");
                QFile::setPermissions(QString::fromStdString(purge), QFile::ReadOwner | QFile::ExeOwner);
                h.runner->answer(purge, "");
            }
            MemoryReleaser releaser(h.runner, std::make_shared<FakeMemoryPressure>(),
                                    std::make_shared<FakeClock>(), purge);
            h.rebuild(releaseThrough(releaser));
            h.vm->setReleaseUnavailable(unavailableThrough(releaser));
            MemoryReading r;
            r.totalBytes = 16ULL << 30;
            r.usedBytes = 10ULL << 30;
            h.memory->reading.set(r);
            h.vm->refreshMemory();
            r.usedBytes = 7ULL << 30; // other programs end meanwhile
            h.memory->reading.set(r);

            QCOMPARE(h.vm->canFreeMemory(), purgeHere);
            QCOMPARE(h.vm->freeMemoryUnavailableText(),
                     purgeHere ? QString() : QString::fromStdString(L10n::tr("mem.releaseHintNeedsAdmin")));
            h.vm->freeMemoryNow();
            releaser.waitUntilIdle();
            queue.drain();
            MainQueue::setShared(nullptr);
            const auto records = h.journal->loadAll();
            // Neither page's cooldown starts from this card.
            QVERIFY(!releaser.lastReleaseAt());
            if (!purgeHere) {
                QCOMPARE(h.vm->memoryPhase(), QString("idle"));
                QVERIFY(records.empty());
                QVERIFY(h.runner->calls().empty());
            } else {
                QCOMPARE(h.vm->memoryPhase(), QString("done"));
                QCOMPARE(h.vm->memoryPhaseText(), QString("Freed 3 GiB of memory"));
                QCOMPARE(records.size(), size_t(1));
                QCOMPARE(records[0].result, OperationOutcome::completed);
                QCOMPARE(records[0].totalBytes, std::int64_t(3) << 30);
                // The journal writes the amount as the card shows it.
                QCOMPARE(QString::fromStdString(records[0].summary),
                         QString("optimize: memory purge (3 GiB freed)"));
            }
        }
    }

    // The card's rules for each phase, where a release can run and where it cannot: whether the button
    // takes a press, the phase's line, a failure's detail and the reason the button is off.
    void theFreeButtonAndThePhaseTexts() {
        const QString needsAdmin = QString::fromStdString(L10n::tr("mem.releaseHintNeedsAdmin"));
        struct Case {
            const char* what;
            bool canRun;
            std::optional<OptimizeViewModel::ReleaseOutcome> answer; // none: still running (or not pressed)
            bool press;
            const char* phase;
            bool enabled;
            QString text, detail;
        };
        const Case cases[] = {
            {"idle", true, std::nullopt, false, "idle", true, "", ""},
            {"running", true, std::nullopt, true, "running", false, "Asking the system to free memory…", ""},
            {"freed", true, OptimizeViewModel::ReleaseOutcome{3ULL << 29, {}}, true, "done", true,
             "Freed 1.5 GiB of memory", ""},
            {"nothing freed", true, OptimizeViewModel::ReleaseOutcome{0, {}}, true, "done", true,
             "Memory in use did not go down — nothing was freed", ""},
            {"failed with a reason", true,
             OptimizeViewModel::ReleaseOutcome{std::nullopt, "Could not start purge"}, true, "failed", true,
             "Could not free memory", "Could not start purge"},
            {"failed without one", true, OptimizeViewModel::ReleaseOutcome{std::nullopt, {}}, true, "failed",
             true, "Could not free memory", ""},
            {"cannot run here, pressed", false, std::nullopt, true, "idle", false, "", ""},
        };
        for (const auto& c : cases) {
            Harness h;
            h.vm->setReleaseUnavailable(
                [&c, needsAdmin] { return c.canRun ? std::string() : needsAdmin.toStdString(); });
            if (c.press) h.vm->freeMemoryNow();
            if (c.answer) h.pendingReleases.at(0)(*c.answer);
            QCOMPARE(h.pendingReleases.size(), size_t(c.press && c.canRun ? 1 : 0));
            QVERIFY2(h.vm->memoryPhase() == c.phase, c.what);
            QVERIFY2(h.vm->canFreeMemory() == c.enabled, c.what);
            QVERIFY2(h.vm->memoryPhaseText() == c.text, c.what);
            QVERIFY2(h.vm->memoryPhaseDetail() == c.detail, c.what);
            QVERIFY2(h.vm->freeMemoryUnavailableText() == (c.canRun ? QString() : needsAdmin), c.what);
        }
    }

    // One unit for the whole card: used and available are memory sizes in GiB and add up to the total.
    void theMemoryCardReadsInBinaryUnits() {
        Harness h;
        MemoryReading r;
        r.totalBytes = 16ULL << 30;
        r.usedBytes = 10ULL << 30;
        h.memory->reading.set(r);
        h.vm->refreshMemory();
        QCOMPARE(h.vm->usedText(), QString("Used 10 GiB"));
        QCOMPARE(h.vm->availableText(), QString("Available 6 GiB"));
    }

    void lastRunTextsFollowTheClockWhileShown() {
        Harness h;
        const Date ran = h.clock->now() - std::chrono::milliseconds(58'500);
        Settings::optimizeTaskLastRun.set(*h.settings, Rules::encodeLastRun({{"ql", ran}}));
        h.vm->inspectAll();
        h.settle();
        auto text = [&] { return h.vm->lastRunTexts().value("ql").toString(); };
        QCOMPARE(text(), QString("58 sec. ago"));
        QVERIFY(!h.vm->lastRunTicking()); // not on screen: no timer

        QSignalSpy changed(h.vm.get(), &OptimizeViewModel::lastRunChanged);
        h.vm->setShown(true);
        QCOMPARE(changed.count(), 1);
        h.clock->advance(1);
        QCOMPARE(text(), QString("59 sec. ago"));
        QCOMPARE(changed.count(), 2);
        h.clock->advance(1);
        QCOMPARE(text(), QString("1 min. ago"));
        // Counting minutes, it wakes once a minute.
        h.clock->advance(59);
        QCOMPARE(changed.count(), 3);
        h.clock->advance(1);
        QCOMPARE(text(), QString("2 min. ago"));
        QCOMPARE(changed.count(), 4);

        h.vm->setShown(false);
        QVERIFY(!h.vm->lastRunTicking());
        h.clock->advance(600);
        QCOMPARE(changed.count(), 4);
        h.vm->setShown(true);
        QCOMPARE(changed.count(), 5);
        QCOMPARE(text(), QString("12 min. ago"));
    }

    // A task's impact line speaks of its own kind of effect: the network renewal's line gives no example of
    // another task (the search index rebuild), in any language that has the line.
    void anImpactLineNamesNoOtherTask() {
        Harness h;
        h.installTool("ip");
        h.installTool("networkctl");
        h.vm->inspectAll();
        h.settle();
        const auto dhcpImpact = [&] {
            for (const auto& g : h.vm->groups())
                for (const auto& row : g.toMap()["tasks"].toList())
                    if (row.toMap()["id"] == "dhcp") return row.toMap()["impact"].toString();
            return QString();
        };
        const std::pair<const char*, QString> searchIndex[] = {
            {"en", "search"}, {"zh-Hans", "搜索"}, {"ja", "検索"}};
        for (const auto& [language, word] : searchIndex) {
            Settings::appLanguage.set(SettingsStore::standard(), language);
            const QString line = dhcpImpact();
            QVERIFY2(!line.isEmpty() && !line.contains(word), qPrintable(QString(language) + ": " + line));
        }
        Settings::appLanguage.set(SettingsStore::standard(), "en");
    }

    void pageRules() {
        Settings::appLanguage.set(SettingsStore::standard(), "en");
        QCOMPARE(Rules::groupFor(""), Rules::Group::maintenance);
        QCOMPARE(Rules::groupFor("dhcp"), Rules::Group::network);
        QCOMPARE(Rules::impactText(true, RiskLevel::low), L10n::tr("opt.impact.admin"));
        QCOMPARE(Rules::impactText(false, RiskLevel::extreme), L10n::tr("opt.impact.high"));
        QCOMPARE(Rules::impactText(false, RiskLevel::medium), L10n::tr("opt.impact.medium"));
        const std::pair<int, const char*> colors[] = {{1, "success"}, {2, "warning"}, {3, "danger"}, {4, "danger"}};
        for (const auto& [level, color] : colors)
            QCOMPARE(QString::fromStdString(Rules::pressureColor(level)), QString(color));
        QCOMPARE(QString::fromStdString(Rules::pressureColor(std::nullopt)), QString("infoBlue"));
        QCOMPARE(QString::fromStdString(Rules::pressureLabel(std::nullopt)), QString()); // no badge
        QCOMPARE(QString::fromStdString(Rules::usedText(0)), QString("Used 0 KiB"));
        QCOMPARE(QString::fromStdString(Rules::availableText(100, 100)), QString("Available 0 KiB"));
        QCOMPARE(Rules::usedFraction(5, 0), 0.0);
        // Canonically equal titles compare equal; order is by code point.
        QVERIFY(!Rules::titleLess("e\u0301", "\u00e9") && !Rules::titleLess("\u00e9", "e\u0301"));
        QVERIFY(Rules::titleLess("Z", "a"));
        QVERIFY(Rules::decodeLastRun(std::vector<std::uint8_t>{'{', '"', 'a', '"', ':', '"', 'x', '"', '}'}).empty());
    }
};

QTEST_GUILESS_MAIN(OptimizeViewModelTest)
#include "tst_OptimizeViewModel.moc"
