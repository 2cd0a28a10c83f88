#pragma once
// The rows of the duplicate finder sheet: one per group of identical files, in the view model's order,
// with the size of one copy, the number of copies, the wasted bytes, the paths as shown and why the gate
// refuses a copy.

#include "DiskAnalyzer/DuplicateFinder.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <string>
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
        /// Per copy, why the gate refuses it; empty where it may go.
        DuplicateRefusalsRole,
    };

    /// Why the gate refuses the copy at a path; empty where it may go.
    using Refusal = std::function<const std::string&(const std::string&)>;

    explicit DuplicateGroupListModel(const std::vector<DuplicateGroup>& groups, Refusal refusal,
                                     QObject* parent = nullptr);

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
    Refusal refusal_;
};

} // namespace nerul
