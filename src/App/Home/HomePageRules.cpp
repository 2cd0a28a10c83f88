/*
 * Turns raw samples, system details and journal entries into what the home page displays: finished
 * text, bar fractions, icon names, text keys and colour tokens. The functions keep no state, so
 * each result depends on the arguments, the localisation and formatting helpers, and the constants
 * used. The card builders share the small formatting helpers at the top and return no value when
 * their sample is absent. The last functions derive positions, angles and scales for the ring and
 * its centre from a time passed in, with a fixed resting value under reduced motion.
 */
#include "App/Home/HomePageRules.h"

#include "App/Design/ElementalTheme.h"
#include "Core/CheckedConvert.h"
#include "Core/Format.h"
#include "Core/L10n.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace nerul::HomePageRules {

namespace {
constexpr const char* join = " · ";

// Caps at the largest signed value, since a plain conversion of a bigger count would come out
// negative.
std::int64_t toSigned(std::uint64_t v) {
    return v > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                        : std::int64_t(v);
}

// Uses floor, not truncation, so negative input still moves forward: -0.25 gives 0.75.
double fractionalPart(double x) {
    return x - std::floor(x);
}
} // namespace

std::string decimalBytes(std::uint64_t bytes) {
    return bytes == 0 ? std::string("0 KB") : Format::byteCounter().string(toSigned(bytes));
}

std::string memoryBytes(std::uint64_t bytes) {
    return Format::memory(bytes);
}

// Takes a fraction, not a percentage: 0.42 is passed on as 42. NaN and infinity read as 0, but
// values above 1 are not capped.
std::string percentText(double fraction) {
    return Format::percent(std::isfinite(fraction) ? fraction * 100 : 0, 0);
}

// The zero test comes first, so 0 of 0 is 0 rather than 1. A part larger than the whole is held at
// 1.
double fraction(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0;
    if (part >= whole) return 1;
    return double(part) / double(whole);
}

std::string cleanDetail(const std::optional<AppState::LastClean>& last, Date now) {
    if (!last) return L10n::tr("home.cleanDetailNever");
    return Format::relativeDate(last->date, now);
}

// A missing sample, no primary volume and a volume of zero size all give the same text.
std::string diskDetail(const MetricSnapshot& snapshot) {
    const auto volume = snapshot.disk ? snapshot.disk->primary() : std::nullopt;
    if (!volume || volume->totalBytes == 0) return L10n::tr("common.na");
    return decimalBytes(volume->usedBytes()) + " / " + Format::byteCounter().string(toSigned(volume->totalBytes));
}

std::string cpuDetail(const MetricSnapshot& snapshot) {
    return snapshot.cpu ? percentText(snapshot.cpu->aggregate) : L10n::tr("common.na");
}

std::optional<Card> cpuCard(const MetricSnapshot& snapshot) {
    if (!snapshot.cpu) return std::nullopt;
    const CPUSample& c = *snapshot.cpu;
    // The finite check precedes the clamp because std::clamp lets NaN through. Only the bar value
    // is limited: a load of 1.2 reads as 120 percent with a full bar.
    return Card{percentText(c.aggregate),
                L10n::tr("st.user") + " " + percentText(c.user) + join + L10n::tr("st.system") + " " +
                    percentText(c.system),
                {},
                std::clamp(std::isfinite(c.aggregate) ? c.aggregate : 0.0, 0.0, 1.0),
                c.aggregate > 0.85 ? "warning" : "infoBlue"};
}

std::optional<Card> memoryCard(const MetricSnapshot& snapshot) {
    if (!snapshot.memory) return std::nullopt;
    const MemorySample& m = *snapshot.memory;
    const double f = fraction(m.usedBytes, m.totalBytes);
    // The values are unsigned, so subtracting a used count above the total would wrap to a huge
    // number.
    const std::uint64_t available = m.usedBytes >= m.totalBytes ? 0 : m.totalBytes - m.usedBytes;
    return Card{memoryBytes(m.usedBytes),
                percentText(f) + join + L10n::tr("st.available") + " " + memoryBytes(available),
                {},
                f,
                f > 0.9 ? "warning" : "success"};
}

std::optional<Card> networkCard(const MetricSnapshot& snapshot) {
    if (!snapshot.network) return std::nullopt;
    const NetworkSample& n = *snapshot.network;
    // -1 stands where other cards carry a fraction, as a rate has no whole to be measured against.
    return Card{Format::rate(n.downloadRate), Format::rate(n.uploadRate),
                n.interfaceName ? *n.interfaceName : L10n::tr("home.networkIdle"), -1, {}};
}

std::optional<Card> diskCard(const MetricSnapshot& snapshot) {
    const auto volume = snapshot.disk ? snapshot.disk->primary() : std::nullopt;
    if (!volume) return std::nullopt;
    // Unlike a missing volume, which yields no card, a zero total keeps the card with a loading
    // text.
    if (volume->totalBytes == 0) return Card{{}, L10n::tr("common.loading"), {}, -1, {}};
    const std::uint64_t used = volume->usedBytes();
    const double u = volume->usedFraction();
    return Card{decimalBytes(used),
                percentText(u) + join + L10n::tr("st.available") + " " + decimalBytes(volume->availableBytes),
                {},
                u,
                u > 0.9 ? "warning" : "infoBlue"};
}

std::optional<Card> batteryCard(const MetricSnapshot& snapshot) {
    if (!snapshot.battery || !snapshot.battery->isPresent) return std::nullopt;
    const BatterySample& b = *snapshot.battery;
    // Charging takes precedence over the power source. The source must match exactly; any other
    // text counts as running on battery.
    const char* key = b.isCharging ? "st.charging" : b.powerSource == "AC Power" ? "st.powerAdapter" : "st.onBattery";
    return Card{percentText(b.level), L10n::tr(key), {}, -1, {}};
}

// Shows at most two units and drops the remainder: 5400 gives "1h 30m" and 90061 gives "1d 1h".
// Negative or non-finite input gives "0m".
std::string formatUptime(double seconds) {
    const std::int64_t s = std::isfinite(seconds) && seconds > 0 ? checkedCast<std::int64_t>(seconds) : 0;
    if (s < 3600) return std::to_string(s / 60) + "m";
    if (s < 86400) return std::to_string(s / 3600) + "h " + std::to_string(s % 3600 / 60) + "m";
    return std::to_string(s / 86400) + "d " + std::to_string(s % 86400 / 3600) + "h";
}

std::vector<InfoRow> systemInfoRows(const SystemInfoProvider::Info& info) {
    char memory[32];
    // The size limit makes snprintf cut an oversized number short instead of writing past the
    // buffer.
    std::snprintf(memory, sizeof memory, "%.0f GiB",
                  std::isfinite(info.physicalMemoryGB) ? info.physicalMemoryGB : 0.0);
    // The second entry of each row is an untranslated key, while the third is finished text.
    return {
        {"desktopcomputer", "sys.model", info.model + join + info.modelIdentifier},
        {"gear", "sys.os", info.osName + " " + info.osVersion + (info.osBuild.empty() ? "" : " (" + info.osBuild + ")")},
        {"cpu", "sys.cpu", info.cpuBrand + join + std::to_string(info.coreCount) + " " + L10n::tr("sys.cores")},
        {"memorychip", "sys.memory", memory},
        {"circle.grid.3x3", "sys.arch", info.cpuArchitecture},
        {"globe", "sys.hostname", info.hostName},
        {"gearshape.2", "sys.kernel", info.kernel},
        {"number", "sys.serial", info.serialNumber.value_or(L10n::tr("common.unavailable"))},
        {"power", "sys.bootTime", Format::dateTime(info.bootTime) + join + formatUptime(info.uptimeSeconds)},
    };
}

// The type sets icon and title, the outcome sets result text and colour, independently of each
// other. With no default case, an unlisted value leaves those fields as JournalRowLook initialises
// them.
JournalRowLook journalRow(OperationType type, OperationOutcome outcome) {
    JournalRowLook look;
    switch (type) {
    case OperationType::clean: look.icon = "sparkles", look.titleKey = "clean.title"; break;
    case OperationType::uninstall: look.icon = "trash", look.titleKey = "sw.uninstall"; break;
    case OperationType::optimize: look.icon = "wrench.adjustable", look.titleKey = "opt.title"; break;
    case OperationType::trash: look.icon = "trash", look.titleKey = "common.moveToTrash"; break;
    case OperationType::scan: look.icon = "magnifyingglass", look.titleKey = "an.title"; break;
    case OperationType::leftovers: look.icon = "trash", look.titleKey = "sw.leftovers"; break;
    case OperationType::loginItem: look.icon = "power", look.titleKey = "sw.loginItems"; break;
    }
    switch (outcome) {
    case OperationOutcome::completed:
        look.outcomeKey = "opt.task.result.completed", look.colorToken = "success";
        break;
    case OperationOutcome::partial: look.outcomeKey = "clean.result.itemsSkipped", look.colorToken = "warning"; break;
    case OperationOutcome::failed: look.outcomeKey = "opt.task.result.failed", look.colorToken = "danger"; break;
    case OperationOutcome::cancelled: look.outcomeKey = "common.cancelled", look.colorToken = "neutral"; break;
    }
    return look;
}

// The angle is in degrees from the positive x axis. With y pointing down, 90 lies straight below
// the centre.
QPointF nodeOffset(const RingNode& node) {
    const double a = node.angle * std::numbers::pi / 180;
    return {orbitRadius * std::cos(a), orbitRadius * std::sin(a)};
}

// Dropping whole turns before scaling keeps the angle small however large t grows; a quarter of
// ringTurnSeconds gives 90.
double ringAngle(double t, bool reduceMotion) {
    return reduceMotion || !std::isfinite(t) ? 0 : fractionalPart(t / ringTurnSeconds) * 360;
}

// A scale factor between 0.96 and 1.04 that repeats every 4.2 units of t, peaking first at 1.05.
// It rests at 1, the middle of the swing.
double taijiBreathing(double t, bool reduceMotion) {
    return reduceMotion || !std::isfinite(t) ? 1 : 1 + 0.04 * std::sin(2 * std::numbers::pi * t / 4.2);
}

// 0.03125 is 1/32, so a full turn takes 32 units of t, and t = 8 gives 90 degrees.
double taijiSpin(double t, bool reduceMotion) {
    return reduceMotion || !std::isfinite(t) ? 0 : fractionalPart(t * 0.03125) * 360;
}

std::string nodeTooltip(Page page) {
    int position = 1;
    // The number shown is the page's place in allPages, counted from 1, so reordering that list
    // renumbers the tooltips.
    for (Page p : allPages) {
        if (p == page) break;
        ++position;
    }
    return element(page).chineseName.toStdString() + "（Ctrl+" + std::to_string(position) + "）";
}

} // namespace nerul::HomePageRules
