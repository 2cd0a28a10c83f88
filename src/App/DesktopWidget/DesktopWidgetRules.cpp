/*
 * Turns a metric snapshot into display text, and converts the widget's frame between its stored
 * text and a window rectangle. widgetCapsule() and widgetCards() render the same snapshot
 * independently, and a missing reading becomes a dash, a substitute text or an absent badge. For
 * placement, widgetPlacement() parses the stored text, flips it to Qt's top-left origin and fits
 * it with keptOnScreen(); toStoredFrame() and frameText() lead the other way. The functions carry
 * nothing over from one call to the next.
 */
#include "App/DesktopWidget/DesktopWidgetRules.h"

#include "App/Monitor/StatusPageRules.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace nerul::DesktopWidgetRules {

using namespace TrayRules;

namespace {

std::string tr(std::string_view key) {
    return L10n::tr(key);
}

} // namespace

WidgetCapsule widgetCapsule(const MetricSnapshot& s) {
    WidgetCapsule c;
    c.cpu = s.cpu ? std::to_string(roundHalfAway(s.cpu->aggregate * 100)) + "%" : kDash;
    if (s.memory) {
        // The lower limit of 1 keeps a total of 0 from dividing by zero.
        const double mem = static_cast<double>(s.memory->usedBytes) /
                           static_cast<double>(std::max<std::uint64_t>(s.memory->totalBytes, 1)) * 100;
        c.memory = std::to_string(roundHalfAway(mem)) + "%";
    } else {
        c.memory = kDash;
    }
    c.download = s.network ? shortBytes(s.network->downloadRate) + "/s" : kDash;
    // Without a sensor reading the field stays empty instead of holding a dash, so a reader has to
    // test it.
    if (const auto hot = hottestCelsius(s)) c.temperature = std::to_string(roundHalfAway(*hot)) + "°C";
    return c;
}

// Each block adds its card even when the reading is missing, so a card's position in the result is
// fixed. In that case the progress keeps its default of 0.
std::vector<WidgetCard> widgetCards(const MetricSnapshot& s) {
    std::vector<WidgetCard> out;
    const auto hot = hottestCelsius(s);
    const std::string dash = "—";
    { // CPU
        WidgetCard c{.title = "CPU", .colour = "blue"};
        if (hot) c.badge = std::to_string(roundHalfAway(*hot)) + "°C";
        if (s.cpu) {
            c.mainValue = Format::percent(s.cpu->aggregate * 100, 0);
            c.subValue = fillCount(tr("st.cpu.logicalCores"), s.cpu->logicalCount);
            c.progress = s.cpu->aggregate;
            c.footerLeft = "U: " + std::to_string(roundHalfAway(s.cpu->user * 100)) + "%";
            c.footerRight = "S: " + std::to_string(roundHalfAway(s.cpu->system * 100)) + "%";
        } else {
            c.mainValue = c.subValue = dash;
        }
        out.push_back(std::move(c));
    }
    { // GPU
        WidgetCard c{.title = "GPU", .colour = "purple"};
        c.badge = s.gpu && s.gpu->rendererName ? replaceAll(*s.gpu->rendererName, "Apple ", "") : "GPU";
        // A NaN or infinite reading is treated like a missing one, since clamp would let NaN
        // through to the progress.
        if (s.gpu && s.gpu->utilization && std::isfinite(*s.gpu->utilization)) {
            double u = *s.gpu->utilization;
            // Readings up to 1 are taken as fractions and larger ones as percentages: 0.37 and 37
            // both show 37%, and exactly 1 shows 100%. Only the progress is clamped, not the text.
            if (u <= 1) u *= 100;
            c.mainValue = Format::percent(u, 0);
            c.progress = std::clamp(u / 100, 0.0, 1.0);
        } else {
            c.mainValue = dash;
        }
        c.subValue = s.gpu && s.gpu->memoryUsed ? memoryBytes(*s.gpu->memoryUsed) : dash;
        out.push_back(std::move(c));
    }
    { // memory
        WidgetCard c{.title = tr("menubar.memory"), .colour = "indigo"};
        if (s.memory) {
            const auto& m = *s.memory;
            const double f = static_cast<double>(m.usedBytes) /
                             static_cast<double>(std::max<std::uint64_t>(m.totalBytes, 1));
            if (m.pressureLevel) c.badge = StatusPageRules::pressureText(*m.pressureLevel);
            c.mainValue = Format::percent(f * 100, 0);
            c.subValue = memoryBytes(m.totalBytes);
            c.progress = f;
            c.footerLeft = memoryBytes(m.usedBytes);
            c.footerRight = formatText(tr("tray.cached"), {memoryBytes(m.cachedBytes)});
        } else {
            c.mainValue = c.subValue = dash;
        }
        out.push_back(std::move(c));
    }
    { // disk
        WidgetCard c{.title = tr("menubar.disks"), .colour = "orange"};
        const auto volume = s.disk ? s.disk->primary() : std::nullopt;
        if (volume) {
            const double f = usedFraction(*volume);
            c.badge = formatText(tr("tray.available"), {fileBytes(volume->availableBytes)});
            c.mainValue = Format::percent(f * 100, 0);
            c.subValue = volume->name;
            c.progress = f;
            // Capped so that the left footer cannot show more than the total on the right.
            c.footerLeft = fileBytes(std::min(volume->usedBytes(), volume->totalBytes));
            c.footerRight = fileBytes(volume->totalBytes);
        } else {
            c.mainValue = c.subValue = dash;
        }
        out.push_back(std::move(c));
    }
    { // network
        WidgetCard c{.title = tr("menubar.network"), .colour = "blue", .badge = tr("tray.rate")};
        if (s.network) {
            c.mainValue = shortBytes(s.network->downloadRate) + "/s";
            c.subValue = "↑ " + shortBytes(s.network->uploadRate) + "/s";
            // The bar is full at 5242880 bytes per second: 2621440 gives 0.5, and faster downloads
            // stay at 1.
            c.progress = std::min(s.network->downloadRate / 5242880.0, 1.0);
        } else {
            c.mainValue = c.subValue = dash;
        }
        out.push_back(std::move(c));
    }
    { // battery
        WidgetCard c{.title = tr("menubar.battery"), .colour = "cyan"};
        // A reading that says no battery is present takes the same branch as no reading at all.
        if (s.battery && s.battery->isPresent) {
            c.badge = tr(s.battery->isCharging ? "st.charging" : "st.onBattery");
            c.mainValue = std::to_string(roundHalfAway(s.battery->level * 100)) + "%";
            c.subValue = tr(s.battery->isCharging ? "tray.chargingLine" : "tray.onBatteryLine");
            c.progress = s.battery->level;
        } else {
            c.mainValue = dash;
            c.subValue = tr("tray.noBattery");
        }
        out.push_back(std::move(c));
    }
    { // fan
        WidgetCard c{.title = tr("menubar.fan"), .colour = "teal"};
        if (s.fan && !s.fan->fans.empty()) c.badge = fanCountText(s.fan->fans.size());
        // The badge counts all fans, but the figures come from the first one. Its speed is
        // optional, so a listed fan without a speed shows the count beside a dash.
        const auto rpm = s.fan && !s.fan->fans.empty() ? s.fan->fans.front().rpm : std::nullopt;
        c.mainValue = rpm ? printfText("%.0f RPM", *rpm) : dash;
        c.subValue = rpm ? "RPM" : tr("st.fan.unavailable");
        if (rpm) c.progress = std::clamp(*rpm / 4900, 0.0, 1.0);
        out.push_back(std::move(c));
    }
    { // temperature
        WidgetCard c{.title = tr("menubar.temperature"), .colour = "green"};
        // Both limits are exclusive: 80 still counts as warm and 65 as cool.
        if (hot) c.badge = tr(*hot > 80 ? "tray.hot" : *hot > 65 ? "tray.warm" : "tray.cool");
        c.mainValue = hot ? std::to_string(roundHalfAway(*hot)) + "°C" : dash;
        c.subValue = hot ? sensorCountText(sensorCount(s)) : tr("st.temperature.unavailable");
        if (hot) c.progress = std::clamp(*hot / 100, 0.0, 1.0);
        out.push_back(std::move(c));
    }
    return out;
}

namespace {
std::string number(double v) {
    // The g conversion drops trailing zeros, so 100.0 is written as 100 and 12.5 stays 12.5.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}
} // namespace

std::string frameText(const QRectF& f) {
    return "{{" + number(f.x()) + ", " + number(f.y()) + "}, {" + number(f.width()) + ", " +
           number(f.height()) + "}}";
}

std::optional<QRectF> parseFrameText(const std::string& text) {
    // Matches bare numbers and skips the braces and commas between them, so "{{100, 748}, {660,
    // 232}}" gives 100, 748, 660 and 232 whatever the spacing.
    static const QRegularExpression numberRe(QStringLiteral(R"([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)"));
    double v[4] = {0, 0, 0, 0};
    int n = 0;
    auto it = numberRe.globalMatch(QString::fromStdString(text));
    while (it.hasNext() && n < 4) {
        const double d = it.next().captured(0).toDouble();
        // A number too large for a double, such as 1e999, converts to infinity and is replaced by
        // 0, which keeps the later rounding to int away from it.
        v[n++] = std::isfinite(d) ? d : 0;
    }
    if (n == 0) return std::nullopt;
    return QRectF(v[0], v[1], v[2], v[3]);
}

QRectF toStoredFrame(const QRect& g, const QRect& primary) {
    // The edge is y plus height because QRect::bottom() is one less. With a primary screen 1080
    // high at y 0, a window with its top at 40 and a height of 44 is stored with y 996; a window
    // below the primary screen gets a negative y.
    const double bottom = primary.y() + primary.height();
    return QRectF(g.x(), bottom - (g.y() + g.height()), g.width(), g.height());
}

QRect fromStoredFrame(const QRectF& f, const QRect& primary) {
    // The same flip in reverse: 1080 - 996 - 44 gives the top edge 40 again.
    const double bottom = primary.y() + primary.height();
    return QRect(static_cast<int>(std::lround(f.x())),
                 static_cast<int>(std::lround(bottom - f.y() - f.height())),
                 static_cast<int>(std::lround(f.width())), static_cast<int>(std::lround(f.height())));
}

QRect widgetPlacement(const std::optional<std::string>& stored, bool collapsed,
                      const std::vector<QRect>& screens, const std::optional<QRect>& primaryAvailable,
                      const QRect& primaryScreen) {
    const QSize size = collapsed ? kWidgetCollapsed : kWidgetExpanded;
    // In an available area of 1920 by 1040 at the origin, the expanded widget gets x 1240 and y
    // 30. In one of 500 by 200, x would be -180 and is raised to 20, while y comes out as -52 and
    // the last max brings it back to the area's top at 0.
    auto fallback = [&] {
        if (!primaryAvailable) return QRect(QPoint(100, 100), size);
        const QRect& a = *primaryAvailable;
        const int x = std::max(a.x() + 20, a.x() + a.width() - size.width() - 20);
        const int y = std::min(a.y() + 30, a.y() + a.height() - size.height() - 20);
        return QRect(QPoint(x, std::max(y, a.y())), size);
    };
    if (!stored) return fallback();
    const auto parsed = parseFrameText(*stored);
    // Numbers missing from the text read as 0, so a text that holds only an origin fails the size
    // test and opens at (100, 100).
    if (!parsed || !(parsed->width() > 100) || !(parsed->height() > 20)) return QRect(QPoint(100, 100), size);
    // Only the stored origin (the bottom-left corner) is used; the size follows the current form.
    const QRect placed = fromStoredFrame(QRectF(parsed->topLeft(), QSizeF(size)), primaryScreen);
    // Touching one screen only shows that the stored place is still usable; keptOnScreen() then
    // picks among all the screens by overlap, so its choice may be another one.
    for (const auto& screen : screens)
        if (screen.intersects(placed)) return keptOnScreen(placed, screens);
    return fallback();
}

QRect keptOnScreen(const QRect& frame, const std::vector<QRect>& screens) {
    // The screen holding most of the frame; where none holds any of it, the nearest one.
    const QRect* best = nullptr;
    // Starting below 0 lets the first non-empty screen win even without any overlap, so best stays
    // null only when there is no such screen.
    long long bestArea = -1;
    long long bestDistance = 0;
    for (const auto& screen : screens) {
        if (screen.isEmpty()) continue;
        const QRect common = screen.intersected(frame);
        // The 1LL factor widens the product before it is computed, so large rectangles cannot
        // overflow int; the squared distances below need the same.
        const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        const QPoint d = screen.center() - frame.center();
        const long long distance = 1LL * d.x() * d.x() + 1LL * d.y() * d.y();
        // Overlap decides first, and the distance between centres only breaks ties, including the
        // case where no screen overlaps and every area is 0. On a full tie the earlier screen
        // stays.
        if (area > bestArea || (area == bestArea && distance < bestDistance)) {
            best = &screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    if (!best) return frame;
    // With an area from 0 to 1920, a frame 660 wide at x 1500 moves to 1260, while one at 300
    // stays. In an area 500 wide, the far edge asks for -160 and the near edge brings it back to
    // 0.
    const QRect& a = *best;
    // The far edges first, then the near ones: a frame larger than the area keeps its top-left corner in.
    const int x = std::max(a.left(), std::min(frame.left(), a.left() + a.width() - frame.width()));
    const int y = std::max(a.top(), std::min(frame.top(), a.top() + a.height() - frame.height()));
    // Only the position changes; a frame too large for the area is not shrunk.
    return QRect(QPoint(x, y), frame.size());
}

QRect resizedWidgetFrame(const QRect& current, bool collapsed) {
    // The size depends on the form alone, so collapsing and expanding again gives back the same
    // rectangle.
    return QRect(current.topLeft(), collapsed ? kWidgetCollapsed : kWidgetExpanded);
}

} // namespace nerul::DesktopWidgetRules
