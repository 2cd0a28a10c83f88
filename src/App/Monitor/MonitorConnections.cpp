// The connections sheet of the network page; see MonitorConnections.h.

#include "App/Monitor/MonitorConnections.h"

#include "App/Monitor/StatusPageRules.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>

namespace nerul {

namespace R = StatusPageRules;

MonitorConnections::MonitorConnections(std::shared_ptr<CommandRunner> runner, QObject* parent)
    : QObject(parent), runner_(std::move(runner)) {}

MonitorConnections::~MonitorConnections() {
    // Destroying a jthread joins it, so this blocks until running listings have returned. Results
    // they have queued by then find `self` null and are dropped.
    listings_.clear(); // joins
}

// Also serves to switch from one process to another: the new generation makes a listing still
// running for the old one stale. The rows are emptied before the load, so the old connections are
// not shown under the new name.
void MonitorConnections::open(const ProcessNetworkRecord& record) {
    record_ = record;
    list_.clear();
    query_.clear();
    ++generation_;
    loads_ = 0;
    firstLoadPending_ = true;
    rebuild();
    load();
}

void MonitorConnections::refresh() {
    if (!record_) return;
    // The rows stay until the new listing arrives. The generation is unchanged, so a listing
    // already running is accepted as well.
    load();
}

void MonitorConnections::follow(const std::vector<ProcessNetworkRecord>& records) {
    if (!record_) return;
    // The pid alone is not enough, as the system reuses pids; the start time tells the two
    // processes apart.
    const auto it = std::find_if(records.begin(), records.end(), [&](const ProcessNetworkRecord& r) {
        return r.id == record_->id && r.startTime == record_->startTime;
    });
    if (it == records.end() || *it == *record_) return;
    record_ = *it;
    emit changed();
}

void MonitorConnections::close() {
    if (!record_) return;
    record_.reset();
    // Makes the listings still running stale, so none of them can fill the closed sheet.
    ++generation_;
    loads_ = 0;
    firstLoadPending_ = false;
    list_.clear();
    rebuild();
}

// Needs an open record: it is read here without a test, which open() and refresh() see to.
void MonitorConnections::load() {
    ++loads_;
    emit changed();
    // Copied on the GUI thread, because the worker must not read members that open() or close()
    // may change meanwhile.
    const std::int32_t pid = record_->id;
    const std::uint64_t generation = generation_;
    QPointer<MonitorConnections> self(this);
    listings_.emplace_back([self, runner = runner_, pid, generation] {
        auto list = ProcessConnections::fetch(pid, *runner);
        // Posted to qApp and not to the sheet, which may be gone by then. `self` is tested only
        // once the call runs on the GUI thread, where the sheet lives.
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, list = std::move(list)]() mutable {
                // A listing started at generation 1 is dropped if close() has moved it to 2.
                if (!self || generation != self->generation_) return; // the sheet closed meanwhile
                self->list_ = std::move(list);
                // The indicator ends with the first load that finishes.
                self->loads_ = 0;
                self->firstLoadPending_ = false;
                self->rebuild();
            },
            Qt::QueuedConnection);
    });
}

void MonitorConnections::setQuery(const QString& query) {
    if (query == query_) return;
    query_ = query;
    rebuild();
}

// Filters a copy of what was listed and leaves list_ whole, so clearing the search brings the
// connections back without a new listing.
void MonitorConnections::rebuild() {
    std::vector<QVariantMap> rows;
    for (const auto& c : R::filterConnections(list_, query_.toStdString()))
        rows.push_back(QVariantMap{
            {"key", qs(c.id())},
            {"protocol", qs(c.protocolName)},
            {"protocolColor", qs(R::protocolColor(c.protocolName))},
            {"local", qs(c.localAddress)},
            {"remote", qs(c.remoteAddress)},
            {"remoteSymbol", qs(R::remoteSymbol(c.remoteAddress))},
            {"state", qs(c.state)},
            {"established", c.state == "ESTABLISHED"},
        });
    rows_.setRows(std::move(rows));
    emit changed();
}

QVariantMap MonitorConnections::header() const {
    if (!record_) return {};
    const auto& r = *record_;
    // Counts the rows after the search, so the header follows the filter and not the full listing.
    const auto count = static_cast<std::int64_t>(rows_.count());
    return {{"pid", r.id},
            {"name", qs(r.name)},
            {"pidText", QStringLiteral("PID: %1").arg(r.id)},
            {"traffic", qs(R::connectionsTrafficLine(r))},
            {"count", qs(formatText(L10n::tr(Format::pluralKey("net.connCount", count)), {count}))}};
}

} // namespace nerul
