#pragma once
// The protocol every cleaning rule implements, the error by which a rule declines or fails, and the shared
// construction of items from the paths a rule finds.
//
// A rule is an immutable object: its identity and grading come from the catalogue (CleanRuleRegistry.h),
// its search is `scan`. A rule hands every path it offers to `item(...)` or `dirItems(...)`, which pass
// over a path inside an item an earlier rule of the scan offered, and apply the path-safety gate, the
// existence test, the measurement (logical bytes, with progress and
// cancellation), the minimum size of 1025 bytes and the in-use test, and grade the item with the rule's
// own tier, risk and cost unless told otherwise. After each item it hands over, a rule that walks
// folders returns `CleanRuleError::cancelled()` when `context.isCancelled()`.

#include "Cleaning/CleanModels.h"
#include "Cleaning/ScanContext.h"
#include "Core/AppError.h"
#include "Core/Expected.h"
#include "Core/WorkPool.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace nerul {

/// A rule declines to run; `reason` names what keeps it from running (the display names of the running
/// applications, joined by ", "). A fixed English text.
struct CleanRuleSkipError {
    std::string reason;
    friend bool operator==(const CleanRuleSkipError&, const CleanRuleSkipError&) = default;
};

/// What a rule's scan ends with when it returns no list: a skip, the cancellation of the scan, or any other
/// failure (an AppError: its errorDescription() is shown to the user, its describe() goes to the log).
class CleanRuleError {
public:
    CleanRuleError(CleanRuleSkipError skip) : v_(std::move(skip)) {}
    CleanRuleError(AppError error) : v_(std::move(error)) {}

    static CleanRuleError skip(std::string reason) { return CleanRuleSkipError{std::move(reason)}; }
    static CleanRuleError cancelled() { return AppError::cancelled(); }

    bool isSkip() const { return std::holds_alternative<CleanRuleSkipError>(v_); }
    bool isCancelled() const { return !isSkip() && std::get<AppError>(v_).isCancelled(); }
    /// The skip, when this is one.
    const CleanRuleSkipError* skipError() const { return std::get_if<CleanRuleSkipError>(&v_); }
    /// The failure (or the cancellation), when this is not a skip.
    const AppError* appError() const { return std::get_if<AppError>(&v_); }

    friend bool operator==(const CleanRuleError&, const CleanRuleError&) = default;

private:
    std::variant<CleanRuleSkipError, AppError> v_;
};

using RuleItems = Expected<std::vector<FileItem>, CleanRuleError>;
using RuleItem = Expected<std::optional<FileItem>, CleanRuleError>;

/// What `item(...)` copies into the item besides its measurement. Absent tier, risk and cost mean the
/// rule's own; an absent date is read from the file system.
struct ItemOptions {
    std::optional<RiskTier> tier;
    std::optional<RiskLevel> risk;
    std::optional<RegenerationCost> cost;
    std::string reason;
    std::string recovery;
    std::string owner;
    bool shared = false;
    bool canRegenerate = false;
    std::optional<ProtectReason> whyProtected;
    std::optional<Date> lastModified;
    std::string createdBy;
    /// For an application's Linux folder: the folder's name, by which the in-use test also asks whether
    /// that application runs (ScanContext::twinRunningState).
    std::string appFolder;
};

/// What `dirItems(...)` hands to `item(...)` for every entry (all entries get the same owner).
struct DirItemOptions {
    std::optional<RiskTier> tier;
    std::string reason;
    std::string recovery;
    std::string owner;
    bool shared = false;
    /// Minimum age in days; below 1 keeps every entry.
    int lastModifiedThresholdDays = -1;
};

/// The offers of one rule run, measured on the scan's workers (alongside one another when it has any) and
/// handed back in the order offered: the same items, sizes and order as measuring them one after
/// another. Used by the thread that runs the rule.
class ItemBatch {
public:
    explicit ItemBatch(const ScanContext& context);
    ItemBatch(const ItemBatch&) = delete;
    ItemBatch& operator=(const ItemBatch&) = delete;

    /// Adds one offer: `make` measures and builds the item, or declines it. It may run on another
    /// thread, after `add` has returned.
    void add(std::function<RuleItem()> make);
    /// Waits for every offer: the items in the order added, or the first error in that order. Offers not
    /// begun when the scan is cancelled are passed over.
    RuleItems finish();

private:
    const ScanContext& context_;
    std::deque<std::optional<RuleItem>> results_; ///< one per offer; elements never move
    WorkPool::Group group_;
    bool failed_ = false; ///< without workers: an offer failed, the later ones are not measured
};

/// What a rule starts when the scan begins, ahead of its turn: work that only reads and offers nothing (git's
/// answers about build outputs). The scan keeps it until it ends and hands it to the rule in its context.
class RulePreparation {
public:
    virtual ~RulePreparation() = default;
};

/// A rule's identity and grading: its row of the catalogue (RuleCatalogue in CleanRuleRegistry.h).
struct CleanRuleRow {
    std::string_view id;
    RiskTier tier;
    RiskLevel risk;
    RegenerationCost cost;
    int order;
};

class CleanRule {
public:
    /// The smallest size an item may have.
    static constexpr std::int64_t minimumItemSize = 1025;

    CleanRule(std::string id, RiskTier tier, RiskLevel risk, RegenerationCost cost, int order)
        : id_(std::move(id)), tier_(tier), risk_(risk), cost_(cost), order_(order) {}
    explicit CleanRule(const CleanRuleRow& row)
        : CleanRule(std::string(row.id), row.tier, row.risk, row.cost, row.order) {}
    virtual ~CleanRule() = default;
    CleanRule(const CleanRule&) = delete;
    CleanRule& operator=(const CleanRule&) = delete;

    const std::string& id() const { return id_; }
    RiskTier tier() const { return tier_; }
    RiskLevel risk() const { return risk_; }
    RegenerationCost cost() const { return cost_; }
    /// Position in the catalogue, 1 to 15.
    int order() const { return order_; }
    /// The localized title ("rule." + id) and description ("rule." + id + ".desc"), looked up now.
    std::string title() const;
    std::string descriptionText() const;
    /// The description as it reads on the home `home` with `paths`: a rule whose text names the folders it
    /// searches names them as its search finds them there. The table's text by default.
    virtual std::string describe(const std::string& home, const PlatformPaths& paths) const;

    /// The rule's search. Runs on the scan's thread; returns the items in the rule's own order.
    virtual RuleItems scan(const ScanContext& context) const = 0;
    /// Starts, in the background, what the rule's search will want at its turn; called on the scan's
    /// thread when the scan begins, and returns at once. None by default.
    virtual std::shared_ptr<RulePreparation> prepare(const ScanContext& context) const;

    /// Offers one path, or declines it (no item, no error): inside an item an earlier rule offered, refused
    /// by the gate, missing, or smaller than 1025 bytes. A path the measurement could not read whole is
    /// offered marked ProtectReason::unreadable (the engine leaves it alone). The only error is the
    /// cancellation of the measurement.
    RuleItem item(const std::string& url, const ScanContext& context, const ItemOptions& options) const;
    /// `item(...)` for a path the rule has already measured with the walk `item` would make (logical bytes,
    /// with `measurementProgress`) and let through the gate: the same size test, in-use test and grading,
    /// without a second walk.
    RuleItem measuredItem(const std::string& url, const ScanContext& context, const ItemOptions& options,
                          FSUtil::SizeCount measured) const;
    /// The progress `item(...)` reports while it measures `url`: the item's name, "/" and the path below it.
    static FSUtil::ProgressCallback measurementProgress(const std::string& url, const ScanContext& context);
    /// Offers each entry of `under` (hidden ones included, links left out) in listing order, leaving out
    /// those younger than the threshold. An error discards every item collected so far.
    RuleItems dirItems(const std::string& under, const ScanContext& context,
                       const DirItemOptions& options) const;

    /// `item(url, context, options)` as an offer of `batch`, failing with the cancellation when the scan
    /// has been cancelled by the time it is made; `keep` (when given) may still decline the item made.
    void offer(ItemBatch& batch, std::string url, const ScanContext& context, ItemOptions options,
               std::function<bool(const FileItem&)> keep = {}) const;
    /// What `dirItems(under, context, options)` offers, as offers of `batch`.
    void offerDirItems(ItemBatch& batch, const std::string& under, const ScanContext& context,
                       const DirItemOptions& options) const;

private:
    FileItem makeItem(const std::string& url, const ScanContext& context, const ItemOptions& options,
                      FSUtil::SizeCount measured) const;

    std::string id_;
    RiskTier tier_;
    RiskLevel risk_;
    RegenerationCost cost_;
    int order_;
};

} // namespace nerul
