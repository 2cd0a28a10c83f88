/*
 * Turns monitor samples into what the status pages show: ordered table rows, texts, colour tokens
 * and chart bounds. The functions keep no state of their own and return new values, leaving their
 * inputs unchanged. For the memory, network and processes pages, rows are filtered, then sorted,
 * then cut, so the limit keeps the top rows of the chosen order; the status table is cut first.
 * The same small helpers, such as `memoryOf`, `trafficTotal` and `downloadRate`, supply a figure
 * wherever it is sorted, tested or written, so order and text agree.
 */
#include "App/Monitor/StatusPageRules.h"

#include "Core/CheckedConvert.h"
#include "Core/Collation.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Monitor/DiskProvider.h"

#include <QString>

#include <algorithm>
#include <cstdio>

namespace nerul::StatusPageRules {

namespace {

// `format` must consume exactly one double. `snprintf` bounds the output to the buffer and cuts
// off longer text.
std::string printf1(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

/// Stable ascending order by `value`, reversed whole for descending.
template <class T, class V> void sortNumeric(std::vector<T>& rows, SortDirection dir, V value) {
    std::stable_sort(rows.begin(), rows.end(), [&](const T& a, const T& b) { return value(a) < value(b); });
    // Reversing the whole list also reverses ties: A=5, B=5, C=9 gives A, B, C ascending and C, B,
    // A descending. `statusRows` compares the other way round instead and would give C, A, B.
    if (dir == SortDirection::descending) std::reverse(rows.begin(), rows.end());
}

/// Stable order by name in either direction; equal names keep their order both ways.
template <class T> void sortByName(std::vector<T>& rows, SortDirection dir) {
    // The comparison result that puts `a` before `b`: -1 for ascending, 1 for descending. Equal
    // names match neither, so the stable sort leaves them in place.
    const int wanted = dir == SortDirection::ascending ? -1 : 1;
    std::stable_sort(rows.begin(), rows.end(), [&](const T& a, const T& b) {
        return localizedCaseInsensitiveCompare(a.name, b.name) == wanted;
    });
}

template <class T> void cut(std::vector<T>& rows, std::size_t limit) {
    // The size test matters because `resize` on a shorter list would append default-constructed
    // rows.
    if (rows.size() > limit) rows.resize(limit);
}

} // namespace

std::string_view rawValue(HistoryRange range) {
    switch (range) {
    case HistoryRange::short_:
        return "short";
    case HistoryRange::medium:
        return "medium";
    case HistoryRange::long_:
        return "long";
    }
    // Reached only by a value outside the enumerators; it falls back to the short range, as
    // `sampleCount` does.
    return "short";
}

std::size_t sampleCount(HistoryRange range) {
    switch (range) {
    case HistoryRange::short_:
        return 30;
    case HistoryRange::medium:
        return 60;
    case HistoryRange::long_:
        return 300;
    }
    return 30;
}

std::vector<double> trimmedHistory(const std::vector<double>& history, HistoryRange range) {
    const std::size_t n = sampleCount(range);
    // This test also keeps the iterator arithmetic below from reaching before the start. With 45
    // values and the short range, the result holds indices 15 to 44.
    if (history.size() <= n) return history;
    return {history.end() - static_cast<std::ptrdiff_t>(n), history.end()};
}

// From "cpu" descending, a click on "cpu" gives ascending, and a click on "name" gives "name"
// descending, so a newly chosen name column starts from the end of the alphabet.
Sort clickColumn(const Sort& current, std::string_view key) {
    if (current.key == key)
        return {current.key, current.direction == SortDirection::ascending ? SortDirection::descending
                                                                           : SortDirection::ascending};
    return {std::string(key), SortDirection::descending};
}

std::string arrow(const Sort& sort, std::string_view key) {
    if (sort.key != key) return {};
    return sort.direction == SortDirection::ascending ? "▲" : "▼";
}

bool containsIgnoringCase(std::string_view text, std::string_view query) {
    // An empty query matches any text, so an empty search field filters nothing out.
    if (query.empty()) return true;
    // The UTF-8 bytes are decoded first so that case is ignored for letters beyond ASCII too: "é"
    // finds "É".
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    const QString q = QString::fromUtf8(query.data(), static_cast<qsizetype>(query.size()));
    return t.contains(q, Qt::CaseInsensitive);
}

std::vector<ProcessRecord> statusRows(const std::vector<ProcessRecord>& processes, const Sort& sort) {
    // The cut comes before the sort, so the table reorders a fixed set: the 61st process of the
    // snapshot stays out even if it has the highest processor use. Taking the minimum keeps the
    // end iterator valid for shorter lists.
    std::vector<ProcessRecord> rows(processes.begin(),
                                    processes.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(processes.size(), statusTableLimit)));
    const bool asc = sort.direction == SortDirection::ascending;
    const auto by = [&](auto value) {
        std::stable_sort(rows.begin(), rows.end(), [&](const ProcessRecord& a, const ProcessRecord& b) {
            // Descending uses its own strict comparison rather than a reversal, which is what
            // keeps ties in snapshot order.
            return asc ? value(a) < value(b) : value(a) > value(b);
        });
    };
    // A key other than "name" or "cpu" sorts by memory here, whereas `processRows` falls back to
    // processor use.
    if (sort.key == "name")
        sortByName(rows, sort.direction);
    else if (sort.key == "cpu")
        by([](const ProcessRecord& r) { return r.cpu; });
    else
        by([](const ProcessRecord& r) { return r.memoryMB; });
    return rows;
}

std::vector<ProcessRecord> processRows(const std::vector<ProcessRecord>& processes, std::string_view query,
                                       const Sort& sort) {
    std::vector<ProcessRecord> rows;
    for (const auto& p : processes)
        if (query.empty() || containsIgnoringCase(p.name, query) || containsIgnoringCase(p.path, query))
            rows.push_back(p);
    if (sort.key == "name")
        sortByName(rows, sort.direction);
    else if (sort.key == "mem")
        sortNumeric(rows, sort.direction, [](const ProcessRecord& r) { return r.memoryMB; });
    else
        sortNumeric(rows, sort.direction, [](const ProcessRecord& r) { return r.cpu; });
    // Cutting after the sort keeps the 200 leading rows of the chosen order, not the first 200 of
    // the input.
    cut(rows, detailTableLimit);
    return rows;
}

std::uint64_t memoryOf(const ProcessMemoryRecord& record) {
    return record.footprintBytes != 0 ? record.footprintBytes : record.rssBytes;
}

// Without a growth value a record counts as -1 for the "growth" sort, which places it just below
// zero growth: 4096, 0 and none stay in that order when descending. A key other than "name" or
// "growth" sorts by `memoryOf`, the footprint or its fallback.
std::vector<ProcessMemoryRecord> memoryRows(const std::vector<ProcessMemoryRecord>& records,
                                            std::string_view query, const Sort& sort) {
    std::vector<ProcessMemoryRecord> rows;
    for (const auto& r : records)
        if (query.empty() || containsIgnoringCase(r.name, query)) rows.push_back(r);
    if (sort.key == "name")
        sortByName(rows, sort.direction);
    else if (sort.key == "growth")
        sortNumeric(rows, sort.direction,
                    [](const ProcessMemoryRecord& r) { return r.growthBytesPerMin.value_or(-1.0); });
    else
        sortNumeric(rows, sort.direction, [](const ProcessMemoryRecord& r) { return memoryOf(r); });
    cut(rows, detailTableLimit);
    return rows;
}

std::uint64_t trafficTotal(const ProcessNetworkRecord& record) {
    return saturatingAdd(record.cumulativeInBytes, record.cumulativeOutBytes);
}

// The stored rate counts only when `hasRates` is set; otherwise 0 is used for sorting, the
// activity test and the texts alike.
double downloadRate(const ProcessNetworkRecord& record) {
    return record.hasRates ? record.downloadRate : 0.0;
}

double uploadRate(const ProcessNetworkRecord& record) {
    return record.hasRates ? record.uploadRate : 0.0;
}

// The two rates are tested as a sum, so 0.6 down and 0.6 up make a process active although neither
// exceeds 1. The traffic test keeps a process listed after it has gone quiet.
bool isNetworkActive(const ProcessNetworkRecord& record) {
    return downloadRate(record) + uploadRate(record) > 1 || trafficTotal(record) != 0;
}

// The activity test applies whatever the query is, so a search by name does not bring up an idle
// process.
std::vector<ProcessNetworkRecord> networkRows(const std::vector<ProcessNetworkRecord>& records,
                                              std::string_view query, const Sort& sort) {
    std::vector<ProcessNetworkRecord> rows;
    for (const auto& r : records)
        if (isNetworkActive(r) && (query.empty() || containsIgnoringCase(r.name, query))) rows.push_back(r);
    if (sort.key == "name")
        sortByName(rows, sort.direction);
    else if (sort.key == "down")
        sortNumeric(rows, sort.direction, [](const ProcessNetworkRecord& r) { return downloadRate(r); });
    else if (sort.key == "up")
        sortNumeric(rows, sort.direction, [](const ProcessNetworkRecord& r) { return uploadRate(r); });
    else
        sortNumeric(rows, sort.direction, [](const ProcessNetworkRecord& r) { return trafficTotal(r); });
    cut(rows, detailTableLimit);
    return rows;
}

// The input order is kept and, unlike in the tables, no row limit applies. One matching field is
// enough.
std::vector<ProcessSocketConnection> filterConnections(const std::vector<ProcessSocketConnection>& all,
                                                       std::string_view query) {
    if (query.empty()) return all;
    std::vector<ProcessSocketConnection> kept;
    for (const auto& c : all)
        if (containsIgnoringCase(c.remoteAddress, query) || containsIgnoringCase(c.localAddress, query) ||
            containsIgnoringCase(c.protocolName, query) || containsIgnoringCase(c.state, query))
            kept.push_back(c);
    return kept;
}

// --- texts ------------------------------------------------------------------------------------------

std::string byteText(std::uint64_t bytes, bool binary) {
    if (binary) return Format::memory(bytes);
    if (bytes == 0) return "0 KB";
    // The formatter is given a signed number. Clamping to INT64_MAX first keeps a larger count
    // from turning negative in the cast.
    return Format::byteCounter().string(static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, INT64_MAX)));
}

std::string processMemoryText(double memoryMB) {
    // The megabytes are binary ones, so 1.5 becomes 1572864 bytes before formatting.
    return Format::memory(checkedCast<std::int64_t>(memoryMB * 1024 * 1024));
}

std::string percentText(double fraction) {
    return Format::percent(fraction * 100, 0);
}

// The value is already a percentage: 3.5 gives "3.5%", whereas `percentText` takes a fraction and
// multiplies by 100.
std::string cpuText(double cpu) {
    return printf1("%.1f%%", cpu);
}

std::string menuTitle(std::string_view name, std::int32_t pid) {
    return std::string(name) + " (PID: " + std::to_string(pid) + ")";
}

std::string copyPidLabel(std::int32_t pid) {
    return L10n::tr("proc.ctx.copyPID") + " (" + std::to_string(pid) + ")";
}

// `memoryDisplay` is inserted as given, so the caller formats it beforehand. Only a missing `cpu`
// drops the last part; a value of 0 is still written as "0.0%".
std::string summaryLine(std::string_view name, std::int32_t pid, std::string_view memoryDisplay,
                        std::optional<double> cpu) {
    std::string line = menuTitle(name, pid);
    line += " · " + L10n::tr("st.memory") + ": ";
    line += memoryDisplay;
    if (cpu) line += printf1(" · CPU: %.1f%%", *cpu);
    return line;
}

std::string pressureText(int level) {
    return L10n::tr("st.pressure") + " " + std::to_string(level) + "/4";
}

// Dividing by 60 turns the per-minute figure into the per-second one that the rate format expects:
// 61440 per minute is shown as 1024 bytes per second. The dash keeps an unknown growth apart from
// a growth of 0.
std::string growthText(std::optional<double> bytesPerMinute) {
    if (!bytesPerMinute) return "—";
    return Format::rate(*bytesPerMinute / 60);
}

std::string trafficTotalText(const ProcessNetworkRecord& record) {
    return byteText(trafficTotal(record), true);
}

std::string connectionsTrafficLine(const ProcessNetworkRecord& record) {
    return "↓ " + Format::rate(downloadRate(record)) + "  ↑ " + Format::rate(uploadRate(record)) + "  (" +
           L10n::tr("net.cumulative") + ": " + trafficTotalText(record) + ")";
}

std::optional<std::string> memoryStatus(const std::optional<MemorySample>& memory) {
    if (!memory) return std::nullopt;
    // A total of 0 would make the division meaningless, so the share is then 0. With 9 of 16 GiB
    // used the share is 0.5625, shown as 56%.
    const double share = memory->totalBytes == 0 ? 0.0
                                                 : static_cast<double>(memory->usedBytes) /
                                                       static_cast<double>(memory->totalBytes);
    return percentText(share) + " · " + byteText(memory->usedBytes, true);
}

std::optional<std::string> networkStatus(const std::optional<NetworkSample>& network) {
    if (!network) return std::nullopt;
    return "↓ " + Format::rate(network->downloadRate) + " ↑ " + Format::rate(network->uploadRate);
}

// A count of 0 yields no text instead of a line announcing zero processes.
std::optional<std::string> processesStatus(std::size_t count) {
    if (count == 0) return std::nullopt;
    return formatText(L10n::tr("sub.processes.count"), {static_cast<std::int64_t>(count)});
}

std::string thermalText(ThermalStateLevel level) {
    switch (level) {
    case ThermalStateLevel::nominal:
        return L10n::tr("st.thermalState.nominal");
    case ThermalStateLevel::fair:
        return L10n::tr("st.thermalState.fair");
    case ThermalStateLevel::serious:
        return L10n::tr("st.thermalState.serious");
    case ThermalStateLevel::critical:
        return L10n::tr("st.thermalState.critical");
    }
    // The switch has no default, so compilers that check enum switches can report a level added
    // later without a text. A value outside the enumerators gives an empty string.
    return {};
}

// The total is required: a used figure without a total gives no line.
std::optional<std::string> gpuMemoryText(const GPUSample& gpu) {
    if (!gpu.memoryTotal) return std::nullopt;
    if (gpu.memoryUsed) return byteText(*gpu.memoryUsed, true) + " / " + byteText(*gpu.memoryTotal, true);
    return byteText(*gpu.memoryTotal, true);
}

// --- colour tokens ----------------------------------------------------------------------------------

std::string coreLoadColor(double usage) {
    if (usage > 0.85) return "danger";
    if (usage > 0.65) return "warning";
    return "accent";
}

// Thresholds are in percent and strict: 50 gives "warning" and 15 gives "textPrimary".
std::string processCpuColor(double cpu) {
    if (cpu > 50) return "danger";
    if (cpu > 15) return "warning";
    return "textPrimary";
}

std::string pressureBarColor(int level) {
    return level < 3 ? "accent" : "danger";
}

std::string pressureTint(int level) {
    return level < 3 ? "success" : "danger";
}

std::string swapTint(std::uint64_t swapBytes) {
    // The shift gives 1073741824 bytes, 1 GiB; exactly that much swap still counts as "infoBlue".
    return swapBytes > (1ULL << 30) ? "warning" : "infoBlue";
}

std::string thermalColor(ThermalStateLevel level) {
    switch (level) {
    case ThermalStateLevel::nominal:
        return "success";
    case ThermalStateLevel::fair:
        return "warning";
    case ThermalStateLevel::serious:
    case ThermalStateLevel::critical:
        return "danger";
    }
    return "success";
}

// When `known` is false the rate is ignored, so a stale number cannot light up the column.
std::string rateColor(double rate, bool known, std::string_view activeColor) {
    return known && rate > 1 ? std::string(activeColor) : "textTertiary";
}

// The search is case-sensitive and matches anywhere: "TCP6" gives "infoBlue", "tcp" gives
// "warning".
std::string protocolColor(std::string_view protocolName) {
    return protocolName.find("TCP") != std::string_view::npos ? "infoBlue" : "warning";
}

std::string remoteSymbol(std::string_view remoteAddress) {
    return remoteAddress.find(':') != std::string_view::npos ? "globe" : "arrow.up.right.square";
}

// --- disk volumes -----------------------------------------------------------------------------------

double usedShare(const DiskVolume& volume) {
    return volume.usedFraction();
}

// One of the three flags is enough.
bool isEjectable(const DiskVolume& volume) {
    return volume.isDiskImage || volume.isExternal || volume.isRemovable;
}

std::string usageBarColor(double share) {
    return share > 0.9 ? "warning" : "accent";
}

// The disk image test comes first, so an image that is also marked external shows "disc". A volume
// that is only removable gets "internaldrive", as that flag is not consulted here.
std::string volumeSymbol(const DiskVolume& volume) {
    if (volume.isDiskImage) return "disc";
    return volume.isExternal ? "externaldrive" : "internaldrive";
}

// Tests the flags in the same order as `volumeSymbol`, so symbol and colour describe the same kind
// of volume; change both together.
std::string volumeSymbolColor(const DiskVolume& volume) {
    if (volume.isDiskImage) return "infoBlue";
    return volume.isExternal ? "orange" : "textSecondary";
}

// --- temperatures and charts ------------------------------------------------------------------------

std::vector<TemperatureReading> readableSensors(const TemperatureSample& sample) {
    std::vector<TemperatureReading> out;
    for (const auto& s : sample.sensors)
        if (s.availability == SensorAvailability::available && s.celsius) out.push_back(s);
    return out;
}

int temperatureColumns(std::size_t readable) {
    return readable > 4 ? 3 : 2;
}

// The peak is used as it is, even below 1: for 0.2 and 0.5 the top is 0.5, where `tileChartTop`
// gives 1. The empty case is handled first because `max_element` would then return the end
// iterator, which must not be dereferenced.
double cardChartTop(const std::vector<double>& history) {
    if (history.empty()) return 1;
    return *std::max_element(history.begin(), history.end());
}

// The floor of 1 keeps tiny rates from filling the chart's height and gives an idle chart a
// non-zero scale.
double tileChartTop(const std::vector<double>& history) {
    const double peak = history.empty() ? 0 : *std::max_element(history.begin(), history.end());
    return peak >= 1 ? peak : 1;
}

} // namespace nerul::StatusPageRules
