// First, before any Qt header defines the "emit" keyword: the alert engine's change signal has a member of
// that name.
#include "Monitor/AlertEngine.h"

#include "App/Tray/TrayPanelModel.h"

#include "App/Shell/AppLifecycle.h"
#include "App/Shell/AppModel.h"
#include "App/Monitor/LiveMetrics.h"
#include "App/Shell/WindowManager.h"
#include "App/Design/QtText.h"
#include "Core/NotificationCenter.h"
#include "Core/SettingsStore.h"
#include "App/Tray/MenuBarController.h"
#include "App/DesktopWidget/DesktopWidgetRules.h"
#include "App/Tray/TrayRules.h"
#include "Monitor/MetricEngine.h"
#include "Core/SettingsKeys.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

namespace nerul {

namespace {

// One override shared by all models in the process. It is a function-local static, so it is built
// on first use, and it is returned by reference so that the setter can replace it in place.
std::optional<MetricSnapshot>& testSnapshot() {
    static std::optional<MetricSnapshot> snapshot;
    return snapshot;
}

} // namespace

void TrayPanelModel::setSnapshotForTesting(std::optional<MetricSnapshot> snapshot) {
    // No signal goes out here, so a view already on screen keeps its old figures until the next
    // `changed`. Passing nullopt hands the readers back to the engine's snapshot.
    testSnapshot() = std::move(snapshot);
}

// The readers below fetch their data through here, so the override reaches tiles, capsule and
// cards alike. The result is a reference into the override or into `live_`; use it at once and do
// not keep it.
const MetricSnapshot& TrayPanelModel::snapshot() const {
    return testSnapshot() ? *testSnapshot() : live_->snapshot();
}

TrayPanelModel::TrayPanelModel(QObject* parent) : QObject(parent), live_(std::make_unique<LiveMetrics>()) {
    // Signal chained to signal: each new snapshot makes QML read the properties bound to `changed`
    // again, and they are computed afresh on that read.
    connect(live_.get(), &LiveMetrics::snapshotChanged, this, &TrayPanelModel::changed);
    connect(&MenuBarController::shared().keepAwake(), &KeepAwakeController::holdingChanged, this,
            &TrayPanelModel::keepAwakeChanged);
    connect(&MenuBarController::shared(), &MenuBarController::toastChanged, this,
            &TrayPanelModel::toastChanged);
    // Both flags are read from the store once. After that, `setCollapsed` and `toggleLocked` keep
    // the copies in this object current.
    const SettingsStore& store = AppModel::shared()->store();
    collapsed_ = Settings::desktopWidgetCollapsed.get(store);
    locked_ = Settings::desktopWidgetLocked.get(store);
}

TrayPanelModel::~TrayPanelModel() {
    // Gives back the engine start if the view went away without calling `detach`; after an earlier
    // `detach` this stops nothing a second time.
    detach();
}

// Flattens the tiles into maps, because QML reads them by key. The key strings are therefore a
// contract with the view: renaming one here leaves the binding there undefined.
QVariantList TrayPanelModel::tiles() const {
    TrayRules::TileInputs in;
    if (auto* model = AppModel::shared())
        in.unit = model->valueAs(Settings::temperatureUnit, TemperatureUnit::celsius);
    in.analyze = MenuBarController::currentAnalyzeActivity();
    QVariantList out;
    for (const auto& t : TrayRules::tiles(snapshot(), in)) {
        QVariantList spark;
        for (double v : t.spark)
            spark << v;
        // A missing badge goes out as an invalid QVariant and not as empty text, so the view can
        // tell the two apart. Tones travel as names, which the view turns into colours.
        out << QVariantMap{{"id", qs(t.id)},
                           {"title", qs(t.title)},
                           {"badge", t.badge ? QVariant(qs(*t.badge)) : QVariant()},
                           {"badgeTone", TrayRules::toneName(t.badgeTone)},
                           {"tint", TrayRules::toneName(t.tint)},
                           {"value", qs(t.value)},
                           {"unit", qs(t.unit)},
                           {"side", qs(t.side)},
                           {"sideTone", TrayRules::toneName(t.sideTone)},
                           {"sideSymbol", qs(t.sideSymbol)},
                           {"bar", t.bar},
                           {"barTone", TrayRules::toneName(t.barTone)},
                           {"detailLeft", qs(t.detailLeft)},
                           {"detailRight", qs(t.detailRight)},
                           {"down", qs(t.down)},
                           {"up", qs(t.up)},
                           {"spark", spark},
                           {"sparkScale", t.sparkScale}};
    }
    return out;
}

QString TrayPanelModel::chipName() const {
    // Without a graphics name the header names the system this computer runs.
    const std::string name = TrayRules::chipName(snapshot());
    return name.empty() ? QSysInfo::prettyProductName() : qs(name);
}

QString TrayPanelModel::uptime() const {
    // CLOCK_BOOTTIME also counts the time spent suspended, which CLOCK_MONOTONIC leaves out on
    // Linux. The nanoseconds are dropped, since the text goes no finer than minutes.
    timespec boot{};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return QStringLiteral("--");
    return qs(TrayRules::uptimeText(static_cast<double>(boot.tv_sec)));
}

QVariantMap TrayPanelModel::capsule() const {
    const auto c = DesktopWidgetRules::widgetCapsule(snapshot());
    return {{"cpu", qs(c.cpu)},
            {"memory", qs(c.memory)},
            {"download", qs(c.download)},
            {"temperature", c.temperature ? QVariant(qs(*c.temperature)) : QVariant()}};
}

// Progress is tested for being finite before it is clamped, because `std::clamp` lets NaN through.
// NaN and infinity become 0, and 1.3 becomes 1.
QVariantList TrayPanelModel::cards() const {
    QVariantList out;
    for (const auto& c : DesktopWidgetRules::widgetCards(snapshot()))
        out << QVariantMap{{"title", qs(c.title)},
                           {"colour", qs(c.colour)},
                           {"badge", c.badge ? QVariant(qs(*c.badge)) : QVariant()},
                           {"mainValue", qs(c.mainValue)},
                           {"subValue", qs(c.subValue)},
                           {"progress", std::clamp(std::isfinite(c.progress) ? c.progress : 0.0, 0.0, 1.0)},
                           {"footerLeft", qs(c.footerLeft)},
                           {"footerRight", qs(c.footerRight)}};
    return out;
}

bool TrayPanelModel::keepAwakeOn() const {
    return MenuBarController::shared().keepAwake().isHoldingAssertion();
}

QVariantMap TrayPanelModel::toast() const {
    // The pointer is borrowed from the controller, so the texts are copied into the map before
    // returning. An empty map means that no toast is up.
    const auto* toast = MenuBarController::shared().toast();
    if (!toast) return {};
    return {{"title", qs(toast->title)},
            {"message", qs(toast->message)},
            {"icon", qs(AlertCategories::icon(toast->category))}};
}

void TrayPanelModel::attach() {
    attach(MetricEngine::shared());
}

void TrayPanelModel::attach(MetricEngine& engine) {
    // A second call does nothing, even with another engine, until `detach` has run. That keeps one
    // `start` matched by one `stop`.
    if (live_->isAttached()) return;
    // The tiles read no process lists.
    using Need = MetricEngine::Need;
    live_->attach(engine, Need::all & ~(Need::processes | Need::processMemory | Need::processNetwork));
    // One more user while the view is up, so the panel fills at once; given back when it goes.
    engine.start();
    // Remembered so that `detach` stops the same engine that was started. The engine has to
    // outlive the attachment.
    started_ = &engine;
}

void TrayPanelModel::detach() {
    live_->detach();
    // The pointer is cleared as it is taken, so a view's `detach` followed by the destructor's
    // stops the engine once.
    if (started_) std::exchange(started_, nullptr)->stop();
}

void TrayPanelModel::openTile(const QString& id) {
    emit closeRequested();
    WindowManager::shared().showMainWindow();
    auto* model = AppModel::shared();
    if (!model) return;
    // An empty snapshot is enough for the lookup, because ids and target pages do not depend on
    // readings. For "mem" this opens page "status" and then its sub-page "memory"; an unknown id
    // leaves just the main window shown.
    for (const auto& t : TrayRules::tiles({}, {})) {
        if (qs(t.id) != id) continue;
        model->open(qs(t.navigatePage));
        if (!t.navigateSub.empty()) model->openSub(qs(t.navigateSub));
    }
}

void TrayPanelModel::quickLaunch(const QString& page) {
    emit closeRequested();
    WindowManager::shared().showMainWindow();
    if (auto* model = AppModel::shared()) model->open(page);
}

void TrayPanelModel::toggleKeepAwake() {
    // Follows what is really held: a mode that holds nothing counts as off, so the click switches it on.
    auto& keep = MenuBarController::shared().keepAwake();
    const KeepAwakeMode next = keep.isHoldingAssertion() ? KeepAwakeMode::off : KeepAwakeMode::always;
    // The choice is stored before the controller acts on it. Without an AppModel the mode still
    // changes, but nothing is saved.
    if (auto* model = AppModel::shared())
        model->set(Settings::keepAwakeMode, std::string(rawValue(next)));
    keep.setMode(next);
    // Sent whether or not the controller reports a change, so the switch in the view reads
    // `keepAwakeOn` again and falls back if nothing came to be held.
    emit keepAwakeChanged();
}

void TrayPanelModel::startCleanScreen() {
    emit closeRequested();
    MenuBarController::shared().cleanScreen().begin();
}

void TrayPanelModel::openMain() {
    emit closeRequested();
    WindowManager::shared().showMainWindow();
    if (auto* model = AppModel::shared()) model->open(Page::home);
}

void TrayPanelModel::openSettings() {
    emit closeRequested();
    WindowManager::shared().showMainWindow();
    NotificationCenter::shared().post(Notifications::openSettings);
}

void TrayPanelModel::quitAll() {
    emit closeRequested();
    AppLifecycle::quitAll();
}

void TrayPanelModel::setCollapsed(bool collapsed) {
    // The member and the store are updated before anyone is told, so a slot or observer that reads
    // either one back sees the new value. There is no test for an unchanged value: setting the
    // same state again also writes and notifies.
    collapsed_ = collapsed;
    Settings::desktopWidgetCollapsed.set(AppModel::shared()->store(), collapsed);
    emit widgetFormChanged();
    NotificationCenter::shared().post(Notifications::desktopWidgetCollapsedToggled, collapsed);
}

void TrayPanelModel::toggleLocked() {
    // Flips the copy held here and then stores that copy, in the same order as `setCollapsed`:
    // value, store, signal, notification.
    locked_ = !locked_;
    Settings::desktopWidgetLocked.set(AppModel::shared()->store(), locked_);
    emit widgetFormChanged();
    NotificationCenter::shared().post(Notifications::desktopWidgetLockToggled, locked_);
}

void TrayPanelModel::closeWidget() {
    // Writes the setting and does nothing else: no signal or notification is sent from here.
    if (auto* model = AppModel::shared()) model->set(Settings::enableDesktopWidget, false);
}

} // namespace nerul
