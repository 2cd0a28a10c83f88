/*
 * Gives the risk and protection enums their stored texts and label keys, records what a path
 * points to, and builds the items that carry both. One table per enum serves both directions, so
 * rawValue and the matching FromRaw function cannot disagree. FileItem::make takes a FileIdentity
 * through FileIdentity::of, which resolves links, reads the status and hands it to the overload
 * that fills the fields. toJson and fromJson carry an identity through storage, and the hash
 * functions at the end let identities and items serve as keys in unordered containers.
 */
#include "Core/FileItem.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <algorithm>
#include <sys/stat.h>

namespace nerul {

namespace {

// N is spelled out in each table. A table with fewer rows than N still compiles, and its spare
// rows hold the zero enumerator with an empty text, so the count must change along with the rows.
template <class E, std::size_t N>
using Names = std::array<std::pair<E, std::string_view>, N>;

constexpr Names<RiskTier, 3> kTiers{
    {{RiskTier::regenerable, "regenerable"}, {RiskTier::expensive, "expensive"}, {RiskTier::irreplaceable, "irreplaceable"}}};
constexpr Names<RiskLevel, 4> kLevels{{{RiskLevel::low, "low"},
                                       {RiskLevel::medium, "medium"},
                                       {RiskLevel::high, "high"},
                                       {RiskLevel::extreme, "extreme"}}};
constexpr Names<RegenerationCost, 4> kCosts{{{RegenerationCost::instant, "instant"},
                                             {RegenerationCost::minutes, "minutes"},
                                             {RegenerationCost::networkTime, "networkTime"},
                                             {RegenerationCost::largeDownload, "largeDownload"}}};
constexpr Names<DeletionMode, 2> kModes{{{DeletionMode::trash, "trash"}, {DeletionMode::permanent, "permanent"}}};
// A new ProtectReason needs a row here as well as a case in labelKey. Without the row, rawValue
// returns an empty text for it and protectReasonFromRaw cannot produce it.
constexpr Names<ProtectReason, 15> kReasons{{
    {ProtectReason::aiSession, "aiSession"},
    {ProtectReason::systemPath, "systemPath"},
    {ProtectReason::sharedContainer, "sharedContainer"},
    {ProtectReason::inUse, "inUse"},
    {ProtectReason::model, "model"},
    {ProtectReason::modelBlob, "modelBlob"},
    {ProtectReason::recent, "recent"},
    {ProtectReason::pendingUpdate, "pendingUpdate"},
    {ProtectReason::installerRunning, "installerRunning"},
    {ProtectReason::signalUnavailable, "signalUnavailable"},
    {ProtectReason::protectedRule, "protectedRule"},
    {ProtectReason::unknownOwner, "unknownOwner"},
    {ProtectReason::sensitiveCategory, "sensitiveCategory"},
    {ProtectReason::vendorParent, "vendorParent"},
    {ProtectReason::unreadable, "unreadable"},
}};

// Linear search; a value without a row gives an empty view. The views point to string literals, so
// callers may keep them for as long as the program runs.
template <class E, std::size_t N>
std::string_view nameOf(E v, const Names<E, N>& t) {
    for (const auto& [e, s] : t)
        if (e == v) return s;
    return {};
}
// The match is exact, including case: "low" is found in kLevels, but "Low" gives nullopt.
template <class E, std::size_t N>
std::optional<E> valueOf(std::string_view raw, const Names<E, N>& t) {
    for (const auto& [e, s] : t)
        if (s == raw) return e;
    return std::nullopt;
}

// Dates are encoded as the default of the system's JSON encoder: seconds since 2001-01-01 UTC.
constexpr double kReferenceDate = 978307200.0;

// Folds `v` into the running hash. The shifted copies of `h` make the result depend on the order
// of the calls, so equal values in different fields do not simply cancel out as they would with a
// plain XOR.
void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2); }

} // namespace

std::string_view rawValue(RiskTier v) { return nameOf(v, kTiers); }
std::string_view rawValue(RiskLevel v) { return nameOf(v, kLevels); }
std::string_view rawValue(RegenerationCost v) { return nameOf(v, kCosts); }
std::string_view rawValue(DeletionMode v) { return nameOf(v, kModes); }
std::string_view rawValue(ProtectReason v) { return nameOf(v, kReasons); }
std::optional<RiskTier> riskTierFromRaw(std::string_view raw) { return valueOf(raw, kTiers); }
std::optional<RiskLevel> riskLevelFromRaw(std::string_view raw) { return valueOf(raw, kLevels); }
std::optional<RegenerationCost> regenerationCostFromRaw(std::string_view raw) { return valueOf(raw, kCosts); }
std::optional<DeletionMode> deletionModeFromRaw(std::string_view raw) { return valueOf(raw, kModes); }
std::optional<ProtectReason> protectReasonFromRaw(std::string_view raw) { return valueOf(raw, kReasons); }

std::string_view labelKey(ProtectReason v) {
    // There is no default case, so a compiler can warn about an enumerator left out; the return
    // after the switch serves values outside the enum. Keys do not all share one prefix, so they
    // cannot be composed from rawValue.
    switch (v) {
    case ProtectReason::aiSession: return "clean.protectReason.aiSession";
    case ProtectReason::systemPath:
    case ProtectReason::sensitiveCategory: return "clean.protectReason.systemPath";
    case ProtectReason::sharedContainer: return "clean.protectReason.sharedContainer";
    case ProtectReason::inUse: return "clean.protectReason.inUse";
    case ProtectReason::model:
    case ProtectReason::modelBlob: return "clean.protectReason.model";
    case ProtectReason::recent: return "clean.protectReason.recent";
    case ProtectReason::pendingUpdate: return "clean.protectReason.pendingUpdate";
    case ProtectReason::installerRunning: return "rule.installdata.gate.installer";
    case ProtectReason::signalUnavailable: return "rule.installdata.gate.signal";
    case ProtectReason::protectedRule: return "clean.protectReason.protectedRule";
    case ProtectReason::unknownOwner: return "sw.app.unknownOwnership";
    case ProtectReason::vendorParent: return "sw.vendorParent.preserve";
    case ProtectReason::unreadable:
        return "clean.protectReason.unreadable";
    }
    return {};
}

std::string label(ProtectReason v) { return L10n::tr(labelKey(v)); }

FileIdentity FileIdentity::of(const std::string& path) {
    std::string canonical = FSUtil::resolvingSymlinksInPath(path);
    struct stat st;
    // Only the canonical path is filled in. Leaving `device` empty is what makes knowsObject()
    // false, which tells this result apart from an object whose size is really 0.
    if (::stat(canonical.c_str(), &st) != 0) {
        FileIdentity id;
        id.canonicalPath = std::move(canonical);
        return id;
    }
    FileIdentity id = of(std::move(canonical), st);
    id.isSymbolicLink = S_ISLNK(st.st_mode);
    return id;
}

// Works purely from the given status and does not touch the file system, so a caller that already
// holds a `stat` needs no second lookup.
FileIdentity FileIdentity::of(std::string canonicalPath, const struct stat& st) {
    FileIdentity id;
    id.canonicalPath = std::move(canonicalPath);
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    // A time of exactly zero is recorded as no date. Otherwise seconds and nanoseconds join into
    // one count: 2 s and 5 ns give 2,000,000,005.
    if (st.st_mtim.tv_sec != 0 || st.st_mtim.tv_nsec != 0)
        id.modified = dateFromNanoseconds(static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                                          static_cast<std::int64_t>(st.st_mtim.tv_nsec));
    id.isDirectory = S_ISDIR(st.st_mode);
    return id;
}

// The ordered JSON type keeps the keys in the order they are assigned here. An absent date or
// device is left out rather than written as null, because fromJson rejects null for either.
nlohmann::ordered_json FileIdentity::toJson() const {
    nlohmann::ordered_json j;
    j["canonicalPath"] = canonicalPath;
    j["inode"] = inode;
    j["size"] = size;
    // A modification time of 978307260 s since 1970 is written as 60; fromJson adds the same
    // constant back.
    if (modified) j["modified"] = secondsSince1970(*modified) - kReferenceDate;
    j["isDirectory"] = isDirectory;
    j["isSymbolicLink"] = isSymbolicLink;
    if (device) j["device"] = *device;
    return j;
}

std::optional<FileIdentity> FileIdentity::fromJson(const nlohmann::json& j) {
    if (!j.is_object()) return std::nullopt;
    auto has = [&](const char* k) { return j.contains(k); };
    // Presence must be settled before the lookups below, since operator[] on a const JSON object
    // is undefined for a missing key.
    if (!has("canonicalPath") || !has("inode") || !has("size") || !has("isDirectory") || !has("isSymbolicLink"))
        return std::nullopt;
    const auto& cp = j["canonicalPath"];
    const auto& ino = j["inode"];
    const auto& sz = j["size"];
    const auto& dir = j["isDirectory"];
    const auto& lnk = j["isSymbolicLink"];
    // Types are checked before get(), which throws on a mismatch, so a malformed record ends as
    // nullopt instead of an exception.
    if (!cp.is_string() || !ino.is_number_integer() || !sz.is_number_integer() || !dir.is_boolean() ||
        !lnk.is_boolean())
        return std::nullopt;
    FileIdentity id;
    id.canonicalPath = cp.get<std::string>();
    id.inode = ino.get<std::uint64_t>();
    id.size = sz.get<std::int64_t>();
    id.isDirectory = dir.get<bool>();
    id.isSymbolicLink = lnk.get<bool>();
    // Absence leaves the date empty, but a value of the wrong type rejects the whole record rather
    // than only this field.
    if (auto it = j.find("modified"); it != j.end()) {
        if (!it->is_number()) return std::nullopt;
        id.modified = dateFromSeconds(it->get<double>() + kReferenceDate);
    }
    if (auto it = j.find("device"); it != j.end()) {
        // The parser stores non-negative integers as unsigned, so a device of -1 or 1.5 is refused
        // here.
        if (!it->is_number_unsigned()) return std::nullopt;
        id.device = it->get<std::uint64_t>();
    }
    return id;
}

FileItem FileItem::make(std::string url, std::int64_t size, std::int64_t fileCount, RiskTier tier, RiskLevel risk,
                        RegenerationCost cost, bool shared, bool inUse, std::string reason, std::string recovery,
                        std::string owner, std::string createdBy, std::optional<Date> lastModified,
                        bool canRegenerate, std::optional<ProtectReason> whyProtected) {
    FileItem f;
    f.id = Uuid::make();
    // Must run before `url` is moved from on the next line. It also reads the file system, so the
    // identity reflects the moment of this call.
    f.identity = FileIdentity::of(url);
    f.url = std::move(url);
    // This is the size the caller measured. identity.size is the status size of the object itself,
    // which for a folder does not include its contents.
    f.size = size;
    f.fileCount = fileCount;
    f.tier = tier;
    f.risk = risk;
    f.cost = cost;
    f.shared = shared;
    f.inUse = inUse;
    f.reason = std::move(reason);
    f.recovery = std::move(recovery);
    f.owner = std::move(owner);
    f.createdBy = std::move(createdBy);
    f.lastModified = lastModified;
    f.canRegenerate = canRegenerate;
    f.whyProtected = whyProtected;
    return f;
}

} // namespace nerul

// Covers the same fields that the defaulted == compares. Leaving a field out would only cause more
// collisions, but mixing in something that == ignores would give equal identities different
// hashes.
std::size_t std::hash<nerul::FileIdentity>::operator()(const nerul::FileIdentity& f) const noexcept {
    std::size_t h = std::hash<std::string>()(f.canonicalPath);
    nerul::mix(h, std::hash<std::uint64_t>()(f.inode));
    nerul::mix(h, std::hash<std::int64_t>()(f.size));
    // Mixing in the presence flag separates a missing date from one whose count is 0.
    nerul::mix(h, f.modified.has_value());
    if (f.modified) nerul::mix(h, std::hash<long long>()(f.modified->time_since_epoch().count()));
    nerul::mix(h, f.isDirectory);
    nerul::mix(h, f.isSymbolicLink);
    // A missing device hashes like device 0; == still tells the two apart.
    nerul::mix(h, std::hash<std::uint64_t>()(f.device.value_or(0)));
    return h;
}

// Uses four of the fields that == compares. Two copies of an item that differ only in, say,
// `inUse` share a hash and are told apart by ==.
std::size_t std::hash<nerul::FileItem>::operator()(const nerul::FileItem& f) const noexcept {
    std::size_t h = std::hash<nerul::Uuid>()(f.id);
    nerul::mix(h, std::hash<std::string>()(f.url));
    nerul::mix(h, std::hash<nerul::FileIdentity>()(f.identity));
    nerul::mix(h, std::hash<std::int64_t>()(f.size));
    return h;
}
