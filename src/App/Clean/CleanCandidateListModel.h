#pragma once
// The rows of the clean page's results list: one per candidate of the view model's scan result, in the
// engine's order, with the candidate's texts, figures and selection state.

#include <QAbstractListModel>

namespace nerul {

class CleanViewModel;

class CleanCandidateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        RuleIDRole = Qt::UserRole + 1,
        TitleRole,
        DescriptionRole,
        TierRole,
        CostlyRole,
        IconRole,
        PathRole,
        SizeTextRole,
        FiguresRole,
        CheckedRole,
    };

    explicit CleanCandidateListModel(const CleanViewModel& vm, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Around a replacement of the scan result.
    void beginReload() { beginResetModel(); }
    void endReload() { endResetModel(); }
    /// The selection changed: the figures and checkboxes follow.
    void selectionChanged();
    /// The language changed: every text follows.
    void textsChanged();

private:
    const CleanViewModel& vm_;
};

} // namespace nerul
