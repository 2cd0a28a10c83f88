#pragma once
// The rules of the software page: tabs and sort keys, the inventory's search and order (ICU collation and
// case folding in the interface language, worked out once per inventory and reused for every keystroke),
// size and date texts, the outcome of an uninstall run, the matching of running applications, the merge of
// update sources and the leftover tables. Pure functions, tested by tables of cases.

#include "Applications/AppModels.h"
#include "Applications/LoginItems.h"
#include "Applications/UninstallEngine.h"
#include "Applications/UpdateProviders.h"
#include "Cleaning/CleanModels.h"
#include "Core/CleanResult.h"
#include "Core/Date.h"
#include "Core/FSUtil.h"
#include "Platform/RunningApplications.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nerul::SoftwarePageRules {

enum class Tab { apps, updates, loginItems, leftovers };
enum class SortKey { name, size, lastUsed };
std::string_view rawValue(Tab t);
std::string_view rawValue(SortKey k);
std::optional<Tab> tabFromRaw(std::string_view raw);
std::optional<SortKey> sortKeyFromRaw(std::string_view raw);

/// The start tab: the word after the first "-stab" among the arguments (program path first), read as a tab's
/// raw value; the applications tab when there is none or it names no tab.
Tab startTab(const std::vector<std::string>& arguments);

using SizeMap = std::unordered_map<std::string, std::int64_t>;

/// The cached size of the application when there is one, otherwise its record's bundle size.
std::int64_t displayedSize(const AppRecord& app, const SizeMap& cachedSizes);

/// The inventory prepared for searching and sorting: each record's collation key and case-folded name and
/// identifier, made once when the inventory or the language changes. Filtering and sorting then cost one
/// containment test per record and a byte comparison per pair.
class AppIndex {
public:
    AppIndex();
    /// `locale` is the interface language's locale identifier ("en_US", "zh-CN", …).
    AppIndex(const std::vector<AppRecord>& apps, const std::string& locale);
    ~AppIndex();
    AppIndex(AppIndex&&) noexcept;
    AppIndex& operator=(AppIndex&&) noexcept;

    /// Positions in the inventory of the records whose name or identifier contains `search` (case folded;
    /// an empty text keeps all), ordered by `key`: names by collation, sizes largest first, last use most
    /// recent first (undated last, among themselves by plain name order). Stable.
    std::vector<int> filterAndSort(const std::string& search, SortKey key, const std::vector<AppRecord>& apps,
                                   const SizeMap& cachedSizes) const;
    std::size_t size() const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

/// "—" below 1 byte, otherwise the shared byte counter's text (the application list).
std::string sizeText(std::int64_t bytes);
/// "0 KB" below 1 byte, otherwise the shared byte counter's text (sheets and leftovers).
std::string byteText(std::int64_t bytes);

/// The colour level of a last-use text.
enum class AgeTone { recent, secondary, tertiary, stale };
/// recent below 1 day (future dates too), secondary below 7, tertiary up to 180 days inclusive and without a
/// date, stale beyond.
AgeTone lastUsedTone(const std::optional<Date>& lastUsed, Date now);
std::string_view rawValue(AgeTone t);

/// The source label key of a record's header line (detail sheet and update rows).
std::string sourceKey(AppSource s);

/// One package a package application's size counts: its name and size text ("—" where the package states
/// no size).
struct PackageRow {
    std::string name;
    std::string sizeText;
    friend bool operator==(const PackageRow&, const PackageRow&) = default;
};
/// The packages of an application the package manager owns, in the record's order; none for others.
std::vector<PackageRow> packageRows(const AppRecord& app);
/// The detail's note on an application the package manager owns, naming every package counted in its
/// size; empty for other applications.
std::string packageNote(const AppRecord& app);

/// p × 100 rounded half away from zero.
long long percent(double fraction);

/// "label: reason, label: reason".
std::string entryListText(const std::vector<CleanResult::SkipEntry>& entries);

/// What an uninstall run comes to. It counts as a success only when the application itself left its
/// place; otherwise the entries that were not moved are named.
struct UninstallOutcome {
    bool success = false;
    std::string message; ///< the error text when not a success
    friend bool operator==(const UninstallOutcome&, const UninstallOutcome&) = default;
};
UninstallOutcome uninstallOutcome(const UninstallPlan& plan, const CleanResult& result);
/// The error text of an engine failure.
std::string uninstallFailedText(const std::string& name, const std::string& detail);

/// The running application of a record: by identifier first (over all running applications), then by an
/// executable inside the record's bundle, then by a name equal to the record's (case ignored); none when
/// nothing matches. Never by a part of a name.
std::optional<std::size_t> matchRunning(const std::vector<RunningApplication>& running, const AppRecord& app);

/// The updates of one check: the feed results, then a Homebrew row for each Homebrew candidate whose cask
/// (its lower-cased name with blanks as hyphens, else its identifier) is outdated and that has no row yet,
/// then the desktop sources' rows for applications without one; sorted by identifier (plain order, stable).
std::vector<UpdateInfo> mergeUpdates(const std::vector<AppRecord>& candidates,
                                     const HomebrewUpdateProvider::CaskMap& casks,
                                     const std::vector<UpdateInfo>& feeds, const std::vector<UpdateInfo>& desktop);
/// The applications whose updates are looked for: every one that does not come from the App Store.
std::vector<AppRecord> updateCandidates(const std::vector<AppRecord>& apps);
/// One source of update checks as the updates tab names it: a text key and a symbol.
struct UpdateSourceLabel {
    std::string key;
    std::string symbol;
    friend bool operator==(const UpdateSourceLabel&, const UpdateSourceLabel&) = default;
};
/// What the updates tab shows when it lists nothing: a title, a detail (empty: none) and the sources the
/// finished check consulted (Homebrew, update feeds, Flatpak, system packages; only those it consulted).
/// Before the first check it names no source; after a check that had none to consult it says so.
struct UpdatePanel {
    std::string titleKey;
    std::string detailKey;
    std::vector<UpdateSourceLabel> sources;
    friend bool operator==(const UpdatePanel&, const UpdatePanel&) = default;
};
UpdatePanel updatePanel(bool checkDone, const UpdateSources& checked);
/// The cask token of an application name: lower case, blanks as hyphens.
std::string caskKey(const std::string& name);

/// Leftovers of at least this confidence are confirmed (a not-a-number confidence is not).
inline constexpr double confirmedConfidence = 0.9;
bool isConfirmed(double confidence);
/// The leftovers ordered by size, largest first when `descending`; stable.
std::vector<int> leftoverOrder(const std::vector<ResidualItem>& items, bool descending);

struct KindDisplay {
    std::string symbol;
    std::string label; ///< already in the interface language (some are fixed literals)
};
KindDisplay kindDisplay(ResidualKind kind);
struct RiskDisplay {
    std::string impactKey;
    std::string labelKey;
    std::string tone; ///< "safe", "low", "medium"
};
RiskDisplay riskDisplay(ResidualKind kind);
/// " 个残留清理失败" after the count.
std::string leftoverFailureText(int failed);

/// What the page says of a leftover clean-up that left items behind (none when every item went). A run in
/// which items failed reads as a failure: the count of those that could not be cleaned, then how many were
/// skipped, under the generic failure title. A run that only skipped items (in use, changed, gone) reads
/// as such: "3 items skipped" over each item with its reason.
struct LeftoverRunNotice {
    std::optional<std::string> title; ///< none: the banner's generic title
    std::string message;
    friend bool operator==(const LeftoverRunNotice&, const LeftoverRunNotice&) = default;
};
std::optional<LeftoverRunNotice> leftoverRunNotice(const CleanResult& result);

/// `path` with the home folder written "~" ("~/.cache"); any other path as it is.
using FSUtil::homeRelative;
/// The empty leftovers tab's message: what the scan looks for and where ("Nothing older than 30 days is
/// left from removed apps in ~/.config, ~/.cache."), each place held together so that a line breaks only
/// between them; empty while the places are not known.
std::string leftoversEmptyText(const std::vector<std::string>& places);

/// The trailing control of a login item's row: "readonlySystem", "readonlyBackground", "restore", "switch".
std::string loginControl(const LoginItemRecord& item);
std::string loginOriginKey(LoginItemOrigin origin);
std::string loginKindSymbol(LoginItemKind kind);

/// The banner title: "<name> 暂无法卸载" for the application concerned, otherwise the generic failure title.
std::string bannerTitle(const std::optional<std::string>& appName);
/// The banner message: with a running process, the text naming its process id; otherwise `message`.
std::string bannerMessage(const std::string& appName, std::optional<std::int32_t> runningPid,
                          const std::string& message);

} // namespace nerul::SoftwarePageRules
