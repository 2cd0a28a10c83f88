#pragma once
// The candidate detail sheet's list: the items of one candidate (copied when the sheet opens), filtered by
// the search text and sorted by name, owner or size. The order is computed here and kept until the
// search or the sort changes; ticking items only refreshes their checkboxes. The rows themselves are the
// list model `rows`.

#include "Cleaning/CleanModels.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace nerul {

class CleanViewModel;

class CleanDetailModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The view model whose detail candidate is shown; set once when the sheet is built.
    Q_PROPERTY(nerul::CleanViewModel* vm READ vm WRITE setVm NOTIFY candidateChanged)
    Q_PROPERTY(QString title READ title NOTIFY candidateChanged)
    Q_PROPERTY(QString tier READ tier NOTIFY candidateChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY orderChanged)
    /// "name", "owner" or "size".
    Q_PROPERTY(QString sortKey READ sortKeyName NOTIFY orderChanged)
    Q_PROPERTY(bool sortAscending READ sortAscending NOTIFY orderChanged)
    Q_PROPERTY(int count READ count NOTIFY orderChanged)
    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_MOC_INCLUDE("App/Clean/CleanViewModel.h")

public:
    enum class SortKey { name, owner, size };
    enum Role {
        ItemIDRole = Qt::UserRole + 1,
        NameRole,
        PathRole,
        OwnerRole,
        StatusTextRole,
        StatusColorRole,
        SizeTextRole,
        CheckedRole,
        ReasonRole,
        IsFolderRole,
        /// The path as shown (control characters written out); `PathRole` is the one to act on.
        PathTextRole,
    };

    explicit CleanDetailModel(QObject* parent = nullptr);
    ~CleanDetailModel() override;

    CleanViewModel* vm() const { return vm_; }
    void setVm(CleanViewModel* vm);
    /// Shows `candidate` (tests, and the sheet through `vm`).
    void setCandidate(std::optional<CleanCandidate> candidate);

    QString title() const;
    QString tier() const;
    QString searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    SortKey sortKey() const { return sortKey_; }
    QString sortKeyName() const;
    bool sortAscending() const { return sortAscending_; }
    int count() const { return static_cast<int>(order_.size()); }

    /// The header of column `key` was pressed: the current column flips its direction, another column
    /// becomes the sort column, descending.
    Q_INVOKABLE void sortBy(const QString& key);
    /// The arrow shown beside a column header: "arrow.up", "arrow.down", or empty for other columns.
    Q_INVOKABLE QString arrow(const QString& key) const;
    Q_INVOKABLE void toggle(int row);
    /// A new presentation of the sheet: the view model's detail candidate, sorted by size, descending, with
    /// an empty search.
    Q_INVOKABLE void reload();
    /// Shows the item of `row` in the file manager.
    Q_INVOKABLE void reveal(int row) const;
    /// Shows the first item of the list as searched and sorted; false (and nothing shown) when it is empty.
    Q_INVOKABLE bool revealFirst() const;

    /// The rows; writing a row's `checked` ticks or unticks its item in the view model's selection.
    QAbstractListModel* rows() const;

    /// The items of `items` whose name or owner contains `search` (case-insensitive; an empty search keeps
    /// all), stably sorted by `key` in the given direction; indices into `items`.
    static std::vector<std::size_t> order(const std::vector<FileItem>& items, const QString& search,
                                          SortKey key, bool ascending);
    static std::optional<SortKey> sortKeyFromRaw(const QString& raw);

signals:
    void candidateChanged();
    void orderChanged();

private:
    class Rows;
    void reorder();
    const FileItem* itemAt(int row) const;

    Rows* rows_ = nullptr;
    QPointer<CleanViewModel> vm_;
    QMetaObject::Connection selectionConnection_;
    std::optional<CleanCandidate> candidate_;
    QString searchText_;
    SortKey sortKey_ = SortKey::size;
    bool sortAscending_ = false;
    std::vector<std::size_t> order_;
};

} // namespace nerul
