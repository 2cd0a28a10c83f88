// No text runs out of its item or under another, and no control is cut, on any page (with the status
// page's detail pages, the clean page's sheets and the software tabs), settings pane, the drop-down panel
// or the desktop widget, in English, German, Japanese and Arabic, in the light and the dark appearance, at
// the windows' default sizes. One main window is loaded with every page on fakes, with its settings window
// beside it; the language and the appearance change in place. Each fault names the item, its text, where
// it is, the chain of items above it, the surface, the language and the appearance. Elided texts are
// allowed and are listed as debug lines, except on a machine without sensors, where no text of the
// drop-down panel or the desktop widget is cut short. In Arabic the drop-down panel and the desktop widget
// are mirrored (labels at the right, bars filling from the right), and in every language the tray
// preview's emblem keeps clear of its cells. Each settings pane opens at its top; the reasons a clean left
// items behind read whole; in Arabic a left-to-right text starts where its mirrored row's text does. With
// DOVREK_SCREENSHOT_DIR set, pictures of every surface are saved.

// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"
#include "Monitor/AlertEngine.h"
#include "MonitorTestSupport.h"

#include "../Monitor/FakeSamplers.h"
#include "../Monitor/MetricTestSupport.h"
#include "AnalyzeTestSupport.h"
#include "App/Analyze/TreemapGridItem.h"
#include "CleanPageTestSupport.h"
#include "LayoutCheck.h"
#include "OptimizeTestSupport.h"
#include "QtTestSupport.h"
#include "QuickPageFixture.h"
#include "SoftwareTestSupport.h"

#include "App/Shell/AppState.h"
#include "App/Shell/AppearanceController.h"
#include "App/Home/HomeViewModel.h"
#include "App/Monitor/MonitorViewModel.h"
#include "App/Settings/SettingsPaneModel.h"
#include "App/Desktop/VolumeEjector.h"
#include "App/Desktop/WindowActivator.h"
#include "App/Shell/WindowManager.h"
#include "App/Clean/CleanHistoryModel.h"
#include "Cleaning/CleanHistoryStore.h"
#include "App/Tray/TrayPanelModel.h"
#include "Monitor/MetricEngine.h"
#include "Monitor/ProcessController.h"
#include "Monitor/TemperatureProvider.h"
#include "Platform/fake/FakeNotificationSink.h"
#include "Platform/fake/FakeProcessControl.h"
#include "Platform/fake/FakeProcessTable.h"

#include <QDir>
#include <QGlyphRun>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <functional>

Q_IMPORT_QML_PLUGIN(NerulPlugin)

using namespace nerul;
using namespace nerul::test;

namespace {

MountedVolume volume(std::string path, std::string name, double usedShare, bool removable) {
    VolumeResources r;
    r.name = std::move(name);
    r.isRemovable = removable;
    r.isInternal = !removable;
    r.isLocal = true;
    r.totalCapacity = 500'000'000'000;
    r.availableCapacityForImportantUsage = std::int64_t(500'000'000'000 * (1 - usedShare));
    return {std::move(path), r};
}

/// What the drop-down panel and the overview show: every metric present, with long names.
MetricSnapshot panelSnapshot() {
    MetricSnapshot s;
    s.cpu = CPUSample{};
    s.cpu->aggregate = 0.374;
    s.cpu->user = 0.2;
    s.cpu->system = 0.174;
    s.cpu->idle = 0.626;
    s.cpu->logicalCount = 16;
    s.cpu->activeCount = 16;
    s.memory = MemorySample{32ULL << 30, 21ULL << 30, 20'720'000'000ULL, 0, 512ULL << 20, 2};
    DiskVolume root;
    root.id = root.volumeURL = "/";
    root.name = "nvme0n1p2";
    root.isInternal = true;
    root.totalBytes = 2'000'000'000'000;
    root.availableBytes = 1'234'000'000'000;
    s.disk = DiskSample{{root}};
    s.network = NetworkSample{123.4 * 1024 * 1024, 98.7 * 1024 * 1024, "wlp2s0"};
    for (int i = 0; i < 30; ++i)
        s.networkDownHistory.push_back((i * 37 % 23) * 100000.0);
    s.battery = BatterySample{0.81, true, true, "AC", {}, {}};
    s.temperature = TemperatureSample{};
    s.temperature->sensors = {{52.4, "k10temp", "Package"}, {61.0, "nvme", "Composite"}};
    s.fan = FanSample{{{"fan1", 12345.9, 1200.0, 15800.0}, {"fan2", 2345.0, 1200.0, 5800.0}}};
    s.gpu = GPUSample{};
    s.gpu->availability = GPUAvailability::available;
    s.gpu->utilization = 0.18;
    s.gpu->rendererName = "AMD Radeon RX 7900 XTX (navi31, LLVM 15.0.6, DRM 3.49)";
    s.processes = {{1, "firefox-esr", 23.4}, {2, "dovrek", 2.1}, {3, "Xorg", 5.0}};
    return s;
}

/// A machine like this one: no sensors, fans, battery or graphics figures, and eight logical processors.
MetricSnapshot bareSnapshot() {
    MetricSnapshot s = panelSnapshot();
    s.cpu->logicalCount = 8;
    s.cpu->activeCount = 8;
    // This machine's figures: about half of the memory used ("11.93 GiB"), over 10 GiB cached ("18.63 GiB"),
    // and a pressure level shown.
    s.memory = MemorySample{25'275'000'000, 12'810'000'000, 20'000'000'000, 0, 0, 1};
    s.disk->volumes.front().name = "sda1";
    s.disk->volumes.front().totalBytes = 105'000'000'000;
    s.disk->volumes.front().availableBytes = 69'000'000'000;
    s.network = NetworkSample{2.1 * 1024, 0.6 * 1024, "eth0"};
    s.networkDownHistory.clear();
    s.battery.reset();
    s.temperature = TemperatureSample{TemperatureProvider::placeholders(), SensorSource::none};
    s.fan = FanSample{};
    s.gpu = GPUSample{};
    s.gpu->availability = GPUAvailability::unsupported;
    s.processes.clear();
    return s;
}

OperationRecord record(int minutesAgo, OperationType type, OperationOutcome outcome, Date now) {
    OperationRecord r;
    r.id = Uuid::make();
    r.startTime = now - std::chrono::minutes(minutesAgo);
    r.endTime = r.startTime;
    r.type = type;
    r.result = outcome;
    r.totalBytes = 20'720'000'000;
    r.targetCount = 1234;
    r.summary = "Removed 1,234 items from the caches of the web browsers and the package managers";
    return r;
}

/// A home-like tree with long names.
FileNodePtr sampleTree(const std::string& rootPath) {
    auto root = FileNode::makeRoot(rootPath);
    std::int64_t size = 9'000'000'000;
    for (const char* name : {"Videos", "Projects with a rather long folder name", "Downloads", ".cache"}) {
        FileNode* f = folder(root.get(), name);
        for (int i = 0; i < 6; ++i)
            file(f, std::string(name) + "-recording-of-the-meeting-" + std::to_string(i) + ".mp4", size / (i + 3));
        size = size * 2 / 3;
    }
    file(root.get(), "disk-image.iso", 4'200'000'000);
    return root;
}

std::vector<AppRecord> inventory() {
    auto editor = app("org.example.Editor", "Text Editor with a Long Product Name", 182'000'000, AppSource::flatpak);
    editor.version = "46.2";
    editor.lastUsed = dateFromSeconds(1'800'000'000.0 - 3600);
    auto chrome = app("com.google.Chrome", "Google Chrome", 412'000'000, AppSource::homebrew);
    chrome.version = "119.0.6045.199";
    auto calc = app("org.gnome.Calculator", "Calculator", 4'200'000, AppSource::systemPackage);
    calc.systemApp = true;
    calc.packageName = "gnome-calculator";
    calc.version = "43.0.1";
    auto sketch = app("org.sketch.Pad", "Sketchpad", 96'000'000, AppSource::local);
    sketch.lastUsed = dateFromSeconds(1'800'000'000.0 - 200 * 86400);
    return {calc, chrome, sketch, editor};
}

const char* const languages[] = {"en", "de", "ja", "ar"};
const char* const appearances[] = {"light", "dark"};

} // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    // Made first: it puts its own store in place, which the application model's then replaces.
    std::unique_ptr<OptimizeHarness> optimize_;
    std::unique_ptr<TestAppModel> app_;
    std::unique_ptr<AlertEngine> alerts_;
    std::shared_ptr<FakeClock> homeClock_ = std::make_shared<FakeClock>();
    std::unique_ptr<AppState> state_;
    std::vector<OperationRecord> journal_;
    std::shared_ptr<GateClock> metricClock_ = std::make_shared<GateClock>();
    std::unique_ptr<MetricEngine> metrics_;
    std::unique_ptr<ProcessActionCenter> actions_;
    /// Memory release.
    FakeMonitorServices monitorFakes_;
    /// The clean history the history sheet shows: empty, in the temporary data folder.
    std::shared_ptr<CleanHistoryStore> history_;
    std::unique_ptr<VMHarness> clean_;
    std::unique_ptr<SoftwareHarness> software_;
    std::unique_ptr<AnalyzeHarness> analyze_;
    std::unique_ptr<QQmlApplicationEngine> qml_;
    QQuickWindow* main_ = nullptr;
    QQuickWindow* settings_ = nullptr;
    QuickPage page_;

    QString language_, appearance_;
    bool cleanScanned_ = false, analyzeScanned_ = false, softwareLoaded_ = false;

    void ticks(int n) {
        const auto before = metricClock_->requested().size();
        metricClock_->allow(n);
        metricClock_->awaitWaits(before + std::size_t(n));
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(0);
        }
    }
    /// The language and the appearance of this row, set in place.
    void applyRow() {
        QFETCH(QString, language);
        QFETCH(QString, appearance);
        language_ = language;
        appearance_ = appearance;
        app_->model->set(Settings::appLanguage, language.toStdString());
        AppearanceController::apply(appearance);
        settle();
    }
    /// Shows the drop-down panel and checks it under `surface` (with `whole`, elided texts too); the
    /// panel's labels also keep to the reading direction where `direction` says so.
    void checkPanel(const QString& surface, QStringList& problems, bool whole, bool direction) {
        QQmlApplicationEngine engine;
        engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/Tray/TrayPanel.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto* panel = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QVERIFY(panel);
        panel->show();
        check(panel, surface, problems, whole);
        if (direction) checkDirection(panel, surface, "tileTitle", "tileBarFill", problems);
        panel->close();
    }
    /// Shows the desktop widget as cards and as a capsule and checks both, their surfaces named with
    /// `suffix`; the cards also keep to the reading direction where `direction` says so.
    void checkWidget(const QString& suffix, QStringList& problems, bool whole, bool direction) {
        for (const bool collapsed : {false, true}) {
            app_->store->set(Settings::desktopWidgetCollapsed.key(), collapsed);
            QQmlApplicationEngine engine;
            engine.load(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Nerul/DesktopWidget/DesktopWidgetWindow.qml")));
            QCOMPARE(engine.rootObjects().size(), 1);
            auto* widget = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
            QVERIFY(widget);
            widget->resize(collapsed ? QSize(380, 44) : QSize(660, 232));
            widget->show();
            const QString surface = (collapsed ? QStringLiteral("widget/capsule") : QStringLiteral("widget/cards")) + suffix;
            check(widget, surface, problems, whole);
            if (direction && !collapsed) checkDirection(widget, surface, "cardTitle", "cardBarFill", problems);
            widget->close();
        }
        app_->store->set(Settings::desktopWidgetCollapsed.key(), false);
    }
    /// Checks the window (with its open popups) and adds what it finds, under `surface`. With `whole`, an
    /// elided text is a fault too.
    void check(QQuickWindow* window, const QString& surface, QStringList& problems, bool whole = false) {
        settle();
        // Let the layouts settle: they lay out on polish, before a frame, and a wrapped text that a layout
        // narrowed asks for its new height only then.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        for (int frame = 0; frame < 10; ++frame) {
            window->grabWindow();
            QCoreApplication::processEvents();
        }
        LayoutCheck c;
        c.run(window->contentItem());
        for (const QString& p : std::as_const(c.problems))
            problems << QStringLiteral("[%1 %2] %3: %4").arg(language_, appearance_, surface, p);
        for (const QString& e : std::as_const(c.elided)) {
            const QString line =
                QStringLiteral("[%1 %2] %3: elided %4").arg(language_, appearance_, surface, e);
            if (whole)
                problems << line;
            else
                qDebug().noquote() << line;
        }
        if (const QString dir = qEnvironmentVariable("DOVREK_SCREENSHOT_DIR"); !dir.isEmpty())
            window->grabWindow().save(QStringLiteral("%1/layout-%2-%3-%4.png")
                                          .arg(dir, QString(surface).replace(u'/', u'-'), language_, appearance_));
    }
    static QRectF sceneRect(const QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    /// Where a one-line text paints in the scene: its content width at its effective alignment.
    static QRectF paintedText(const QQuickItem* text) {
        const qreal w = text->width();
        const qreal cw = std::min(text->property("contentWidth").toReal(), w);
        const int align = text->property("effectiveHorizontalAlignment").toInt();
        const qreal x = (align & Qt::AlignRight) ? w - cw : (align & Qt::AlignHCenter) ? (w - cw) / 2 : 0;
        return text->mapRectToScene(QRectF(x, 0, cw, text->height()));
    }
    /// In a right-to-left language the window is mirrored: each label (`title`) paints at the right of its
    /// row, and each bar's fill (`fill`) starts at the right end of its track; in the others, at the left.
    void checkDirection(QQuickWindow* window, const QString& surface, const char* title, const char* fill,
                        QStringList& problems) {
        const bool rtl = language_ == QLatin1String("ar");
        const auto titles = shownItems(window->contentItem(), QString::fromLatin1(title));
        const auto fills = shownItems(window->contentItem(), QString::fromLatin1(fill));
        if (titles.isEmpty() || fills.isEmpty())
            problems << QStringLiteral("[%1 %2] %3: no %4 or %5 shown")
                            .arg(language_, appearance_, surface, title, fill);
        for (const QQuickItem* t : titles) {
            const QRectF row = sceneRect(t->parentItem());
            const QRectF painted = paintedText(t);
            const bool right = painted.center().x() > row.center().x();
            if (right != rtl)
                problems << QStringLiteral("[%1 %2] %3: %4 paints at the %5 of its row (%6 in %7..%8)")
                                .arg(language_, appearance_, surface, LayoutCheck::describe(t),
                                     right ? "right" : "left")
                                .arg(painted.center().x(), 0, 'f', 0)
                                .arg(row.left(), 0, 'f', 0)
                                .arg(row.right(), 0, 'f', 0);
        }
        int partial = 0; // a full bar starts at both ends and shows nothing
        for (const QQuickItem* f : fills) {
            const QRectF track = sceneRect(f->parentItem());
            const QRectF bar = sceneRect(f);
            partial += bar.width() < track.width() - 1;
            const bool fromRight = std::abs(bar.right() - track.right()) < 1;
            const bool fromLeft = std::abs(bar.left() - track.left()) < 1;
            if (rtl ? !fromRight : !fromLeft)
                problems << QStringLiteral("[%1 %2] %3: a bar fills %4..%5 of its track %6..%7")
                                .arg(language_, appearance_, surface)
                                .arg(bar.left(), 0, 'f', 0)
                                .arg(bar.right(), 0, 'f', 0)
                                .arg(track.left(), 0, 'f', 0)
                                .arg(track.right(), 0, 'f', 0);
        }
        if (partial == 0)
            problems
                << QStringLiteral("[%1 %2] %3: no bar is partly filled").arg(language_, appearance_, surface);
    }
    /// In a mirrored window every text with room to spare in its box starts at the box's right, where the
    /// mirrored row's text begins: a left-to-right text too (an English text the language's table lacks, a
    /// name), which Qt would otherwise align by its own direction. A text centred or set to the row's end
    /// keeps its place, and a field's placeholder stands where the field's own text will.
    void checkStartSide(QQuickItem* root, const QString& surface, QStringList& problems) {
        if (language_ != QLatin1String("ar")) return;
        // Laid out as drawn: a wrapped text that a layout narrowed takes its lines on polish.
        for (int frame = 0; frame < 10; ++frame) {
            root->window()->grabWindow();
            QCoreApplication::processEvents();
        }
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (!item->isVisible() || item->opacity() <= 0.01) return;
            if (item->inherits("QQuickText") && !item->inherits("QQuickPlaceholderText") &&
                !item->property("text").toString().trimmed().isEmpty()) {
                const int set = item->property("horizontalAlignment").toInt();
                const int effective = item->property("effectiveHorizontalAlignment").toInt();
                const bool room = item->width() > item->property("contentWidth").toReal() + 2 ||
                                  item->property("lineCount").toInt() > 1;
                // Set or mirrored, a text starting at the leading end reads AlignRight here; one left at
                // AlignLeft on both counts follows its own left-to-right direction.
                if (room && set == Qt::AlignLeft && effective == Qt::AlignLeft)
                    problems << QStringLiteral("[%1 %2] %3: %4 %5 starts at the left of its box  [in %6]")
                                    .arg(language_, appearance_, surface, LayoutCheck::describe(item),
                                         LayoutCheck::where(item), LayoutCheck::path(item));
            }
            for (auto* child : item->childItems())
                walk(child);
        };
        walk(root);
    }
    /// Where a text item's characters paint, in reading order of the screen: line by line, left to right
    /// within a line; only the characters that draw a glyph, as the item's font and width lay them out.
    struct PaintedCharacter {
        int line;
        qreal x;
        int index;
    };
    static std::vector<PaintedCharacter> paintedCharacters(const QQuickItem* item) {
        const QString text = item->property("text").toString();
        QTextLayout layout(text, item->property("font").value<QFont>());
        QTextOption option;
        // The item's wrap modes are the text option's.
        option.setWrapMode(QTextOption::WrapMode(item->property("wrapMode").toInt()));
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(item->width());
        layout.endLayout();
        std::vector<PaintedCharacter> out;
        for (int i = 0; i < text.size(); ++i) {
            QRectF box;
            for (const QGlyphRun& run : layout.glyphRuns(i, 1))
                box |= run.boundingRect();
            if (!box.isEmpty())
                out.push_back({layout.lineForTextPosition(i).lineNumber(), box.center().x(), i});
        }
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.line != b.line ? a.line < b.line : a.x < b.x;
        });
        return out;
    }
    /// Why `piece` of the item's text does not read whole on screen: split over two lines, another character
    /// painted among its own, or (left to right) its characters out of their order; empty when it reads
    /// whole.
    static QString readsWhole(const QQuickItem* item, const QString& piece, bool leftToRight) {
        const QString text = item->property("text").toString();
        const auto at = text.indexOf(piece);
        if (at < 0) return QStringLiteral("has no \"%1\"").arg(piece);
        const auto painted = paintedCharacters(item);
        std::vector<std::size_t> own; // positions in the painted order
        for (std::size_t k = 0; k < painted.size(); ++k)
            if (painted[k].index >= at && painted[k].index < at + piece.size()) own.push_back(k);
        if (own.empty()) return QStringLiteral("paints nothing of \"%1\"").arg(piece);
        if (painted[own.front()].line != painted[own.back()].line)
            return QStringLiteral("breaks \"%1\" over two lines").arg(piece);
        if (own.back() - own.front() + 1 != own.size())
            return QStringLiteral("paints other characters inside \"%1\"").arg(piece);
        for (std::size_t k = 1; leftToRight && k < own.size(); ++k)
            if (painted[own[k]].index < painted[own[k - 1]].index)
                return QStringLiteral("paints \"%1\" out of its order").arg(piece);
        return {};
    }
    /// Whether every character of `first` paints before every one of `second` as a line of the language
    /// reads (from the right where `rtl`).
    static bool readsBefore(const QQuickItem* item, const QString& first, const QString& second, bool rtl) {
        const QString text = item->property("text").toString();
        const auto a = text.indexOf(first), b = text.indexOf(second);
        if (a < 0 || b < 0) return false;
        qreal lastOfFirst = rtl ? 1e9 : -1e9, firstOfSecond = rtl ? -1e9 : 1e9;
        for (const auto& c : paintedCharacters(item)) {
            if (c.index >= a && c.index < a + first.size())
                lastOfFirst = rtl ? std::min(lastOfFirst, c.x) : std::max(lastOfFirst, c.x);
            if (c.index >= b && c.index < b + second.size())
                firstOfSecond = rtl ? std::max(firstOfSecond, c.x) : std::min(firstOfSecond, c.x);
        }
        return rtl ? lastOfFirst > firstOfSecond : lastOfFirst < firstOfSecond;
    }
    /// Why `text` (a one-line text item) does not stand beside `mark` at the start of its row (the right of
    /// the mark in a mirrored row, its left otherwise): the gap between what it paints and the mark; empty
    /// when they are side by side.
    QString besideMark(const QQuickItem* text, const QQuickItem* mark) const {
        const bool rtl = language_ == QLatin1String("ar");
        const QRectF painted = paintedText(text);
        const QRectF icon = sceneRect(mark);
        const qreal gap = rtl ? icon.left() - painted.right() : painted.left() - icon.right();
        if (gap >= -1 && gap <= 12) return {};
        return QStringLiteral("%1 paints %2..%3, %4 px from its mark at %5..%6")
            .arg(LayoutCheck::describe(text))
            .arg(painted.left(), 0, 'f', 0)
            .arg(painted.right(), 0, 'f', 0)
            .arg(gap, 0, 'f', 0)
            .arg(icon.left(), 0, 'f', 0)
            .arg(icon.right(), 0, 'f', 0);
    }
    /// The scripts of the digits in `text`, by the code of their zero ("0", "٠").
    static QSet<char32_t> digitKinds(const QString& text) {
        QSet<char32_t> zeros;
        for (const QChar c : text)
            if (c.isDigit()) zeros.insert(c.unicode() - char32_t(c.digitValue()));
        return zeros;
    }
    static void rows() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        for (const char* l : languages)
            for (const char* a : appearances)
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(l, a))) << l << a;
    }
    static void verdict(const QStringList& problems) {
        for (const QString& p : problems)
            qInfo().noquote() << p;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 layout faults, listed above").arg(problems.size())));
    }
    QQuickItem* shown(const QString& name) { return page_.shown(name); }

private slots:
    void initTestCase() {
        optimize_ = std::make_unique<OptimizeHarness>();
        MemoryReading reading;
        reading.totalBytes = 32ULL << 30;
        reading.usedBytes = 9ULL << 30;
        reading.cachedBytes = 20'720'000'000ULL;
        reading.pressureLevel = 1;
        optimize_->memory->reading.set(reading);
        app_ = std::make_unique<TestAppModel>();
        app_->model->setSystemReduceMotion(true);
        app_->model->setOptimizeViewModel(optimize_->vm.release());

        // Settings.
        alerts_ = std::make_unique<AlertEngine>(app_->store, std::make_shared<FakeNotificationSink>(), Clock::system());
        SettingsPaneModel::Environment env;
        env.store = app_->store;
        env.alerts = alerts_.get();
        env.homePath = app_->home.path().toStdString();
        env.supportFolder = app_->home.filePath("data/Nerul").toStdString();
        SettingsPaneModel::setEnvironment(env);

        // The overview.
        const Date now = homeClock_->now();
        for (int i = 7; i >= 1; --i)
            journal_.push_back(record(i * 10, i % 2 ? OperationType::clean : OperationType::trash,
                                      i == 1 ? OperationOutcome::partial : OperationOutcome::completed, now));
        state_ = std::make_unique<AppState>([this] { return journal_; }, app_->store, homeClock_);
        HomeViewModel::Environment home;
        home.systemInfo = [] {
            SystemInfoProvider::Info info;
            info.model = "ThinkPad X1 Carbon Gen 11 (21HMCTO1WW)";
            info.modelIdentifier = "LENOVO 21HMCTO1WW";
            info.osName = "Debian GNU/Linux";
            info.osVersion = "12";
            info.osBuild = "bookworm";
            info.cpuBrand = "13th Gen Intel(R) Core(TM) i7-1365U";
            info.coreCount = 12;
            info.physicalMemoryGB = 31.2;
            info.uptimeSeconds = 1'090'060;
            return info;
        };
        home.state = state_.get();
        home.clock = homeClock_;
        home.attach = [](LiveMetrics&) {};
        HomeViewModel::setEnvironment(home);

        // The status page and its detail pages: a metric engine on fake sources.
        auto cpu = std::make_shared<FakeProcessorStats>();
        cpu->count.set(16);
        cpu->active.set(16);
        // Every tick a different load on each core, from idle to nearly full.
        std::vector<ProcessorTicks> load(16, {100, 0, 100, 800});
        for (int step = 0; step < 400; ++step) {
            cpu->ticks.queue(load);
            for (int i = 0; i < 16; ++i) {
                const auto busy = std::uint64_t(6 * i);
                auto& t = load[std::size_t(i)];
                t = {t.user + busy, t.system + 2, t.nice, t.idle + 98 - busy};
            }
        }
        cpu->ticks.set(load);
        auto memory = std::make_shared<FakeMemoryStats>();
        memory->reading.set(MemoryReading{9ULL << 30, 3ULL << 30, 512ULL << 20, 16ULL << 30, (1ULL << 30) + 1, 2});
        auto volumes = std::make_shared<FakeVolumeStats>();
        volumes->volumes.set({volume("/", "System", 0.62, false), volume("/media/me/BACKUP DRIVE 2TB", "BACKUP DRIVE 2TB", 0.95, true)});
        auto network = std::make_shared<FakeNetworkStats>();
        network->list.set(std::vector<InterfaceCounters>{{"enp0s31f6", false, 1'000'000, 200'000}});
        auto processes = std::make_shared<FakeProcessSampler>();
        std::vector<ProcessRecord> list;
        list.push_back({2001, "firefox-esr", 42.5, 1800, "alice", "/usr/lib/firefox-esr/firefox-esr", 10});
        list.push_back({2002, "gnome-software-service-with-a-long-name", 17.0, 900, "alice", "/usr/bin/gnome-software", 11});
        for (int i = 0; i < 12; ++i)
            list.push_back({3000 + i, "worker-" + std::to_string(i), 5.0 - i * 0.05, 40.0 + i, "alice", "/usr/bin/worker", 20});
        processes->records.set(list);
        auto processMemory = std::make_shared<FakeProcessMemorySampler>();
        processMemory->records.set({{2001, "firefox-esr", "/usr/lib/firefox-esr/firefox-esr", 1800ULL << 20, 1700ULL << 20, 96.0 * 1048576, true, 10}});
        auto processNetwork = std::make_shared<FakeProcessNetworkSampler>();
        processNetwork->records.set(std::vector<ProcessNetworkRecord>{{2001, "firefox-esr", 250'000, 12'000, 90'000'000, 4'000'000, true, 10}});
        MetricEngine::Sources s;
        s.processor = cpu;
        s.memory = memory;
        s.volumes = volumes;
        s.network = network;
        s.processes = processes;
        s.processMemory = processMemory;
        s.processNetwork = processNetwork;
        s.clock = metricClock_;
        s.settings = app_->store;
        metrics_ = std::make_unique<MetricEngine>(s);
        metrics_->start();
        metricClock_->awaitWaits(1);
        ticks(4);
        auto table = std::make_shared<FakeProcessTable>();
        actions_ = std::make_unique<ProcessActionCenter>(
            ProcessController(table, std::make_shared<FakeProcessControl>(table), metricClock_));
        MonitorViewModel::Services services = monitorFakes_.services(metrics_.get());
        services.actions = actions_.get();
        services.table = table;
        MonitorViewModel::setServices(services);
        history_ = std::make_shared<CleanHistoryStore>(
            app_->home.filePath("data/Nerul/clean-history.json").toStdString(),
            std::make_shared<FakeTrash>(app_->home.filePath("trash").toStdString()), Clock::system());
        CleanHistoryModel::setStore(history_);

        // Deep Clean, App Manager and Disk Analysis on scripted engines.
        clean_ = std::make_unique<VMHarness>();
        AppModel::setSharedCleanVM(clean_->vm.get());
        software_ = std::make_unique<SoftwareHarness>();
        AppModel::setSharedSoftwareVM(software_->vm.get());
        {
            auto& e = *software_->engine;
            std::lock_guard g(e.m);
            e.desktop = {{"org.example.Editor", "46.2", "47.0.1-beta", AppSource::flatpak, {}}};
            LoginItemRecord agent;
            agent.id = "sync";
            agent.label = "org.cloud.SyncAgentWithAVeryLongIdentifier";
            agent.program = "/usr/bin/cloud-sync --background --start-minimized --log-level=warning";
            agent.origin = LoginItemOrigin::thirdParty;
            agent.kind = LoginItemKind::loginItem;
            agent.format = LoginItemFormat::desktopEntry;
            LoginItemRecord off = agent;
            off.id = "updater";
            off.label = "com.vendor.Updater";
            off.disabled = true;
            off.kind = LoginItemKind::launchAgent;
            e.login = {agent, off};
            e.leftovers = {leftover(app_->home.filePath(".cache/org.gone.Player").toStdString(), 340'000'000, 0.95, "org.gone.Player"),
                           leftover(app_->home.filePath(".config/org.gone.Player").toStdString(), 24'000, 0.7, "org.gone.Player",
                                    ResidualKind::preferences)};
        }
        analyze_ = std::make_unique<AnalyzeHarness>();
        VolumeResources fixed;
        fixed.isLocal = true;
        fixed.isInternal = true;
        analyze_->volumes->volumes.set({{"/", fixed}, {"/mnt/backup", fixed}});
        analyze_->volumes->setStats("/", FileSystemStats{250'000'000, 80'000'000, 60'000'000, 4096});
        analyze_->volumes->setStats("/mnt/backup", FileSystemStats{500'000'000, 20'000'000, 20'000'000, 4096});
        app_->model->setAnalyzeViewModel(analyze_->vm.get());

        // The drop-down panel's snapshot.
        TrayPanelModel::setSnapshotForTesting(panelSnapshot());

        AppearanceController::apply("light");
        qml_ = std::make_unique<QQmlApplicationEngine>();
        QVERIFY(page_.loadMain(*qml_, QuickPage::Sheets::overlay, false));
        main_ = page_.window;
        settings_ = qobject_cast<QQuickWindow*>(WindowManager::shared().settingsWindow());
        QVERIFY(settings_);
    }
    void cleanupTestCase() {
        app_->model->set(Settings::appLanguage, "en");
        qml_.reset();
        TrayPanelModel::setSnapshotForTesting(std::nullopt);
        MonitorViewModel::setServices({});
        metrics_->stop();
        metrics_.reset();
        AppModel::setSharedCleanVM(nullptr);
        AppModel::setSharedSoftwareVM(nullptr);
        HomeViewModel::setEnvironment({});
        SettingsPaneModel::setEnvironment({});
        CleanHistoryModel::setStore(nullptr);
    }
    void init() { QTest::failOnWarning(anyWarningButPlatformNoise()); }

    void settingsPanes_data() { rows(); }
    void settingsPanes() {
        applyRow();
        // Every optional row shown: the widget's opacity, the alert blocks, a protected path of the user's.
        app_->model->set(Settings::enableDesktopWidget, true);
        alerts_->setGlobalEnabled(true);
        // Every metric in the tray's preview: its widest row of cells.
        app_->model->set(Settings::menuBarMetric,
                         std::vector<std::string>{"cpu", "memory", "disk", "temperature", "battery", "fan",
                                                  "network", "gpu"});
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings_));
        QStringList problems;
        for (const char* raw : {"general", "clean", "status", "menuBar", "alerts", "privacy"}) {
            settings_->setProperty("selected", QString::fromLatin1(raw));
            QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:") + raw));
            // The pane's whole height: the layout check follows the scroll view's content, top to bottom.
            check(settings_, QStringLiteral("settings/") + raw, problems);
        }
        // The preview's emblem keeps clear of its cells in every language.
        settings_->setProperty("selected", QStringLiteral("menuBar"));
        QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:menuBar")));
        settle();
        auto* emblem = shownItem(settings_->contentItem(), QStringLiteral("previewEmblem"));
        QVERIFY(emblem);
        const auto cells = shownItems(settings_->contentItem(), QStringLiteral("previewCell"));
        QCOMPARE(cells.size(), 8);
        for (const QQuickItem* cell : cells)
            if (const QRectF both = sceneRect(emblem) & sceneRect(cell); !both.isEmpty())
                problems << QStringLiteral(
                                "[%1 %2] settings/menuBar: the preview's emblem overlaps a cell by %3")
                                .arg(language_, appearance_)
                                .arg(both.width());
        settings_->close();
        app_->model->set(Settings::menuBarMetric, Settings::menuBarMetric.defaultValueOf());
        app_->model->set(Settings::enableDesktopWidget, false);
        verdict(problems);
    }

    void dropDownPanel_data() { rows(); }
    void dropDownPanel() {
        applyRow();
        QStringList problems;
        checkPanel(QStringLiteral("panel"), problems, false, true);
        verdict(problems);
    }

    void desktopWidget_data() { rows(); }
    void desktopWidget() {
        applyRow();
        QStringList problems;
        checkWidget(QString(), problems, false, true);
        verdict(problems);
    }

    // On a machine without sensors, fans, battery or graphics figures the panel's tiles and the widget's
    // cards and capsule read whole: no text there is cut short, in English and mirrored in Arabic.
    void bareMachineReadsWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        for (const char* l : {"en", "ja", "ar"})
            QTest::newRow(qPrintable(QStringLiteral("%1-light").arg(l))) << l << "light";
    }
    void bareMachineReadsWhole() {
        applyRow();
        TrayPanelModel::setSnapshotForTesting(bareSnapshot());
        // Under an Arabic locale the desktop's default face here is DejaVu Sans, wider than the Latin
        // default: the row draws with it, as the real window does.
        const QFont font = QGuiApplication::font();
        if (language_ == QLatin1String("ar")) {
            QFont arabic = font;
            arabic.setFamily(QStringLiteral("DejaVu Sans"));
            QGuiApplication::setFont(arabic);
        }
        const auto restore = qScopeGuard([font] {
            TrayPanelModel::setSnapshotForTesting(panelSnapshot());
            QGuiApplication::setFont(font);
        });
        QStringList problems;
        checkPanel(QStringLiteral("panel/bare"), problems, true, false);
        checkWidget(QStringLiteral("/bare"), problems, true, false);
        verdict(problems);
    }

    void pages_data() { rows(); }
    void pages() {
        applyRow();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        QStringList problems;

        app_->model->setPage(QStringLiteral("home"));
        QTRY_VERIFY(shown("page:home"));
        auto* home = shown("page:home")->findChild<HomeViewModel*>("homeVM");
        QVERIFY(home);
        home->present(panelSnapshot());
        check(main_, "home", problems);
        // The quick actions read whole at the window's opening size: their lines wrap, never cut.
        const auto details = shownItems(shown("page:home"), QStringLiteral("quickActionDetail"));
        if (details.isEmpty())
            problems << QStringLiteral("[%1 %2] home: no quick action").arg(language_, appearance_);
        for (const QQuickItem* detail : details)
            if (detail->property("truncated").toBool() || detail->property("elide").toInt() != Qt::ElideNone)
                problems << QStringLiteral("[%1 %2] home: %3 is cut")
                                .arg(language_, appearance_, LayoutCheck::describe(detail));

        app_->model->setPage(QStringLiteral("status"));
        QTRY_VERIFY(shown("statusPage"));
        ticks(2);
        auto* status = shown("statusPage")->findChild<MonitorViewModel*>();
        QVERIFY(status);
        status->setPerCore(true);
        QTRY_VERIFY(shown("perCoreCard"));
        check(main_, "status", problems);
        status->setPerCore(false);
        for (auto [sub, name] : {std::pair{AppModel::SubPage::memory, "memoryDetailPage"},
                                 std::pair{AppModel::SubPage::network, "networkDetailPage"},
                                 std::pair{AppModel::SubPage::processes, "processDetailPage"}}) {
            app_->model->openSub(sub);
            QTRY_VERIFY2(shown(name), name);
            ticks(2);
            check(main_, QStringLiteral("status/") + name, problems);
        }
        app_->model->closeSub();

        app_->model->setPage(QStringLiteral("clean"));
        QTRY_VERIFY(shown("page:clean"));
        if (!cleanScanned_) {
            check(main_, "clean/idle", problems);
            const std::string home = app_->home.path().toStdString();
            std::vector<FileItem> caches{
                makeItem(home + "/.cache/com.example.editor/data.bin", 184'000'000, RiskTier::regenerable, "Editor"),
                makeItem(home + "/.cache/google-chrome/Default/Cache/index", 20'720'000'000, RiskTier::regenerable, "Google Chrome")};
            auto npm = makeItem(home + "/.npm/_cacache/index-v5/aa", 861'000'000, RiskTier::expensive, "npm");
            auto keys = makeItem(home + "/.local/share/app/keys.db", 1'000, RiskTier::irreplaceable, "App");
            QVERIFY(clean_->scanTo(makeResult({makeCandidate("usercache", caches), makeCandidate("pkgcache", {npm}, RiskTier::expensive),
                                               makeCandidate("logs", {keys}, RiskTier::irreplaceable)},
                                              4)));
            cleanScanned_ = true;
        }
        QTRY_VERIFY(shown("cleanResults"));
        check(main_, "clean/results", problems);
        // The clean page's sheets: an item's detail, the confirmation and the history.
        for (int row = 0; row < 3; ++row) {
            clean_->vm->openDetail(row);
            QTRY_VERIFY(clean_->vm->hasDetail());
            check(main_, QStringLiteral("clean/detail%1").arg(row), problems);
            clean_->vm->closeDetail();
            QTRY_VERIFY(!clean_->vm->hasDetail());
        }
        auto* cleanPage = shown("page:clean");
        for (const char* sheet : {"showConfirm", "showHistory"}) {
            cleanPage->setProperty(sheet, true);
            settle();
            check(main_, QStringLiteral("clean/") + sheet, problems);
            cleanPage->setProperty(sheet, false);
        }
        settle();

        app_->model->setPage(QStringLiteral("analyze"));
        QTRY_VERIFY(shown("page:analyze"));
        if (!analyzeScanned_) {
            check(main_, "analyze/volumes", problems);
            QVERIFY(analyze_->scanTo(sampleTree(analyze_->path("Home"))));
            analyzeScanned_ = true;
        }
        check(main_, "analyze/tree", problems);

        app_->model->setPage(QStringLiteral("software"));
        QTRY_VERIFY(shown("page:software"));
        if (!softwareLoaded_) {
            software_->loadWith(inventory());
            software_->vm->loadLoginItems();
            software_->vm->loadLeftovers();
            software_->vm->checkUpdates();
            softwareLoaded_ = true;
        }
        software_->vm->selectRow(0);
        QTRY_VERIFY(software_->vm->hasSelection());
        check(main_, "software/detail", problems);
        software_->vm->closeDetail();
        for (const char* tab : {"apps", "updates", "loginItems", "leftovers"}) {
            software_->vm->setTabName(QString::fromLatin1(tab));
            settle();
            check(main_, QStringLiteral("software/") + tab, problems);
        }
        software_->vm->setTabName("apps");

        app_->model->setPage(QStringLiteral("optimize"));
        QTRY_VERIFY(shown("page:optimize"));
        check(main_, "optimize", problems);
        verdict(problems);
    }

    // The disk analysis page's duplicate sheet from its first opening on (Done at the header's end, the
    // empty state in the middle of the sheet with its text inside it), and the treemap's hover card with the
    // pointer near the panel's bottom end corner (the card keeps off the tiles there).
    void analyzeDuplicateSheetAndHoverCard_data() { rows(); }
    void analyzeDuplicateSheetAndHoverCard() {
        applyRow();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        QStringList problems;
        const auto fault = [&](const QString& what) {
            problems << QStringLiteral("[%1 %2] %3").arg(language_, appearance_, what);
        };
        const bool rtl = language_ == QLatin1String("ar");
        app_->model->setPage(QStringLiteral("analyze"));
        QTRY_VERIFY(shown("page:analyze"));
        if (!analyzeScanned_) {
            QVERIFY(analyze_->scanTo(sampleTree(analyze_->path("Home"))));
            analyzeScanned_ = true;
        }
        auto& vm = *analyze_->vm;
        vm.goToRoot();
        vm.setColumnMode(false);
        vm.setVisualMode(true);

        auto* grid = qobject_cast<TreemapGridItem*>(shown("analyzeTreemap"));
        QVERIFY(grid);
        QTRY_VERIFY(grid->tileCount() > 0);
        for (const QPointF at : {QPointF(rtl ? 6 : grid->width() - 6, grid->height() - 6),
                                 QPointF(grid->width() / 2, grid->height() - 6)}) {
            grid->pointerMoved(at);
            QTRY_VERIFY(shown("analyzeHoverCard"));
            settle();
            const QRectF card = sceneRect(shown("analyzeHoverCard"));
            const QPointF pointer = grid->mapToScene(at);
            // Not over the pointer, nor over the tiles within 40 points of it.
            if (card.adjusted(-40, -40, 40, 40).contains(pointer))
                fault(QStringLiteral(
                          "analyze/hoverCard: the card %1,%2 %3×%4 covers the pointer's corner %5,%6")
                          .arg(card.x())
                          .arg(card.y())
                          .arg(card.width())
                          .arg(card.height())
                          .arg(pointer.x())
                          .arg(pointer.y()));
            check(main_, "analyze/hoverCard", problems);
        }
        grid->pointerMoved(std::nullopt);

        // A search that finds nothing: the sheet opens with it and shows its empty state afterwards.
        vm.startFindingDuplicates();
        QTRY_VERIFY(page_.opened("duplicateFinderSheet"));
        QVERIFY(analyze_->pushDuplicates({DuplicateFindEvents::Started{0}}));
        QVERIFY(analyze_->finishDuplicates());
        QTRY_VERIFY(shown("duplicateDone"));
        QTRY_VERIFY(shown("duplicateNone"));
        check(main_, "analyze/duplicatesNone", problems);
        auto* sheet = qobject_cast<QQuickItem*>(
            page_.popup("duplicateFinderSheet")->property("contentItem").value<QObject*>());
        QVERIFY(sheet);
        const QRectF box = sceneRect(sheet);
        const QRectF done = sceneRect(shown("duplicateDone"));
        const QRectF title = paintedText(shown("duplicateTitle"));
        if (done.intersects(title))
            fault(QStringLiteral("analyze/duplicates: Done %1..%2 lies over the title %3..%4")
                      .arg(done.left())
                      .arg(done.right())
                      .arg(title.left())
                      .arg(title.right()));
        // Done sits at the header's end: the right in a left-to-right language, the left in Arabic.
        const double endGap = rtl ? done.left() - box.left() : box.right() - done.right();
        if (endGap > 40)
            fault(QStringLiteral("analyze/duplicates: Done is %1 points from the header's end").arg(endGap));
        const QRectF none = sceneRect(shown("duplicateNone"));
        const QRectF body = paintedText(shown("duplicateNoneBody"));
        if (std::abs(none.center().x() - box.center().x()) > 2 ||
            std::abs(body.center().x() - box.center().x()) > 2)
            fault(QStringLiteral("analyze/duplicates: the empty state is not centred (%1 and %2 in %3)")
                      .arg(none.center().x())
                      .arg(body.center().x())
                      .arg(box.center().x()));
        if (!box.contains(body))
            fault(QStringLiteral("analyze/duplicates: the empty state's text runs out of the sheet"));
        QMetaObject::invokeMethod(shown("duplicateDone"), "clicked");
        QTRY_VERIFY(!page_.opened("duplicateFinderSheet"));
        verdict(problems);
    }

    // Each settings pane opens at its top: after the cleaning pane was scrolled to its end, the alerts pane
    // shows its title and its master switch.
    void settingsPaneOpensAtTop_data() { rows(); }
    void settingsPaneOpensAtTop() {
        applyRow();
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings_));
        settings_->setProperty("selected", QStringLiteral("clean"));
        QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:clean")));
        settle();
        auto* detail = shownItem(settings_->contentItem(), QStringLiteral("settingsDetail"));
        QVERIFY(detail);
        auto* flick = detail->property("contentItem").value<QQuickItem*>();
        QVERIFY(flick);
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        QVERIFY2(end > 100, "the cleaning pane is taller than its view");
        flick->setProperty("contentY", end);
        settle();
        settings_->setProperty("selected", QStringLiteral("alerts"));
        QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:alerts")));
        settle();
        const QRectF view = sceneRect(detail);
        for (const char* name : {"paneTitle", "alertsSwitch"}) {
            auto* item = shownItem(settings_->contentItem(), QString::fromLatin1(name));
            QVERIFY2(item, name);
            QVERIFY2(view.contains(sceneRect(item)),
                     qPrintable(QStringLiteral("%1 %2 lies outside the pane's view %3,%4 %5x%6")
                                    .arg(name, LayoutCheck::where(item))
                                    .arg(view.x())
                                    .arg(view.y())
                                    .arg(view.width())
                                    .arg(view.height())));
        }
        settings_->close();
    }

    // Why items stayed behind after a clean reads whole: each reason of a skipped, failed or changed item
    // wraps inside its row, and in Arabic starts at the row's right like the item's name.
    void cleanOutcome_data() { rows(); }
    void cleanOutcome() {
        applyRow();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        app_->model->setPage(QStringLiteral("clean"));
        QTRY_VERIFY(shown("page:clean"));
        const std::string home = app_->home.path().toStdString();
        std::vector<FileItem> items;
        for (const char* name : {"data.bin", "index", "thumbnails-of-the-holiday-pictures", "report.log"})
            items.push_back(makeItem(home + "/.cache/com.example.editor/" + name, 184'000'000));
        QVERIFY(clean_->scanTo(makeResult({makeCandidate("usercache", items)})));
        clean_->vm->selectAll();
        // The reasons as the removal gives them, in the interface language.
        CleanResult result;
        result.removedCount = 1;
        result.freedBytes = 184'000'000;
        result.skipped = {{"data.bin", L10n::tr("clean.protectReason.inUse")},
                          {"index", L10n::tr("clean.result.missing")}};
        result.failed = {
            {"report.log", "Operation failed: Permission denied (/home/alice/.cache/com.example.editor)"}};
        const std::string changed = "thumbnails-of-the-holiday-pictures";
        result.changedBeforeExecution = {{changed, formatText(L10n::tr("error.revalidation"), {changed})}};
        clean_->engine->onExecute =
            [result](const std::vector<FileItem>&, DeletionMode, const CleanEngine::Progress&,
                     std::stop_token) -> Expected<CleanResult, AppError> { return result; };
        clean_->vm->confirmAndExecute(QStringLiteral("trash"));
        QTRY_VERIFY(shown("cleanDone"));
        QStringList problems;
        check(main_, "clean/done", problems);
        checkStartSide(shown("cleanDone"), "clean/done", problems);
        QStringList reasons;
        for (const auto* list : {&result.skipped, &result.failed, &result.changedBeforeExecution})
            for (const auto& entry : *list)
                reasons << QString::fromStdString(entry.reason);
        const auto shownReasons = shownItems(shown("cleanDone"), QStringLiteral("outcomeReason"));
        QCOMPARE(shownReasons.size(), reasons.size());
        for (const QQuickItem* reason : shownReasons) {
            const QString text = reason->property("text").toString();
            QVERIFY2(reasons.contains(text), qPrintable(text));
            if (reason->property("truncated").toBool() || reason->property("elide").toInt() != Qt::ElideNone)
                problems << QStringLiteral("[%1 %2] clean/done: %3 is cut")
                                .arg(language_, appearance_, LayoutCheck::describe(reason));
            // Inside its box, from one side to the other.
            QQuickItem* box = reason->parentItem();
            while (box && !box->objectName().startsWith(QLatin1String("outcome:")))
                box = box->parentItem();
            QVERIFY(box);
            if (!sceneRect(box).contains(sceneRect(reason)))
                problems << QStringLiteral("[%1 %2] clean/done: %3 %4 runs out of its box %5")
                                .arg(language_, appearance_, LayoutCheck::describe(reason),
                                     LayoutCheck::where(reason), LayoutCheck::where(box));
        }
        clean_->engine->onExecute = {};
        clean_->vm->showResultsOrIdle();
        verdict(problems);
    }

    // In Arabic a text that the language's table lacks, or a name, starts where its mirrored row's text
    // begins: on every settings pane (the pane's title beside its symbol), on the clean page's results and
    // on the system tuning page (the names of the tasks not available here).
    void mirroredRows_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        QTest::newRow("ar-light") << "ar"
                                  << "light";
    }
    void mirroredRows() {
        applyRow();
        QStringList problems;
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings_));
        for (const char* raw : {"general", "clean", "status", "menuBar", "alerts", "privacy"}) {
            settings_->setProperty("selected", QString::fromLatin1(raw));
            QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:") + raw));
            checkStartSide(settings_->contentItem(), QStringLiteral("settings/") + raw, problems);
        }
        settings_->close();
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));
        app_->model->setPage(QStringLiteral("optimize"));
        QTRY_VERIFY(shown("page:optimize"));
        QTRY_VERIFY(shown("optimizeUnavailable"));
        // A task's details open too: their English lines start beside their marks.
        QQuickItem* info = nullptr;
        std::function<void(QQuickItem*)> findInfo = [&](QQuickItem* item) {
            if (info || !item->isVisible()) return;
            if (item->objectName().startsWith(QLatin1String("taskInfo:"))) info = item;
            for (auto* child : item->childItems())
                findInfo(child);
        };
        findInfo(shown("page:optimize"));
        QVERIFY(info);
        QMetaObject::invokeMethod(info, "clicked");
        QTRY_VERIFY(shown("taskDetailText"));
        checkStartSide(shown("page:optimize"), "optimize", problems);
        app_->model->setPage(QStringLiteral("clean"));
        QTRY_VERIFY(shown("page:clean"));
        const std::string home = app_->home.path().toStdString();
        QVERIFY(clean_->scanTo(makeResult(
            {makeCandidate("usercache", {makeItem(home + "/.cache/google-chrome/Default/Cache/index",
                                                  11'700'000, RiskTier::regenerable, "Google Chrome")})},
            2)));
        QTRY_VERIFY(shown("cleanResults"));
        checkStartSide(shown("cleanResults"), "clean/results", problems);
        verdict(problems);
    }

    // Names, paths and figures read whole. The column browser cuts a row's name at its end; the empty
    // leftovers tab never breaks a place inside itself; "/tmp" reads left to right in the cleaning pane's
    // sentence; the duplicate sheet's footer reads its count, then its size, in one kind of digits; and in
    // Arabic the names in the column browser and in Deep Clean's item sheet start beside their icons.
    void namesPathsAndFiguresReadWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("appearance");
        for (const char* l : {"en", "ar"})
            QTest::newRow(l) << l << "light";
    }
    void namesPathsAndFiguresReadWhole() {
        applyRow();
        QStringList problems;
        const auto fault = [&](const QString& what) {
            problems << QStringLiteral("[%1 %2] %3").arg(language_, appearance_, what);
        };
        main_->show();
        QVERIFY(QTest::qWaitForWindowExposed(main_));

        // A folder of small files and links beside two files, one with a long name.
        app_->model->setPage(QStringLiteral("analyze"));
        QTRY_VERIFY(shown("page:analyze"));
        auto root = FileNode::makeRoot(analyze_->path("Columns"));
        FileNode* mixed = folder(root.get(), "mixed");
        mixed->setSize(4'096 + 200 * 4'096 + 20 * 4'096);
        mixed->setFileCount(200);
        mixed->setLinkCount(20);
        FileNode* keep = file(mixed, "recording-of-the-meeting-with-the-whole-team.mp4", 1'000'000);
        file(mixed, "big.bin", 2'000'000);
        FileNode* copy1 = file(root.get(), "copy-1.mp4", 1'000'000);
        FileNode* copy2 = file(root.get(), "copy-2.mp4", 1'000'000);
        QVERIFY(analyze_->scanTo(root));
        analyzeScanned_ = false; // the other tests scan their own tree again
        auto& vm = *analyze_->vm;
        vm.setVisualMode(false);
        vm.setColumnMode(true);
        vm.drill(mixed);
        QTRY_VERIFY(shown("col_1"));
        check(main_, "analyze/columns", problems);
        int cut = 0;
        for (const QQuickItem* name :
             shownItems(shown("analyzeColumnBrowser"), QStringLiteral("columnRowName"))) {
            if (!name->property("truncated").toBool()) continue;
            ++cut;
            if (name->property("elide").toInt() != Qt::ElideRight)
                fault(QStringLiteral("analyze/columns: %1 is not cut at its end")
                          .arg(LayoutCheck::describe(name)));
        }
        if (cut == 0) fault(QStringLiteral("analyze/columns: no row name is long enough to be cut"));
        checkStartSide(shown("analyzeColumnBrowser"), "analyze/columns", problems);

        // The footer of the duplicate sheet.
        vm.startFindingDuplicates();
        QTRY_VERIFY(page_.opened("duplicateFinderSheet"));
        const DuplicateGroup group{"1:aa", 1'000'000, keep->shared(), {copy1->shared(), copy2->shared()}};
        QVERIFY(
            analyze_->pushDuplicates({DuplicateFindEvents::Started{4}, DuplicateFindEvents::GroupFound{group},
                                      DuplicateFindEvents::Completed{{group}, 4, 0}}));
        QVERIFY(analyze_->finishDuplicates());
        QTRY_VERIFY(shown("duplicateSummary"));
        check(main_, "analyze/duplicates", problems);
        const QQuickItem* summary = shown("duplicateSummary");
        const QString footer = summary->property("text").toString();
        const QString count = vm.duplicateGroupCountText();
        const QString size = QRegularExpression(QStringLiteral(R"(\p{Nd}[\p{Nd}.\x{066B}]* [KMGT]?B)"))
                                 .match(footer)
                                 .captured();
        if (digitKinds(footer).size() != 1)
            fault(QStringLiteral("analyze/duplicates: the footer \"%1\" mixes digits").arg(footer));
        for (const auto& [piece, ltr] : {std::pair{count, false}, std::pair{size, true}})
            if (const QString why = readsWhole(summary, piece, ltr); !why.isEmpty())
                fault(QStringLiteral("analyze/duplicates: the footer \"%1\" %2").arg(footer, why));
        const bool rtl = language_ == QLatin1String("ar");
        if (!readsBefore(summary, count, size, rtl))
            fault(QStringLiteral(
                      "analyze/duplicates: the footer \"%1\" does not read its count before its size")
                      .arg(footer));
        // The header's figure takes the footer's digits.
        const QString header = shown("duplicateWasted")->property("text").toString();
        if (digitKinds(header) != digitKinds(footer))
            fault(QStringLiteral(
                      "analyze/duplicates: the header's \"%1\" and the footer's \"%2\" take other digits")
                      .arg(header, footer));
        // Each copy's path stands beside its mark.
        const auto copyPaths = shownItems(shown("duplicateGroups"), QStringLiteral("duplicateCopyPath"));
        if (copyPaths.size() != 2)
            fault(QStringLiteral("analyze/duplicates: %1 copies listed").arg(copyPaths.size()));
        for (const QQuickItem* path : copyPaths)
            if (const QString why = besideMark(path, path->parentItem()->childItems().first());
                !why.isEmpty())
                fault(QStringLiteral("analyze/duplicates: %1").arg(why));
        QMetaObject::invokeMethod(shown("duplicateDone"), "clicked");
        QTRY_VERIFY(!page_.opened("duplicateFinderSheet"));
        vm.setColumnMode(false);

        // The folder chooser: each folder's name beside its icon.
        QVERIFY(QDir(analyze_->home.path()).mkpath(QStringLiteral("Pictures of the holidays")));
        vm.changeDisk();
        QTRY_VERIFY(shown("analyzeVolumePicker"));
        QMetaObject::invokeMethod(shown("analyzePickFolder"), "clicked");
        QTRY_VERIFY(page_.opened("analyzeFolderDialog"));
        QTRY_VERIFY(shown("analyzeFolderList") &&
                    !shownItems(shown("analyzeFolderList"), QStringLiteral("analyzeFolderName")).isEmpty());
        check(main_, "analyze/folders", problems);
        for (const QQuickItem* name :
             shownItems(shown("analyzeFolderList"), QStringLiteral("analyzeFolderName")))
            if (const QString why = besideMark(name, name->parentItem()->childItems().first());
                !why.isEmpty())
                fault(QStringLiteral("analyze/folders: %1").arg(why));
        QMetaObject::invokeMethod(shown("analyzeFolderCancel"), "clicked");
        QTRY_VERIFY(!page_.opened("analyzeFolderDialog"));

        // The empty leftovers tab names where it looked.
        app_->model->setPage(QStringLiteral("software"));
        QTRY_VERIFY(shown("page:software"));
        std::vector<std::string> places;
        {
            auto& e = *software_->engine;
            std::lock_guard g(e.m);
            e.leftovers.clear();
            places = e.places;
        }
        // Cleaned on their tab: its list lets go of its rows as they leave.
        software_->vm->setTabName("leftovers");
        QTRY_VERIFY(!software_->vm->loadingLeftovers());
        settle();
        if (software_->vm->leftoverCount() > 0) {
            software_->vm->selectAllLeftovers();
            software_->vm->cleanSelectedLeftovers();
        }
        QTRY_COMPARE(software_->vm->leftoverCount(), 0);
        QTRY_VERIFY(shown("leftoversEmpty"));
        check(main_, "software/leftoversEmpty", problems);
        const QQuickItem* where = shownItem(shown("leftoversEmpty"), QStringLiteral("stateMessage"));
        QVERIFY(where);
        const QString message = where->property("text").toString();
        // No line may break inside a place at any width: no break falls between two of its characters.
        QString plain;
        QList<qsizetype> shownAt; // where each character of `plain` stands in `message`
        for (qsizetype i = 0; i < message.size(); ++i)
            if (message[i] != QChar(0x2060)) {
                plain += message[i];
                shownAt << i;
            }
        for (const std::string& raw : places) {
            const QString place = QString::fromStdString(raw);
            const auto at = plain.indexOf(place);
            if (at < 0) {
                fault(QStringLiteral("software/leftoversEmpty: \"%1\" does not name %2").arg(message, place));
                continue;
            }
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, message);
            breaks.setPosition(shownAt[at]);
            const qsizetype next = breaks.toNextBoundary();
            if (next >= 0 && next <= shownAt[at + place.size() - 1])
                fault(QStringLiteral("software/leftoversEmpty: a line may break inside %1 (after \"%2\")")
                          .arg(place, message.mid(shownAt[at], next - shownAt[at])));
            if (const QString why = readsWhole(
                    where, message.mid(shownAt[at], shownAt[at + place.size() - 1] - shownAt[at] + 1), true);
                !why.isEmpty())
                fault(QStringLiteral("software/leftoversEmpty: the message %1").arg(why));
        }
        software_->vm->setTabName("apps");

        // "/tmp" in the cleaning pane's sentence.
        WindowManager::shared().openSettingsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(settings_));
        settings_->setProperty("selected", QStringLiteral("clean"));
        QTRY_VERIFY(shownItem(settings_->contentItem(), QStringLiteral("pane:clean")));
        settle();
        const QQuickItem* intro = shownItem(settings_->contentItem(), QStringLiteral("protectedIntro"));
        QVERIFY(intro);
        if (const QString why = readsWhole(intro, QStringLiteral("/tmp"), true); !why.isEmpty())
            fault(QStringLiteral("settings/clean: the protected paths' sentence %1").arg(why));
        // Each protected path comes after its bullet, beside it.
        const auto lines = shownItems(settings_->contentItem(), QStringLiteral("protectedLine"));
        if (lines.isEmpty()) fault(QStringLiteral("settings/clean: no protected path listed"));
        for (const QQuickItem* line : lines) {
            const QQuickItem* path =
                shownItem(const_cast<QQuickItem*>(line), QStringLiteral("protectedLinePath"));
            QVERIFY(path);
            if (const QString why = besideMark(path, line->childItems().first()); !why.isEmpty())
                fault(QStringLiteral("settings/clean: %1").arg(why));
        }
        settings_->close();

        // Deep Clean's item sheet.
        app_->model->setPage(QStringLiteral("clean"));
        QTRY_VERIFY(shown("page:clean"));
        const std::string home = app_->home.path().toStdString();
        QVERIFY(clean_->scanTo(makeResult(
            {makeCandidate("usercache", {makeItem(home + "/.cache/com.example.editor/thumbnails", 184'000'000,
                                                  RiskTier::regenerable, "com.example.editor"),
                                         makeItem(home + "/.cache/org.sample.Viewer/index.db", 800'000,
                                                  RiskTier::regenerable, "org.sample.Viewer")})},
            2)));
        cleanScanned_ = false;
        clean_->vm->openDetail(0);
        QTRY_VERIFY(shown("detailList"));
        check(main_, "clean/detail", problems);
        checkStartSide(shown("detailList")->parentItem(), "clean/detail", problems);
        clean_->vm->closeDetail();
        QTRY_VERIFY(!clean_->vm->hasDetail());

        // The windows' titles carry no direction marks, which a task bar would draw as stray glyphs.
        for (const QQuickWindow* window : {main_, settings_})
            for (const QChar c : window->title())
                if ((c.unicode() >= 0x2066 && c.unicode() <= 0x2069) || c.unicode() == 0x200E ||
                    c.unicode() == 0x200F)
                    fault(QStringLiteral("the title \"%1\" holds U+%2")
                              .arg(window->title())
                              .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        verdict(problems);
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_Layout.moc"
