#include "App/Shell/AppState.h"

#include "App/Shell/SharedObject.h"
#include "Core/SettingsKeys.h"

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

void AppState::refreshJournal() {
    QPointer<AppState> self(this);
    auto* app = QCoreApplication::instance();
    JournalLoader loader = loader_;
    QThreadPool::globalInstance()->start([self, app, loader] {
        std::vector<OperationRecord> records = loader ? loader() : std::vector<OperationRecord>{};
        std::reverse(records.begin(), records.end());
        if (!app) return;
        // Only the GUI thread looks at `self`; a state that is gone by then drops the result.
        QMetaObject::invokeMethod(
            app,
            [self, records = std::move(records)]() mutable {
                if (!self) return;
                self->journal_ = std::move(records);
                emit self->journalChanged();
            },
            Qt::QueuedConnection);
    });
}

std::optional<AppState::LastClean> AppState::lastCleanDisplay() const {
    const auto at = Settings::lastCleanAt.get(*store_);
    if (!at) return std::nullopt;
    return LastClean{dateFromSeconds(*at), Settings::lastCleanFreed.get(*store_)};
}

} // namespace nerul
