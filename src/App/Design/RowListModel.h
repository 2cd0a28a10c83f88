#pragma once
// A list model of rows given as maps of values, each row known by a key. Replacing the rows keeps the
// delegate of every row whose key stays in the list: rows that left are removed, rows that came are
// inserted, rows that changed places are moved, and only rows whose values changed are announced as
// changed. A view therefore never re-creates the delegate of a row that is still there.

#include <QAbstractListModel>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace nerul {

class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the view models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { rowRole = Qt::UserRole + 1, keyRole };
    explicit RowListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(rows_.size()); }
    /// Each row's "key" entry names it; keys are unique within a list.
    void setRows(std::vector<QVariantMap> rows);
    const std::vector<QVariantMap>& rows() const { return rows_; }
    /// The row at `index` (an empty map outside the list).
    Q_INVOKABLE QVariantMap get(int index) const;

signals:
    void countChanged();

private:
    void removeLeft(const std::vector<QVariant>& keys);
    std::vector<QVariantMap> rows_;
    std::vector<QVariant> keys_; ///< the key of each row, in order
};

} // namespace nerul
