#pragma once
// The display rules of the clean page and its sheets: every text, count, opacity and symbol the views show
// that is more than a plain value. Pure functions, so each rule is tested by a table of cases.

#include "Cleaning/CleanModels.h"
#include "Core/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul {

class SettingsStore;

namespace CleanPageRules {

/// The time and size of the most recent scan.
struct LastScan {
    Date date;
    std::int64_t bytes = 0;
    friend bool operator==(const LastScan&, const LastScan&) = default;
};

/// Byte text of the page: "0 KB" below 1 byte, otherwise the shared byte counter's text.
std::string byteText(std::int64_t bytes);

/// The current result's date and total, else the stored "lastScanAt" and "lastScanBytes" (bytes 0 when
/// absent), else none. A stored date that is not a finite number within ±292 years of 1970 gives none;
/// stored bytes that are not finite or lie outside the signed 64-bit range read as 0.
std::optional<LastScan> lastScanDisplay(const CleanScanResult* result, const SettingsStore& store);

// In the sentences below the bytes are a figure set apart (L10n::figure): in a right-to-left language they
// still read "11.7 MB".

/// The idle header's status line: "Last scan <relative date> · <bytes>"; none without a last scan.
std::optional<std::string> heroStatus(const std::optional<LastScan>& last, Date now);
/// The idle view's centre line: "<bytes> · Last scan <relative date>" for a last scan above 0 bytes,
/// otherwise the page's subtitle.
std::string idleCenterLine(const std::optional<LastScan>& last, Date now);

/// The symbol of a rule's row.
std::string candidateIcon(const std::string& ruleID);
/// The number of files of `items`; -1 (unknown) when an item's rule does not count them.
std::int64_t totalFiles(const std::vector<FileItem>& items);
/// "<files> items · <selected> ✓" in the interface language's plural and digits; a rule that does not
/// count files (a count below 0) shows only "<selected> ✓".
std::string candidateFigures(std::int64_t files, int selected);

/// completed / total, 0 without rules.
double ruleFraction(int completed, int total);
/// The integer part of fraction × 100, then "%".
std::string rulePercentText(double fraction);
/// Opacity of the recent-find row at `position` (from 0, oldest first) among the rows shown: 0.55, 0.75,
/// then 1.0, so a single find is drawn at 0.55.
double recentFindOpacity(int position);

/// "<bytes> · Protected / Skipped: <count>"; "0 KB" and 0 without a result.
std::string resultsStatus(const CleanScanResult* result);
/// "Selected: <bytes> · <count> items", the count in the interface language's plural and digits.
std::string selectionSummary(std::int64_t bytes, int count);
/// The confirmation's risk key: "opt.risk.medium" when an item is costly to rebuild, else "opt.risk.low".
std::string confirmRiskKey(const std::vector<FileItem>& items);
/// The same, knowing whether any selected item is of the expensive tier.
std::string confirmRiskKey(bool anyCostly);
/// The confirmation's subtitle: how many items are selected and how much they free (deleted for good) or
/// move to the Trash (where the space stays taken until the Trash is emptied).
std::string confirmSubtitle(int count, std::int64_t bytes, DeletionMode mode = DeletionMode::permanent);
/// The caption under a finished run's size: "Moved to Trash", or "Freed" for a permanent deletion.
std::string resultSizeCaption(DeletionMode mode);

/// What a Trash record's row says of its items: "Recoverable (In Trash)" while all of them are there (or
/// before they were looked for, `inTrash` none), "N of M items still in the Trash" when some are gone,
/// "No longer in the Trash" when none is left; a permanent record says it cannot be undone.
struct TrashState {
    std::string text;
    std::string colorToken;
    bool canRestore = false;
    friend bool operator==(const TrashState&, const TrashState&) = default;
};
TrashState trashState(bool trash, std::size_t items, std::optional<std::size_t> inTrash);

/// "<done>/<total> items", in the interface language's plural and digits.
std::string executeCounter(int done, int total);

/// At most `limit` entries are listed; the rest are summed up in a "%d more…" line (empty when none).
std::string moreLine(std::size_t count, std::size_t limit);

/// The placeholder symbol of a file icon: "folder.fill" for a folder (known as one, or a path ending in a
/// separator), else "doc".
std::string itemPlaceholderSymbol(const std::string& path, bool isFolder = false);

/// The status column of a detail row: its key and colour token ("warning", the orange, for an item in use).
struct ItemStatus {
    std::string key;
    std::string colorToken;
    friend bool operator==(const ItemStatus&, const ItemStatus&) = default;
};
ItemStatus itemStatus(const FileItem& item);

/// The colour token of a restore result: "success" without failures, "warning" otherwise.
std::string restoreResultColorToken(int failed);
/// The sentence after a restore's result that says which items went back under a new name (the first
/// three names where they came to; "…" for the rest); empty when none did.
std::string restoredRenamedLine(const std::vector<std::string>& renamedTo);
/// A restore's message: the sentence that counts what went back and its size, then the sentence of
/// `restoredRenamedLine` where there is one, a space between them unless the first ends in an ideographic
/// full stop.
std::string restoreResultText(int restored, std::int64_t bytes, const std::vector<std::string>& renamedTo);

/// The candidates left after executing `submitted`: every submitted item leaves the list except those
/// the engine failed to remove (`keep`), and candidates left without items are dropped.
CleanScanResult pruned(const CleanScanResult& result, const std::vector<FileItem>& submitted,
                       const std::vector<Uuid>& keep);

} // namespace CleanPageRules
} // namespace nerul
