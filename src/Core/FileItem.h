#pragma once
// What a removable file or folder is: its risk, why it is kept, what it pointed to when found. Every value
// here is immutable once built and is copied freely between the engine's threads and the GUI thread.

#include "Core/Date.h"
#include "Core/Uuid.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct stat;

namespace nerul {

enum class RiskTier { regenerable, expensive, irreplaceable };
enum class RiskLevel { low, medium, high, extreme };
enum class RegenerationCost { instant, minutes, networkTime, largeDownload };
enum class DeletionMode { trash, permanent };
enum class ProtectReason {
    aiSession,
    systemPath,
    sharedContainer,
    inUse,
    model,
    modelBlob,
    recent,
    pendingUpdate,
    installerRunning,
    signalUnavailable,
    protectedRule,
    unknownOwner,
    sensitiveCategory,
    vendorParent,
    unreadable, ///< some of it could not be read when it was measured, so its removal could not be whole
};

inline constexpr std::array allRiskTiers{RiskTier::regenerable, RiskTier::expensive, RiskTier::irreplaceable};
inline constexpr std::array allRiskLevels{RiskLevel::low, RiskLevel::medium, RiskLevel::high, RiskLevel::extreme};
inline constexpr std::array allRegenerationCosts{RegenerationCost::instant, RegenerationCost::minutes,
                                                 RegenerationCost::networkTime, RegenerationCost::largeDownload};
inline constexpr std::array allDeletionModes{DeletionMode::trash, DeletionMode::permanent};
inline constexpr std::array allProtectReasons{
    ProtectReason::aiSession,         ProtectReason::systemPath,    ProtectReason::sharedContainer,
    ProtectReason::inUse,             ProtectReason::model,         ProtectReason::modelBlob,
    ProtectReason::recent,            ProtectReason::pendingUpdate, ProtectReason::installerRunning,
    ProtectReason::signalUnavailable, ProtectReason::protectedRule, ProtectReason::unknownOwner,
    ProtectReason::sensitiveCategory, ProtectReason::vendorParent,  ProtectReason::unreadable};

std::string_view rawValue(RiskTier v);
std::string_view rawValue(RiskLevel v);
std::string_view rawValue(RegenerationCost v);
std::string_view rawValue(DeletionMode v);
std::string_view rawValue(ProtectReason v);

std::optional<RiskTier> riskTierFromRaw(std::string_view raw);
std::optional<RiskLevel> riskLevelFromRaw(std::string_view raw);
std::optional<RegenerationCost> regenerationCostFromRaw(std::string_view raw);
std::optional<DeletionMode> deletionModeFromRaw(std::string_view raw);
std::optional<ProtectReason> protectReasonFromRaw(std::string_view raw);

/// The localization key of a protect reason's label; two pairs of reasons share a key.
std::string_view labelKey(ProtectReason v);
/// The localized label, looked up at every call.
std::string label(ProtectReason v);

/// What a path pointed to at one moment.
struct FileIdentity {
    std::string canonicalPath;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::optional<Date> modified; ///< to the nanosecond
    bool isDirectory = false;
    bool isSymbolicLink = false;
    /// The device of the file system holding the object. None when the path could not be examined, in
    /// records written before the device was kept, and where only the kind and the modification time were
    /// recorded (a node of the disk analysis): then `inode` and `size` say nothing either.
    std::optional<std::uint64_t> device;

    /// Records the identity of `path` now: standardized, links resolved, then the status of what the
    /// resolved path names (links followed). A path that cannot be examined gives inode 0, size 0,
    /// no date, no device and both flags false, still with its canonical path.
    static FileIdentity of(const std::string& path);
    /// The identity of the object `st` describes, found at `canonicalPath` (its link flag is not set).
    static FileIdentity of(std::string canonicalPath, const struct stat& st);

    /// Whether the object's number (device and inode) and a file's size were recorded.
    bool knowsObject() const { return device.has_value(); }

    nlohmann::ordered_json toJson() const;
    /// Fails (nullopt) when one of the five required keys is missing or has the wrong type; "modified" and
    /// "device" may be absent.
    static std::optional<FileIdentity> fromJson(const nlohmann::json& j);

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// One removable file or folder found by a rule.
struct FileItem {
    Uuid id;
    std::string url; ///< absolute path as the rule found it
    std::int64_t size = 0;
    std::int64_t fileCount = 0;
    RiskTier tier = RiskTier::regenerable;
    RiskLevel risk = RiskLevel::low;
    RegenerationCost cost = RegenerationCost::instant;
    bool shared = false;
    bool inUse = false;
    std::string reason;
    std::string recovery;
    std::string owner;
    std::string createdBy;
    std::optional<Date> lastModified;
    FileIdentity identity;
    bool canRegenerate = false;
    std::optional<ProtectReason> whyProtected;

    /// Builds an item with a fresh id and the identity of `url` taken now.
    static FileItem make(std::string url, std::int64_t size, std::int64_t fileCount, RiskTier tier, RiskLevel risk,
                         RegenerationCost cost, bool shared, bool inUse, std::string reason, std::string recovery,
                         std::string owner, std::string createdBy, std::optional<Date> lastModified,
                         bool canRegenerate, std::optional<ProtectReason> whyProtected);

    friend bool operator==(const FileItem&, const FileItem&) = default;
};

} // namespace nerul

template <>
struct std::hash<nerul::FileIdentity> {
    std::size_t operator()(const nerul::FileIdentity& f) const noexcept;
};
template <>
struct std::hash<nerul::FileItem> {
    std::size_t operator()(const nerul::FileItem& f) const noexcept;
};
