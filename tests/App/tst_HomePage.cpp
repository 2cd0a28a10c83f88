// The Overview page in the main window, offscreen and without a single QML warning, in dark and light: the
// four quick actions in order whatever is missing, the live cards appearing with the first snapshot (the
// battery card only for a battery that is present), the facts about this computer, the five newest journal
// records, the ring's nodes opening their pages, the processor link sorting the process table, and the
// ring standing still while the page is hidden. With DOVREK_SCREENSHOT_DIR set, pictures are saved there.

#include "FakePages.h"

#include "QtTestSupport.h"
#include "Core/SettingsKeys.h"
#include "QuickPageFixture.h"

#include "App/Shell/AppState.h"
#include "App/Shell/AppearanceController.h"
#include "App/Home/HomeViewModel.h"
#include "App/Shell/L10nBridge.h"
#include "App/Design/WuXingRingItem.h"

#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

namespace {
OperationRecord record(int minutesAgo, OperationType type, OperationOutcome outcome, Date now) {
    OperationRecord r;
    r.id = Uuid::make();
    r.startTime = now - std::chrono::minutes(minutesAgo);
    r.endTime = r.startTime;
    r.type = type;
    r.result = outcome;
    return r;
}
} // namespace

class HomePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestAppModel> app_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::unique_ptr<AppState> state_;
    /// The pages the ring's nodes and the links open.
    std::unique_ptr<FakePages> pages_;
    std::vector<OperationRecord> journal_; // oldest first, as the journal file holds them
    std::unique_ptr<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    QuickPage page_;
    /// How often the page read the facts about this computer; the uptime they give follows the clock.
    int factReads_ = 0;
    const Date bootedBefore_ = clock_->now() - std::chrono::seconds(90060);
    double uptime() const { return std::chrono::duration<double>(clock_->now() - bootedBefore_).count(); }

    QQuickItem* shown(const QString& name, QQuickItem* from = nullptr) {
        return shownItem(from ? from : window_->contentItem(), name);
    }
    int countShown(const QString& name) { return countShownItems(window_->contentItem(), name); }
    HomeViewModel* vm() {
        auto* page = shown("page:home");
        return page ? page->findChild<HomeViewModel*>("homeVM") : nullptr;
    }
    void click(QQuickItem* item) {
        QVERIFY(item);
        page_.mouseClick(item);
    }
    void snap(const char* name) { page_.snap(QStringLiteral("home-") + name); }
    MetricSnapshot fullSnapshot() {
        MetricSnapshot s;
        s.cpu = CPUSample{.aggregate = 0.9, .user = 0.6, .system = 0.3};
        s.memory = MemorySample{.totalBytes = 16ULL << 30, .usedBytes = 9ULL << 30};
        s.network = NetworkSample{.downloadRate = 2.5e6, .uploadRate = 3.1e4, .interfaceName = "wlp2s0"};
        DiskVolume v;
        v.id = "/";
        v.totalBytes = 512'000'000'000;
        v.availableBytes = 100'000'000'000;
        s.disk = DiskSample{{v}};
        s.battery = BatterySample{.level = 0.81, .isCharging = true, .isPresent = true};
        return s;
    }

private slots:
    void initTestCase() {
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        pages_ = std::make_unique<FakePages>(*app_->model);
        const Date now = clock_->now();
        for (int i = 7; i >= 1; --i)
            journal_.push_back(record(i * 10, i % 2 ? OperationType::clean : OperationType::trash,
                                      i == 1 ? OperationOutcome::partial : OperationOutcome::completed, now));
        state_ = std::make_unique<AppState>([this] { return journal_; }, app_->store, clock_);

        HomeViewModel::Environment env;
        env.systemInfo = [this] {
            ++factReads_;
            SystemInfoProvider::Info info;
            info.model = "Test Machine";
            info.modelIdentifier = "TM-1";
            info.osName = "Debian GNU/Linux";
            info.osVersion = "12";
            info.osBuild = "bookworm";
            info.cpuBrand = "Test CPU";
            info.coreCount = 8;
            info.physicalMemoryGB = 15.6;
            info.uptimeSeconds = uptime();
            return info;
        };
        env.state = state_.get();
        env.clock = clock_;
        env.attach = [](LiveMetrics&) {}; // snapshots come from the test
        HomeViewModel::setEnvironment(env);

        AppearanceController::apply("dark");
        engine_ = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(page_.loadMain(*engine_));
        window_ = page_.window;
    }
    void cleanupTestCase() {
        engine_.reset();
        HomeViewModel::setEnvironment({});
        state_.reset();
        pages_.reset();
        app_.reset();
    }
    void init() {
        QTest::failOnWarning(anyWarningButPlatformNoise());
    }

    void beforeTheFirstSnapshot() {
        QTRY_VERIFY(vm());
        QVERIFY(vm()->active());
        // The four quick actions, in order, with "N/A" where samples are missing; no live cards yet.
        QStringList details;
        for (const char* page : {"clean", "software", "analyze", "status"}) {
            auto* card = shown(QString("quickAction:") + page);
            QVERIFY2(card, page);
            details << shown("quickActionDetail", card)->property("text").toString();
        }
        QCOMPARE(details, QStringList({"Scan now to see what can be freed", "Manage apps, updates & login items",
                                       "N/A", "N/A"}));
        QVERIFY(!shown("homeCard:cpu") && !shown("homeCard:battery"));
        QCOMPARE(countShown("sysInfoValue"), 9);
        // Seven records: the five newest are listed.
        QTRY_COMPARE(countShown("journalRow"), 5);
        QVERIFY(!shown("noActivity"));
    }

    void snapshotsFillTheCards() {
        vm()->present(fullSnapshot());
        for (const char* kind : {"cpu", "memory", "network", "disk", "battery"})
            QTRY_VERIFY2(shown(QString("homeCard:") + kind), kind);
        QCOMPARE(shown("cardMain", shown("homeCard:cpu"))->property("text").toString(), QString("90%"));
        QCOMPARE(shown("cardSecondary", shown("homeCard:battery"))->property("text").toString(), QString("Charging"));
        QCOMPARE(shown("quickActionDetail", shown("quickAction:status"))->property("text").toString(), QString("90%"));
        snap("dark");

        MetricSnapshot noBattery = fullSnapshot();
        noBattery.battery->isPresent = false;
        vm()->present(noBattery);
        QTRY_VERIFY(!shown("homeCard:battery"));

        AppearanceController::apply("light");
        QCoreApplication::processEvents();
        snap("light");
        AppearanceController::apply("dark");
    }

    void theProcessorLinkSortsByProcessorUse() {
        app_->model->setProcessSortKey("memory");
        app_->model->setProcessSortAscending(true);
        click(shown("detailsLink", shown("homeCard:cpu")));
        QTRY_COMPARE(app_->model->subPage(), QString("processes"));
        QCOMPARE(app_->model->processSortKey(), QString("cpu"));
        QVERIFY(!app_->model->processSortAscending());
        app_->model->closeSub();
        QTRY_VERIFY(vm());
    }

    // Each card's Details link opens its page from the keyboard, by Return as by Space, and shows its focus
    // ring while it has the focus.
    void theDetailsLinkAnswersReturnAndSpace() {
        vm()->present(fullSnapshot());
        QTRY_VERIFY(shown("homeCard:memory"));
        window_->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        for (const auto key : {Qt::Key_Return, Qt::Key_Space}) {
            auto* link = shown("detailsLink", shown("homeCard:memory"));
            QVERIFY(link);
            auto* ring = searchItem(link, "focusRing");
            QVERIFY(ring && !ring->isVisible());
            link->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(ring->isVisible());
            if (key == Qt::Key_Return) snap("details-focus");
            QTest::keyClick(window_, key);
            QTRY_COMPARE(app_->model->subPage(), QString("memory"));
            app_->model->closeSub();
            app_->model->open("home");
            QTRY_VERIFY(vm());
            vm()->present(fullSnapshot());
            QTRY_VERIFY(shown("homeCard:memory"));
        }
    }

    // In Arabic the page is mirrored and a bar still measures its value: 2 % of the processor fills 2 % of
    // the track, from its right end.
    void arabicBarsFillTheirValueFromTheRight() {
        app_->model->set(Settings::appLanguage, "ar");
        QTRY_VERIFY(L10nBridge::instance()->rightToLeft());
        MetricSnapshot s = fullSnapshot();
        s.cpu->aggregate = 0.02;
        vm()->present(s);
        QTRY_VERIFY(shown("homeCard:cpu"));
        auto* fill = shown("cardBarFill", shown("homeCard:cpu"));
        QVERIFY(fill);
        auto* track = fill->parentItem();
        const auto bounds = [&] { return fill->mapRectToItem(track, QRectF(0, 0, fill->width(), fill->height())); };
        QTRY_VERIFY2(qAbs(bounds().width() - 0.02 * track->width()) < 0.5, qPrintable(QString::number(bounds().width())));
        QTRY_VERIFY2(qAbs(bounds().right() - track->width()) < 0.5, qPrintable(QString::number(bounds().left())));
        // On screen the right end of the card's bar is the sliver, its left end the bare track.
        const QRectF scene = fill->mapRectToScene(QRectF(0, 0, fill->width(), fill->height()));
        const QRectF trackScene = track->mapRectToScene(QRectF(0, 0, track->width(), track->height()));
        QVERIFY(qAbs(scene.right() - trackScene.right()) < 0.5);
        snap("arabic");
        app_->model->set(Settings::appLanguage, "en");
        QTRY_VERIFY(!L10nBridge::instance()->rightToLeft());
        vm()->present(fullSnapshot());
    }

    void ringNodesOpenTheirPagesAndTheRingStopsWhenHidden() {
        auto* ring = qobject_cast<WuXingRingItem*>(shown("wuxingRing"));
        QVERIFY(ring);
        // Reduced motion: the ring stands still.
        QVERIFY(!ring->animating());
        app_->model->setSystemReduceMotion(false);
        QTRY_VERIFY(ring->animating());
        click(shown("ringNode:status"));
        QTRY_COMPARE(app_->model->page(), QString("status"));
        // The page left the screen with its ring and its bridge.
        QTRY_VERIFY(!shown("page:home"));
        app_->model->setSystemReduceMotion(true);
        app_->model->open("home");
        QTRY_VERIFY(vm());
        click(shown("ringNode:clean"));
        QTRY_COMPARE(app_->model->page(), QString("clean"));
        app_->model->open("home");
        QTRY_VERIFY(vm());
    }

    void theRingDrawsEachStepOfItsMotionOnce() {
        auto* ring = qobject_cast<WuXingRingItem*>(shown("wuxingRing"));
        QVERIFY(ring);
        app_->model->setSystemReduceMotion(false);
        QTRY_VERIFY(!ring->reduceMotion());
        QImage img(175, 175, QImage::Format_ARGB32_Premultiplied);
        // One turn of the glyph (32 s), frame by frame: the halo's breath and the glyph's turn are drawn
        // once per step; a second turn draws nothing new.
        const auto turn = [&](double from) {
            for (double t = from; t < from + 32; t += 0.05) {
                QPainter p(&img);
                ring->paintFrame(&p, QRectF(0, 0, 175, 175), t);
            }
        };
        turn(1000);
        const int drawn = ring->picturesDrawn();
        QVERIFY2(drawn > 20 && drawn < 300, qPrintable(QString::number(drawn)));
        turn(1032);
        QCOMPARE(ring->picturesDrawn(), drawn);
        app_->model->setSystemReduceMotion(true);
    }

    void theFactsAreReadAgainOnlyWhenTheUptimeShownCanChange() {
        QTRY_VERIFY(vm() && vm()->active());
        const auto uptimeText = [this] { return vm()->systemInfo().constLast().toMap().value("value").toString(); };
        // Just past a minute of uptime: one read, then none for the rest of that minute, however many snapshots.
        clock_->advance(60.5 - std::fmod(uptime(), 60.0));
        vm()->present(fullSnapshot());
        const int reads = factReads_;
        for (int i = 0; i < 5; ++i) {
            clock_->advance(10);
            vm()->present(fullSnapshot());
        }
        QCOMPARE(factReads_, reads);
        clock_->advance(10);
        vm()->present(fullSnapshot());
        QCOMPARE(factReads_, reads + 1);
        // The uptime shown keeps up: across the next hour of uptime its text turns over.
        const QString before = uptimeText();
        clock_->advance(3600);
        vm()->present(fullSnapshot());
        QCOMPARE(factReads_, reads + 2);
        QVERIFY2(uptimeText() != before, qPrintable(before));
    }

    void anEmptyJournalSaysSo() {
        journal_.clear();
        state_->refreshJournal();
        QTRY_VERIFY(shown("noActivity"));
        QCOMPARE(countShown("journalRow"), 0);
    }
};

QTEST_MAIN(HomePageTest)
#include "tst_HomePage.moc"
