/*
 * Presents the view model's applications, updates, login items and leftovers to QML as flat lists.
 * The models take their rows from vm_ at every call, so whoever changes that data must announce
 * it, by a reload or by the narrower signals sent here for sizes and checks. Applications and
 * leftovers are reached through index lists that hold the filtered or sorted order; updates and
 * login items are shown in the order they are stored. Each data method turns one record into
 * display text, and roleNames gives the names QML binds to.
 */
#include "App/Software/SoftwareListModels.h"

#include "App/Software/SoftwareViewModel.h"
#include "App/Design/QtText.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextUtil.h"

namespace nerul {

namespace Rules = SoftwarePageRules;

namespace {

// These tags are fixed identifiers for QML and are not translated. Sparkle and unknown sources
// give an empty tag, which also leaves the source text of an application's row empty.
QString sourceTag(AppSource s) {
    switch (s) {
    case AppSource::appStore: return QStringLiteral("appStore");
    case AppSource::homebrew: return QStringLiteral("homebrew");
    case AppSource::flatpak: return QStringLiteral("flatpak");
    case AppSource::systemPackage: return QStringLiteral("package");
    case AppSource::local: return QStringLiteral("local");
    case AppSource::sparkle:
    case AppSource::unknown: break;
    }
    return {};
}

} // namespace

// MARK: applications

int SoftwareAppListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row's children; a flat list has none, so the answer is 0.
    return parent.isValid() ? 0 : int(vm_.filteredIndexes().size());
}

QVariant SoftwareAppListModel::data(const QModelIndex& index, int role) const {
    const auto& rows = vm_.filteredIndexes();
    if (!index.isValid() || index.row() >= int(rows.size())) return {};
    // The row picks an entry of the filtered indexes, and that entry picks the application: with
    // indexes 4, 1 the row 0 shows apps()[4].
    const auto& a = vm_.apps()[size_t(rows[size_t(index.row())])];
    switch (role) {
    case NameRole: return qs(a.name);
    case BundleIDRole: return qs(a.id);
    case SystemAppRole: return a.systemApp;
    case SourceTagRole: return sourceTag(a.source);
    // Homebrew shows the literal "brew" instead of a translated label. Sources without a tag show
    // nothing, and the rest use their translated key.
    case SourceTextRole:
        return a.source == AppSource::appStore ? qs(L10n::tr("sw.source.appStore"))
               : a.source == AppSource::homebrew ? QStringLiteral("brew")
               : sourceTag(a.source).isEmpty()   ? QString()
                                                 : qs(L10n::tr(Rules::sourceKey(a.source)));
    // The size may come from the view model's cache rather than from the record, which is why
    // sizesChanged can refresh this role without a reload.
    case SizeTextRole: return qs(Rules::sizeText(Rules::displayedSize(a, vm_.cachedSizes())));
    case LastUsedTextRole: return qs(Format::smartRelativeDate(a.lastUsed));
    // The tone is judged against the view model's now, not a clock read here, so rows drawn from
    // the same state are measured from the same moment.
    case LastUsedToneRole: return qs(std::string(Rules::rawValue(Rules::lastUsedTone(a.lastUsed, vm_.now()))));
    // Without an icon of its own the application hands over its bundle, the other kind of spec
    // that the icon provider resolves.
    case IconRole: return qs(a.icon.empty() ? a.bundleURL : a.icon);
    default: return {};
    }
}

QHash<int, QByteArray> SoftwareAppListModel::roleNames() const {
    return {{NameRole, "name"},          {BundleIDRole, "bundleId"},       {SystemAppRole, "systemApp"},
            {SourceTagRole, "sourceTag"}, {SourceTextRole, "sourceText"},   {SizeTextRole, "sizeText"},
            {LastUsedTextRole, "lastUsedText"}, {LastUsedToneRole, "lastUsedTone"}, {IconRole, "icon"}};
}

// An empty list is left out because index(-1) would be invalid. Naming just the size role spares
// the views from reading the other roles again, and keeps the scroll position that a reset could
// lose.
void SoftwareAppListModel::sizesChanged() {
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {SizeTextRole});
}

// MARK: updates

int SoftwareUpdateListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(vm_.updates().size());
}

QVariant SoftwareUpdateListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& u = vm_.updates()[size_t(index.row())];
    switch (role) {
    case NameRole: return qs(vm_.appName(u));
    // Shows the step from old to new with an arrow, as in 1.2 → 1.3.
    case VersionsRole: return qs(u.currentVersion + " \u2192 " + u.availableVersion);
    // Every source gets its translated label here, unlike in the application list, where some show
    // none.
    case SourceTextRole: return qs(L10n::tr(Rules::sourceKey(u.source)));
    default: return {};
    }
}

QHash<int, QByteArray> SoftwareUpdateListModel::roleNames() const {
    return {{NameRole, "name"}, {VersionsRole, "versions"}, {SourceTextRole, "sourceText"}};
}

// MARK: login items

int SoftwareLoginListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(vm_.loginItems().size());
}

QVariant SoftwareLoginListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const auto& i = vm_.loginItems()[size_t(index.row())];
    switch (role) {
    case NameRole: return qs(i.displayName());
    case OriginTextRole: return qs(L10n::tr(Rules::loginOriginKey(i.origin)));
    case DisabledRole: return i.disabled;
    case PurposeRole: return qs(i.purposeHint());
    case ProgramRole: return qs(i.program);
    // System items carry no advice on the impact of switching them off; the empty string lets the
    // view leave the line out.
    case ImpactRole: return i.origin == LoginItemOrigin::system ? QString() : qs(i.impactAdvice());
    case ControlRole: return qs(Rules::loginControl(i));
    case SymbolRole: return qs(Rules::loginKindSymbol(i.kind));
    case SystemOriginRole: return i.origin == LoginItemOrigin::system;
    // An item that belongs to no application bundle gives an empty spec, for which
    // AppIcons::source returns an empty URL.
    case IconRole: return qs(i.appBundleURL().value_or(std::string()));
    default: return {};
    }
}

QHash<int, QByteArray> SoftwareLoginListModel::roleNames() const {
    return {{NameRole, "name"},         {OriginTextRole, "originText"}, {DisabledRole, "disabled"},
            {PurposeRole, "purpose"},   {ProgramRole, "program"},       {ImpactRole, "impact"},
            {ControlRole, "control"},   {SymbolRole, "symbol"},         {SystemOriginRole, "systemOrigin"},
            {IconRole, "icon"}};
}

// MARK: leftovers

int SoftwareLeftoverListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(vm_.leftoverOrder().size());
}

QVariant SoftwareLeftoverListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The same two steps as for applications, through the sorted order. A row is therefore good
    // only until the next sort or reload, while checks and failures are looked up by the item's
    // id.
    const auto& i = vm_.leftovers()[size_t(vm_.leftoverOrder()[size_t(index.row())])];
    switch (role) {
    case OwnerRole: return qs(i.displayOwner());
    case KindLabelRole: return qs(Rules::kindDisplay(i.kind).label);
    case KindSymbolRole: return qs(Rules::kindDisplay(i.kind).symbol);
    // True for leftovers whose link to their owner is not confirmed, the same ones that
    // selectConfirmed leaves unchecked.
    case ReviewRole: return !Rules::isConfirmed(i.confidence);
    // The path goes through escapedName before it is shown, so this text is for display and need
    // not equal the real path.
    case PathRole: return qs(escapedName(i.url));
    case ExplanationRole: return qs(i.originExplanation() + " · " + L10n::tr(Rules::riskDisplay(i.kind).impactKey));
    case SizeTextRole: return qs(Rules::byteText(i.size));
    case RiskTextRole: return qs(L10n::tr(Rules::riskDisplay(i.kind).labelKey));
    case RiskToneRole: return qs(Rules::riskDisplay(i.kind).tone);
    case CheckedRole: return vm_.selectedLeftovers().count(i.id) > 0;
    // Empty until a clean has left the item in place; then it holds the reason, skipped or failed,
    // until a later clean moves it or a new scan clears it.
    case FailureRole: {
        const auto f = vm_.leftoverFailures().find(i.id);
        return f == vm_.leftoverFailures().end() ? QString() : qs(f->second);
    }
    default: return {};
    }
}

QHash<int, QByteArray> SoftwareLeftoverListModel::roleNames() const {
    return {{OwnerRole, "owner"},       {KindLabelRole, "kindLabel"},     {KindSymbolRole, "kindSymbol"},
            {ReviewRole, "review"},     {PathRole, "path"},               {ExplanationRole, "explanation"},
            {SizeTextRole, "sizeText"}, {RiskTextRole, "riskText"},       {RiskToneRole, "riskTone"},
            {CheckedRole, "checked"},   {FailureRole, "failure"}};
}

// Called by SoftwareLeftovers::setSelected. It refreshes the checked role on every row, since a
// new selection may differ anywhere, and sends nothing for an empty list.
void SoftwareLeftoverListModel::checksChanged() {
    if (rowCount() > 0) emit dataChanged(index(0), index(rowCount() - 1), {CheckedRole});
}

} // namespace nerul
