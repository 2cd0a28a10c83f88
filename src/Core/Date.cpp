/*
 * Converts points in time to and from seconds, nanoseconds and ISO 8601 text. Everything is
 * reckoned in UTC, so the machine's time zone has no influence. Parsing reads the text from left
 * to right with one index, and each part must begin where the previous one ended.
 */
#include "Core/Date.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace nerul {

double secondsSince1970(Date d) {
    return std::chrono::duration<double>(d.time_since_epoch()).count();
}

Date dateFromSeconds(double s) {
    // NaN and infinities have no integer tick count, so they become 1970-01-01 instead of being
    // converted.
    if (!std::isfinite(s)) return Date{};
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(s))};
}

Date dateFromNanoseconds(std::int64_t ns) {
    return Date{std::chrono::duration_cast<Date::duration>(std::chrono::nanoseconds(ns))};
}

double secondsBetween(Date a, Date b) {
    return std::chrono::duration<double>(a - b).count();
}

std::string iso8601(Date d) {
    // Rounds down, also before 1970: half a second before the epoch prints as 23:59:59, not
    // 00:00:00.
    const auto secs = std::chrono::floor<std::chrono::seconds>(d.time_since_epoch()).count();
    std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<Date> parseIso8601(const std::string& text) {
    int y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
    int consumed = 0;
    // %n stores how many characters were read and is not counted in the result, hence 6 for seven
    // targets.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &da, &h, &mi, &s, &consumed) != 6)
        return std::nullopt;
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (mo < 1 || mo > 12 || da < 1 || da > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    double fraction = 0;
    std::size_t i = static_cast<std::size_t>(consumed);
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // ".25" adds 2 × 0.1 and then 5 × 0.01.
            fraction += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
    }
    long offset = 0;
    if (i < text.size() && (text[i] == 'Z' || text[i] == 'z')) {
        ++i;
    } else if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        int oh = 0, om = 0;
        int n = 0;
        // Tries "+02:00" first; "+0200" stops at the missing colon with one number read and goes
        // to the second form.
        if (std::sscanf(text.c_str() + i + 1, "%2d:%2d%n", &oh, &om, &n) != 2) {
            if (std::sscanf(text.c_str() + i + 1, "%2d%2d%n", &oh, &om, &n) != 2) return std::nullopt;
        }
        // Must come before the index moves, because the sign is still read at text[i].
        offset = (oh * 3600L + om * 60L) * (text[i] == '+' ? 1 : -1);
        i += 1 + static_cast<std::size_t>(n);
    } else {
        return std::nullopt;
    }
    // Text after the zone makes the whole string invalid.
    if (i != text.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = da;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const std::time_t t = timegm(&tm);
    // Local time minus offset is UTC: 12:00+02:00 becomes 10:00Z.
    return dateFromSeconds(static_cast<double>(t - offset) + fraction);
}

} // namespace nerul
