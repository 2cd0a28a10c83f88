/*
 * Turns the figures of scans, cleanups and restores into the texts, symbol names, colour tokens
 * and fractions that views show. The functions keep no state between calls: values come in as
 * arguments, wording from L10n and Format, and a remembered scan from the settings store passed
 * in. Sizes go through byteText(), so small and negative ones read alike everywhere here.
 * lastScanDisplay() supplies the value that both idle-page lines are built from, and pruned()
 * derives the scan result that remains after a cleanup.
 */
#include "App/Clean/CleanPageRules.h"

#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/SettingsKeys.h"
#include "Core/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace nerul::CleanPageRules {

namespace {

// The widest span of seconds around 1970 that a Date holds (nanoseconds in a signed 64-bit count).
constexpr double maxDateSeconds = 9.2e9;

} // namespace

std::string byteText(std::int64_t bytes) {
    // Zero and negative sizes both take the fixed text, so a negative total is not shown with a
    // minus sign.
    return bytes < 1 ? std::string("0 KB") : Format::byteCounter().string(bytes);
}

// A result in memory wins over the settings. Among the stored values the date decides: without a
// usable one the stored size is not even read.
std::optional<LastScan> lastScanDisplay(const CleanScanResult* result, const SettingsStore& store) {
    if (result) return LastScan{result->scanDate, result->totalReclaimable()};
    const auto at = Settings::lastScanAt.get(store);
    // The finite test has to stand beside the range test, because a NaN compares false with the
    // limit and would pass it. The limit lies just under 2^63 nanoseconds, about 9.22e9 seconds.
    if (!at || !std::isfinite(*at) || std::fabs(*at) > maxDateSeconds) return std::nullopt;
    const double bytes = Settings::lastScanBytes.get(store).value_or(0.0);
    // 2^63 is the first value past the signed 64-bit range; such sizes, and non-finite ones, read as 0.
    constexpr double limit = 9223372036854775808.0;
    // Converting a double outside the target's range is undefined behaviour, so the range is
    // checked before the cast. The cast drops the fraction: 1536.9 becomes 1536.
    const bool representable = std::isfinite(bytes) && bytes > -limit && bytes < limit;
    return LastScan{dateFromSeconds(*at), representable ? static_cast<std::int64_t>(bytes) : 0};
}

std::optional<std::string> heroStatus(const std::optional<LastScan>& last, Date now) {
    if (!last) return std::nullopt;
    return L10n::tr("clean.lastScan") + " " + Format::relativeDate(last->date, now) + " \u00b7 " +
           L10n::figure(byteText(last->bytes));
}

std::string idleCenterLine(const std::optional<LastScan>& last, Date now) {
    // A scan that found nothing falls through to the subtitle here, while heroStatus() still
    // reports it with "0 KB".
    if (last && last->bytes > 0)
        return L10n::figure(byteText(last->bytes)) + " \u00b7 " + L10n::tr("clean.lastScan") + " " +
               Format::relativeDate(last->date, now);
    return L10n::tr("clean.subtitle");
}

std::string candidateIcon(const std::string& ruleID) {
    struct Row {
        const char* rule;
        const char* symbol;
    };
    static constexpr Row rows[] = {
        {"usercache", "shippingbox"},
        {"httpcache", "shippingbox"},
        {"gpucache", "shippingbox"},
        {"temp", "clock.arrow.circlepath"},
        {"logs", "doc.text"},
        {"build", "hammer"},
        {"derived", "hammer"},
        {"devcache", "wrench.and.screwdriver"},
        {"pkgcache", "wrench.and.screwdriver"},
        {"langfiles", "globe"},
        {"chatcache", "message.badge.filled.fill"},
        {"browsercache", "safari"},
        {"ai-history", "brain.head.profile"},
    };
    // Ids must match exactly. A rule without a row gets the same symbol as the caches, so a new
    // rule shows something even before it is added to the table.
    for (const auto& row : rows)
        if (ruleID == row.rule) return row.symbol;
    return "shippingbox";
}

std::int64_t totalFiles(const std::vector<FileItem>& items) {
    std::int64_t files = 0;
    for (const auto& item : items) {
        // One uncounted item makes the whole sum unknown: counts of 4, -1 and 7 give -1, not 11 or
        // 10. An empty list gives 0, which is a known count.
        if (item.fileCount < 0) return -1;
        files += item.fileCount;
    }
    return files;
}

std::string candidateFigures(std::int64_t files, int selected) {
    const std::string checked = Format::integer(selected) + " \u2713";
    // Takes the -1 of totalFiles() as "unknown" and leaves the count out; 0 files is still
    // written.
    if (files < 0) return checked;
    return Format::itemCount(files) + " \u00b7 " + checked;
}

double ruleFraction(int completed, int total) {
    // Guards against 0 / 0, which would give NaN. 3 of 4 rules give 0.75.
    return total >= 1 ? static_cast<double>(completed) / static_cast<double>(total) : 0.0;
}

std::string rulePercentText(double fraction) {
    const double percent = fraction * 100.0;
    // Cut, not rounded: 2 of 3 rules give 66%, and 99.9 stays at 99%, so 100% does not appear
    // early. A non-finite value reads as 0 because it cannot be cast.
    const long long whole = std::isfinite(percent) ? static_cast<long long>(std::trunc(percent)) : 0;
    return std::to_string(whole) + "%";
}

double recentFindOpacity(int position) {
    switch (position) {
    case 0:
        return 0.55;
    case 1:
        return 0.75;
    default:
        return 1.0;
    }
}

std::string resultsStatus(const CleanScanResult* result) {
    const std::int64_t total = result ? result->totalReclaimable() : 0;
    const int protectedCount = result ? result->protectedCount : 0;
    return L10n::figure(byteText(total)) + " \u00b7 " + L10n::tr("clean.protectedSkipped") + ": " +
           std::to_string(protectedCount);
}

std::string selectionSummary(std::int64_t bytes, int count) {
    return L10n::tr("clean.selectedSize") + ": " + L10n::figure(byteText(bytes)) + " \u00b7 " +
           Format::itemCount(count);
}

std::string confirmRiskKey(const std::vector<FileItem>& items) {
    // One expensive item is enough to raise the level; an empty selection counts as low.
    return confirmRiskKey(std::any_of(items.begin(), items.end(),
                                      [](const FileItem& i) { return i.tier == RiskTier::expensive; }));
}

std::string confirmRiskKey(bool anyCostly) {
    return anyCostly ? "opt.risk.medium" : "opt.risk.low";
}

std::string confirmSubtitle(int count, std::int64_t bytes, DeletionMode mode) {
    const char* key = mode == DeletionMode::trash ? "clean.confirmSubtitle.trash" : "clean.confirmSubtitle";
    // The mode picks the base key and the count then picks its plural form, so both base keys need
    // the plural forms in the translations.
    return formatText(L10n::tr(Format::pluralKey(key, count)),
                      {Format::integer(count), L10n::figure(byteText(bytes))});
}

std::string resultSizeCaption(DeletionMode mode) {
    return L10n::tr(mode == DeletionMode::trash ? "clean.result.movedToTrash" : "clean.result.freed");
}

// The order of the tests matters. A record without items is caught by the second test, so it reads
// as recoverable but offers no restore, and is not reported as gone. With 5 items, none looked for
// or 5 found gives "success", 3 gives "warning" and can be restored, and 0 cannot.
TrashState trashState(bool trash, std::size_t items, std::optional<std::size_t> inTrash) {
    if (!trash) return {L10n::tr("clean.tier.irreplaceable"), "textTertiary", false};
    if (!inTrash || items == 0 || *inTrash >= items)
        return {L10n::tr("clean.history.recoverable"), "success", items > 0};
    if (*inTrash == 0) return {L10n::tr("clean.history.notInTrash"), "textTertiary", false};
    return {formatText(L10n::tr("clean.history.stillInTrash"),
                       {Format::integer(static_cast<std::int64_t>(*inTrash)),
                        Format::integer(static_cast<std::int64_t>(items))}),
            "warning", true};
}

std::string executeCounter(int done, int total) {
    return Format::integer(done) + "/" + Format::itemCount(total);
}

std::string moreLine(std::size_t count, std::size_t limit) {
    // The counts are unsigned, so this test also keeps the subtraction from wrapping round. A
    // count of 30 with a limit of 30 gives no line, 42 gives 12.
    if (count <= limit) return {};
    return formatText(L10n::tr("clean.history.more"), {count - limit});
}

std::string itemPlaceholderSymbol(const std::string& path, bool isFolder) {
    // The path is tested for emptiness first because back() on an empty string is undefined.
    return isFolder || (!path.empty() && path.back() == '/') ? "folder.fill" : "doc";
}

ItemStatus itemStatus(const FileItem& item) {
    // Being in use outranks the tier, which is then not shown. The key is returned untranslated.
    if (item.inUse) return {"clean.inUse", "warning"};
    return {"tier." + std::string(rawValue(item.tier)), "textSecondary"};
}

std::string restoreResultColorToken(int failed) {
    return failed < 1 ? "success" : "warning";
}

std::string restoredRenamedLine(const std::vector<std::string>& renamedTo) {
    if (renamedTo.empty()) return {};
    constexpr std::size_t named = 3;
    std::string names;
    for (std::size_t i = 0; i < renamedTo.size() && i < named; ++i) {
        if (i > 0) names += ", ";
        names += FSUtil::lastPathComponent(renamedTo[i]);
    }
    if (renamedTo.size() > named) names += ", \u2026";
    // The sentence gets the full number, not that of the names listed: five renamed items give 5
    // and "a, b, c, …".
    return formatText(L10n::tr("clean.history.restoredRenamed"), {renamedTo.size(), names});
}

std::string restoreResultText(int restored, std::int64_t bytes, const std::vector<std::string>& renamedTo) {
    std::string text =
        formatText(L10n::tr("clean.history.restoreResult"), {Format::itemCount(restored), byteText(bytes)});
    const std::string renamed = restoredRenamedLine(renamedTo);
    if (renamed.empty()) return text;
    return text + (text.ends_with("\u3002") ? "" : " ") + renamed;
}

// Builds a new result and leaves the given one as it was. With A, B and C submitted and B in
// `keep`, only A and C leave; an id in `keep` that was not submitted changes nothing.
CleanScanResult pruned(const CleanScanResult& result, const std::vector<FileItem>& submitted,
                       const std::vector<Uuid>& keep) {
    std::unordered_set<Uuid> gone;
    for (const auto& item : submitted)
        gone.insert(item.id);
    for (const auto& id : keep)
        gone.erase(id);
    CleanScanResult out;
    // The scan's date and protected count carry over, so the shortened list still belongs to the
    // same scan.
    out.protectedCount = result.protectedCount;
    out.scanDate = result.scanDate;
    for (const auto& candidate : result.candidates) {
        // The candidate's own fields are copied by position and its items start empty; a field
        // added to CleanCandidate has to be carried over here too.
        CleanCandidate kept{candidate.id, candidate.ruleIndex, candidate.tier, {}};
        for (const auto& item : candidate.items)
            if (!gone.contains(item.id)) kept.items.push_back(item);
        if (!kept.items.empty()) out.candidates.push_back(std::move(kept));
    }
    return out;
}

} // namespace nerul::CleanPageRules
