/*
 * Holds the last clean and a newest-first list of journal records. A reload reads the journal on a
 * pool thread and swaps the result in on the GUI thread, while single records are added as they
 * are reported. The two can overlap, so appends are numbered, kept while a reload is pending and
 * merged into its result.
 */
#include "App/Shell/AppState.h"

#include "App/Shell/SharedObject.h"
#include "Core/SettingsKeys.h"
#include "Safety/OperationJournal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <stdexcept>

namespace nerul {

AppState::AppState(JournalLoader loader, std::shared_ptr<SettingsStore> store, std::shared_ptr<Clock> clock,
                   QObject* parent)
    : QObject(parent), loader_(std::move(loader)), store_(std::move(store)),
      clock_(clock ? std::move(clock) : Clock::system()) {
    if (!store_) throw std::logic_error("AppState made without a settings store");
}

// The factory given here only throws, so the object must already have been made through
// `SharedObject` with a real one.
AppState& AppState::shared() {
    return SharedObject<AppState>::get([]() -> AppState* {
        throw std::logic_error("AppState::shared() is used before the composition root made it");
    });
}

void AppState::recordClean(const CleanResult& result) {
    lastCleanResult_ = result;
    lastCleanDate_ = clock_->now();
    emit lastCleanChanged();
    Settings::lastCleanAt.set(*store_, secondsSince1970(clock_->now()));
    Settings::lastCleanFreed.set(*store_, std::int64_t{result.freedBytes});
    refreshJournal();
}

namespace {
bool lists(const std::vector<OperationRecord>& records, const Uuid& id) {
    return std::ranges::any_of(records, [&](const OperationRecord& r) { return r.id == id; });
}
} // namespace

// The worker gets copies of the loader and the append count and touches no member. With `since` at
// 5, appends 6 and 7 go to the front in turn, leaving 7 first; one the load already read is
// skipped by id.
void AppState::refreshJournal() {
    QPointer<AppState> self(this);
    auto* app = QCoreApplication::instance();
    JournalLoader loader = loader_;
    const std::uint64_t since = appendedCount_;
    ++reloadsPending_;
    QThreadPool::globalInstance()->start([self, app, loader, since] {
        std::vector<OperationRecord> records = loader ? loader() : std::vector<OperationRecord>{};
        std::reverse(records.begin(), records.end());
        if (!app) return;
        // Only the GUI thread looks at `self`; a state that is gone by then drops the result.
        QMetaObject::invokeMethod(
            app,
            [self, since, records = std::move(records)]() mutable {
                if (!self) return;
                // A record appended after the load began may be missing from what it read.
                for (const auto& [number, record] : self->appended_)
                    if (number > since && !lists(records, record.id)) records.insert(records.begin(), record);
                if (records.size() > OperationJournal::maxEntries)
                    records.resize(OperationJournal::maxEntries);
                self->journal_ = std::move(records);
                // When reloads overlap, kept appends stay until the last one lands, since its
                // result may lack them too.
                if (--self->reloadsPending_ == 0) self->appended_.clear();
                emit self->journalChanged();
            },
            Qt::QueuedConnection);
    });
}

// The record is kept before the duplicate test because a pending reload replaces `journal_` whole
// and could otherwise drop it.
void AppState::journalDidAppend(const OperationRecord& record) {
    ++appendedCount_;
    if (reloadsPending_ > 0) appended_.emplace_back(appendedCount_, record);
    if (lists(journal_, record.id)) return;
    journal_.insert(journal_.begin(), record);
    if (journal_.size() > OperationJournal::maxEntries) journal_.pop_back();
    emit journalChanged();
}

// Reads the store, not the members, so a clean from an earlier run counts; without a stored time
// there is no result.
std::optional<AppState::LastClean> AppState::lastCleanDisplay() const {
    const auto at = Settings::lastCleanAt.get(*store_);
    if (!at) return std::nullopt;
    return LastClean{dateFromSeconds(*at), Settings::lastCleanFreed.get(*store_)};
}

} // namespace nerul
