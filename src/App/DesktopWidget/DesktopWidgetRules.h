#pragma once
// What the desktop widget shows and where it stands, as plain functions: the capsule and the cards of a
// metric snapshot, and the widget's stored frame and its placement on the screens. Nothing here touches a
// window.

#include "App/Tray/TrayRules.h"
#include "Monitor/MetricSamples.h"

#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

namespace nerul::DesktopWidgetRules {

using TrayRules::Tone;

struct WidgetCard {
    std::string title;
    Tone tone = Tone::cyan;
    std::string colour; ///< fixed colour name: blue, purple, indigo, orange, cyan, teal, green
    std::optional<std::string> badge;
    std::string mainValue;
    std::string subValue;
    double progress = 0;
    std::string footerLeft;
    std::string footerRight;
};

struct WidgetCapsule {
    std::string cpu;
    std::string memory;
    std::string download;
    std::optional<std::string> temperature;
};

WidgetCapsule widgetCapsule(const MetricSnapshot& snapshot);
/// CPU, GPU, memory, disk; network, battery, fan, temperature.
std::vector<WidgetCard> widgetCards(const MetricSnapshot& snapshot);

inline constexpr QSize kWidgetCollapsed{380, 44};
// Wide enough that four cards side by side read whole with this machine's figures in every language (a
// Japanese "11.93 GiB" beside "18.63 GiB キャッシュ").
inline constexpr QSize kWidgetExpanded{660, 232};

/// "{{x, y}, {w, h}}" with the shortest decimal form of each number.
std::string frameText(const QRectF& frame);
/// Reads up to four numbers in order from the text; missing ones are 0. Nothing when the text holds no
/// number at all.
std::optional<QRectF> parseFrameText(const std::string& text);

/// The stored frame uses a bottom-left origin measured against the primary screen's full geometry; Qt
/// places windows by their top-left corner. Both directions.
QRectF toStoredFrame(const QRect& windowGeometry, const QRect& primaryScreen);
QRect fromStoredFrame(const QRectF& stored, const QRect& primaryScreen);

/// Where the widget opens: the stored origin when the stored frame is wider than 100 and taller than 20
/// and the widget there would touch one of `screens` (their available geometries), moved wholly into that
/// screen's area (`keptOnScreen`); otherwise the top-right corner of the primary screen's available
/// geometry, 20 in and 30 below the top, never closer than 20 to its left or bottom edge; (100, 100)
/// without a primary screen.
QRect widgetPlacement(const std::optional<std::string>& stored, bool collapsed,
                      const std::vector<QRect>& screens, const std::optional<QRect>& primaryAvailable,
                      const QRect& primaryScreen);
/// `frame` moved the least to lie inside the available area of the screen that holds most of it (the
/// nearest screen where none does); a frame larger than that area keeps its top-left corner inside it.
/// Unchanged without screens.
QRect keptOnScreen(const QRect& frame, const std::vector<QRect>& screens);
/// The frame after a collapse or expand: left and top edges stay, the size follows the new form.
QRect resizedWidgetFrame(const QRect& current, bool collapsed);

} // namespace nerul::DesktopWidgetRules
