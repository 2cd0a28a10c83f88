#pragma once
// What the status page and its memory, network and processes pages show, as plain functions: which rows
// a table lists and in which order, the texts of cards and rows, and the colour token of every figure
// that changes colour with its value. The views bind the results; nothing here draws.

#include "Monitor/MetricSamples.h"
#include "Monitor/ProcessConnections.h"
#include "Monitor/ProcessRecords.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul::StatusPageRules {

/// The window of history the charts show.
enum class HistoryRange { short_, medium, long_ };
std::string_view rawValue(HistoryRange range);
std::size_t sampleCount(HistoryRange range);
/// The last values of `history` that the range keeps (all of them when there are no more).
std::vector<double> trimmedHistory(const std::vector<double>& history, HistoryRange range = HistoryRange::short_);

enum class SortDirection { descending, ascending };

/// A table's sort: its key and direction.
struct Sort {
    std::string key;
    SortDirection direction = SortDirection::descending;
    friend bool operator==(const Sort&, const Sort&) = default;
};
/// A click on a column header: the active column flips its direction; any other column becomes active,
/// descending.
Sort clickColumn(const Sort& current, std::string_view key);
/// "▲" for the active column ascending, "▼" descending, empty for other columns.
std::string arrow(const Sort& sort, std::string_view key);

inline constexpr std::size_t statusTableLimit = 60;
inline constexpr std::size_t detailTableLimit = 200;

/// Case-insensitive containment of `query` in `text`, by the Unicode case folding of both.
bool containsIgnoringCase(std::string_view text, std::string_view query);

/// The status page's table: the first 60 processes of the snapshot, then a stable sort by "cpu", "mem"
/// or "name" in the direction asked (ties keep their snapshot order both ways).
std::vector<ProcessRecord> statusRows(const std::vector<ProcessRecord>& processes, const Sort& sort);
/// The processes page: filtered by name or else path, stably sorted (numbers ascending and reversed for
/// descending; names in either direction), cut to 200.
std::vector<ProcessRecord> processRows(const std::vector<ProcessRecord>& processes, std::string_view query,
                                       const Sort& sort);
/// The memory page: filtered by name, sorted by "name", "growth" or memory, cut to 200.
std::vector<ProcessMemoryRecord> memoryRows(const std::vector<ProcessMemoryRecord>& records,
                                            std::string_view query, const Sort& sort);
/// The network page: the active processes, filtered by name, sorted by "name", "down", "up" or the
/// session total, cut to 200.
std::vector<ProcessNetworkRecord> networkRows(const std::vector<ProcessNetworkRecord>& records,
                                              std::string_view query, const Sort& sort);
/// The connections sheet: those whose addresses, protocol or state contain the query.
std::vector<ProcessSocketConnection> filterConnections(const std::vector<ProcessSocketConnection>& all,
                                                       std::string_view query);

/// The memory of a memory record: its footprint, or its resident size when that reads 0.
std::uint64_t memoryOf(const ProcessMemoryRecord& record);
/// Received plus sent bytes (saturating).
std::uint64_t trafficTotal(const ProcessNetworkRecord& record);
/// A process listed on the network page: more than 1 byte per second, or some traffic this session.
bool isNetworkActive(const ProcessNetworkRecord& record);

// --- texts ------------------------------------------------------------------------------------------

/// A byte count in decimal units, "0 KB" for 0; or (`binary`) a memory size in binary units, "0 KiB" for 0.
std::string byteText(std::uint64_t bytes, bool binary = false);
/// A process table's memory text, in binary units: "0 KiB" below one byte.
std::string processMemoryText(double memoryMB);
/// A fraction 0…1 as a whole percentage ("42%").
std::string percentText(double fraction);
/// Processor use in percent with one decimal ("3.5%").
std::string cpuText(double cpu);
/// "Safari (PID: 412)".
std::string menuTitle(std::string_view name, std::int32_t pid);
/// "Copy PID (412)".
std::string copyPidLabel(std::int32_t pid);
/// The copied summary of a process: name, pid, memory and, when given, processor use.
std::string summaryLine(std::string_view name, std::int32_t pid, std::string_view memoryDisplay,
                        std::optional<double> cpu);
/// "Pressure 2/4".
std::string pressureText(int level);
/// Growth per minute as a per-second rate, or "—" without a value.
std::string growthText(std::optional<double> bytesPerMinute);
/// A network record's rate, 0 when unknown.
double downloadRate(const ProcessNetworkRecord& record);
double uploadRate(const ProcessNetworkRecord& record);
/// A process's traffic this session as the network page writes it, in its row and in its connections
/// sheet alike: binary units, as its rates are counted ("3.2 MiB", "0 KiB" for none).
std::string trafficTotalText(const ProcessNetworkRecord& record);
/// "↓ 2.0 KiB/s  ↑ 512 B/s  (Total: 3.2 MiB)".
std::string connectionsTrafficLine(const ProcessNetworkRecord& record);
/// The memory page's status ("56% · 9 GiB"); none without a sample.
std::optional<std::string> memoryStatus(const std::optional<MemorySample>& memory);
/// The network page's status ("↓ 1.2 MiB/s ↑ 35.0 KiB/s"); none without a sample.
std::optional<std::string> networkStatus(const std::optional<NetworkSample>& network);
/// The processes page's status ("350 processes"); none for an empty list.
std::optional<std::string> processesStatus(std::size_t count);
/// The thermal level's text.
std::string thermalText(ThermalStateLevel level);
/// The graphics card's memory line: "used / total", the total alone, or none.
std::optional<std::string> gpuMemoryText(const GPUSample& gpu);

// --- colour tokens (names of Theme colours; "accent" is the system accent) ---------------------------

/// A logical processor's strip: "danger" above 0.85, "warning" above 0.65, else "accent".
std::string coreLoadColor(double usage);
/// A process's processor figure: "danger" above 50, "warning" above 15, else "textPrimary".
std::string processCpuColor(double cpu);
/// The memory card's pressure bar: "accent" below level 3, else "danger".
std::string pressureBarColor(int level);
/// The memory page's pressure figure: "success" below level 3, else "danger".
std::string pressureTint(int level);
/// Swap: "infoBlue" up to 1 GiB, "warning" above.
std::string swapTint(std::uint64_t swapBytes);
std::string thermalColor(ThermalStateLevel level);
/// A rate column: the column's colour above 1 byte per second, else "textTertiary".
std::string rateColor(double rate, bool known, std::string_view activeColor);
/// Connections sheet: "infoBlue" for a protocol containing TCP, else "warning".
std::string protocolColor(std::string_view protocolName);
/// The symbol before a remote address: "globe" when it holds a colon, else "arrow.up.right.square".
std::string remoteSymbol(std::string_view remoteAddress);

// --- disk volumes -----------------------------------------------------------------------------------

double usedShare(const DiskVolume& volume);
bool isEjectable(const DiskVolume& volume);
/// The usage bar: "warning" above 90 % (strictly), else "accent".
std::string usageBarColor(double share);
/// "disc", "externaldrive" or "internaldrive".
std::string volumeSymbol(const DiskVolume& volume);
/// "infoBlue", "orange" or "textSecondary".
std::string volumeSymbolColor(const DiskVolume& volume);

// --- temperatures and charts --------------------------------------------------------------------------

/// The sensors both available and with a value, in order.
std::vector<TemperatureReading> readableSensors(const TemperatureSample& sample);
/// 3 columns for more than 4 readable sensors, else 2.
int temperatureColumns(std::size_t readable);
/// The network card's chart top: the largest stored value, or 1 for an empty history.
double cardChartTop(const std::vector<double>& history);
/// The network page's tiles: the largest value when at least 1, else 1.
double tileChartTop(const std::vector<double>& history);

} // namespace nerul::StatusPageRules
