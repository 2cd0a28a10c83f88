#pragma once
// What the tray item, its context menu and its drop-down panel show, as plain functions of a metric
// snapshot: the status cells and their geometry, the menu tree and the panel's tiles, and the figures the
// desktop widget shares with them. Nothing here touches a window or the bus.

#include "Core/SettingsTypes.h"
#include "Monitor/MetricSamples.h"

#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nerul::TrayRules {

/// Nearest integer, halves away from zero; a value that is not finite gives 0, and the result is held
/// inside the range of a 64-bit integer.
std::int64_t roundHalfAway(double value);
/// Toward zero, with the same guards.
std::int64_t truncate(double value);
/// roundHalfAway(f × 100) followed by "%".
std::string percentText(double fraction);

/// The analyze page's activity, read from the task-activity centre by the caller.
struct AnalyzeActivity {
    std::int64_t running = 0;
    std::optional<double> progress;
};

/// Used fraction of a volume, 0 for a total of 0, never above 1 (an override larger than the total).
double usedFraction(const DiskVolume& volume);

// ---- Status cells --------------------------------------------------------------------------------

struct Cell {
    enum class Kind { standard, dualRate };
    Kind kind = Kind::standard;
    std::string label;
    std::string value;
    double width = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

/// One cell per chosen metric that has data, in the chosen order.
std::vector<Cell> makeItems(const std::vector<MenuBarMetric>& metrics, const MetricSnapshot& snapshot,
                            const AnalyzeActivity& analyze = {});

inline constexpr double kMargin = 3;
inline constexpr double kGap = 7;
inline constexpr double kValueSize = 9.3;
inline constexpr double kLabelSize = 6.8;
inline constexpr double kRateSize = 7.4;
inline constexpr double kLineGap = 0.5;
inline constexpr double kRateInset = 3;
inline constexpr double kSeparatorWidth = 0.75;
inline constexpr double kMinSeparatorHeight = 11;

/// 0 without cells; otherwise the widths + 6 + 7 × (cells − 1).
double requiredWidth(const std::vector<Cell>& cells);

/// Line heights of the three fonts at the size they are drawn.
struct LineHeights {
    double value = 0;
    double label = 0;
    double rate = 0;
};

struct TextBox {
    QRectF rect;
    std::string text;
    enum class Font { value, label, rate } font = Font::value;
    bool primary = true; ///< primary colour (else the secondary one)
    bool centred = true; ///< centred (else left-aligned)
};

struct CellLayout {
    std::vector<TextBox> texts;
    std::vector<QLineF> separators;
    double width = 0;
};

/// Where every text and separator goes in a view `height` high. `lines` are measured on the fonts
/// already scaled by `fontScale`.
CellLayout layoutCells(const std::vector<Cell>& cells, double height, bool compact, const LineHeights& lines);
/// available ÷ natural when the view is lower than the natural block, else 1.
double fontScale(double available, double naturalHeight);

/// Text colours of a theme as ARGB (primary, secondary), and the separator colour.
struct CellColours {
    std::uint32_t primary = 0;
    std::uint32_t secondary = 0;
    std::uint32_t separator = 0;
};
CellColours cellColours(MenuBarTheme theme, bool dark, std::uint32_t accentRgb);

/// The cells' text on one line, for hosts that show a label beside the icon: "CPU 13% · MEM 40%";
/// a network cell reads "↓3K ↑0B".
std::string labelText(const std::vector<Cell>& cells);
/// The figure the item's square picture shows: the first cell's value without its unit sign ("13" for
/// "13%", "45" for "45°") or, for the network cell, the download rate without its arrow ("3K"). Empty
/// without cells.
std::string badgeText(const std::vector<Cell>& cells);

// ---- Context menu --------------------------------------------------------------------------------

struct MenuEntry {
    enum class Kind { heading, text, submenu, action, separator };
    Kind kind = Kind::text;
    std::string text;
    std::string
        action; ///< "batteryCare", "cleanScreen", "openMain", "openSettings", "quit", "keepAwake:<mode>"
    std::string shortcut; ///< "Ctrl+," …, empty without one
    bool checkable = false;
    bool checked = false;
    bool enabled = false;
    std::vector<MenuEntry> children;
};

struct MenuState {
    std::optional<bool> batteryCare; ///< none when the model is gone
    KeepAwakeMode keepAwake = KeepAwakeMode::off;
    bool cleanScreenOn = false;
    /// Ctrl+Q hides the main window instead of quitting (the tray keeps the application running), so the
    /// quit item names the key that does quit.
    bool quitKeyHides = false;
};

/// The whole menu, built from one snapshot.
std::vector<MenuEntry> contextMenu(const MetricSnapshot& snapshot, const MenuState& state);

// ---- Drop-down tiles -----------------------------------------------------------------------------

/// Named colours the views resolve.
enum class Tone {
    cyan,
    accent,
    electricPurple,
    emerald,
    amberGold,
    danger,
    warning,
    infoBlue,
    textSecondary,
    textTertiary
};
const char* toneName(Tone tone);

struct Tile {
    std::string id;
    std::string title;
    std::optional<std::string> badge;
    Tone badgeTone = Tone::textSecondary;
    Tone tint = Tone::cyan;
    std::string value;
    std::string unit; ///< fans: " RPM", or " silent" in the interface language
    std::string side; ///< side text, or empty
    Tone sideTone = Tone::textTertiary;
    std::string sideSymbol; ///< side symbol name, or empty
    double bar = 0;
    Tone barTone = Tone::cyan;
    std::string detailLeft;
    std::string detailRight;
    std::string navigatePage; ///< page opened by a click
    std::string navigateSub;  ///< and the sub-page, or empty
    // Network tile only.
    std::string down;
    std::string up;
    std::vector<double> spark;
    double sparkScale = 1;
};

struct TileInputs {
    TemperatureUnit unit = TemperatureUnit::celsius;
    AnalyzeActivity analyze;
};

/// The eight tiles in grid order: processor, graphics, memory, disk, network, battery, fans, thermal.
std::vector<Tile> tiles(const MetricSnapshot& snapshot, const TileInputs& in);
/// Width of the bar's fill on a track `trackWidth` wide: never below a 4-point stub, never past the track.
double barFillWidth(double trackWidth, double value);
/// "1d 1h", "23h 59m", "0m"; a negative span counts as 0.
std::string uptimeText(double seconds);
/// The graphics sample's renderer name, or "Apple Silicon".
std::string chipName(const MetricSnapshot& snapshot);

// ---- Figures the desktop widget shares ------------------------------------------------------------

/// What a figure reads when the machine does not report it.
inline const std::string kDash = "\u2014";
/// The hottest sensor's reading, none without one that has a value.
std::optional<double> hottestCelsius(const MetricSnapshot& snapshot);
/// The sensors the machine has: the placeholders shown where it reports none do not count.
std::size_t sensorCount(const MetricSnapshot& snapshot);
/// "3 sensors", "1 fan" in the interface language.
std::string sensorCountText(std::size_t sensors);
std::string fanCountText(std::size_t fans);
/// A rate in bytes per second, short form ("3K"); below zero counts as 0.
std::string shortBytes(double bytesPerSecond);
/// A file size in decimal units, 0 reading "0 KB"; a memory size in binary units, 0 reading "0 KiB".
std::string fileBytes(std::uint64_t n);
std::string memoryBytes(std::uint64_t n);
/// One number (after one text) through a printf pattern.
std::string printfText(const char* format, double v);
std::string printfText(const char* format, const std::string& s, double v);
std::string replaceAll(std::string text, const std::string& what, const std::string& with);
/// The pattern with "%d" replaced by `n`.
std::string fillCount(const std::string& pattern, std::int64_t n);

} // namespace nerul::TrayRules
