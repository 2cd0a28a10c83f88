/*
 * Turns metric snapshots, journal records and machine facts into the lists and maps that QML
 * shows. A new snapshot, a journal or last-clean change, a language switch and the page coming on
 * screen all end in refresh(), which rebuilds from snapshot_ and env_ and signals only what
 * differs. setActive(), setView() and window presence changes lead to follow(), which attaches or
 * detaches the metric bridge. setEnvironment() has to run before a model is made, because the
 * constructor takes its own copy.
 */
#include "App/Home/HomeViewModel.h"

#include "App/Shell/AppModel.h"
#include "App/Home/HomePageRules.h"
#include "App/Shell/L10nBridge.h"
#include "App/Shell/WindowPresence.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Monitor/MetricEngine.h"

#include <QLocale>
#include <QQuickWindow>

#include <cmath>

namespace nerul {

namespace {
// A function-local static is built on first use, so it does not depend on the order in which
// translation units initialise their globals.
std::optional<HomeViewModel::Environment>& installed() {
    static std::optional<HomeViewModel::Environment> env;
    return env;
}

// The title is looked up at each call, so a refresh after a language change is enough to translate
// it.
QVariantMap cardMap(const char* kind, const char* titleKey, const HomePageRules::Card& c) {
    return {{"kind", kind},
            {"title", qs(L10n::tr(titleKey))},
            {"main", qs(c.main)},
            {"secondary", qs(c.secondary)},
            {"third", qs(c.third)},
            {"bar", c.bar},
            {"tint", qs(c.tint)}};
}
} // namespace

// Models that already exist keep the environment they copied.
void HomeViewModel::setEnvironment(Environment env) {
    installed() = std::move(env);
}

HomeViewModel::HomeViewModel(QObject* parent)
    : QObject(parent), env_(installed() ? *installed() : Environment{}) {
    // The application installs the environment before its first window; a model made without one shows
    // no facts, figures or history.
    if (!installed()) qCritical("HomeViewModel made before an environment was installed; it stays empty");
    connect(&live_, &LiveMetrics::snapshotChanged, this, [this] { present(live_.snapshot()); });
    if (env_.state) {
        connect(env_.state, &AppState::journalChanged, this, &HomeViewModel::refresh);
        connect(env_.state, &AppState::lastCleanChanged, this, &HomeViewModel::refresh);
    }
    // The fact rows are cached with translated labels, so they must be marked stale; the other
    // texts are looked up again in each refresh anyway.
    language_ = connect(L10nBridge::instance(), &L10nBridge::languageChanged, this, [this] {
        systemInfoStale_ = true;
        refresh();
    });
    // attached_ is still false here, so this pass can fill the journal and quick actions but
    // leaves the system facts unread.
    refresh();
}

HomeViewModel::~HomeViewModel() = default;

// Records only the page's wish; active() reports attached_, which also depends on the window.
void HomeViewModel::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    follow();
}

void HomeViewModel::setView(QQuickItem* view) {
    if (view == view_) return;
    disconnect(windowChange_);
    view_ = view;
    // The item may enter a window later or move to another one, and follow() must then watch the
    // new window's presence.
    if (view) windowChange_ = connect(view, &QQuickItem::windowChanged, this, &HomeViewModel::follow);
    follow();
}

// Attached while the page is shown in a window on screen: a window hidden to the tray costs nothing here.
void HomeViewModel::follow() {
    // follow() runs again on each presence change, so the old connection goes first; otherwise
    // connections would pile up or keep watching a former window.
    disconnect(presence_);
    QQuickWindow* window = view_ ? view_->window() : nullptr;
    if (window) presence_ = connect(WindowPresence::of(window), &WindowPresence::changed, this, &HomeViewModel::follow);
    const bool on = active_ && (!view_ || WindowPresence::isShown(window));
    if (on == attached_) return;
    // Set before refresh(), which reads the system facts only while attached_ is true.
    attached_ = on;
    if (on) {
        if (env_.attach) env_.attach(live_);
        if (env_.state) env_.state->refreshJournal();
        refresh();
    } else {
        live_.detach();
        // Forces a new reading at the next attach, which also marks the rows stale. snapshot_ is
        // kept, so the last figures show until a new snapshot arrives.
        systemFacts_.reset();
    }
    emit activeChanged();
}

void HomeViewModel::present(const MetricSnapshot& snapshot) {
    snapshot_ = snapshot;
    refresh();
}

namespace {
// Stores `value` in `slot` and tells whether it differs from what was there.
template <class T> bool replace(T& slot, T value) {
    // An equal value leaves the slot untouched, which is what keeps unchanged properties from
    // signalling.
    if (slot == value) return false;
    slot = std::move(value);
    return true;
}
} // namespace

void HomeViewModel::refresh() {
    using namespace HomePageRules;
    const Date now = env_.clock ? env_.clock->now() : std::chrono::system_clock::now();
    bool details = replace(cleanDetail_, qs(HomePageRules::cleanDetail(env_.state ? env_.state->lastCleanDisplay() : std::nullopt, now)));
    // The |= always evaluates its right side; with || a changed clean text would skip storing the
    // other two.
    details |= replace(diskDetail_, qs(HomePageRules::diskDetail(snapshot_)));
    details |= replace(cpuDetail_, qs(HomePageRules::cpuDetail(snapshot_)));

    QVariantList cards;
    // A card without a value is left out, so the list can hold fewer than four entries.
    if (auto c = cpuCard(snapshot_)) cards << cardMap("cpu", "home.cpu", *c);
    if (auto c = memoryCard(snapshot_)) cards << cardMap("memory", "home.memory", *c);
    if (auto c = networkCard(snapshot_)) cards << cardMap("network", "home.network", *c);
    if (auto c = diskCard(snapshot_)) cards << cardMap("disk", "home.diskUsage", *c);
    QVariantMap battery;
    if (auto c = batteryCard(snapshot_)) battery = cardMap("battery", "home.battery", *c);

    bool factsChanged = false;
    if (env_.systemInfo && attached_) {
        // The facts are read when the page attaches and again when the uptime they show reaches its next
        // minute, not at every snapshot: the rest of them does not change while the page is on screen.
        if (!systemFacts_ || now >= systemFactsDue_) {
            systemFacts_ = env_.systemInfo();
            const double uptime = systemFacts_->uptimeSeconds;
            // An uptime of 3590 s leaves a remainder of 50, so the next reading is due in 10 s,
            // when "59m" becomes "1h 0m". At exactly 3600 s the wait is a full 60 s. A zero,
            // negative or non-finite uptime also waits 60 s, which keeps NaN out of the duration
            // cast below.
            const double untilNextMinute = std::isfinite(uptime) && uptime > 0 ? 60.0 - std::fmod(uptime, 60.0) : 60.0;
            systemFactsDue_ = now + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(untilNextMinute));
            systemInfoStale_ = true;
        }
        // systemFacts_ holds a value here, since the block above fills it when empty.
        if (systemInfoStale_) {
            QVariantList systemInfo;
            for (const auto& row : systemInfoRows(*systemFacts_))
                systemInfo << QVariantMap{
                    {"icon", qs(row.icon)}, {"label", qs(L10n::tr(row.labelKey))}, {"value", qs(row.value)}};
            factsChanged = replace(systemInfo_, std::move(systemInfo));
            systemInfoStale_ = false;
        }
    } else {
        factsChanged = replace(systemInfo_, QVariantList{});
    }

    QVariantList journal;
    if (env_.state) {
        const auto& records = env_.state->journal();
        for (std::size_t i = 0; i < records.size() && i < journalPreviewCount; ++i) {
            const auto& r = records[i];
            const auto look = journalRow(r.type, r.result);
            journal << QVariantMap{{"id", qs(r.id.toString())},
                                   {"icon", qs(look.icon)},
                                   {"title", qs(L10n::tr(look.titleKey))},
                                   {"when", qs(Format::relativeDate(r.startTime, now))},
                                   {"outcome", qs(L10n::tr(look.outcomeKey))},
                                   {"tint", qs(look.colorToken)}};
        }
    }

    QVariantList quickActions;
    for (Page p : quickActionPages) {
        // Reads the detail fields stored at the top of this pass, so this loop must come after
        // them.
        const QString detail = p == Page::clean      ? cleanDetail_
                               : p == Page::software ? qs(L10n::tr("home.softwareDetail"))
                               : p == Page::analyze  ? diskDetail_
                                                     : cpuDetail_;
        quickActions << QVariantMap{{"page", qs(std::string(rawValue(p)))}, {"title", qs(label(p))}, {"detail", detail}};
    }
    if (details) emit detailsChanged();
    // Each remaining value is stored just before its own signal, so a slot run by an earlier
    // signal still sees the previous one.
    if (replace(cards_, std::move(cards))) emit cardsChanged();
    if (replace(battery_, std::move(battery))) emit batteryChanged();
    if (factsChanged) emit systemInfoChanged();
    if (replace(journal_, std::move(journal))) emit journalChanged();
    if (replace(quickActions_, std::move(quickActions))) emit quickActionsChanged();
}

QVariantList HomeViewModel::ringNodes() const {
    QVariantList out;
    // Qualified because the plain name means this method here.
    for (const auto& node : HomePageRules::ringNodes) {
        const QPointF at = HomePageRules::nodeOffset(node);
        out << QVariantMap{{"page", qs(std::string(rawValue(node.page)))},
                           {"x", at.x()},
                           {"y", at.y()},
                           {"tooltip", qs(HomePageRules::nodeTooltip(node.page))}};
    }
    return out;
}

// Takes the kind strings that refresh() gives the cards; others, such as "battery", do nothing.
void HomeViewModel::openDetail(const QString& kind) {
    AppModel* model = AppModel::shared();
    if (kind == QLatin1String("cpu")) {
        model->setProcessSortKey(QStringLiteral("cpu"));
        model->setProcessSortAscending(false);
        model->openSub(AppModel::SubPage::processes);
    } else if (kind == QLatin1String("memory")) {
        model->openSub(AppModel::SubPage::memory);
    } else if (kind == QLatin1String("network")) {
        model->openSub(AppModel::SubPage::network);
    } else if (kind == QLatin1String("disk")) {
        model->open(Page::analyze);
    }
}

} // namespace nerul
