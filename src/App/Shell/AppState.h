#pragma once
// What the home page shows about past work: the last cleaning run and the operation journal, newest
// entry first. The journal is loaded whole when asked (the home page appearing, a finished clean) and
// then follows each appended record as the journal hands it over. The time and size of the last clean
// survive restarts in "lastCleanAt" and "lastCleanFreed". GUI thread only.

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
    /// The whole journal, newest first: the last reload and every record appended since.
    const std::vector<OperationRecord>& journal() const { return journal_; }

    /// Records a finished cleaning run and reloads the journal.
    void recordClean(const CleanResult& result);
    /// Schedules a reload of `journal`. Every call loads on its own; the last to finish wins, keeping the
    /// records appended while it loaded.
    void refreshJournal();
    /// A record the journal has just appended goes first, without a reload; the oldest beyond the journal's
    /// 500 drop out. A record already listed (a reload found it) is not listed twice.
    void journalDidAppend(const OperationRecord& record);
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
    /// Records handed over while a reload was loading, numbered in the order they came; kept until no
    /// reload is pending.
    std::vector<std::pair<std::uint64_t, OperationRecord>> appended_;
    std::uint64_t appendedCount_ = 0;
    int reloadsPending_ = 0;
};

} // namespace nerul
