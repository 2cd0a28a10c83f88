/*
 * Feeds a QML list with cleanup records read from a shared store, and lets the user move a
 * record's items back from the Trash. The rows are a copy of the store's records, which reload()
 * replaces whole, whether a store change or a restore asked for it. Each reload then starts a look
 * at the Trash on a worker thread, whose answer returns to the GUI thread as a queued call and
 * alters the rows' state texts. The same reload decides whether the footer speaks of a restore or
 * of a cleanup. A store has to be installed before the shared model is first asked for.
 */
#include "App/Clean/CleanHistoryModel.h"

#include "App/Shell/SharedObject.h"
#include "App/Clean/CleanPageRules.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQmlEngine>

#include <stdexcept>

namespace nerul {

CleanHistoryModel::CleanHistoryModel(std::shared_ptr<CleanHistoryStore> store, QObject* parent)
    : QAbstractListModel(parent), store_(std::move(store)) {
    records_ = store_->records();
    lastRestore_ = store_->lastRestoreResult();
    if (lastRestore_) latest_ = Latest::restore;
    // Records present at start count as seen. With an empty history this stays unset, and the
    // first record to appear is then taken for a new cleanup.
    if (!records_.empty()) newestSeen_ = records_.front().date;
    // A cleanup records its run on the cleaning thread: the model reads the store again on its own.
    store_->setObserver([self = QPointer<CleanHistoryModel>(this)] {
        // Resetting rows belongs to the model's own thread, so the callback only queues the reload
        // there. A change reported during restore() is likewise handled after that call has
        // returned.
        if (auto* model = self.data())
            QMetaObject::invokeMethod(
                model,
                [self] {
                    if (self) self->reload();
                },
                Qt::QueuedConnection);
    });
}

// The store is shared and can outlive the model, so the observer is taken off first. The join then
// waits for a running look, because the worker still uses `this` to post its answer.
CleanHistoryModel::~CleanHistoryModel() {
    store_->setObserver({});
    if (trashChecker_.joinable()) trashChecker_.join();
}

// Each look takes a new number, and its answer counts only while that number is the current one.
// If look 4 has posted its answer and look 5 starts before it is delivered, the answer of 4 is
// dropped. This also keeps counts taken from replaced records out of the rows, since reload()
// starts a new look whenever it swaps them.
void CleanHistoryModel::checkTrash() {
    const std::uint64_t check = ++trashCheck_;
    if (trashChecker_.joinable()) trashChecker_.join(); // a look is a few lstat calls per item: short
    // The records as they are now; a look at many items stays off the GUI thread.
    trashChecker_ = std::jthread([this, check, records = records_] {
        std::unordered_map<Uuid, std::size_t> found;
        // Only Trash records get an entry; for a permanent one itemsInTrash() returns none.
        for (const auto& r : records)
            if (r.mode == "trash") found[r.id] = CleanHistoryStore::itemsInTrash(r);
        QMetaObject::invokeMethod(
            this,
            [this, check, found = std::move(found)]() mutable {
                if (check != trashCheck_) return; // a newer look is on its way
                inTrash_ = std::move(found);
                // index(rowCount() - 1) needs at least one row. The roles named here are the ones
                // that data() derives from the Trash count, so another role built on it has to
                // join the list.
                if (!records_.empty())
                    emit dataChanged(index(0), index(rowCount() - 1),
                                     {ModeTextRole, ModeColorRole, CanRestoreRole});
                emit trashChecked();
            },
            Qt::QueuedConnection);
    });
}

// None and 0 mean different things to the caller: none is "not looked for" and the row still reads
// as recoverable, while 0 is "looked for and gone" and blocks the restore.
std::optional<std::size_t> CleanHistoryModel::itemsInTrash(const Uuid& id) const {
    const auto it = inTrash_.find(id);
    if (it == inTrash_.end()) return std::nullopt;
    return it->second;
}

QString CleanHistoryModel::noticeText() const {
    QStringList lines;
    if (const auto aside = store_->keptAside())
        lines.push_back(qs(formatText(L10n::tr("clean.history.keptAside"), {*aside})));
    if (const auto failure = store_->saveFailure())
        lines.push_back(qs(formatText(L10n::tr("clean.history.notSaved"), {*failure})));
    return lines.join(QLatin1Char('\n'));
}

namespace {
// A static inside a function is built on first use, so setStore() does not depend on the
// initialization order of other globals.
std::shared_ptr<CleanHistoryStore>& installedStore() {
    static std::shared_ptr<CleanHistoryStore> store;
    return store;
}
} // namespace

void CleanHistoryModel::setStore(std::shared_ptr<CleanHistoryStore> store) {
    installedStore() = std::move(store);
}

CleanHistoryModel& CleanHistoryModel::shared() {
    return SharedObject<CleanHistoryModel>::get([] {
        if (!installedStore())
            throw std::logic_error("CleanHistoryModel::shared() before a store was installed");
        return new CleanHistoryModel(installedStore());
    });
}

CleanHistoryModel* CleanHistoryModel::create(QQmlEngine*, QJSEngine*) {
    auto* m = &shared();
    // Without this the QML engine would take ownership of the object returned here and delete it,
    // though C++ code reaches the same object through shared().
    QQmlEngine::setObjectOwnership(m, QQmlEngine::CppOwnership);
    return m;
}

// Replaces the rows, then works out the latest outcome. The restore is compared first and the
// cleanup second, so when both are new in one reload the footer reports the cleanup.
void CleanHistoryModel::reload() {
    beginResetModel();
    records_ = store_->records();
    endResetModel();
    emit recordsChanged();
    // A record whose items were looked for keeps its count until the next look; a restore changes it.
    checkTrash();
    bool changed = false;
    const auto restore = store_->lastRestoreResult();
    if (restore != lastRestore_) {
        lastRestore_ = restore;
        latest_ = restore ? Latest::restore : Latest::none;
        changed = true;
    }
    // A new cleanup is recognised by a later date on the first record, not by the number of
    // records, so a list that merely gets shorter is not reported as one.
    if (!records_.empty() && (!newestSeen_ || records_.front().date > *newestSeen_)) {
        newestSeen_ = records_.front().date;
        latest_ = Latest::clean;
        changed = true;
    }
    if (changed) emit lastOutcomeChanged();
}

QString CleanHistoryModel::lastOutcomeText() const {
    if (latest_ == Latest::clean && !records_.empty()) {
        const auto& r = records_.front();
        return qs(formatText(L10n::tr(r.mode == "trash" ? "clean.history.lastClean.trash"
                                                       : "clean.history.lastClean.permanent"),
                            {Format::itemCount(static_cast<std::int64_t>(r.items.size())),
                             CleanPageRules::byteText(r.freedBytes)}));
    }
    if (latest_ != Latest::restore || !lastRestore_) return {};
    // An item whose name was taken went back beside it under a new one: the user has to know where.
    return qs(CleanPageRules::restoreResultText(lastRestore_->restored, lastRestore_->bytes,
                                                lastRestore_->renamedTo));
}

QString CleanHistoryModel::lastOutcomeColor() const {
    if (latest_ == Latest::clean) return QStringLiteral("success");
    return latest_ == Latest::restore && lastRestore_
               ? qs(CleanPageRules::restoreResultColorToken(lastRestore_->failed))
               : QString();
}

// The pointer leads into records_ and is valid only until the next reload() replaces them. Ids are
// compared in their text form, the one that RecordIDRole hands to QML.
const CleanHistoryStore::Record* CleanHistoryModel::record(const QString& id) const {
    for (const auto& r : records_)
        if (qs(r.id.toString()) == id) return &r;
    return nullptr;
}

QVariantList CleanHistoryModel::items(const QString& recordID) const {
    QVariantList out;
    // An unknown id gives an empty list. The limit is the one moreText() uses, so with 42 items 30
    // are listed and the line below counts the other 12.
    if (const auto* r = record(recordID))
        for (std::size_t i = 0; i < r->items.size() && i < listedItems; ++i)
            out.push_back(
                QVariantMap{{QStringLiteral("path"), qs(r->items[i].originalPath)},
                            {QStringLiteral("sizeText"), qs(CleanPageRules::byteText(r->items[i].size))}});
    return out;
}

QString CleanHistoryModel::moreText(const QString& recordID) const {
    const auto* r = record(recordID);
    return r ? qs(CleanPageRules::moreLine(r->items.size(), listedItems)) : QString();
}

QString CleanHistoryModel::confirmText(const QString& recordID) const {
    const auto* r = record(recordID);
    return qs(formatText(L10n::tr("clean.history.confirm"),
                        {r ? CleanPageRules::byteText(r->freedBytes) : std::string()}));
}

void CleanHistoryModel::restore(const QString& recordID) {
    if (const auto* r = record(recordID)) {
        // reload() replaces records_ and would leave `r` dangling, so the store works on a copy.
        const auto copy = *r;
        store_->restore(copy);
        reload(); // also when the store's observer belongs to someone else
        // The footer reports this restore even when its figures equal the previous one's.
        if (latest_ != Latest::restore && lastRestore_) {
            latest_ = Latest::restore;
            emit lastOutcomeChanged();
        }
    }
}

// The target is copied and cleared before the restore starts, so a second call finds none and
// returns false. True means that a target was set, not that its items went back: restore() does
// nothing for an id without a record.
bool CleanHistoryModel::confirmRestore() {
    const QString target = restoreTarget_;
    setRestoreTarget({});
    if (target.isEmpty()) return false;
    restore(target);
    return true;
}

void CleanHistoryModel::setExpandedRecord(const QString& id) {
    // Both sheet properties share one change signal; an unchanged value sends none, which also
    // ends binding loops.
    if (id == expandedRecord_) return;
    expandedRecord_ = id;
    emit sheetStateChanged();
}

void CleanHistoryModel::toggleExpanded(const QString& recordID) {
    // Only one id is held, so expanding a record collapses the one that was open.
    setExpandedRecord(expandedRecord_ == recordID ? QString() : recordID);
}

void CleanHistoryModel::setRestoreTarget(const QString& id) {
    if (id == restoreTarget_) return;
    restoreTarget_ = id;
    emit sheetStateChanged();
}

void CleanHistoryModel::resetSheetState() {
    setExpandedRecord({});
    setRestoreTarget({});
    checkTrash();
}

int CleanHistoryModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant CleanHistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& r = records_[static_cast<std::size_t>(index.row())];
    const bool trash = r.mode == "trash";
    switch (role) {
    case RecordIDRole:
        return qs(r.id.toString());
    case DateTextRole:
        return qs(Format::dateTime(r.date));
    case FreedTextRole:
        return qs(CleanPageRules::byteText(r.freedBytes));
    case CountTextRole:
        return qs(Format::itemCount(static_cast<std::int64_t>(r.items.size())));
    case IsTrashRole:
        return trash;
    case ModeTextRole:
        // Text, colour and restorability come from the same trashState() call, so they agree: with
        // 3 of 5 items found, the row says so, turns "warning" and can still be restored.
        return qs(CleanPageRules::trashState(trash, r.items.size(), itemsInTrash(r.id)).text);
    case ModeColorRole:
        return qs(CleanPageRules::trashState(trash, r.items.size(), itemsInTrash(r.id)).colorToken);
    case CanRestoreRole:
        return CleanPageRules::trashState(trash, r.items.size(), itemsInTrash(r.id)).canRestore;
    case InterruptedRole:
        return r.interrupted;
    }
    return {};
}

QHash<int, QByteArray> CleanHistoryModel::roleNames() const {
    // QML delegates bind to these names. A new role needs an entry here and a case in data().
    return {{RecordIDRole, "recordID"},     {DateTextRole, "dateText"},       {FreedTextRole, "freedText"},
            {CountTextRole, "countText"},   {IsTrashRole, "isTrash"},         {ModeTextRole, "modeText"},
            {CanRestoreRole, "canRestore"}, {InterruptedRole, "interrupted"}, {ModeColorRole, "modeColor"}};
}

} // namespace nerul
