/*
 * Supplies the settings window with fixed tables, number snapping and formatting, and edits of the
 * metric and protected-path lists. The functions keep no state between calls: tables are built
 * once and handed out by reference, while a list edit works on a copy and leaves writing it to the
 * caller. Metric ids tie the parts together, since menuMetrics, recommendedMetrics and the samples
 * table must spell them alike; one without a sample previews as blank text.
 */
#include "App/Settings/SettingsPaneRules.h"

#include "Core/CheckedConvert.h"
#include "Core/FSUtil.h"
#include "Core/TextUtil.h"
#include "Safety/ProtectedPathRegistry.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace nerul::SettingsPaneRules {

const std::array<Category, 6>& categories() {
    static const std::array<Category, 6> all{{{"general", "set.cat.general", "gearshape"},
                                              {"clean", "set.cat.clean", "sparkles"},
                                              {"status", "set.cat.status", "waveform.path.ecg"},
                                              {"menuBar", "set.cat.menubar", "menubar.rectangle"},
                                              {"alerts", "set.cat.alerts", "bell.badge"},
                                              {"privacy", "set.cat.privacy", "lock.shield"}}};
    return all;
}

std::optional<Category> categoryFromRaw(std::string_view raw) {
    for (const auto& c : categories())
        if (c.raw == raw) return c;
    return std::nullopt;
}

// The returned view points into a string literal of the category table, so it outlives the local
// copy `c`. A stored name without an exact match, such as "General", falls back to the first
// entry, so the table's order decides the default pane.
std::string_view preselectedPane(const std::optional<std::string>& stored) {
    if (stored)
        if (auto c = categoryFromRaw(*stored)) return c->raw;
    return categories().front().raw;
}

double snapToStep(double value, double min, double max, double step) {
    // Written as !(step > 0) so that a NaN step is turned away too. `min` must not exceed `max`,
    // as std::clamp requires.
    if (!std::isfinite(value) || !(step > 0)) return min;
    const double steps = std::round((std::clamp(value, min, max) - min) / step);
    // The step's decimals: 0.05 has two, so 0.2 + 11 × 0.05 is written as 0.75, not 0.7500000000000001.
    double scale = 1;
    // Looks for the power of ten that makes the step whole: 0.05 becomes 0.5, then 5, so scale
    // ends at 100. The 1e9 limit stops the loop for a step such as 1/3 that never becomes whole.
    while (scale < 1e9 && std::abs(step * scale - std::round(step * scale)) > 1e-9)
        scale *= 10;
    const double snapped = std::round((min + steps * step) * scale) / scale;
    // Rounding can pass `max` when the range is not a whole number of steps: from 0 to 10 by 4,
    // the value 10 is 2.5 steps, rounds to 3 and gives 12, which is cut back to 10.
    return std::clamp(snapped, min, max);
}

std::string wholePercent(double fraction) {
    const double p = std::round(fraction * 100); // halves away from zero
    // Tested after the multiplication, so a finite fraction whose product overflows also gives the
    // dash and never reaches the cast.
    if (!std::isfinite(p)) return "—";
    return std::to_string(checkedCast<std::int64_t>(p)) + "%";
}

std::string versionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    return "v" + shortVersion.value_or("1.3.0") + " (Build " + build.value_or("-") + ")";
}

const std::vector<Choice>& languages() {
    static const std::vector<Choice> all{{"set.language.system", "system", true},
                                         {"English", "en"},
                                         {"简体中文", "zh-Hans"},
                                         {"日本語", "ja"},
                                         {"Français", "fr"},
                                         {"Deutsch", "de"},
                                         {"Español", "es"},
                                         {"Русский", "ru"},
                                         {"한국어", "ko"},
                                         {"العربية", "ar"}};
    return all;
}

int stepThreshold(int value, int direction) {
    const int next = value + (direction > 0 ? thresholdStep : direction < 0 ? -thresholdStep : 0);
    // Integer division drops any part of a step: 12 up is 17, which is 12 above the minimum or two
    // whole steps, and gives 15. Clamping first keeps 50 up at 50.
    const int onStep = thresholdMin + (std::clamp(next, thresholdMin, thresholdMax) - thresholdMin) / thresholdStep *
                                          thresholdStep;
    return onStep;
}

const std::vector<std::string>& menuMetrics() {
    static const std::vector<std::string> all{"cpu", "memory", "disk", "temperature", "battery", "fan", "network", "gpu"};
    return all;
}

const std::vector<std::string>& recommendedMetrics() {
    static const std::vector<std::string> all{"cpu", "gpu", "memory", "disk", "temperature", "fan", "network"};
    return all;
}

std::optional<std::vector<std::string>> toggleMetric(const std::vector<std::string>& list, const std::string& metric,
                                                      bool on) {
    const bool listed = std::find(list.begin(), list.end(), metric) != list.end();
    if (on) {
        if (listed) return std::nullopt;
        auto next = list;
        next.push_back(metric);
        return next;
    }
    // Switching off returns a list even if the metric was not in it; the caller then gets an
    // unchanged copy, not nullopt.
    auto next = list;
    std::erase(next, metric);
    return next;
}

std::vector<std::string> previewCells(const std::vector<std::string>& list) {
    std::vector<std::string> cells;
    for (const auto& m : list) {
        // Skipped before the count is tested, so "off" takes none of the nine places.
        if (m == "off") continue;
        if (cells.size() == 9) break;
        cells.push_back(m);
    }
    return cells;
}

namespace {
struct Sample {
    std::string_view metric, value, label;
};
constexpr std::array<Sample, 8> samples{{{"cpu", "24%", "CPU"},
                                         {"memory", "62%", "RAM"},
                                         {"disk", "48%", "SSD"},
                                         {"temperature", "52°", "TMP"},
                                         {"battery", "85%", "BAT"},
                                         {"fan", "1899", "FAN"},
                                         {"network", "7.2K", "1.1K"},
                                         {"gpu", "12%", "GPU"}}};
const Sample* sampleOf(std::string_view metric) {
    for (const auto& s : samples)
        if (s.metric == metric) return &s;
    return nullptr;
}
} // namespace

std::string sampleValue(std::string_view metric) {
    const Sample* s = sampleOf(metric);
    return s ? std::string(s->value) : std::string();
}

std::string sampleLabel(std::string_view metric) {
    const Sample* s = sampleOf(metric);
    return s ? std::string(s->label) : std::string();
}

QColor previewBackground(bool dark, std::string_view theme) {
    // Each appearance honours one theme name: "black" in dark, "white" in light. Any other
    // pairing, such as "white" in dark, gets that appearance's opaque grey.
    if (dark) return theme == "black" ? QColor::fromRgbF(0, 0, 0, 0.85f) : QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1);
    return theme == "white" ? QColor::fromRgbF(1, 1, 1, 0.9f) : QColor::fromRgbF(0.92f, 0.92f, 0.92f, 1);
}

std::string thresholdText(double threshold, std::string_view unit) {
    if (!std::isfinite(threshold)) return "—";
    return std::to_string(checkedCast<std::int64_t>(threshold)) + std::string(unit);
}

std::vector<std::string> protectedLines(std::string_view home, const PlatformPaths& paths,
                                        const std::function<bool(const std::string&)>& exists) {
    std::vector<std::string> lines;
    for (const auto& p : ProtectedPathRegistry::builtInProtectedPaths(home, paths, exists))
        lines.push_back("• " + homeRelative(p, home));
    return lines;
}

PathEdit addProtectedPath(const std::vector<std::string>& paths, std::string_view input, std::string_view home) {
    std::string text(trim(input));
    // substr(1) keeps the slash, so "~/x" becomes the home folder plus "/x". A form such as
    // "~name/x" is not expanded and fails the leading-slash test below.
    if (text == "~" || text.starts_with("~/")) text = std::string(home) + text.substr(1);
    if (text.empty() || text.front() != '/') return {paths, "set.userProtected.notAbsolute"};
    std::string normal = std::filesystem::path(text).lexically_normal().string();
    // lexically_normal works on the text alone and can leave a trailing slash: "/a/b/.." becomes
    // "/a/". Unless it is stripped, "/a" and "/a/" would pass the duplicate test as different
    // paths.
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    if (std::find(paths.begin(), paths.end(), normal) != paths.end()) return {paths, "set.userProtected.duplicate"};
    auto next = paths;
    next.push_back(normal);
    return {std::move(next), {}};
}

// Compares the text exactly, without the expansion and normalising of addProtectedPath, so `path`
// must be given as it stands in the list.
std::vector<std::string> removeProtectedPath(const std::vector<std::string>& paths, std::string_view path) {
    std::vector<std::string> next;
    for (const auto& p : paths)
        if (p != path) next.push_back(p);
    return next;
}

} // namespace nerul::SettingsPaneRules
