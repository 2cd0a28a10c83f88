#pragma once
// The recorded cleaning runs for the history sheet and the page's history buttons: one row per record of
// the clean history, newest first, with its texts, and the latest outcome: the last restore, or a cleanup
// recorded after it. It follows the store's changes, which may come from any thread. GUI thread only.

#include "Cleaning/CleanHistoryStore.h"
#include "Core/Date.h"

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class QQmlEngine;
class QJSEngine;

namespace nerul {

class CleanHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool empty READ empty NOTIFY recordsChanged)
    Q_PROPERTY(bool hasLastOutcome READ hasLastOutcome NOTIFY lastOutcomeChanged)
    /// "Restored N items (size)", or after a newer cleanup "Moved N items to the Trash (size)".
    Q_PROPERTY(QString lastOutcomeText READ lastOutcomeText NOTIFY lastOutcomeChanged)
    /// "success" when nothing failed, else "warning".
    Q_PROPERTY(QString lastOutcomeColor READ lastOutcomeColor NOTIFY lastOutcomeChanged)
    /// The sheet's view state: the one record whose items are shown, and the record waiting for the
    /// user's confirmation of a restore (empty: none). Both start empty each time the sheet opens.
    Q_PROPERTY(QString expandedRecord READ expandedRecord WRITE setExpandedRecord NOTIFY sheetStateChanged)
    Q_PROPERTY(QString restoreTarget READ restoreTarget WRITE setRestoreTarget NOTIFY sheetStateChanged)
    /// What the sheet says of the history file itself: that a damaged one was kept aside, or that the
    /// history could not be saved (this session's records are kept in memory); empty when all is well.
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY recordsChanged)

public:
    static constexpr std::size_t listedItems = 30;

    enum Role {
        RecordIDRole = Qt::UserRole + 1,
        DateTextRole,
        FreedTextRole,
        CountTextRole,
        IsTrashRole,
        ModeTextRole,
        CanRestoreRole,
        InterruptedRole,
        ModeColorRole,
    };

    explicit CleanHistoryModel(std::shared_ptr<CleanHistoryStore> store, QObject* parent = nullptr);
    ~CleanHistoryModel() override;

    /// The model of the process's history store, made on first use with the store installed by
    /// `setStore`; throws std::logic_error while none is installed.
    static CleanHistoryModel& shared();
    /// The store the process's model is made with (the application's, installed at start-up; tests install
    /// their own). A model already made keeps its store.
    static void setStore(std::shared_ptr<CleanHistoryStore> store);
    static CleanHistoryModel* create(QQmlEngine*, QJSEngine*);

    bool empty() const { return records_.empty(); }
    bool hasLastOutcome() const { return latest_ != Latest::none; }
    QString lastOutcomeText() const;
    QString lastOutcomeColor() const;

    /// The first 30 items of a record: {path, sizeText}.
    Q_INVOKABLE QVariantList items(const QString& recordID) const;
    /// "N more…" for the items past the 30th; empty when there are none.
    Q_INVOKABLE QString moreText(const QString& recordID) const;
    /// The question asked before a restore.
    Q_INVOKABLE QString confirmText(const QString& recordID) const;
    /// Moves the record's items back from the Trash.
    Q_INVOKABLE void restore(const QString& recordID);
    /// The confirmed restore of `restoreTarget`; false (nothing done) without one. The target is cleared.
    Q_INVOKABLE bool confirmRestore();

    QString expandedRecord() const { return expandedRecord_; }
    void setExpandedRecord(const QString& id);
    /// The expand button of a record: shows its items, or hides them when they are shown.
    Q_INVOKABLE void toggleExpanded(const QString& recordID);
    QString restoreTarget() const { return restoreTarget_; }
    void setRestoreTarget(const QString& id);
    /// A new presentation of the sheet: also looks again, off the GUI thread, which recorded items are
    /// still in the Trash.
    Q_INVOKABLE void resetSheetState();
    /// Looks, off the GUI thread, which recorded items are still in the Trash; the rows change when the
    /// answer arrives (`trashChecked`).
    void checkTrash();
    /// Of the record `id`, the items found in the Trash by the last look; none before it.
    std::optional<std::size_t> itemsInTrash(const Uuid& id) const;
    QString noticeText() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void recordsChanged();
    void lastOutcomeChanged();
    void sheetStateChanged();
    /// A look at the Trash has answered.
    void trashChecked();

private:
    void reload();
    const CleanHistoryStore::Record* record(const QString& id) const;

    std::shared_ptr<CleanHistoryStore> store_;
    std::vector<CleanHistoryStore::Record> records_;
    std::optional<CleanHistoryStore::RestoreResult> lastRestore_;
    /// What the footer reports: the last restore, or the newest cleanup when it came after that.
    enum class Latest { none, restore, clean };
    Latest latest_ = Latest::none;
    /// The date of the newest record seen: a record newer than it is a new cleanup.
    std::optional<Date> newestSeen_;
    QString expandedRecord_;
    QString restoreTarget_;
    /// The last look at the Trash: items found per record.
    std::unordered_map<Uuid, std::size_t> inTrash_;
    std::uint64_t trashCheck_ = 0;
    std::jthread trashChecker_;
};

} // namespace nerul
