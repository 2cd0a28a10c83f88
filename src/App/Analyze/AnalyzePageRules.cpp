/*
 * Turns sizes, paths, nodes and events into the texts and choices of the analyze page, keeping no
 * state between calls. Sizes pass through byteText and texts with values through formatText, so
 * related places read alike. The tree helpers return pointers into the tree they are given; these
 * are valid only as long as its nodes. The navigator and the list models build their rows, columns
 * and lookups from them.
 */
#include "App/Analyze/AnalyzePageRules.h"

#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace nerul::AnalyzePageRules {

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    // The parameter is an unsigned char because std::tolower is undefined for the negative values
    // a plain char can hold in UTF-8 text.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string uppered(std::string_view s) {
    // Goes through QString so that letters outside ASCII get their capitals too, which byte by
    // byte work could not do.
    return QString::fromUtf8(s.data(), qsizetype(s.size())).toUpper().toStdString();
}

/// The text after the last dot of the last path component; empty without one (or for a leading dot only).
std::string lastExtension(std::string_view name) {
    const auto slash = name.rfind('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const auto dot = name.rfind('.');
    // So ".profile" and "notes." have no extension, and "a.tar.gz" has "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return std::string(name.substr(dot + 1));
}

/// Unicode code points of a UTF-8 text, as (byte offset) boundaries.
std::vector<std::size_t> codePointStarts(std::string_view s) {
    std::vector<std::size_t> starts;
    // In UTF-8 the bytes that continue a character have 10 as their top bits; every other byte
    // starts one. The two bytes of "é" give one start.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

} // namespace

std::string byteText(std::int64_t bytes) {
    // Anything below one byte, negative values included, takes the fixed text and never reaches
    // the formatter.
    return bytes < 1 ? std::string("0 KB") : Format::byteCounter().string(bytes);
}

// Volumes.

bool isScannable(const DiskVolume& volume, const std::optional<VolumeResources>& resources) {
    // The startup volume is accepted before its resources are looked at, even when they could not
    // be read.
    if (volume.id == "/") return true;
    if (!resources) return false;
    // Refuses only a volume known not to be local; an unknown answer passes. An unknown read-only
    // or removable flag likewise counts as no.
    if (resources->isLocal && !*resources->isLocal) return false;
    if (resources->isReadOnly.value_or(false)) return false;
    if (!resources->isRemovable.value_or(false)) return true;
    const std::string name = lowered(volume.name);
    // Applies to removable volumes only: "Install macOS" becomes "install macos" and is refused,
    // while a stick named "Installers" lacks the space after the first word and passes.
    return !(name.starts_with("install ") && name.find("macos") != std::string::npos);
}

double usedFraction(const DiskVolume& volume) {
    return volume.usedFraction();
}

bool usageIsHigh(double fraction) {
    // Exactly 0.9 does not count as high yet.
    return fraction > 0.9;
}

std::string usageText(const DiskVolume& volume) {
    // byteText takes a signed number. Without the limit a value above its range would turn
    // negative and read as "0 KB".
    const auto clamp = [](std::uint64_t v) {
        return static_cast<std::int64_t>(std::min<std::uint64_t>(v, static_cast<std::uint64_t>(INT64_MAX)));
    };
    return byteText(clamp(volume.usedBytes())) + " / " + byteText(clamp(volume.totalBytes));
}

std::string volumeBadgeKey(const DiskVolume& volume) {
    // An empty key means that the volume gets no badge.
    if (volume.isInternal && volume.id == "/") return "an.disk.system";
    if (volume.isExternal) return "an.externalVolume";
    return {};
}

// Scan progress.

std::optional<double> tickedProgress(double progress) {
    // Written as a negated comparison so that a progress that is not a number stops the ticking as
    // well.
    if (!(progress < tickerCap)) return std::nullopt;
    // The last step is shortened to land on the cap. If adding the step no longer raises the
    // value, there is no further tick.
    const double next = std::min(progress + tickerStep, tickerCap);
    if (next > progress) return next;
    return std::nullopt;
}

// Takes the larger of the share of bytes found and the share of 30 seconds passed. With 30 of 100
// bytes after 18 seconds the shares are 0.3 and 0.6, so 0.6 is returned. Both stop at 0.95, so an
// estimate alone never reads as finished.
double progressEstimate(std::int64_t bytesFound, std::int64_t estimatedTotalBytes, double secondsSinceStart) {
    const double byteShare = estimatedTotalBytes > 0
                                 ? std::min(static_cast<double>(bytesFound) / static_cast<double>(estimatedTotalBytes), 0.95)
                                 : 0.0;
    const double timeShare = std::min(std::max(secondsSinceStart, 0.0) / 30.0, 0.95);
    return std::max(byteShare, timeShare);
}

std::string progressPercentText(double progress) {
    // Rounded down, so 0.999 reads 99% and 100% is kept for the end. Values outside 0 to 1 are
    // brought into range first.
    const double scaled = std::clamp(progress, 0.0, 1.0) * 100.0;
    // One ulp of slack so 0.95 reads 95 rather than 94.99999.
    return std::to_string(static_cast<int>(std::floor(scaled + 1e-9))) + "%";
}

bool showsFinalizing(double progress) {
    // Starts at the value where progressEstimate stops rising and ends once the scan is complete.
    return progress >= 0.95 && progress < 1.0;
}

std::string scanFolderText(std::string_view path) {
    const auto starts = codePointStarts(path);
    // Length is counted in code points, so a path in a non-Latin script is not shortened sooner
    // for its longer encoding.
    if (starts.size() <= 80) return std::string(path);
    // The 40th start is where the first 39 characters end. With the last 39 and the ellipsis
    // between, a path of 81 characters becomes 79, and no cut falls inside a character.
    const std::size_t headEnd = starts[39];
    const std::size_t tailStart = starts[starts.size() - 39];
    return std::string(path.substr(0, headEnd)) + "\u2026" + std::string(path.substr(tailStart));
}

std::string volumeNameFor(std::string_view rootPath) {
    std::string name = FSUtil::lastPathComponent(rootPath);
    if (name.empty()) return "/";
    return name;
}

std::string skippedFoldersText(std::int64_t folders) {
    return formatText(L10n::tr(Format::pluralKey("an.skippedFolders", folders)), {Format::integer(folders)});
}

bool probeGrantsAccess(int statErrno) {
    // Only the two permission errors count as refused access. Success and other errors, such as a
    // path that does not exist, say nothing against it.
    return statErrno != EACCES && statErrno != EPERM;
}

// Tree rows.

std::string displayName(std::string_view path) {
    // The root has no name of its own and gets a translated one here; sidebarName shows a bare
    // slash instead.
    if (path == "/") return L10n::tr("an.path.root");
    return escapedName(FSUtil::lastPathComponent(path));
}

std::string sidebarName(std::string_view name) {
    const std::string last = FSUtil::lastPathComponent(name);
    return last.empty() ? std::string("/") : escapedName(last);
}

std::string itemsText(std::int64_t fileCount) {
    return Format::itemCount(fileCount);
}

std::string smallFilesText(std::int64_t count) {
    return formatText(L10n::tr(Format::pluralKey("an.smallerFiles", count)), {Format::integer(count)});
}

std::string linksText(std::int64_t count) {
    return formatText(L10n::tr(Format::pluralKey("an.links", count)), {Format::integer(count)});
}

std::string smallFilesText(const FileNode::SmallFiles& small) {
    // With neither files nor links this line is taken too and gives the text for the file count.
    if (small.links <= 0) return smallFilesText(small.count);
    if (small.count <= 0) return linksText(small.links);
    return formatText(L10n::tr("an.smallerFilesAndLinks"),
                      {smallFilesText(small.count), linksText(small.links)});
}

std::string percentText(double percent) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f%%", percent);
    return buf;
}

std::string shareText(double percent) {
    return "(" + percentText(percent) + ")";
}

double percentOf(std::int64_t size, std::int64_t base) {
    // An empty or negative base gives zero instead of a division by zero. Otherwise 50 of 200
    // gives 25.
    if (base <= 0) return 0;
    return static_cast<double>(size) / static_cast<double>(base) * 100.0;
}

std::string columnCountText(std::size_t rows) {
    return Format::itemCount(static_cast<std::int64_t>(rows));
}

std::vector<FileNode*> sortedChildren(const FileNode* node) {
    if (!node || !node->isDirectory()) return {};
    // Works on a copy, so the order of the children in the tree does not change.
    std::vector<FileNode*> out = node->children();
    // Largest first. The stable sort keeps children of equal size in the tree's order, so their
    // rows do not swap places between calls.
    std::stable_sort(out.begin(), out.end(), [](const FileNode* a, const FileNode* b) { return a->size() > b->size(); });
    return out;
}

// Climbs from the current node and reverses the path at the end, giving /, /a, /a/b for /a/b in a
// tree at /.
std::vector<FileNode*> columnChain(FileNode* current, FileNode* root) {
    std::vector<FileNode*> chain;
    FileNode* n = current;
    while (n) {
        chain.push_back(n);
        if (n->parent()) {
            n = n->parent();
        } else if (n == root || !root) {
            break;
        } else {
            // A node without parent that is not the root gets the root put above it; the next pass
            // then ends there, as the root has no parent.
            n = root;
        }
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

FileNode* findNode(FileNode* start, std::string_view path) {
    if (!start) return nullptr;
    const std::string startPath = start->path();
    if (path == startPath) return start;
    // The slash at the end keeps a start at /data from matching /database. A start at / already
    // ends in one, and a second would match nothing.
    const std::string prefix = startPath == "/" ? startPath : startPath + "/";
    if (!path.starts_with(prefix)) return nullptr;
    std::string_view rest = path.substr(prefix.size());
    FileNode* node = start;
    // Goes down one name at a time. From /, the path /a/b looks for a, then for b among the
    // children of a; the first name without a match ends the search with null.
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        // Without a further slash the position is npos, so the whole rest is taken as the last
        // name.
        const std::string_view part = rest.substr(0, slash);
        FileNode* next = nullptr;
        for (FileNode* c : node->children())
            if (c->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        node = next;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return node;
}

// File summary.

std::string kindText(std::string_view name) {
    const std::string ext = lastExtension(name);
    // A name without an extension gets the general word for a file, others their extension in
    // capitals.
    if (ext.empty()) return L10n::tr("an.kind.file");
    return formatText(L10n::tr("an.kind.typedFile"), {uppered(ext)});
}

std::string exactSizeText(std::int64_t size) {
    return formatText(L10n::tr("an.exactSize"), {byteText(size), Format::integer(size)});
}

std::string exactSizeText(std::int64_t size, std::optional<std::int64_t> length) {
    // The second figure appears only when it tells something new: a file can take more space on
    // disk than its length, or less.
    if (!length || *length == size) return exactSizeText(size);
    return formatText(L10n::tr("an.exactSize.onDisk"),
                      {byteText(size), Format::integer(size), Format::integer(*length)});
}

// Treemap.

TileKind tileKind(std::string_view name, bool isDirectory) {
    const std::string ext = lowered(lastExtension(name));
    // Folders are settled before the lists, so a folder named "old.zip" keeps the folder kind. The
    // extension app joins them whether or not the node is a directory.
    if (isDirectory || ext == "app") return TileKind::folder;
    static constexpr std::array<std::string_view, 12> media{"mp4", "mov", "mkv",  "avi", "mp3", "flac",
                                                            "wav", "png", "jpg", "jpeg", "heic", "gif"};
    static constexpr std::array<std::string_view, 7> archive{"dmg", "iso", "zip", "tar", "gz", "rar", "7z"};
    static constexpr std::array<std::string_view, 12> source{"swift", "rs", "go",   "py",   "js",   "ts",
                                                             "cpp",   "c",  "h",    "java", "json", "yml"};
    // The lists share no extension, so the order of the checks does not affect the result. An
    // empty extension is in none of them and ends as other.
    const auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), ext) != list.end(); };
    if (in(media)) return TileKind::media;
    if (in(archive)) return TileKind::archive;
    if (in(source)) return TileKind::source;
    return TileKind::other;
}

TileLabel tileLabel(double width, double height) {
    // Both sides must be large enough: a tile of 200 by 30 is too low for two lines and gets the
    // short name, and one of 200 by 20 gets none.
    if (width > 70 && height > 40) return TileLabel::nameAndSize;
    if (width > 42 && height > 22) return TileLabel::shortName;
    return TileLabel::none;
}

TreemapRect hoverCardRect(double pointerX, double pointerY, double cardWidth, double cardHeight,
                          double panelWidth, double panelHeight, double margin, bool rightToLeft) {
    // The inner maximum keeps the upper limit from falling below zero in a panel narrower than its
    // margins, where std::clamp would be undefined.
    const double w = std::clamp(cardWidth, 0.0, std::max(0.0, panelWidth - 2 * margin));
    const double h = std::max(0.0, cardHeight);
    // One axis: `far` is the default place's coordinate (bottom or end), `near` the other one. The
    // pointer's distance is measured along the axis towards the default edge.
    const auto place = [margin](double pointer, double size, double panel) {
        // With a panel of 400, a card of 100 and a margin of 10 the far place is 290 and the near
        // one 10. A pointer at 200 leaves the card at 290; at 350 it would be covered, so the card
        // moves to 10.
        const double atFar = panel - margin - size, atNear = margin;
        const bool nearFar = pointer >= atFar - margin;
        const bool nearNear = pointer <= atNear + size + margin;
        if (!nearFar) return atFar;
        if (!nearNear) return atNear;
        // In a small panel both places can lie close to the pointer; the card then goes to the
        // side away from the pointer's half.
        return pointer > panel / 2 ? atNear : atFar;
    };
    const double y = place(pointerY, h, panelHeight);
    // In a right-to-left language the end is the left edge: measure from the right.
    const double fromEnd = rightToLeft ? panelWidth - pointerX : pointerX;
    const double along = place(fromEnd, w, panelWidth);
    // Turns the distance from the right edge back into a left coordinate. With a panel of 400, a
    // card of 100 and 290 along the axis, x is 10, the left margin.
    const double x = rightToLeft ? panelWidth - along - w : along;
    return {x, y, w, h};
}

std::string firstCharacters(std::string_view text, int count) {
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Counts what a reader sees as one character, so a letter with its accent or a joined emoji is
    // not cut apart.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int seen = 0;
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // The finder reports a negative position when the text ends before the count is reached,
        // and the text is returned whole.
        if (next < 0) return std::string(text);
        end = next;
        ++seen;
    }
    return s.left(end).toStdString();
}

// Duplicates.

std::string wholeBinaryText(std::int64_t bytes) {
    // Ordered from large to small, so the first unit that divides evenly is the largest possible.
    static constexpr std::pair<std::int64_t, const char*> units[] = {{std::int64_t(1) << 40, "TiB"},
                                                                     {std::int64_t(1) << 30, "GiB"},
                                                                     {std::int64_t(1) << 20, "MiB"},
                                                                     {1024, "KiB"}};
    for (const auto& [unit, name] : units)
        if (bytes >= unit && bytes % unit == 0) return Format::integer(bytes / unit) + " " + name;
    return Format::integer(bytes) + " B";
}

std::string duplicateMinimumText(std::int64_t minSize) {
    return formatText(L10n::tr("an.dup.minimum"), {wholeBinaryText(minSize), Format::integer(minSize)});
}

std::string duplicateNoneText(std::int64_t minSize) {
    return formatText(L10n::tr("an.dup.none.here"), {wholeBinaryText(minSize)});
}

std::int64_t wastedBytes(const DuplicateGroup& group) {
    // The count is made signed before the multiplication, so no unsigned arithmetic enters. A size
    // of 10 with three duplicates gives 30.
    return group.size * static_cast<std::int64_t>(group.duplicates.size());
}

std::int64_t totalWasted(const std::vector<DuplicateGroup>& groups) {
    std::int64_t sum = 0;
    for (const auto& g : groups)
        sum += wastedBytes(g);
    return sum;
}

std::string duplicateGroupCountText(std::int64_t groups) {
    return formatText(L10n::tr(Format::pluralKey("an.dup.groupCount", groups)), {Format::integer(groups)});
}

std::string duplicateByteText(std::int64_t bytes) {
    // In the digits of the counts beside it, and in a right-to-left language set apart, so that it reads
    // whole after a count and not with its number taken into the count's words.
    return L10n::figure(Format::localDigits(byteText(bytes)));
}

std::string duplicateWastedText(std::int64_t bytes) {
    return formatText(L10n::tr("an.dup.wasted"), {duplicateByteText(bytes)});
}

std::string duplicateSummaryText(std::int64_t groups, std::int64_t reclaimable) {
    return formatText(L10n::tr("an.dup.summary"),
                      {duplicateGroupCountText(groups), duplicateByteText(reclaimable)});
}

std::string duplicateSummaryText(const std::vector<DuplicateGroup>& groups) {
    return duplicateSummaryText(static_cast<std::int64_t>(groups.size()), totalWasted(groups));
}

std::string duplicateCleanUpTitle(int moved, int total) {
    // With nothing moved the title is the general error; otherwise it tells how many of the total
    // were moved.
    if (moved <= 0) return L10n::tr("common.error");
    return formatText(L10n::tr("an.dup.partial"), {Format::integer(moved), Format::integer(total)});
}

// Gives the status line for an event, or none for a kind that has no branch below.
std::optional<std::string> duplicateProgressText(const DuplicateFindEvent& event) {
    using namespace DuplicateFindEvents;
    return std::visit(
        [](const auto& e) -> std::optional<std::string> {
            using T = std::decay_t<decltype(e)>;
            // The branches are chosen at compile time, so each may read fields that only its own
            // event type has.
            if constexpr (std::is_same_v<T, Started>) {
                return formatText(L10n::tr(Format::pluralKey("an.dup.progress.scanning", e.totalFiles)),
                                  {e.totalFiles});
            } else if constexpr (std::is_same_v<T, Phase>) {
                // The event's name becomes part of the translation key, so a new or renamed phase
                // needs a matching entry in the texts.
                return L10n::tr("an.dup.phase." + e.name);
            } else if constexpr (std::is_same_v<T, Progress>) {
                return L10n::tr("an.dup.phase." + e.phase) + " " + std::to_string(e.processed) + "/" +
                       std::to_string(e.total) + " — " + FSUtil::lastPathComponent(e.currentPath);
            } else if constexpr (std::is_same_v<T, Completed>) {
                return formatText(L10n::tr("an.dup.progress.done"),
                                  {duplicateGroupCountText(static_cast<std::int64_t>(e.groups.size()))});
            } else if constexpr (std::is_same_v<T, Failed>) {
                return e.message;
            } else if constexpr (std::is_same_v<T, Cancelled>) {
                return L10n::tr("common.cancelled");
            } else {
                return std::nullopt;
            }
        },
        event);
}

// Places the events on one scale: started is 0.5, the progress steps run from 0.55 to 0.99, and
// completed is 1.
std::optional<double> duplicateActivityProgress(const DuplicateFindEvent& event) {
    using namespace DuplicateFindEvents;
    if (std::holds_alternative<Started>(event)) return 0.5;
    if (std::holds_alternative<Completed>(event)) return 1.0;
    // A total below one is passed over, which also avoids dividing by zero. With 5 of 10 processed
    // the result is 0.55 plus 0.22, or 0.77.
    if (const auto* p = std::get_if<Progress>(&event); p && p->total >= 1)
        return 0.55 + 0.44 * static_cast<double>(p->processed) / static_cast<double>(p->total);
    // No value for the remaining events, so a failed or cancelled search yields no figure.
    return std::nullopt;
}

} // namespace nerul::AnalyzePageRules
