#include "Applications/AppModels.h"

#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace nerul {

namespace {

constexpr std::array<std::string_view, 7> kSourceRaw{"appStore", "homebrew", "sparkle",  "unknown",
                                                     "flatpak",  "systemPackage", "local"};
constexpr std::array<std::string_view, 13> kKindRaw{
    "application", "appSupport",      "caches",  "preferences",  "logs",          "savedState", "webKit",
    "containers",  "groupContainers", "scripts", "launchAgents", "launchDaemons", "leftovers"};
constexpr std::array<std::string_view, 5> kClassRaw{"own", "shared", "system", "vendorParent", "unknownOwner"};

template <class E, size_t N>
std::optional<E> fromRaw(const std::array<std::string_view, N>& table, std::string_view raw) {
    for (size_t i = 0; i < N; ++i)
        if (table[i] == raw) return static_cast<E>(i);
    return std::nullopt;
}

/// The word with its first character upper-cased by Unicode's full mapping (ß → SS), whatever the locale.
std::string capitalizeFirst(std::string_view word) {
    if (word.empty()) return {};
    int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(word.data()), i, static_cast<int32_t>(word.size()), c);
    if (c < 0) return std::string(word);
    icu::UnicodeString first(c);
    first.toUpper(icu::Locale::getRoot());
    std::string out;
    first.toUTF8String(out);
    out.append(word.substr(static_cast<size_t>(i)));
    return out;
}

} // namespace

std::string_view rawValue(AppSource v) { return kSourceRaw[static_cast<size_t>(v)]; }
std::optional<AppSource> appSourceFromRaw(std::string_view raw) { return fromRaw<AppSource>(kSourceRaw, raw); }
std::string_view rawValue(ResidualKind v) { return kKindRaw[static_cast<size_t>(v)]; }
std::optional<ResidualKind> residualKindFromRaw(std::string_view raw) {
    return fromRaw<ResidualKind>(kKindRaw, raw);
}
std::string_view rawValue(ResidualClassification v) { return kClassRaw[static_cast<size_t>(v)]; }
std::optional<ResidualClassification> residualClassificationFromRaw(std::string_view raw) {
    return fromRaw<ResidualClassification>(kClassRaw, raw);
}

std::int64_t AppSizeBreakdown::total() const {
    std::int64_t t = application + appSupport + caches + logs + preferences + containers;
    for (const auto& g : groupContainers)
        if (!g.shared) t += g.size;
    return t + webKit + savedState + leftovers;
}

ResidualItem ResidualItem::make(std::string url, ResidualKind kind, std::int64_t size,
                                ResidualClassification classification, double confidence, std::string whyRelated,
                                std::string owner) {
    ResidualItem item;
    item.id = Uuid::make();
    item.identity = FileIdentity::of(url);
    item.url = std::move(url);
    item.kind = kind;
    item.size = size;
    item.classification = classification;
    item.confidence = confidence;
    item.whyRelated = std::move(whyRelated);
    item.owner = std::move(owner);
    return item;
}

std::string ResidualItem::displayOwner() const {
    const std::vector<std::string_view> pieces = splitFields(owner, ".");
    if (pieces.size() < 2) return owner;
    return capitalizeFirst(pieces[pieces.size() - 2]) + " " + capitalizeFirst(pieces.back());
}

std::string ResidualItem::originExplanation() const {
    std::string_view key;
    switch (place) {
    case ResidualPlace::settings:
        return formatText(L10n::tr("sw.residual.why.settings"), {owner});
    case ResidualPlace::data:
        return formatText(L10n::tr("sw.residual.why.support"), {owner});
    case ResidualPlace::cache:
        return formatText(L10n::tr("sw.residual.why.caches"), {owner});
    case ResidualPlace::state:
        return formatText(L10n::tr("sw.residual.why.state"), {owner});
    case ResidualPlace::flatpak:
        return formatText(L10n::tr("sw.residual.why.flatpak"), {owner});
    case ResidualPlace::library:
        break;
    }
    switch (kind) {
    case ResidualKind::appSupport: key = "sw.residual.why.support"; break;
    case ResidualKind::caches: key = "sw.residual.why.caches"; break;
    case ResidualKind::preferences: key = "sw.residual.why.prefs"; break;
    case ResidualKind::logs: key = "sw.residual.why.logs"; break;
    case ResidualKind::containers: key = "sw.residual.why.container"; break;
    default: key = "sw.residual.why.generic"; break;
    }
    return formatText(L10n::tr(key), {owner});
}

} // namespace nerul
