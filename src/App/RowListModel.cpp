/*
 * Feeds rows, each a map, to QML views, with the whole map under one role and its "key" entry
 * under another. `setRows` compares keys by position: if they all match, views keep their
 * delegates and hear only of changed rows, otherwise the model resets.
 */
#include "App/RowListModel.h"

namespace nerul {

RowListModel::RowListModel(QObject* parent) : QAbstractListModel(parent) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) return {};
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == rowRole) return row;
    if (role == keyRole) return row.value(QStringLiteral("key"));
    return {};
}

QHash<int, QByteArray> RowListModel::roleNames() const {
    return {{rowRole, "row"}, {keyRole, "key"}};
}

QVariantMap RowListModel::get(int index) const {
    if (index < 0 || index >= count()) return {};
    return rows_[static_cast<std::size_t>(index)];
}

void RowListModel::setRows(std::vector<QVariantMap> rows) {
    const auto key = QStringLiteral("key");
    bool sameKeys = rows.size() == rows_.size();
    // Order counts: keys a, b replaced by b, a cause a reset.
    for (std::size_t i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows[i].value(key) == rows_[i].value(key);
    if (!sameKeys) {
        const bool countChanges = rows.size() != rows_.size();
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        // Sent after the reset, so listeners read the new count.
        if (countChanges) emit countChanged();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const auto at = index(static_cast<int>(i));
        // The keys are known to be equal here, so only `rowRole` can have changed.
        emit dataChanged(at, at, {rowRole});
    }
}

} // namespace nerul
