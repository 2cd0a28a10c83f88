#pragma once
// The rules of the settings window and its six panes: the categories and the preselected one, slider and
// stepper values, the version badge, the menu-bar metric list and its preview, the alert rows, the
// protected locations and the user's own protected paths. Pure functions, tested by tables of cases.

#include "Core/FSUtil.h"
#include "Platform/PlatformPaths.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul::SettingsPaneRules {

struct Category {
    std::string_view raw;
    std::string_view titleKey;
    std::string_view icon;
};
/// The six categories in sidebar order.
const std::array<Category, 6>& categories();
/// The category named exactly by `raw` (case-sensitive); none otherwise.
std::optional<Category> categoryFromRaw(std::string_view raw);
/// The pane the window opens on: the stored "debug.settingsPane" when it names a category, else "general".
std::string_view preselectedPane(const std::optional<std::string>& stored);

/// `value` brought into [min, max] and onto the nearest step from `min`, with the step's own decimals, so
/// one step left of 0.8 by 0.05 is 0.75 exactly. A value that is not finite gives `min`.
double snapToStep(double value, double min, double max, double step);
/// A fraction as a whole percentage, halves away from zero ("35%"); a value without one shows "—".
std::string wholePercent(double fraction);
/// "v<short> (Build <build>)", with "1.3.0" and "-" for what is missing.
std::string versionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build);

struct Choice {
    std::string text; ///< fixed text, or a key when `localized`
    std::string value;
    bool localized = false;
};
/// "Follow System" (a key) then the nine languages by their own names.
const std::vector<Choice>& languages();

/// The threshold stepper: 5 to 50 by 5.
inline constexpr int thresholdMin = 5;
inline constexpr int thresholdMax = 50;
inline constexpr int thresholdStep = 5;
/// One click up (+1) or down (−1) from `value`, kept in range and on the steps.
int stepThreshold(int value, int direction);
/// The refresh picker's values in seconds.
inline constexpr std::array refreshIntervals{1, 2, 5};

// Menu bar pane.
/// The metrics with a row, in row order (every metric but "off").
const std::vector<std::string>& menuMetrics();
const std::vector<std::string>& recommendedMetrics();
/// The list after switching `metric` on or off; none when nothing is to be written (switching on a metric
/// already listed). Off removes every occurrence.
std::optional<std::vector<std::string>> toggleMetric(const std::vector<std::string>& list, const std::string& metric,
                                                      bool on);
/// The preview's cells: the list without "off", at most nine.
std::vector<std::string> previewCells(const std::vector<std::string>& list);
std::string sampleValue(std::string_view metric);
std::string sampleLabel(std::string_view metric);
/// The strip's background for an appearance and a theme ("auto", "white", "black", "accent").
QColor previewBackground(bool dark, std::string_view theme);

// Alerts pane.
/// The threshold truncated to a whole number followed by the unit ("90%", "85°C"); "—" when not finite.
std::string thresholdText(double threshold, std::string_view unit);
inline constexpr std::array cooldownMinutes{1, 5, 10, 30};

// Clean pane.
/// `path` with the home folder written "~" ("~/.ssh"); a path outside the home as it is.
using FSUtil::homeRelative;
/// The protected locations as listed, each behind "• ": the folders the safety gate refuses by itself on
/// this computer (ProtectedPathRegistry::builtInProtectedPaths), the home folder written "~".
std::vector<std::string> protectedLines(std::string_view home, const PlatformPaths& paths,
                                        const std::function<bool(const std::string&)>& exists);

/// What adding a user-protected path gives: the new list, or the key of the reason it was refused.
struct PathEdit {
    std::vector<std::string> paths;
    std::string errorKey; ///< empty when added
};
/// Adds `input` (trimmed; "~" and "~/…" resolved against `home`; "." and ".." and repeated or trailing
/// slashes removed) unless it is empty, not absolute, the root, or already listed.
PathEdit addProtectedPath(const std::vector<std::string>& paths, std::string_view input, std::string_view home);
/// The list without `path` (every occurrence).
std::vector<std::string> removeProtectedPath(const std::vector<std::string>& paths, std::string_view path);

} // namespace nerul::SettingsPaneRules
