/*
 * Turns a vector of duplicate groups held elsewhere into display strings, one row per group. The
 * model keeps just a reference and the refusal callback, so every read formats the groups as they
 * are at that moment and nothing is cached. The vector must therefore outlive the model, and a
 * change to it has to be wrapped in the header's begin and end calls so that views stay in step.
 */
#include "App/Analyze/DuplicateGroupListModel.h"

#include "App/Analyze/AnalyzePageRules.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <QStringList>

namespace nerul {

namespace R = AnalyzePageRules;

DuplicateGroupListModel::DuplicateGroupListModel(const std::vector<DuplicateGroup>& groups, Refusal refusal,
                                                 QObject* parent)
    : QAbstractListModel(parent), groups_(groups), refusal_(std::move(refusal)) {}

int DuplicateGroupListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant DuplicateGroupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const DuplicateGroup& g = groups_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IDRole: return QString::fromStdString(g.id);
    case SizeTextRole:
        return QString::fromStdString(R::duplicateByteText(g.size));
    case CopiesTextRole:
        // The one added stands for the kept file: three duplicates read "× 4".
        return QStringLiteral("× ") +
               QString::fromStdString(Format::integer(static_cast<std::int64_t>(g.duplicates.size()) + 1));
    case WastedTextRole:
        return QString::fromStdString(R::duplicateWastedText(R::wastedBytes(g)));
    case KeepPathRole:
        return g.keep ? QString::fromStdString(escapedName(g.keep->path())) : QString();
    case DuplicatePathsRole: {
        QStringList paths;
        // A null entry still adds an empty string, so the same position in this list and in the
        // refusals list means the same copy.
        for (const auto& d : g.duplicates)
            paths << (d ? QString::fromStdString(escapedName(d->path())) : QString());
        return paths;
    }
    case DuplicateRefusalsRole: {
        QStringList reasons;
        for (const auto& d : g.duplicates)
            reasons << (d && refusal_ ? QString::fromStdString(refusal_(d->path())) : QString());
        return reasons;
    }
    default: return {};
    }
}

QHash<int, QByteArray> DuplicateGroupListModel::roleNames() const {
    return {
        {IDRole, "groupID"},
        {SizeTextRole, "sizeText"},
        {CopiesTextRole, "copiesText"},
        {WastedTextRole, "wastedText"},
        {KeepPathRole, "keepPath"},
        {DuplicatePathsRole, "duplicatePaths"},
        {DuplicateRefusalsRole, "duplicateRefusals"},
    };
}

} // namespace nerul
