#pragma once
// The rows of the duplicate finder sheet: one per group of identical files, in the view model's order,
// with the size of one copy, the number of copies, the wasted bytes and the paths.

#include "DiskAnalyzer/DuplicateFinder.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace nerul {

class DuplicateGroupListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        IDRole = Qt::UserRole + 1,
        SizeTextRole,
        CopiesTextRole,
        WastedTextRole,
        KeepPathRole,
        DuplicatePathsRole,
    };

    explicit DuplicateGroupListModel(const std::vector<DuplicateGroup>& groups, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Around a change of the groups: a replacement, or one group appended.
    void beginReload() { beginResetModel(); }
    void endReload() { endResetModel(); }
    void beginAppend() {
        const int row = static_cast<int>(groups_.size());
        beginInsertRows({}, row, row);
    }
    void endAppend() { endInsertRows(); }

private:
    const std::vector<DuplicateGroup>& groups_;
};

} // namespace nerul
