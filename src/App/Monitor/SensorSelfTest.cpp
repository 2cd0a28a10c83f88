/*
 * Gathers one reading from each source, turns them into a plain-text report and writes it to a
 * file. `run` calls the sources and hands their values to `report`, which only formats what it is
 * given, so the text can be checked with fixed inputs. A source that is not set is replaced by an
 * empty or default value, so a partly filled `Sources` still yields a report.
 */
#include "App/Monitor/SensorSelfTest.h"

#include "Core/CheckedConvert.h"
#include "Core/FileIO.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace nerul::SensorSelfTest {

namespace {

class NoSMC final : public SMCReader {
public:
    SMC::AllReadings readAll() override { return {}; }
};

// `gmtime_r` breaks the time down in UTC, which is what makes the literal "+0000" true; a
// local-time conversion would need another offset. The text takes 25 characters plus the
// terminator, within the 32 bytes.
std::string utcText(Date d) {
    const std::time_t t = std::chrono::system_clock::to_time_t(d);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

// NaN and infinities have no integer value and print as 0.
std::string wholeNumber(double v) {
    return std::to_string(std::isfinite(v) ? checkedCast<std::int64_t>(v) : 0);
}

// The input is a fraction: 0.37 gives "37%". A missing value prints "nil", which keeps it distinct
// from a measured 0%.
std::string percent(const std::optional<double>& fraction) {
    return fraction ? fmt::format("{:.0f}%", *fraction * 100) : std::string("nil");
}

} // namespace

Sources Sources::unavailable() {
    Sources s;
    s.smc = std::make_shared<NoSMC>();
    s.smcAvailable = [] { return false; };
    s.gpu = [] { return GPUSample{}; };
    s.now = [] { return std::chrono::system_clock::now(); };
    return s;
}

std::string report(Date now, bool smcAvailable, const SMC::AllReadings& readings, const GPUSample& gpu) {
    std::vector<std::string> lines;
    lines.push_back("=== Nerul sensor self-test " + utcText(now) + " ===");
    lines.push_back(std::string("SMC available: ") + (smcAvailable ? "true" : "false"));
    // The full count, while at most 12 are listed below: 20 sensors give "Temperatures: 20" and 12
    // lines.
    lines.push_back("Temperatures: " + std::to_string(readings.temperatures.size()));
    const std::size_t shown = std::min<std::size_t>(readings.temperatures.size(), 12);
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& t = readings.temperatures[i];
        lines.push_back(fmt::format("  {} [{}] = {:.1f}°C", t.key, t.group, t.celsius));
    }
    lines.push_back("Fans: " + std::to_string(readings.fans.size()));
    for (const auto& f : readings.fans)
        lines.push_back("  " + f.id + " rpm=" + wholeNumber(f.rpm) + " min=" + wholeNumber(f.minRPM) +
                        " max=" + wholeNumber(f.maxRPM));
    lines.push_back(std::string("GPU: avail=") + rawValue(gpu.availability) +
                    " util=" + percent(gpu.utilization) + " renderer=" + gpu.rendererName.value_or("nil"));
    // Unlike the utilization, a missing memory figure prints as 0 here.
    lines.push_back("GPU mem: used=" + std::to_string(gpu.memoryUsed.value_or(0)) +
                    " total=" + std::to_string(gpu.memoryTotal.value_or(0)));
    for (const auto& e : gpu.engines)
        lines.push_back("  engine " + e.name + ": " + percent(e.utilization));

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

bool run(const Sources& sources, const std::string& path) {
    // Calling an empty `std::function` throws `std::bad_function_call`, so each one is tested
    // before its call.
    const Date now = sources.now ? sources.now() : std::chrono::system_clock::now();
    const SMC::AllReadings readings = sources.smc ? sources.smc->readAll() : SMC::AllReadings{};
    const bool available = sources.smcAvailable && sources.smcAvailable();
    const GPUSample gpu = sources.gpu ? sources.gpu() : GPUSample{};
    return writeFileAtomically(path, report(now, available, readings, gpu));
}

} // namespace nerul::SensorSelfTest
