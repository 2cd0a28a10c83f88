#include "App/Analyze/DuplicateGroupListModel.h"

#include "App/Analyze/AnalyzePageRules.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QStringList>

namespace nerul {

namespace R = AnalyzePageRules;

DuplicateGroupListModel::DuplicateGroupListModel(const std::vector<DuplicateGroup>& groups, QObject* parent)
    : QAbstractListModel(parent), groups_(groups) {}

int DuplicateGroupListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QVariant DuplicateGroupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const DuplicateGroup& g = groups_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case IDRole: return QString::fromStdString(g.id);
    case SizeTextRole: return QString::fromStdString(R::byteText(g.size));
    case CopiesTextRole: return QStringLiteral("× %1").arg(g.duplicates.size() + 1);
    case WastedTextRole:
        return QString::fromStdString(formatText(L10n::tr("an.dup.wasted"), {R::byteText(R::wastedBytes(g))}));
    case KeepPathRole: return g.keep ? QString::fromStdString(g.keep->path()) : QString();
    case DuplicatePathsRole: {
        QStringList paths;
        for (const auto& d : g.duplicates)
            paths << QString::fromStdString(d->path());
        return paths;
    }
    default: return {};
    }
}

QHash<int, QByteArray> DuplicateGroupListModel::roleNames() const {
    return {
        {IDRole, "groupID"},         {SizeTextRole, "sizeText"},     {CopiesTextRole, "copiesText"},
        {WastedTextRole, "wastedText"}, {KeepPathRole, "keepPath"}, {DuplicatePathsRole, "duplicatePaths"},
    };
}

} // namespace nerul
