// Keep awake against a fake inhibitor: one inhibition at most, named after the mode; re-applying takes a
// fresh one; while-active follows activation; until-time holds only with a future end and falls back to off
// at the first check after it; a refused inhibition shows as not held and is asked for again. The clean
// screen covers every screen and the first press ends it.

#include "Core/SettingsStore.h"
#include "Core/SettingsKeys.h"
#include "App/Tray/CleanScreenController.h"
#include "App/Tray/KeepAwakeController.h"
#include "Platform/fake/FakeIdleInhibitor.h"

#include <QGuiApplication>
#include <QtTest>

using namespace nerul;
using namespace std::chrono_literals;

class KeepAwakeTest : public QObject {
    Q_OBJECT
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();
    std::shared_ptr<FakeIdleInhibitor> fake_;
    std::unique_ptr<KeepAwakeController> keep_;
    Date now_ = Date{} + 1'800'000'000s;
    bool frontmost_ = true;

private slots:
    void initTestCase() {
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
    }
    void init() {
        fake_ = std::make_shared<FakeIdleInhibitor>();
        keep_ = std::make_unique<KeepAwakeController>();
        keep_->setInhibitor(fake_);
        keep_->setClock([this] { return now_; });
        keep_->setFrontmostCheck([this] { return frontmost_; });
        frontmost_ = true;
    }

    void alwaysHoldsOneAndReapplyingRenewsIt() {
        keep_->setMode(KeepAwakeMode::always);
        QCOMPARE(fake_->held.size(), 1u);
        QCOMPARE(fake_->held.begin()->second, std::string("Dovrek: Always"));
        const auto first = fake_->held.begin()->first;
        keep_->setMode(KeepAwakeMode::always);
        QCOMPARE(fake_->held.size(), 1u);
        QVERIFY(fake_->held.begin()->first != first);
        keep_->setMode(KeepAwakeMode::off);
        QVERIFY(fake_->held.empty());
        QVERIFY(!keep_->isHoldingAssertion());
    }

    void whileActiveFollowsActivation() {
        keep_->setMode(KeepAwakeMode::whileActive);
        QVERIFY(keep_->isHoldingAssertion());
        QCOMPARE(fake_->reasons.back(), std::string("Dovrek: While App Is Active"));
        frontmost_ = false;
        keep_->refreshForFrontmost();
        QVERIFY(!keep_->isHoldingAssertion());
        frontmost_ = true;
        keep_->refreshForFrontmost();
        QVERIFY(keep_->isHoldingAssertion());
        QCOMPARE(fake_->held.size(), 1u);
    }

    void untilTime() {
        keep_->setMode(KeepAwakeMode::untilTime); // no end: nothing held, no check running
        QVERIFY(!keep_->isHoldingAssertion());
        QVERIFY(!keep_->untilTimerRunning());
        keep_->setUntilDate(now_ - 1s); // past end: the same
        QVERIFY(!keep_->isHoldingAssertion());
        QVERIFY(!keep_->untilTimerRunning());

        keep_->setUntilDate(now_ + 60s);
        QVERIFY(keep_->isHoldingAssertion());
        QVERIFY(keep_->untilTimerRunning());
        now_ += 30s;
        keep_->checkUntil();
        QCOMPARE(keep_->mode(), KeepAwakeMode::untilTime);
        now_ += 30s; // exactly the end
        keep_->checkUntil();
        QCOMPARE(keep_->mode(), KeepAwakeMode::off);
        QVERIFY(!keep_->isHoldingAssertion());
        QVERIFY(!keep_->untilTimerRunning());
    }

    void refusedInhibitionIsNotHeldAndIsRetried() {
        fake_->refuse = true;
        QSignalSpy holding(keep_.get(), &KeepAwakeController::holdingChanged);
        keep_->setMode(KeepAwakeMode::always);
        QVERIFY(keep_->isActive()); // the mode still wants it
        QVERIFY(!keep_->isHoldingAssertion());
        QCOMPARE(holding.count(), 0);
        fake_->refuse = false;
        keep_->apply();
        QVERIFY(keep_->isHoldingAssertion());
        QCOMPARE(holding.count(), 1);
    }

    void cleanScreenCoversEveryScreenAndEndsOnFirstPress() {
        auto& clean = CleanScreenController::shared();
        clean.begin();
        QCOMPARE(clean.overlayWindows().size(), QGuiApplication::screens().size());
        QVERIFY(clean.isActive());
        auto* window = clean.overlayWindows().first().data();
        QVERIFY(window->flags().testFlag(Qt::FramelessWindowHint));
        clean.begin(); // already on: nothing more
        QCOMPARE(clean.overlayWindows().size(), QGuiApplication::screens().size());
        QTest::keyClick(window, Qt::Key_A);
        QTRY_VERIFY(!clean.isActive());
        clean.exit(true); // off already: harmless

        clean.begin();
        QVERIFY(clean.isActive());
        QTest::mouseClick(clean.overlayWindows().first().data(), Qt::LeftButton);
        QTRY_VERIFY(!clean.isActive());
    }
};

QTEST_MAIN(KeepAwakeTest)
#include "tst_KeepAwake.moc"
