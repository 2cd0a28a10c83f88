/*
 * Presents the view model's scan result as list rows without keeping a copy: every call reads the
 * view model afresh. A replacement of the result therefore has to happen between beginReload() and
 * endReload(), while selection and language changes are only announced for the rows already there.
 */
#include "App/Clean/CleanCandidateListModel.h"

#include "App/Clean/CleanPageRules.h"
#include "App/Clean/CleanViewModel.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"

namespace nerul {

// The view model is held by reference and must outlive this model.
CleanCandidateListModel::CleanCandidateListModel(const CleanViewModel& vm, QObject* parent)
    : QAbstractListModel(parent), vm_(vm) {}

int CleanCandidateListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent has no children, and without a scan result there are no rows.
    if (parent.isValid() || !vm_.scanResult()) return 0;
    return static_cast<int>(vm_.scanResult()->candidates.size());
}

QVariant CleanCandidateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const CleanCandidate& c = vm_.scanResult()->candidates[static_cast<std::size_t>(index.row())];
    const auto q = [](const std::string& s) { return QString::fromStdString(s); };
    switch (role) {
    case RuleIDRole:
        return q(c.id);
    case TitleRole:
        return q(L10n::tr("rule." + c.id));
    case DescriptionRole:
        return q(vm_.ruleDescription(c.id));
    case TierRole:
        return q(std::string(rawValue(c.tier)));
    case CostlyRole:
        return c.tier == RiskTier::expensive;
    case IconRole:
        return q(CleanPageRules::candidateIcon(c.id));
    case PathRole:
        return q(escapedName(c.representativePath()));
    case SizeTextRole: {
        // Adds up every item, selected or not: items of 100 and 250 bytes give 350.
        std::int64_t total = 0;
        for (const auto& item : c.items)
            total += item.size;
        return q(CleanPageRules::byteText(total));
    }
    case FiguresRole:
    case CheckedRole: {
        // Both roles depend on the selected count. With three items, two selected leave the box
        // unchecked and three check it.
        const int selected = vm_.selectedInCandidate(index.row());
        if (role == CheckedRole) return selected == static_cast<int>(c.items.size());
        return q(CleanPageRules::candidateFigures(vm_.filesInCandidate(index.row()), selected));
    }
    }
    return {};
}

// These are the names QML delegates bind to, so renaming one breaks its bindings. Note that
// DescriptionRole appears as "summary".
QHash<int, QByteArray> CleanCandidateListModel::roleNames() const {
    return {{RuleIDRole, "ruleID"},  {TitleRole, "title"},       {DescriptionRole, "summary"},
            {TierRole, "tier"},      {CostlyRole, "costly"},     {IconRole, "icon"},
            {PathRole, "path"},      {SizeTextRole, "sizeText"}, {FiguresRole, "figures"},
            {CheckedRole, "checked"}};
}

void CleanCandidateListModel::selectionChanged() {
    // The guard keeps index(0) and index(rowCount() - 1) valid; an empty list has nothing to
    // announce.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {FiguresRole, CheckedRole});
}

void CleanCandidateListModel::textsChanged() {
    // Without a role list, Qt takes every role as changed.
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1));
}

} // namespace nerul
