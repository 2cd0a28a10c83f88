#pragma once
// The display rules of the disk analysis page: every text, threshold, estimate and colour choice its views
// show that is more than a plain value. Pure functions, so each rule is tested by a table of cases.

#include "DiskAnalyzer/DuplicateFinder.h"
#include "DiskAnalyzer/FileNode.h"
#include "DiskAnalyzer/Treemap.h"
#include "Monitor/MetricSamples.h"
#include "Platform/VolumeStats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul::AnalyzePageRules {

/// "0 KB" below 1 byte, otherwise the shared byte counter's text.
std::string byteText(std::int64_t bytes);

// Volumes.

/// Whether the picker offers a volume: "/" always; otherwise only a local (or unreported), writable volume
/// that is fixed, or removable but not installer media. Unreadable resources: not offered.
bool isScannable(const DiskVolume& volume, const std::optional<VolumeResources>& resources);
/// Used bytes over capacity (0 without capacity).
double usedFraction(const DiskVolume& volume);
/// The usage bar turns to the warning colour above 0.9.
bool usageIsHigh(double usedFraction);
/// "<used> / <capacity>", each "0 KB" when 0.
std::string usageText(const DiskVolume& volume);
/// The badge key of a row: "an.disk.system", "an.externalVolume" or empty.
std::string volumeBadgeKey(const DiskVolume& volume);

// Scan progress.

/// Seconds between two ticks of the progress ticker, the step it adds and its cap.
inline constexpr double tickerInterval = 0.5;
inline constexpr double tickerStep = 0.012;
inline constexpr double tickerCap = 0.99;
/// The ticker's next value, or none when it leaves the bar as it is.
std::optional<double> tickedProgress(double progress);
/// The estimate a progress event proposes: the larger of the byte share (bytes over the estimated total,
/// 0 without a total) and the time share (seconds over 30), each at most 0.95.
double progressEstimate(std::int64_t bytesFound, std::int64_t estimatedTotalBytes, double secondsSinceStart);
/// The integer part of progress × 100, then "%".
std::string progressPercentText(double progress);
/// The finishing note shows from 0.95 up to (not including) 1.
bool showsFinalizing(double progress);
/// A path of more than 80 characters keeps its first and last 39 around "…".
std::string scanFolderText(std::string_view path);
/// The title's volume name of a scan root: its last component, "/" when that is empty.
std::string volumeNameFor(std::string_view rootPath);
/// A partial scan's note: "1 folder skipped (permission denied)", "3 folders skipped (permission denied)".
std::string skippedFoldersText(std::int64_t folders);
/// The permission probe answers: only a real permission error (EACCES, EPERM) refuses; a probe path that
/// does not exist, or any other outcome, counts as granted.
bool probeGrantsAccess(int statErrno);

// Tree rows.

/// "Computer" for "/", otherwise the last component of the path.
std::string displayName(std::string_view path);
/// The sidebar's name: the last component, "/" when it is empty.
std::string sidebarName(std::string_view name);
/// The item count in the interface language's plural: "1 item", "12 items".
std::string itemsText(std::int64_t fileCount);
/// The row of a folder's small files: "1 smaller file", "21 smaller files".
std::string smallFilesText(std::int64_t count);
/// "1 link", "20 links".
std::string linksText(std::int64_t count);
/// The name of the row or tile of what a folder holds besides its child nodes, named for what it holds:
/// "200 smaller files", "20 links", "200 smaller files and 20 links".
std::string smallFilesText(const FileNode::SmallFiles& small);
/// One decimal and a percent sign: "12.5%".
std::string percentText(double percent);
/// The hover card's share: "(25.0%)".
std::string shareText(double percent);
/// Size over the base × 100; 0 without a positive base.
double percentOf(std::int64_t size, std::int64_t base);
/// A list's row count: "<rows> items" in the interface language.
std::string columnCountText(std::size_t rows);

/// The children of `node` by size, largest first, equal sizes in stored order (no children for a file).
std::vector<FileNode*> sortedChildren(const FileNode* node);
/// The chain from the scan root down to `current` (the root put in front when the parent chain ends
/// elsewhere); empty without a current node.
std::vector<FileNode*> columnChain(FileNode* current, FileNode* root);
/// The node at `path` below `start`, by its path components; none when absent.
FileNode* findNode(FileNode* start, std::string_view path);

// File summary.

/// "PDF File" from the last extension in upper case, "File" without one (in the interface language).
std::string kindText(std::string_view name);
/// "<size text> (<bytes> bytes)" in the interface language.
std::string exactSizeText(std::int64_t size);
/// The summary's size of a file whose space on disk is `size`: as above, or, when its length is known
/// and differs, which is which: "2 MB on disk (2,002,944 bytes); length 2,000,000 bytes".
std::string exactSizeText(std::int64_t size, std::optional<std::int64_t> length);

// Treemap.

enum class TileKind { folder, media, archive, source, other };
/// The colour group of a tile: folders and "app" bundles, then by the lower-cased last extension.
TileKind tileKind(std::string_view name, bool isDirectory);
enum class TileLabel { nameAndSize, shortName, none };
/// Name and size above 70 × 40 points, the first 8 characters above 42 × 22, else nothing.
TileLabel tileLabel(double width, double height);
/// Where the hover card goes in the treemap's panel (all in the panel's points, y downwards): at the
/// bottom against the end edge, `margin` in from both, at most as wide as the panel less its margins.
/// It moves to the top while the pointer is near the bottom (within the card's height and `margin` of its
/// place) and to the start while the pointer is near the end, so it never covers the tiles about the
/// pointer; when the panel is too small for both places, it takes the one farther from the pointer. The
/// end is the right edge, or the left one in a right-to-left language.
TreemapRect hoverCardRect(double pointerX, double pointerY, double cardWidth, double cardHeight,
                          double panelWidth, double panelHeight, double margin, bool rightToLeft);
/// The first `count` user-perceived characters of a text.
std::string firstCharacters(std::string_view text, int count);

// Duplicates.

/// The duplicate search looks at files of this length or more (1 MiB).
inline constexpr std::int64_t duplicateMinSize = 1'048'576;
/// A byte count in the largest binary unit that holds it whole: "1 MiB", "512 KiB", "1,048,575 B".
std::string wholeBinaryText(std::int64_t bytes);
/// The sheet's note of what it compares: "Compares files of 1 MiB (1,048,576 bytes) or more".
std::string duplicateMinimumText(std::int64_t minSize);
/// The empty state: "No identical files of 1 MiB or more in this folder."
std::string duplicateNoneText(std::int64_t minSize);

/// The extra copies' bytes: size × the number of duplicates.
std::int64_t wastedBytes(const DuplicateGroup& group);
std::int64_t totalWasted(const std::vector<DuplicateGroup>& groups);
/// "1 duplicate group", "3 duplicate groups".
std::string duplicateGroupCountText(std::int64_t groups);
/// The sheet's footer: the group count and the bytes the extra copies take, the bytes in the count's digits
/// ("1 duplicate group · 2 MB reclaimable"; in Arabic both in Arabic-Indic digits).
std::string duplicateSummaryText(const std::vector<DuplicateGroup>& groups);
/// The footer of `groups` groups whose copies that may go take `reclaimable` bytes.
std::string duplicateSummaryText(std::int64_t groups, std::int64_t reclaimable);
/// A figure of the duplicate sheet: bytes in the digits of the sheet's counts, set apart in a
/// right-to-left language ("2 MB"; "٢ MB" in Arabic).
std::string duplicateByteText(std::int64_t bytes);
/// "2 MB wasted", the figure as `duplicateByteText` writes it.
std::string duplicateWastedText(std::int64_t bytes);
/// The title of a clean-up that left copies behind: "Moved 3 of 4 copies to the Trash"; the error title
/// when none moved.
std::string duplicateCleanUpTitle(int moved, int total);
/// The progress text a duplicate event leaves, none when the event leaves the text as it is.
std::optional<std::string> duplicateProgressText(const DuplicateFindEvent& event);
/// The activity progress a duplicate event reports, none when it reports nothing.
std::optional<double> duplicateActivityProgress(const DuplicateFindEvent& event);

} // namespace nerul::AnalyzePageRules
