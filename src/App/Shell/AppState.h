#pragma once
// What the home page shows about past work: the last cleaning run and the operation journal, newest
// entry first. The time and size of the last clean survive restarts in "lastCleanAt" and
// "lastCleanFreed". GUI thread only.

#include "Cleaning/CleanModels.h"
#include "Core/Clock.h"
#include "Core/SettingsStore.h"
#include "Safety/OperationRecord.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nerul {

class AppState : public QObject {
    Q_OBJECT
public:
    /// Reads the whole journal, oldest record first. Runs off the GUI thread.
    using JournalLoader = std::function<std::vector<OperationRecord>()>;

    struct LastClean {
        Date date;
        std::int64_t freed = 0;
        friend bool operator==(const LastClean&, const LastClean&) = default;
    };

    /// `store` keeps the last clean and is required (without it the state throws std::logic_error);
    /// `clock` defaults to the system clock. Nothing is loaded when the state is made.
    AppState(JournalLoader loader, std::shared_ptr<SettingsStore> store, std::shared_ptr<Clock> clock = {},
             QObject* parent = nullptr);

    /// The process's state, made by the composition root; throws std::logic_error before that.
    static AppState& shared();

    const std::optional<CleanResult>& lastCleanResult() const { return lastCleanResult_; }
    const std::optional<Date>& lastCleanDate() const { return lastCleanDate_; }
    /// The whole journal, newest first, as of the last reload.
    const std::vector<OperationRecord>& journal() const { return journal_; }

    /// Records a finished cleaning run and reloads the journal.
    void recordClean(const CleanResult& result);
    /// Schedules a reload of `journal`. Every call loads on its own; the last to finish wins.
    void refreshJournal();
    /// The last clean as stored: absent when "lastCleanAt" holds no number.
    std::optional<LastClean> lastCleanDisplay() const;

signals:
    void lastCleanChanged();
    void journalChanged();

private:
    JournalLoader loader_;
    std::shared_ptr<SettingsStore> store_;
    std::shared_ptr<Clock> clock_;
    std::optional<CleanResult> lastCleanResult_;
    std::optional<Date> lastCleanDate_;
    std::vector<OperationRecord> journal_;
};

} // namespace nerul
