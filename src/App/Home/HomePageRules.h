#pragma once
// The display rules of the Overview page: the quick actions' detail texts, the live cards' figures, bars
// and tints, the facts about this computer with its uptime, the journal rows and the geometry of the
// five-element ring. Pure functions, so each rule is tested by a table of cases.

#include "App/Shell/AppState.h"
#include "App/Shell/Page.h"
#include "Core/Date.h"
#include "Monitor/MetricSamples.h"
#include "Monitor/SystemInfoProvider.h"
#include "Safety/OperationRecord.h"

#include <QLocale>
#include <QPointF>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul::HomePageRules {

/// Byte text in decimal units; 0 gives "0 KB".
std::string decimalBytes(std::uint64_t bytes);
/// Memory in binary units ("16 GiB"); 0 gives "0 KiB".
std::string memoryBytes(std::uint64_t bytes);
/// A fraction (0…1) as a whole percentage: "42%".
std::string percentText(double fraction);
/// The volume's override when present and not 0, else total less available (0 when available ≥ total).
std::uint64_t usedBytes(const DiskVolume& volume);
/// part / whole in 0…1: 0 for a whole of 0, 1 when the part exceeds the whole.
double fraction(std::uint64_t part, std::uint64_t whole);

/// The clean card: the last clean's date as relative text, else "Scan now to see what can be freed".
std::string cleanDetail(const std::optional<AppState::LastClean>& last, Date now);
/// The analyze card: "<used> / <total>" of the primary volume; "N/A" without one or for a total of 0.
std::string diskDetail(const MetricSnapshot& snapshot);
/// The status card: the processor load as a whole percentage; "N/A" without a processor sample.
std::string cpuDetail(const MetricSnapshot& snapshot);

/// One live card: its main figure, secondary line, third line (network only), bar (negative: none) and
/// the colour token of the bar.
struct Card {
    std::string main;
    std::string secondary;
    std::string third;
    double bar = -1;
    std::string tint;
    friend bool operator==(const Card&, const Card&) = default;
};
std::optional<Card> cpuCard(const MetricSnapshot& snapshot);
/// Used memory may exceed the total on a racing read: the fraction stops at 1 and nothing is available.
std::optional<Card> memoryCard(const MetricSnapshot& snapshot);
/// `main` is the download rate, `secondary` the upload rate, `third` the interface or "Idle".
std::optional<Card> networkCard(const MetricSnapshot& snapshot);
/// A primary volume of total 0 gives the single line "Working…".
std::optional<Card> diskCard(const MetricSnapshot& snapshot);
/// Only for a battery that is present; no bar.
std::optional<Card> batteryCard(const MetricSnapshot& snapshot);

/// "59m", "1h 0m", "1d 1h": whole seconds, whole-number divisions.
std::string formatUptime(double seconds);

struct InfoRow {
    std::string icon;
    std::string labelKey;
    std::string value;
    friend bool operator==(const InfoRow&, const InfoRow&) = default;
};
/// The nine rows of the system card; the boot time as the interface language writes a date and time.
std::vector<InfoRow> systemInfoRows(const SystemInfoProvider::Info& info);

/// At most five records, newest first, as the journal lists them.
inline constexpr std::size_t journalPreviewCount = 5;

struct JournalRowLook {
    std::string icon;
    std::string titleKey;
    std::string outcomeKey;
    std::string colorToken;
    friend bool operator==(const JournalRowLook&, const JournalRowLook&) = default;
};
JournalRowLook journalRow(OperationType type, OperationOutcome outcome);

/// The four quick actions, in order: clean, software, analyze, status.
inline constexpr std::array quickActionPages{Page::clean, Page::software, Page::analyze, Page::status};

// The five-element ring.
struct RingNode {
    Page page;
    double angle; ///< degrees from the positive x axis, clockwise (y grows downward)
};
inline constexpr double orbitRadius = 62;
inline constexpr double ringSide = 175;
/// One turn of the dashed ring, in seconds.
inline constexpr double ringTurnSeconds = 28;
inline constexpr std::array<RingNode, 5> ringNodes{{{Page::clean, -90},
                                                     {Page::software, -18},
                                                     {Page::optimize, 54},
                                                     {Page::status, 126},
                                                     {Page::analyze, 198}}};
/// The order in which the star joins the nodes (the controlling cycle), back to the first.
inline constexpr std::array<int, 6> starOrder{0, 2, 4, 1, 3, 0};
/// A node's centre relative to the ring's centre.
QPointF nodeOffset(const RingNode& node);
/// The dashed ring's turn in degrees at time t (seconds since 2001): one turn every 28 s; 0 when reduced.
double ringAngle(double t, bool reduceMotion);
/// The emblem's breathing factor: 1 ± 4 % over 4.2 s; 1 when reduced.
double taijiBreathing(double t, bool reduceMotion);
/// The emblem glyph's turn in degrees: one turn every 32 s; 0 when reduced.
double taijiSpin(double t, bool reduceMotion);
/// The tooltip of a node: the element's Chinese name, then "（Ctrl+<digit>）", the digit being the page's
/// position in the sidebar counted from 1.
std::string nodeTooltip(Page page);

} // namespace nerul::HomePageRules
