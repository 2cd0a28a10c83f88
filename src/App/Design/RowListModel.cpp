/*
 * Turns a new list of rows into the smallest-looking set of model signals by comparing keys.
 * setRows first removes rows whose keys are gone, then walks the new order, inserting or moving
 * one row at a time, and last compares values. rows_ and keys_ run in parallel, so each structural
 * step changes both between its begin and end calls.
 */
#include "App/Design/RowListModel.h"

#include <QSet>

#include <algorithm>

namespace nerul {

namespace {

QVariant keyOf(const QVariantMap& row) {
    return row.value(QStringLiteral("key"));
}

} // namespace

RowListModel::RowListModel(QObject* parent) : QAbstractListModel(parent) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto i = static_cast<std::size_t>(index.row());
    if (role == rowRole) return rows_[i];
    if (role == keyRole) return keys_[i];
    return {};
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    return {{rowRole, "row"}, {keyRole, "key"}};
}

QVariantMap RowListModel::get(int index) const {
    if (index < 0 || index >= count()) return {};
    return rows_[static_cast<std::size_t>(index)];
}

/// Removes, in runs from the end, every row whose key is not among `keys`.
void RowListModel::removeLeft(const std::vector<QVariant>& keys) {
    // Keys are compared by their text here, since QVariant offers no hash for a set.
    QSet<QString> kept;
    for (const auto& k : keys)
        kept.insert(k.toString());
    int end = count();
    while (end > 0) {
        if (kept.contains(keys_[static_cast<std::size_t>(end - 1)].toString())) {
            --end;
            continue;
        }
        // Widens the run downwards so that neighbours leave in one signal. With a, b, c, d and
        // only a and d kept, rows 1 to 2 go together. Working from the end keeps the lower indexes
        // valid.
        int first = end - 1;
        while (first > 0 && !kept.contains(keys_[static_cast<std::size_t>(first - 1)].toString()))
            --first;
        beginRemoveRows({}, first, end - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        keys_.erase(keys_.begin() + first, keys_.begin() + end);
        endRemoveRows();
        end = first;
    }
}

void RowListModel::setRows(std::vector<QVariantMap> rows) {
    const int countBefore = count();
    std::vector<QVariant> keys;
    keys.reserve(rows.size());
    for (const auto& row : rows)
        keys.push_back(keyOf(row));

    if (keys != keys_) {
        removeLeft(keys);
        // Every row before `i` is in its place; bring the row of keys[i] there, or insert it.
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i < keys_.size() && keys_[i] == keys[i]) continue;
            // Searching from i leaves the rows already settled untouched.
            const auto at = std::find(keys_.begin() + static_cast<std::ptrdiff_t>(i), keys_.end(), keys[i]);
            const int to = static_cast<int>(i);
            if (at == keys_.end()) {
                beginInsertRows({}, to, to);
                // Copied, not moved: the value pass below then finds the row equal and sends no
                // needless dataChanged.
                rows_.insert(rows_.begin() + to, rows[i]);
                keys_.insert(keys_.begin() + to, keys[i]);
                endInsertRows();
                continue;
            }
            const int from = static_cast<int>(at - keys_.begin());
            // The source always lies after the target, since an equal key at i was skipped above.
            // That keeps the move valid for Qt, which refuses a move onto the row's own place.
            beginMoveRows({}, from, from, {}, to);
            // Lifts one row forward and shifts the ones between back by one: a, b, c with from 2
            // and to 0 becomes c, a, b.
            std::rotate(rows_.begin() + to, rows_.begin() + from, rows_.begin() + from + 1);
            std::rotate(keys_.begin() + to, keys_.begin() + from, keys_.begin() + from + 1);
            endMoveRows();
        }
        // Left over when the old list named a key twice.
        if (keys_.size() > keys.size()) {
            beginRemoveRows({}, static_cast<int>(keys.size()), count() - 1);
            rows_.resize(keys.size());
            keys_.resize(keys.size());
            endRemoveRows();
        }
    }
    // Both lists now have the same length and key order, so they can be compared index by index.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const auto at = index(static_cast<int>(i));
        // Only the row role is named, because the key at this position is unchanged.
        emit dataChanged(at, at, {rowRole});
    }
    if (count() != countBefore) emit countChanged();
}

} // namespace nerul
