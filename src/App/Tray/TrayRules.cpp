/*
 * Turns one metrics snapshot into what the tray displays: the status cells with their geometry and
 * colours, the label and badge texts, the context menu and the drop-down tiles. `makeItems` picks
 * the cells, `layoutCells` places them, and `labelText` and `badgeText` read the same cells, so
 * icon and text agree. The menu and the tiles read the snapshot directly but share the rounding
 * and formatting helpers. The functions keep no readings between calls. A missing reading is
 * handled where it is used: the cell is dropped, the submenu gets an "unavailable" line, or the
 * tile shows a dash.
 */
#include "App/Tray/TrayRules.h"

#include "App/Monitor/StatusPageRules.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace nerul::TrayRules {

namespace {

// Just inside the range of a signed 64-bit integer, whose limit is about 9.223e18. Converting a
// double beyond that limit is undefined behaviour, so values are clamped to this edge before the
// cast.
constexpr double kInt64Edge = 9.2e18;

std::string tr(std::string_view key) {
    return L10n::tr(key);
}

// Negative and non-finite rates become 0, so the cast to unsigned cannot wrap to a huge number. A
// rate of 1536.9 gives 1536.
std::uint64_t wholeBytes(double bytesPerSecond) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, truncate(bytesPerSecond)));
}

// Takes the first sensor in list order that has a value, not the hottest; `hottestCelsius` does
// that. The temperature cell and the processor tile's badge both use this one, so they show the
// same sensor.
std::optional<double> firstCelsius(const MetricSnapshot& s) {
    if (!s.temperature) return std::nullopt;
    for (const auto& sensor : s.temperature->sensors)
        if (sensor.celsius) return *sensor.celsius;
    return std::nullopt;
}

double clamp01(double v) {
    // `std::clamp` would pass NaN through. Here NaN and minus infinity give 0 and plus infinity
    // gives 1.
    if (!std::isfinite(v)) return v > 0 ? 1 : 0;
    return std::clamp(v, 0.0, 1.0);
}

// Looks at the running count alone. Progress may still be missing while this is true, so callers
// have to supply a value for it.
bool analyzing(const AnalyzeActivity& a) {
    return a.running > 0;
}

/// The start-up disk's cell title: the plain word for a disk, whatever kind it is, in capitals like its
/// neighbours where the language has them.
std::string diskLabel() {
    // The detour through QString gives Unicode upper-casing. Upper-casing the UTF-8 string byte by
    // byte would miss or damage letters outside ASCII.
    return QString::fromStdString(tr("menubar.disk")).toUpper().toStdString();
}

} // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and infinity give 0, and huge
// values stop at `kInt64Edge`.
std::int64_t roundHalfAway(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::clamp(value, -kInt64Edge, kInt64Edge);
    return static_cast<std::int64_t>(std::round(value));
}

// Cuts towards zero, so 99.9 gives 99 and -0.5 gives 0. Non-finite and huge input is treated as in
// `roundHalfAway`.
std::int64_t truncate(double value) {
    if (!std::isfinite(value)) return 0;
    value = std::clamp(value, -kInt64Edge, kInt64Edge);
    return static_cast<std::int64_t>(std::trunc(value));
}

// Takes a fraction, not a percentage: 0.456 gives "46%". Nothing is clamped, so 1.2 gives "120%".
std::string percentText(double fraction) {
    return std::to_string(roundHalfAway(fraction * 100)) + "%";
}

double usedFraction(const DiskVolume& volume) {
    return volume.usedFraction();
}

// ---- Figures the desktop widget shares ----------------------------------------------------------

std::string fanCountText(std::size_t fans) {
    // The count picks the plural form of the key first and then fills the translated text, so a
    // language can word one fan and several fans differently.
    return formatText(tr(Format::pluralKey("tray.fanCount", static_cast<std::int64_t>(fans))), {fans});
}

// Counts sensors that are not marked unsupported, even if they have no value right now. The number
// can therefore be larger than the list in the temperature submenu, which also asks for a reading.
std::size_t sensorCount(const MetricSnapshot& s) {
    if (!s.temperature) return 0;
    return static_cast<std::size_t>(std::count_if(
        s.temperature->sensors.begin(), s.temperature->sensors.end(),
        [](const TemperatureReading& r) { return r.availability != SensorAvailability::unsupported; }));
}

std::string sensorCountText(std::size_t sensors) {
    return formatText(tr(Format::pluralKey("tray.sensorCount", static_cast<std::int64_t>(sensors))),
                      {sensors});
}

// The format must hold exactly one conversion, for a double; it is passed at run time, so the
// compiler cannot check it. Output beyond 63 characters is cut, not overrun.
std::string printfText(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// The format must take a string and then a double, in that order. The result is cut at 255 bytes,
// so a very long name can push the number out.
std::string printfText(const char* format, const std::string& s, double v) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, s.c_str(), v);
    return buf;
}

std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search goes on behind the inserted text, so a replacement that contains `what` does not
    // loop: "a" to "aa" ends after one pass. `what` must not be empty, because an empty needle is
    // found at every position and the loop would not end.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Plain text replacement, not printf: each "%d" gets the same number, and other percent signs in a
// translation stay as they are.
std::string fillCount(const std::string& pattern, std::int64_t n) {
    return replaceAll(pattern, "%d", std::to_string(n));
}

std::string shortBytes(double bytesPerSecond) {
    return Format::bytesShort(static_cast<std::int64_t>(wholeBytes(bytesPerSecond)));
}

// Zero is spelled out here, so its text does not depend on what the byte counter makes of it.
std::string fileBytes(std::uint64_t n) {
    return n == 0 ? std::string("0 KB") : Format::byteCounter().string(static_cast<std::int64_t>(n));
}

std::string memoryBytes(std::uint64_t n) {
    return Format::memory(n);
}

// Returns nullopt, not 0, when no sensor has a value, which lets callers tell "no reading" from a
// real 0 °C. Of two equally hot sensors the first one wins.
std::optional<double> hottestCelsius(const MetricSnapshot& s) {
    if (!s.temperature) return std::nullopt;
    std::optional<double> best;
    for (const auto& sensor : s.temperature->sensors)
        if (sensor.celsius && (!best || *sensor.celsius > *best)) best = *sensor.celsius;
    return best;
}

// ---- Status cells --------------------------------------------------------------------------------

std::vector<Cell> makeItems(const std::vector<MenuBarMetric>& metrics, const MetricSnapshot& s,
                            const AnalyzeActivity& analyze) {
    using K = Cell::Kind;
    // Cells come out in the order of `metrics`. A metric without a usable reading adds nothing, so
    // the result can be shorter than the request or empty, and the functions below have to cope
    // with that.
    std::vector<Cell> out;
    auto pct = [](double f) { return std::to_string(roundHalfAway(f * 100)) + "%"; };
    for (const auto metric : metrics) {
        switch (metric) {
        case MenuBarMetric::cpu:
            if (s.cpu) out.push_back({K::standard, "CPU", pct(s.cpu->aggregate), 28});
            break;
        case MenuBarMetric::memory:
            // A total of 0 is treated like a missing reading, which also keeps the division below
            // from dividing by zero.
            if (s.memory && s.memory->totalBytes != 0)
                out.push_back({K::standard, "MEM",
                               pct(static_cast<double>(s.memory->usedBytes) /
                                   static_cast<double>(s.memory->totalBytes)),
                               28});
            break;
        case MenuBarMetric::disk:
            // An analysis takes over the disk cell once it reports progress. While it runs without
            // progress, the cell goes on showing how full the disk is.
            if (analyze.running > 0 && analyze.progress) {
                out.push_back({K::standard, "SCAN", pct(*analyze.progress), 28});
            } else if (s.disk) {
                if (const auto primary = s.disk->primary())
                    out.push_back({K::standard, diskLabel(), pct(usedFraction(*primary)), 28});
            }
            break;
        case MenuBarMetric::temperature:
            if (const auto c = firstCelsius(s))
                out.push_back({K::standard, "TMP", std::to_string(roundHalfAway(*c)) + "°", 25});
            break;
        case MenuBarMetric::battery:
            // The level is cut, not rounded, so 0.999 reads "99%" and "100%" needs a level of at
            // least 1.
            if (s.battery && s.battery->isPresent)
                out.push_back({K::standard, s.battery->isCharging ? "⚡" : "BAT",
                               std::to_string(truncate(s.battery->level * 100)) + "%", 28});
            break;
        case MenuBarMetric::fan:
            // Shows the first fan alone. The test is for a reading being there, not for its value,
            // so a fan standing still shows 0.
            if (s.fan && !s.fan->fans.empty() && s.fan->fans.front().rpm)
                out.push_back(
                    {K::standard, "RPM", std::to_string(roundHalfAway(*s.fan->fans.front().rpm)), 30});
            break;
        case MenuBarMetric::network:
            // Upload goes into the label and download into the value. `layoutCells` draws the
            // value first, so download ends up on the upper line, and it is also the rate that
            // remains in compact form.
            if (s.network)
                out.push_back({K::dualRate, "↑" + shortBytes(s.network->uploadRate),
                               "↓" + shortBytes(s.network->downloadRate), 44});
            break;
        case MenuBarMetric::gpu:
            // The driver may be available and still report no load, so both are checked; otherwise
            // the cell would have to invent a 0%.
            if (s.gpu && s.gpu->availability == GPUAvailability::available && s.gpu->utilization)
                out.push_back({K::standard, "GPU", pct(*s.gpu->utilization), 28});
            break;
        case MenuBarMetric::off:
            break;
        }
    }
    return out;
}

double requiredWidth(const std::vector<Cell>& cells) {
    // Must come before the sum: `size() - 1` is unsigned and would wrap for an empty list. Two
    // cells 28 wide give 56 plus two margins and one gap.
    if (cells.empty()) return 0;
    double sum = 0;
    for (const auto& c : cells)
        sum += c.width;
    return sum + 2 * kMargin + kGap * static_cast<double>(cells.size() - 1);
}

double fontScale(double available, double naturalHeight) {
    // Shrinks but does not enlarge: a natural height of 30 in 24 gives 0.8, and 30 in 40 gives 1.
    // A height of zero or less also gives 1, so text is not scaled away.
    if (available > 0 && available < naturalHeight && naturalHeight > 0) return available / naturalHeight;
    return 1;
}

CellLayout layoutCells(const std::vector<Cell>& cells, double height, bool compact, const LineHeights& l) {
    CellLayout out;
    // Uses the same margin and gap as the loop below, so the last cell ends one margin before this
    // width. Change the spacing in both places or the icon is cut off.
    out.width = requiredWidth(cells);
    if (cells.empty()) return out;
    const double block = compact ? l.value : l.value + kLineGap + l.label;
    // Centres the text block vertically: a block of 18 in a height of 22 starts at 2. A block
    // taller than the icon starts at 0 and runs over at the bottom instead of losing its top.
    const double top = std::max((height - block) / 2, 0.0);
    const double labelTop = top + l.value + kLineGap;
    // The line is two units shorter than the text block, but is kept at a minimum length for very
    // small fonts.
    const double sepHeight = std::max(block - 2, kMinSeparatorHeight);
    using F = TextBox::Font;
    double x = kMargin;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto& c = cells[i];
        if (c.kind == Cell::Kind::standard) {
            out.texts.push_back({QRectF(x, top, c.width, l.value), c.value, F::value, true, true});
            if (!compact && !c.label.empty())
                out.texts.push_back({QRectF(x, labelTop, c.width, l.label), c.label, F::label, false, true});
        } else if (compact) {
            // Compact form has room for one line, so the label, which holds the upload rate, is
            // left out here.
            out.texts.push_back(
                {QRectF(x + kRateInset, top, c.width - kRateInset, l.value), c.value, F::value, true, false});
        } else {
            // Two lines in the rate font have a height of their own, so they are centred
            // separately from `top`, which fits value and label.
            const double r = std::max((height - (2 * l.rate + kLineGap)) / 2, 0.0);
            out.texts.push_back(
                {QRectF(x + kRateInset, r, c.width - kRateInset, l.rate), c.value, F::rate, true, false});
            out.texts.push_back({QRectF(x + kRateInset, r + l.rate + kLineGap, c.width - kRateInset, l.rate),
                                 c.label, F::rate, true, false});
        }
        // Lines stand between neighbours, not after the last cell, so three cells get two
        // separators.
        if (i + 1 < cells.size()) {
            // The position is rounded first and shifted after, so every line has the same offset
            // from a whole coordinate, whatever the widths before it. A cell ending at 32 gives
            // 35.5, rounded to 36, and a line at 35.75.
            const double sx = std::round(x + c.width + 3.5) - 0.25;
            const double sy = std::max((height - sepHeight) / 2, 0.0);
            out.separators.emplace_back(sx, sy, sx, sy + sepHeight);
        }
        x += c.width + kGap;
    }
    return out;
}

CellColours cellColours(MenuBarTheme theme, bool dark, std::uint32_t accentRgb) {
    auto argb = [](std::uint32_t rgb, double alpha) {
        // Packs alpha into the top byte: 0.6 becomes 153. The mask drops anything above 24 bits in
        // `rgb`, so an accent colour that carries its own alpha cannot disturb this one.
        return (static_cast<std::uint32_t>(std::lround(alpha * 255)) << 24) | (rgb & 0xFFFFFFu);
    };
    constexpr std::uint32_t white = 0xFFFFFF, black = 0x000000;
    CellColours c;
    switch (theme) {
    // Under this theme the text colours follow `dark`; the other themes fix them whatever the
    // background.
    case MenuBarTheme::automatic:
        c.primary = argb(dark ? white : black, 1);
        c.secondary = argb(dark ? white : black, dark ? 0.6 : 0.52);
        break;
    case MenuBarTheme::white:
        c.primary = argb(white, 1);
        c.secondary = argb(white, 0.7);
        break;
    case MenuBarTheme::black:
        c.primary = argb(black, 1);
        c.secondary = argb(black, 0.6);
        break;
    case MenuBarTheme::accent:
        c.primary = argb(accentRgb, 1);
        c.secondary = argb(accentRgb, 0.7);
        break;
    }
    // Follows `dark` under every theme, since the line has to show against the background and not
    // match the text.
    c.separator = dark ? argb(white, 0.18) : argb(black, 0.16);
    return c;
}

std::string labelText(const std::vector<Cell>& cells) {
    std::string out;
    for (const auto& c : cells) {
        if (!out.empty()) out += " · ";
        // A standard cell reads label then value, such as "CPU 42%". A rate cell reads value then
        // label, which puts download before upload, as in the drawn cell.
        out += c.kind == Cell::Kind::dualRate ? c.value + " " + c.label : c.label + " " + c.value;
    }
    return out;
}

// Shortens the first cell's value to its bare figure and ignores the rest: "42%" gives "42", and a
// rate loses its arrow. No cells give an empty text.
std::string badgeText(const std::vector<Cell>& cells) {
    if (cells.empty()) return {};
    std::string text = cells.front().value;
    // `size()` counts bytes, and the arrows and the degree sign take several in UTF-8, so the
    // whole sign is removed and no stray bytes are left.
    for (const std::string_view sign : {"↓", "↑"})
        if (text.starts_with(sign)) text.erase(0, sign.size());
    for (const std::string_view sign : {"%", "°"})
        if (text.ends_with(sign)) text.erase(text.size() - sign.size());
    return text;
}

// ---- Context menu --------------------------------------------------------------------------------

namespace {

// An information line: it has no id, so there is nothing for a click to be matched to.
MenuEntry textItem(std::string text) {
    return {MenuEntry::Kind::text, std::move(text), {}, {}, false, false, false, {}};
}

MenuEntry unavailable() {
    return textItem(tr("common.unavailable"));
}

// Takes a translation key, whereas `textItem` and `action` take finished text. Passing translated
// text here would look it up a second time.
MenuEntry submenu(std::string_view key, std::vector<MenuEntry> children) {
    return {MenuEntry::Kind::submenu, tr(key), {}, {}, false, false, true, std::move(children)};
}

// The id names the command and is not translated, so it stays the same in every language while the
// text changes.
MenuEntry action(std::string text, std::string id, std::string shortcut = {}) {
    return {
        MenuEntry::Kind::action, std::move(text), std::move(id), std::move(shortcut), false, false, true, {}};
}

MenuEntry separator() {
    return {MenuEntry::Kind::separator, {}, {}, {}, false, false, false, {}};
}

std::vector<MenuEntry> cpuMenu(const MetricSnapshot& s) {
    // A missing reading gives one line that says so, in place of an empty submenu. The sibling
    // builders begin with the same kind of test, which also guards the dereference that follows.
    if (!s.cpu) return {unavailable()};
    const auto& c = *s.cpu;
    // The shares are stored as fractions, while `Format::percent` is given percentages, hence the
    // factor 100.
    return {textItem("Aggregate " + Format::percent(c.aggregate * 100, 0)),
            textItem("User " + Format::percent(c.user * 100, 0)),
            textItem("System " + Format::percent(c.system * 100, 0)),
            textItem("Idle " + Format::percent(c.idle * 100, 0)),
            textItem(fillCount(tr("st.cpu.logicalCores"), c.logicalCount)),
            textItem(fillCount(tr("st.cpu.activeCores"), c.activeCount))};
}

std::vector<MenuEntry> memoryMenu(const MetricSnapshot& s) {
    if (!s.memory) return {unavailable()};
    const auto& m = *s.memory;
    // Already multiplied by 100 here, unlike the fraction that `percentText` takes. An unknown
    // total gives 0 and avoids a division by zero.
    const double used =
        m.totalBytes == 0 ? 0 : static_cast<double>(m.usedBytes) / static_cast<double>(m.totalBytes) * 100;
    return {textItem(tr("st.used") + " " + Format::percent(used, 0)),
            textItem(tr("st.physicalMemory") + " " + memoryBytes(m.totalBytes)),
            textItem(tr("st.used") + " " + memoryBytes(m.usedBytes)),
            textItem(tr("st.cached") + " " + memoryBytes(m.cachedBytes)),
            textItem(tr("st.compressed") + " " + memoryBytes(m.compressedBytes)),
            textItem(tr("st.swap") + " " + memoryBytes(m.swapUsedBytes))};
}

std::vector<MenuEntry> diskMenu(const MetricSnapshot& s) {
    if (!s.disk || s.disk->volumes.empty()) return {unavailable()};
    std::vector<MenuEntry> out;
    for (const auto& v : s.disk->volumes) {
        // One line per volume: icon, name, used and total size, then the used share in brackets.
        // `percentText` takes the fraction as it is.
        out.push_back(textItem(std::string(v.isExternal ? "🔌 " : "💾 ") + v.name + "  " +
                               fileBytes(v.usedBytes()) + "/" + fileBytes(v.totalBytes) + "  (" +
                               percentText(usedFraction(v)) + ")"));
    }
    return out;
}

std::vector<MenuEntry> temperatureMenu(const MetricSnapshot& s) {
    if (!s.temperature) return {unavailable()};
    std::vector<MenuEntry> out;
    for (const auto& t : s.temperature->sensors)
        if (t.availability == SensorAvailability::available && t.celsius)
            out.push_back(textItem(t.name + ": " + std::to_string(roundHalfAway(*t.celsius)) + "°C"));
    // Sensors can be listed and still have no value. If none passed the filter above, one line
    // explains it, so the submenu does not come out empty.
    if (out.empty()) out.push_back(textItem(tr("st.temperature.unavailable")));
    return out;
}

std::vector<MenuEntry> batteryMenu(const MetricSnapshot& s) {
    if (!s.battery || !s.battery->isPresent) return {textItem(tr("st.batteryUnavailable"))};
    return {textItem(std::to_string(truncate(s.battery->level * 100)) + "%"),
            textItem(tr(s.battery->isCharging ? "st.charging" : "st.onBattery"))};
}

std::vector<MenuEntry> fanMenu(const MetricSnapshot& s) {
    if (!s.fan || s.fan->fans.empty()) return {textItem(tr("st.fan.unavailable"))};
    std::vector<MenuEntry> out;
    for (const auto& f : s.fan->fans)
        if (f.rpm) out.push_back(textItem(f.id + ": " + printfText("%.0f RPM", *f.rpm)));
    return out;
}

std::vector<MenuEntry> keepAwakeMenu(KeepAwakeMode current) {
    std::vector<MenuEntry> out;
    for (const auto mode :
         {KeepAwakeMode::off, KeepAwakeMode::always, KeepAwakeMode::whileActive, KeepAwakeMode::untilTime}) {
        const std::string raw(rawValue(mode));
        // The raw value forms both the translation key and the id after "keepAwake:". Renaming a
        // raw value therefore changes the text lookup and the id that the click handling sees.
        auto item = action(tr("keepAwake." + raw), "keepAwake:" + raw);
        item.checkable = true;
        // The four entries act as a radio group: the one equal to the current mode carries the
        // mark.
        item.checked = mode == current;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<MenuEntry> topProcessesMenu(const MetricSnapshot& s) {
    if (!s.cpu || s.processes.empty()) return {unavailable()};
    // Sorts a copy, because the snapshot is const and other readers rely on its order.
    auto procs = s.processes;
    // Busiest first. The sort is stable, so processes with equal load keep the snapshot's order
    // and ties are settled the same way each time.
    std::stable_sort(procs.begin(), procs.end(), [](const auto& a, const auto& b) { return a.cpu > b.cpu; });
    std::vector<MenuEntry> out;
    for (std::size_t i = 0; i < procs.size() && i < 5; ++i)
        out.push_back(textItem(printfText("%s — %.1f%%", procs[i].name, procs[i].cpu)));
    return out;
}

} // namespace

std::vector<MenuEntry> contextMenu(const MetricSnapshot& s, const MenuState& state) {
    std::vector<MenuEntry> menu;
    menu.push_back({MenuEntry::Kind::heading, tr("mb.metrics"), {}, {}, false, false, false, {}});
    menu.push_back(submenu("menubar.cpu", cpuMenu(s)));
    menu.push_back(submenu("menubar.memory", memoryMenu(s)));
    menu.push_back(submenu("menubar.disks", diskMenu(s)));
    menu.push_back(submenu("menubar.temperature", temperatureMenu(s)));
    menu.push_back(submenu("menubar.battery", batteryMenu(s)));
    menu.push_back(submenu("menubar.privacy", {textItem(tr("menubar.noActivity"))}));
    auto care = action(tr("menubar.batteryCare"), "batteryCare");
    care.checkable = true;
    // The state may be unknown; an unset value shows as unchecked.
    care.checked = state.batteryCare.value_or(false);
    menu.push_back(std::move(care));
    menu.push_back(submenu("menubar.fan", fanMenu(s)));
    menu.push_back(separator());
    menu.push_back(submenu("menubar.keepScreenOn", keepAwakeMenu(state.keepAwake)));
    menu.push_back(action(tr("menubar.cleanScreen"), "cleanScreen"));
    menu.push_back(separator());
    menu.push_back(submenu("menubar.topProcesses", topProcessesMenu(s)));
    menu.push_back(separator());
    menu.push_back(action(tr("menubar.openMainWindow"), "openMain"));
    menu.push_back(action(tr("menubar.settings"), "openSettings", "Ctrl+,"));
    // The id stays "quit" in both cases and just the shortcut shown differs, so the plain key is
    // not advertised for quitting when `quitKeyHides` is set.
    menu.push_back(action(tr("menubar.quit"), "quit", state.quitKeyHides ? "Ctrl+Alt+Q" : "Ctrl+Q"));
    return menu;
}

// ---- Drop-down tiles -----------------------------------------------------------------------------

const char* toneName(Tone tone) {
    // The names are string literals, so the returned pointer stays valid. They reach QML through
    // `TrayPanelModel::tiles`, so a renamed tone has to be renamed in the view too.
    switch (tone) {
    case Tone::cyan:
        return "cyan";
    case Tone::accent:
        return "accent";
    case Tone::electricPurple:
        return "electricPurple";
    case Tone::emerald:
        return "emerald";
    case Tone::amberGold:
        return "amberGold";
    case Tone::danger:
        return "danger";
    case Tone::warning:
        return "warning";
    case Tone::infoBlue:
        return "infoBlue";
    case Tone::textSecondary:
        return "textSecondary";
    case Tone::textTertiary:
        return "textTertiary";
    }
    // Reached for a value outside the enumerators. The switch has no default, so compiler warnings
    // can point out a tone that was added without a name.
    return "cyan";
}

double barFillWidth(double trackWidth, double value) {
    // Infinity fills the track and NaN counts as 0. The next line keeps the width between 4 and
    // the track: on a track of 100, 0.5 gives 50, 0.01 gives 4 and 2 gives 100.
    const double w = std::isfinite(value) ? trackWidth * value : (value > 0 ? trackWidth : 0);
    return std::max(4.0, std::min(w, trackWidth));
}

std::string uptimeText(double seconds) {
    // The two largest units are shown, without rounding up: 90061 seconds give "1d 1h", 3725 give
    // "1h 2m" and 59 give "0m". Negative input counts as 0.
    const std::int64_t s = std::max<std::int64_t>(0, truncate(seconds));
    const auto days = s / 86400, hours = (s % 86400) / 3600, minutes = (s % 3600) / 60;
    if (s >= 86400) return std::to_string(days) + "d " + std::to_string(hours) + "h";
    if (s >= 3600) return std::to_string(hours) + "h " + std::to_string(minutes) + "m";
    return std::to_string(minutes) + "m";
}

// An empty text means that the driver gave no name. `TrayPanelModel::chipName` then falls back to
// the system's name, and the graphics tile shows no badge.
std::string chipName(const MetricSnapshot& s) {
    if (s.gpu && s.gpu->rendererName && !s.gpu->rendererName->empty()) return *s.gpu->rendererName;
    return {};
}

std::vector<Tile> tiles(const MetricSnapshot& s, const TileInputs& in) {
    // The same eight tiles come out in the same order whatever is missing.
    // `TrayPanelModel::openTile` relies on this when it looks up ids and pages with an empty
    // snapshot.
    std::vector<Tile> out;
    auto temp = [&](double c) { return Format::temperature(c, in.unit); };

    { // processor
        Tile t{.id = "cpu", .title = "CPU", .tint = Tone::cyan, .navigatePage = "status"};
        if (const auto first = firstCelsius(s)) t.badge = temp(*first);
        t.barTone = Tone::cyan;
        if (s.cpu) {
            // The core count stands in as the badge when no temperature was read; the side text
            // shows it in both cases.
            if (!t.badge) t.badge = formatText(tr("tray.cores"), {s.cpu->logicalCount});
            t.value = percentText(s.cpu->aggregate);
            t.side = formatText(tr("tray.cores"), {s.cpu->logicalCount});
            t.bar = s.cpu->aggregate;
            t.detailLeft = "U: " + percentText(s.cpu->user);
            t.detailRight = "S: " + percentText(s.cpu->system);
        } else {
            t.value = kDash;
        }
        out.push_back(std::move(t));
    }
    { // graphics
        Tile t{.id = "gpu", .title = tr("hud.gpu"), .tint = Tone::electricPurple, .navigatePage = "status"};
        // Only what the graphics driver reports: no name, load or memory is made up where it says nothing.
        if (const std::string name = chipName(s); !name.empty()) t.badge = replaceAll(name, "Apple ", "");
        // Kept optional so that an idle processor, which shows "0%", differs from a driver that
        // reports no load, which shows a dash.
        const auto u = s.gpu ? s.gpu->utilization : std::nullopt;
        t.value = u ? percentText(*u) : kDash;
        if (s.gpu && s.gpu->memoryUsed) t.side = memoryBytes(*s.gpu->memoryUsed);
        t.bar = u ? clamp01(*u) : 0;
        t.barTone = Tone::electricPurple;
        t.detailLeft = tr("tray.gpuEngine");
        t.detailRight = s.gpu && s.gpu->availability == GPUAvailability::available ? tr("tray.gpuReady")
                                                                                   : tr("common.unavailable");
        out.push_back(std::move(t));
    }
    { // memory
        Tile t{.id = "mem",
               .title = tr("st.memory"),
               .tint = Tone::electricPurple,
               .navigatePage = "status",
               .navigateSub = "memory"};
        // Missing memory data turns into zeros, so the tile needs no separate branch: the total of
        // 0 gives a fraction of 0 and an empty side text.
        const std::uint64_t total = s.memory ? s.memory->totalBytes : 0;
        const std::uint64_t used = s.memory ? s.memory->usedBytes : 0;
        const std::uint64_t cached = s.memory ? s.memory->cachedBytes : 0;
        const double fraction = total == 0 ? 0 : static_cast<double>(used) / static_cast<double>(total);
        // No badge where the system reports no pressure.
        if (const auto level = s.memory ? s.memory->pressureLevel : std::nullopt) {
            t.badge = StatusPageRules::pressureText(*level);
            // Level 3 and above is danger, 2 is a warning and anything lower is calm.
            t.badgeTone = *level >= 3 ? Tone::danger : *level == 2 ? Tone::warning : Tone::emerald;
        }
        t.value = percentText(fraction);
        t.side = total == 0 ? "" : memoryBytes(total);
        t.bar = fraction;
        t.barTone = Tone::electricPurple;
        t.detailLeft = memoryBytes(used);
        t.detailRight = formatText(tr("tray.cached"), {memoryBytes(cached)});
        out.push_back(std::move(t));
    }
    { // disk
        Tile t{
            .id = "disk", .title = tr("menubar.disks"), .tint = Tone::amberGold, .navigatePage = "analyze"};
        if (analyzing(in.analyze)) {
            // Unlike the status cell, the tile switches over as soon as an analysis runs; until
            // progress is known it shows 0%.
            const double p = in.analyze.progress.value_or(0);
            t.badge = tr("tray.analyzing");
            t.badgeTone = Tone::accent;
            t.value = percentText(p);
            t.side = tr("clean.scanning");
            t.sideTone = Tone::accent;
            t.bar = p;
            t.barTone = Tone::accent;
            t.detailLeft = tr("tray.analyzingDisk");
            t.detailRight = "五行·兑金";
        } else {
            const auto volume = s.disk ? s.disk->primary() : std::nullopt;
            t.badgeTone = Tone::textSecondary;
            t.barTone = Tone::amberGold;
            if (volume) {
                // Free is what the user can still write (as df counts it), not total minus used.
                t.badge = formatText(tr("tray.available"), {fileBytes(volume->availableBytes)});
                const double f = usedFraction(*volume);
                t.value = percentText(f);
                t.side = volume->name;
                t.bar = f;
                // Capped at the total, so the left figure cannot exceed the one on the right.
                t.detailLeft = fileBytes(std::min(volume->usedBytes(), volume->totalBytes));
                t.detailRight = fileBytes(volume->totalBytes);
            } else {
                t.value = kDash;
            }
        }
        out.push_back(std::move(t));
    }
    { // network
        Tile t{.id = "net",
               .title = tr("st.network"),
               .tint = Tone::emerald,
               .navigatePage = "status",
               .navigateSub = "network"};
        const double down = s.network ? s.network->downloadRate : 0;
        const double up = s.network ? s.network->uploadRate : 0;
        if (s.network && s.network->interfaceName) t.badge = *s.network->interfaceName;
        t.down = Format::rate(down);
        t.up = Format::rate(up);
        const auto& h = s.networkDownHistory;
        // Keeps the newest 20 samples: of 25, the first 5 are skipped. The size test comes first
        // because `end() - 20` on a shorter history would point before its start.
        t.spark.assign(h.size() > 20 ? h.end() - 20 : h.begin(), h.end());
        double scale = 0;
        // The peak is taken over the whole history, not just the 20 samples drawn, so the curve
        // does not jump in height when a peak leaves the visible part. Non-finite samples are
        // passed over.
        for (double v : h)
            if (std::isfinite(v)) scale = std::max(scale, v);
        // At least 1, so an idle or empty history does not leave a scale of 0 to divide by.
        t.sparkScale = scale < 1 ? 1 : scale;
        out.push_back(std::move(t));
    }
    { // battery
        const double level = s.battery ? s.battery->level : 0.0;
        const bool present = s.battery && s.battery->isPresent;
        const bool charging = s.battery && s.battery->isCharging;
        const std::string source = s.battery ? s.battery->powerSource : "AC";
        // Charging comes before the low-level test, so 10% on the charger is emerald and 10% off
        // it is danger. Exactly 0.2 no longer counts as low.
        const Tone state = charging ? Tone::emerald : (present && level < 0.2) ? Tone::danger : Tone::cyan;
        Tile t{.id = "bat",
               .title = tr("hud.battery"),
               .badgeTone = state,
               .tint = state,
               .navigatePage = "status"};
        if (!present)
            t.badge = tr("st.noBattery");
        else if (charging)
            t.badge = tr("hud.charging");
        else if (source.find("AC") != std::string::npos)
            t.badge = tr("hud.acPower");
        else
            t.badge = tr("hud.onBattery");
        // Without a battery there is no level to show, and nothing tells how the machine is powered.
        t.value = present ? percentText(level) : kDash;
        // No battery means no symbol. Without a charger, 0.5 itself still gets the emptier
        // picture, because the test is for more than half.
        t.sideSymbol = !present      ? ""
                       : charging    ? "battery.100.bolt"
                       : level > 0.5 ? "battery.75"
                                     : "battery.25";
        t.sideTone = state;
        t.bar = present ? level : 0.0;
        t.barTone = state;
        if (present) {
            t.detailLeft = tr(charging ? "tray.fastCharging" : "tray.batteryHealthy");
            t.detailRight = formatText(tr("tray.remaining"), {percentText(level)});
        }
        out.push_back(std::move(t));
    }
    { // fans
        // An empty list that outlives the call, so `fans` can be a reference in both cases and
        // nothing is copied.
        static const std::vector<FanReading> none;
        const auto& fans = s.fan ? s.fan->fans : none;
        const bool has = !fans.empty();
        Tile t{.id = "fan", .title = tr("hud.fans"), .tint = Tone::cyan, .navigatePage = "status"};
        const double speed = has && fans.front().rpm ? *fans.front().rpm : 0;
        // The bar is measured against the first fan's own maximum, but at least 1000, so a tiny or
        // zero maximum cannot blow up the ratio. Without a maximum 6000 is used: 1500 RPM then
        // fill a quarter.
        const double scale = has && fans.front().maxRPM ? std::max(*fans.front().maxRPM, 1000.0) : 6000;
        // No fan sensor says nothing about the machine's cooling: no speed, no "silent" is claimed. The dash
        // and the detail line say that nothing is read, so no badge repeats it beside the title.
        if (has) t.badge = fanCountText(fans.size());
        t.badgeTone = Tone::cyan;
        t.value = has ? std::to_string(truncate(speed)) : kDash;
        t.unit = has ? " RPM" : "";
        t.sideSymbol = has ? "fanblades.fill" : "";
        t.sideTone = Tone::cyan;
        t.bar = has ? clamp01(speed / scale) : 0;
        t.barTone = Tone::cyan;
        t.detailLeft = has ? tr("tray.fanControl") : tr("st.fan.unavailable");
        // The range uses the same `scale` as the bar, and a missing minimum is written as 0, so a
        // fan that reports neither limit reads "0-6000".
        if (has)
            t.detailRight = std::to_string(truncate(fans.front().minRPM.value_or(0))) + "-" +
                            std::to_string(truncate(scale));
        out.push_back(std::move(t));
    }
    { // thermal
        const auto hottest = hottestCelsius(s);
        const double peak = hottest.value_or(0);
        // The limits are in Celsius whatever unit is displayed, and both are exclusive: 80 is
        // still amber and 65 still emerald. The badge below repeats the same limits, so change
        // them together.
        const Tone level = !hottest    ? Tone::textTertiary
                           : peak > 80 ? Tone::danger
                           : peak > 65 ? Tone::amberGold
                                       : Tone::emerald;
        Tile t{.id = "temp",
               .title = tr("hud.thermal"),
               .badgeTone = level,
               .tint = level,
               .navigatePage = "status"};
        // Without a reading there is no level to badge and no sensor to count: the dash and the detail line
        // say so.
        if (hottest) {
            t.badge = tr(peak > 80 ? "tray.hot" : peak > 65 ? "tray.warm" : "tray.cool");
            t.value = temp(peak);
            t.detailLeft = tr("tray.peakTemperature");
        } else {
            t.value = kDash;
            t.detailLeft = tr("st.temperature.unavailable");
        }
        t.sideSymbol = "thermometer.medium";
        t.sideTone = level;
        // 100 °C fills the bar. Without a reading `peak` is 0 and the bar stays empty.
        t.bar = clamp01(peak / 100);
        t.barTone = level;
        // Counted independently of `hottest`: sensors that exist but give no value are still
        // mentioned beside the "unavailable" text.
        if (const auto sensors = sensorCount(s); sensors > 0) t.detailRight = sensorCountText(sensors);
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace nerul::TrayRules
