/*
 * Sorts tasks into page groups, picks the page's texts and colour names, and turns the last-run
 * dates into JSON bytes and back. The functions keep no state between calls: each answer depends
 * on the arguments and, for texts, on the L10n lookup. Group names and symbols come from one
 * table, so the label key, the raw name and the reverse lookup agree. Missing or malformed input
 * gives a neutral answer, such as an empty text, a zero fraction or an empty map, instead of an
 * exception.
 */
#include "App/Optimize/OptimizePageRules.h"

#include "App/Monitor/StatusPageRules.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <cmath>
#include <utility>

namespace nerul::OptimizePageRules {

namespace {

struct GroupRow {
    Group group;
    std::string_view raw;
    std::string_view symbol;
};
// Needs one row for each Group value: a group without a row would get an empty raw name and
// symbol, and its label key would end at "opt.group.".
constexpr std::array<GroupRow, 5> kGroups{{
    {Group::memory, "memory", "memorychip"},
    {Group::caches, "caches", "trash.slash"},
    {Group::maintenance, "maintenance", "wrench.and.screwdriver"},
    {Group::developer, "developer", "hammer"},
    {Group::network, "network", "network"},
}};

// Composes canonically equivalent spellings to one form, so "e" followed by U+0301 equals the
// single U+00E9. If ICU reports an error the text comes back unchanged and still sorts, by its own
// bytes.
std::string nfc(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || n == nullptr) return std::string(s);
    const icu::UnicodeString in = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
    const icu::UnicodeString out = n->normalize(in, status);
    if (U_FAILURE(status)) return std::string(s);
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

} // namespace

// The view points into string literals, so it stays valid after the call.
std::string_view rawValue(Group group) {
    for (const auto& row : kGroups)
        if (row.group == group) return row.raw;
    return {};
}

std::optional<Group> groupFromRaw(std::string_view raw) {
    for (const auto& row : kGroups)
        if (row.raw == raw) return row.group;
    return std::nullopt;
}

// Identifiers match exactly, case included: "iconCache" is in caches, while "iconcache" would fall
// through to maintenance.
Group groupFor(std::string_view id) {
    if (id == "flushMemory") return Group::memory;
    if (id == "ql" || id == "caches" || id == "fontCache" || id == "iconCache" || id == "savedState")
        return Group::caches;
    if (id == "derived") return Group::developer;
    if (id == "dhcp") return Group::network;
    return Group::maintenance;
}

std::string groupLabel(Group group) {
    return L10n::tr("opt.group." + std::string(rawValue(group)));
}

std::string groupSymbol(Group group) {
    for (const auto& row : kGroups)
        if (row.group == group) return std::string(row.symbol);
    return {};
}

// False before the inspection has answered, so a task not inspected yet stays in its group.
bool listedApart(const std::optional<OptimizationInspection>& inspection) {
    return inspection && inspection->notAvailable.has_value();
}

std::string impactText(bool needsAdmin, RiskLevel risk) {
    if (needsAdmin) return L10n::tr("opt.impact.admin");
    switch (risk) {
    case RiskLevel::low: return L10n::tr("opt.impact.low");
    case RiskLevel::medium: return L10n::tr("opt.impact.medium");
    case RiskLevel::high:
    case RiskLevel::extreme: return L10n::tr("opt.impact.high");
    }
    return {};
}

std::string pressureLabel(std::optional<int> level) {
    if (!level) return {};
    return StatusPageRules::pressureText(*level);
}

std::string pressureColor(std::optional<int> level) {
    if (!level) return "infoBlue";
    if (*level < 2) return "success";
    if (*level == 2) return "warning";
    return "danger";
}

double usedFraction(std::int64_t used, std::int64_t total) {
    // Both sides become double before the division; in integers, 8 of 16 would give 0 instead of
    // 0.5.
    return total > 0 ? static_cast<double>(used) / static_cast<double>(total) : 0.0;
}

std::string usedText(std::int64_t used) {
    return L10n::tr("st.used") + " " + Format::memory(used);
}

std::string availableText(std::int64_t total, std::int64_t used) {
    const std::int64_t available = total - used;
    return L10n::tr("st.available") + " " + Format::memory(available);
}

std::string freedText(std::int64_t freed) {
    if (freed < 1) return L10n::tr("opt.freeMemory.done.none");
    const FormatArg arg(Format::memory(freed));
    return formatText(L10n::tr("opt.freeMemory.done"), {&arg, 1});
}

std::string purgeSummary(std::int64_t freed) {
    return "optimize: memory purge (" + Format::memory(freed) + " freed)";
}

// One completed and one failed task give partial, a completed and a skipped one give completed,
// and no results at all give failed. The stop flag wins over the results, even when each task that
// ran completed.
OperationOutcome runOutcome(const std::vector<OptimizationResult>& results, bool stopped) {
    if (stopped) return OperationOutcome::cancelled;
    bool anyCompleted = false, anyFailed = false;
    for (const auto& r : results) {
        using O = OptimizationResult::Outcome;
        // A partial task did some of its work and failed at some.
        anyCompleted |= r.outcome == O::completed || r.outcome == O::partial;
        anyFailed |= r.outcome == O::failed || r.outcome == O::partial;
    }
    if (!anyCompleted) return OperationOutcome::failed;
    return anyFailed ? OperationOutcome::partial : OperationOutcome::completed;
}

std::map<std::string, Date> decodeLastRun(const std::optional<std::vector<std::uint8_t>>& data) {
    std::map<std::string, Date> out;
    if (!data) return out;
    // With exceptions turned off, bad JSON yields a discarded value, which is not an object and so
    // reads as an empty map below.
    const auto json = nlohmann::json::parse(data->begin(), data->end(), nullptr, false);
    if (!json.is_object()) return out;
    for (const auto& [key, value] : json.items()) {
        // One bad value rejects the whole map, including entries already decoded: {"dhcp":
        // 1700000000, "ql": "x"} gives an empty map, not one with "dhcp" alone.
        if (!value.is_number() || !std::isfinite(value.get<double>())) return {};
        out[key] = dateFromSeconds(value.get<double>());
    }
    return out;
}

std::vector<std::uint8_t> encodeLastRun(const std::map<std::string, Date>& map) {
    // Starting from an object makes an empty map encode as {} instead of null.
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, date] : map)
        json[key] = secondsSince1970(date);
    // With the replace handler, invalid UTF-8 in a key becomes U+FFFD; the default handler would
    // throw.
    const std::string text = json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return {text.begin(), text.end()};
}

bool titleLess(std::string_view a, std::string_view b) {
    return nfc(a) < nfc(b); // UTF-8 byte order is code point order
}

} // namespace nerul::OptimizePageRules
