// The desktop widget's window over its life: its cards are made once and outlive every snapshot, however
// the window is shown, hidden, made again and resized meanwhile (cards made anew at each snapshot were freed
// while the grid still laid them out); and the widget stands inside the available area of a screen, both
// where it opens and after the screens change.

// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/DesktopWidget/DesktopWidgetController.h"
#include "App/Tray/TrayPanelModel.h"
#include "Core/SettingsKeys.h"
#include "QtTestSupport.h"

#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

using namespace nerul;
using namespace nerul::test;

namespace {

MetricSnapshot withCpu(double load) {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.cpu->aggregate = load;
    s.cpu->user = load / 2;
    s.cpu->system = load / 2;
    s.cpu->idle = 1 - load;
    s.cpu->logicalCount = 8;
    s.cpu->activeCount = 8;
    s.memory = MemorySample{16ULL << 30, 9ULL << 30, 3ULL << 30, 0, 512ULL << 20, 2};
    return s;
}

QQuickItem* findText(QQuickItem* from, const QString& text) {
    if (from->property("text").toString() == text && from->isVisible()) return from;
    for (auto* child : from->childItems())
        if (auto* hit = findText(child, text)) return hit;
    return nullptr;
}

// The cards the widget's repeater made, in order.
QList<QPointer<QQuickItem>> cardsOf(QQuickWindow* window) {
    QList<QPointer<QQuickItem>> out;
    auto* repeater = searchItem(window->contentItem(), QStringLiteral("widgetCards"));
    if (!repeater) return out;
    const int count = repeater->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* card = nullptr;
        QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem*, card), Q_ARG(int, i));
        out << card;
    }
    return out;
}

// Every model in the process shows the new snapshot; each widget model hears of it as from the engine.
void publish(QQuickWindow* window, double load) {
    TrayPanelModel::setSnapshotForTesting(withCpu(load));
    for (auto* model : window->findChildren<TrayPanelModel*>())
        emit model->changed();
}

} // namespace

class DesktopWidgetTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestAppModel> app_;

private slots:
    void initTestCase() {
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        TrayPanelModel::setSnapshotForTesting(withCpu(0.37));
    }
    void cleanupTestCase() { TrayPanelModel::setSnapshotForTesting(std::nullopt); }
    void init() { QTest::failOnWarning(anyWarningButPlatformNoise()); }

    // Shown, fed snapshots while it resizes, hidden, shown again, made anew: the cards of a window are the
    // same items from its first frame to its last, and show each new snapshot.
    void cardsOutliveSnapshotsAndResizes() {
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
        for (int round = 0; round < 2; ++round) { // the second: a window made again after the first went
            QQmlApplicationEngine engine;
            engine.setInitialProperties(
                {{"controller", QVariant::fromValue<QObject*>(&DesktopWidgetController::shared())}});
            engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/DesktopWidget/DesktopWidgetWindow.qml")));
            QCOMPARE(engine.rootObjects().size(), 1);
            auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
            QVERIFY(window);
            window->resize(580, 232);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const auto first = cardsOf(window);
            QCOMPARE(first.size(), 8);
            const int loads[] = {12, 55, 81, 3};
            int size = 0;
            for (int load : loads) {
                publish(window, load / 100.0);
                // A resize right behind the snapshot, as the window manager's answer to a first show.
                window->resize(580 + (++size % 2) * 40, 232);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                QCoreApplication::processEvents();
                QTRY_VERIFY(findText(window->contentItem(), QString::number(load) + "%"));
                QCOMPARE(cardsOf(window), first);
                for (const auto& card : first)
                    QVERIFY(card);
            }
            window->hide();
            publish(window, 0.44); // while hidden
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            QTRY_VERIFY(findText(window->contentItem(), "44%"));
            QCOMPARE(cardsOf(window), first);
        }
        TrayPanelModel::setSnapshotForTesting(withCpu(0.37));
    }

    // A place stored partly off the screen (110 above its top) opens wholly inside the available area, and
    // a screen that shrinks (a panel added, a smaller monitor) takes the widget along.
    void theWidgetStaysInsideTheScreen() {
        auto& widget = DesktopWidgetController::shared();
        widget.setWindowFactory([] { return new QWindow(); });
        QRect available(0, 32, 1920, 1048);
        widget.setScreensSource([&available] {
            return DesktopWidgetController::Screens{{available}, available, QRect(0, 0, 1920, 1080)};
        });
        // The bottom-left origin 958 up: the top edge at 1080 - 958 - 232 = -110.
        app_->store->set(Settings::desktopWidgetFrame.key(), "{{300, 958}, {660, 232}}");
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
        app_->model->set(Settings::enableDesktopWidget, true);
        widget.configure(app_->model.get());
        QVERIFY(widget.window());
        QCOMPARE(widget.window()->geometry(), QRect(300, 32, 660, 232));

        widget.window()->setGeometry(QRect(1300, 800, 580, 232));
        available = QRect(0, 0, 1280, 720);
        widget.keepOnScreen();
        QCOMPARE(widget.window()->geometry(), QRect(700, 488, 580, 232));
        // Inside already: left where it is.
        widget.window()->setGeometry(QRect(10, 20, 580, 232));
        widget.keepOnScreen();
        QCOMPARE(widget.window()->geometry(), QRect(10, 20, 580, 232));
        app_->model->set(Settings::enableDesktopWidget, false);
    }
};

QTEST_MAIN(DesktopWidgetTest)
#include "tst_DesktopWidget.moc"
