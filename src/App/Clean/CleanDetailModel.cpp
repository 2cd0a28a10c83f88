/*
 * Shows one candidate's items as a searchable, sortable list. The candidate is copied into
 * `candidate_`, and `order_` holds indices into its items, one per visible row; the nested list
 * model reads both through its owner. Every change to either goes through Rows::reset, so views
 * never see a half-made list. Ticks are not stored here: they are read from and written to the
 * view model's selection.
 */
#include "App/Clean/CleanDetailModel.h"

#include "App/Clean/CleanPageRules.h"
#include "App/Clean/CleanViewModel.h"
#include "App/Desktop/RevealService.h"
#include "App/Design/QtText.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <functional>

namespace nerul {

namespace {
// Display, search and name sorting all use this escaped name, so a search matches what the user
// sees.
QString nameOf(const FileItem& item) {
    return qs(escapedName(FSUtil::lastPathComponent(item.url)));
}
} // namespace

// Nested so that it can use the owner's private itemAt() and vm_; as the owner's child, it is
// deleted by Qt's object tree.
class CleanDetailModel::Rows final : public QAbstractListModel {
public:
    explicit Rows(CleanDetailModel& owner) : QAbstractListModel(&owner), owner_(owner) {}
    // Runs `change` between the begin and end signals, as Qt requires for a model reset.
    void reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    void checksChanged() {
        if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CheckedRole});
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : owner_.count();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
    }
    QHash<int, QByteArray> roleNames() const override;

private:
    CleanDetailModel& owner_;
};

CleanDetailModel::CleanDetailModel(QObject* parent) : QObject(parent), rows_(new Rows(*this)) {}

CleanDetailModel::~CleanDetailModel() = default;

QAbstractListModel* CleanDetailModel::rows() const {
    return rows_;
}

void CleanDetailModel::setVm(CleanViewModel* vm) {
    if (vm == vm_) return;
    // The old view model must stop refreshing the checkboxes before the new one is connected.
    // Disconnecting a connection that was never made is harmless.
    QObject::disconnect(selectionConnection_);
    vm_ = vm;
    if (vm_)
        selectionConnection_ =
            connect(vm_, &CleanViewModel::selectionChanged, this, [this] { rows_->checksChanged(); });
    setCandidate(vm_ ? vm_->detailCandidate() : std::nullopt);
}

// Candidate and order change inside one reset, because old indices could point past the end of the
// new items. Search text and sort settings are kept; reload() is what clears them.
void CleanDetailModel::setCandidate(std::optional<CleanCandidate> candidate) {
    rows_->reset([&] {
        candidate_ = std::move(candidate);
        order_ = candidate_ ? order(candidate_->items, searchText_, sortKey_, sortAscending_)
                            : std::vector<std::size_t>{};
    });
    emit candidateChanged();
    emit orderChanged();
}

QString CleanDetailModel::title() const {
    return candidate_ ? qs(L10n::tr("rule." + candidate_->id)) : QString();
}

QString CleanDetailModel::tier() const {
    return candidate_ ? qs(std::string(rawValue(candidate_->tier))) : QString();
}

void CleanDetailModel::setSearchText(const QString& text) {
    if (text == searchText_) return;
    searchText_ = text;
    reorder();
}

QString CleanDetailModel::sortKeyName() const {
    switch (sortKey_) {
    case SortKey::name:
        return QStringLiteral("name");
    case SortKey::owner:
        return QStringLiteral("owner");
    case SortKey::size:
        return QStringLiteral("size");
    }
    return {};
}

std::optional<CleanDetailModel::SortKey> CleanDetailModel::sortKeyFromRaw(const QString& raw) {
    if (raw == QLatin1String("name")) return SortKey::name;
    if (raw == QLatin1String("owner")) return SortKey::owner;
    if (raw == QLatin1String("size")) return SortKey::size;
    return std::nullopt;
}

// From the initial size descending, pressing "size" gives size ascending, then "name" gives name
// descending, and "name" again gives name ascending. Unknown keys are ignored.
void CleanDetailModel::sortBy(const QString& key) {
    const auto k = sortKeyFromRaw(key);
    if (!k) return;
    if (*k == sortKey_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortKey_ = *k;
        sortAscending_ = false;
    }
    reorder();
}

QString CleanDetailModel::arrow(const QString& key) const {
    // An unknown key yields an empty optional, which never equals the current key, so it gets no
    // arrow either.
    if (sortKeyFromRaw(key) != sortKey_) return {};
    return sortAscending_ ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

void CleanDetailModel::reorder() {
    rows_->reset([&] {
        order_ = candidate_ ? order(candidate_->items, searchText_, sortKey_, sortAscending_)
                            : std::vector<std::size_t>{};
    });
    emit orderChanged();
}

// Filters first, then sorts only the indices that remain; the items themselves are never moved or
// copied.
std::vector<std::size_t> CleanDetailModel::order(const std::vector<FileItem>& items, const QString& search,
                                                 SortKey key, bool ascending) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // An item is dropped only when neither its name nor its owner contains the text.
        if (!search.isEmpty() && !nameOf(items[i]).contains(search, Qt::CaseInsensitive) &&
            !qs(items[i].owner).contains(search, Qt::CaseInsensitive))
            continue;
        out.push_back(i);
    }
    // Names and owners are compared by the rules of the application's language, not by character
    // codes.
    QCollator collator{QLocale(qs(L10n::localeIdentifier()))};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto compare = [&](std::size_t a, std::size_t b) -> int {
        const FileItem& x = items[a];
        const FileItem& y = items[b];
        switch (key) {
        case SortKey::name:
            return collator.compare(nameOf(x), nameOf(y));
        case SortKey::owner:
            return collator.compare(qs(x.owner), qs(y.owner));
        case SortKey::size:
            // Compared rather than subtracted, as a difference of sizes might not fit an int.
            return x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
        }
        return 0;
    };
    // Descending order tests c > 0 instead of reversing the result, so equal items keep their
    // original order both ways. Sizes 5, 9, 5 give indices 1, 0, 2 descending and 0, 2, 1
    // ascending.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
        const int c = compare(a, b);
        return ascending ? c < 0 : c > 0;
    });
    return out;
}

// Maps a visible row to its item, or null when the row is out of range. The pointer leads into
// `candidate_` and is valid only until the next setCandidate().
const FileItem* CleanDetailModel::itemAt(int row) const {
    if (!candidate_ || row < 0 || row >= count()) return nullptr;
    return &candidate_->items[order_[static_cast<std::size_t>(row)]];
}

void CleanDetailModel::toggle(int row) {
    // The checkbox is not updated here; it follows when the view model emits selectionChanged.
    if (const FileItem* item = itemAt(row); item && vm_) vm_->toggle(*item);
}

void CleanDetailModel::reload() {
    // The fields are set directly, not through setSearchText(), so the list is rebuilt just once,
    // in setCandidate().
    searchText_.clear();
    sortKey_ = SortKey::size;
    sortAscending_ = false;
    setCandidate(vm_ ? vm_->detailCandidate() : std::nullopt);
}

bool CleanDetailModel::Rows::setData(const QModelIndex& index, const QVariant& value, int role) {
    const FileItem* item = owner_.itemAt(index.row());
    if (!index.isValid() || !item || !owner_.vm_ || role != CheckedRole) return false;
    // The view model can only be asked to toggle, so the states are compared first; writing the
    // same value twice does not flip the item back. Either way the write counts as successful.
    if (owner_.vm_->isSelected(item->id) != value.toBool()) owner_.vm_->toggle(*item);
    return true;
}

void CleanDetailModel::reveal(int row) const {
    // Uses the real path, since the escaped form may not name an existing file.
    if (const FileItem* item = itemAt(row)) RevealService::shared().reveal(qs(item->url));
}

bool CleanDetailModel::revealFirst() const {
    if (count() == 0) return false;
    reveal(0);
    return true;
}

QVariant CleanDetailModel::Rows::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, for which itemAt() returns null.
    const FileItem* item = owner_.itemAt(index.row());
    if (!index.isValid() || !item) return {};
    switch (role) {
    case ItemIDRole:
        return qs(item->id.toString());
    case NameRole:
        return nameOf(*item);
    case PathRole:
        return qs(item->url);
    case PathTextRole:
        return qs(escapedName(item->url));
    case OwnerRole:
        return qs(item->owner);
    case StatusTextRole:
        return qs(L10n::tr(CleanPageRules::itemStatus(*item).key));
    case StatusColorRole:
        return qs(CleanPageRules::itemStatus(*item).colorToken);
    case SizeTextRole:
        return qs(CleanPageRules::byteText(item->size));
    case CheckedRole:
        // Without a view model there is no selection to ask, so the row reads as unchecked.
        return owner_.vm_ && owner_.vm_->isSelected(item->id);
    case ReasonRole:
        return qs(item->reason);
    case IsFolderRole:
        return item->identity.isDirectory;
    }
    return {};
}

// "checked" is the one role setData() accepts; the others are read-only.
QHash<int, QByteArray> CleanDetailModel::Rows::roleNames() const {
    return {{ItemIDRole, "itemID"},           {NameRole, "name"},         {PathRole, "path"},
            {PathTextRole, "pathText"},       {OwnerRole, "owner"},       {StatusTextRole, "statusText"},
            {StatusColorRole, "statusColor"}, {SizeTextRole, "sizeText"}, {CheckedRole, "checked"},
            {ReasonRole, "reason"},           {IsFolderRole, "isFolder"}};
}

} // namespace nerul
