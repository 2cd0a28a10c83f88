/*
 * The maintenance tasks share this code for naming skip reasons and outcomes, building inspections
 * and results, and finding and running system tools. A task that needs a tool passes its name to
 * locate, gives the path found to runTool, and turns the returned step into a completed or failed
 * result. Reasons and outcomes each have one table that is read in both directions, so text and
 * value cannot drift apart.
 */
#include "Optimization/OptimizationTask.h"

#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <array>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace nerul {

namespace {

// A new reason needs a row here and a larger array size. Without a row its raw value is empty, and
// label would look up a key with nothing after the dot.
constexpr std::array<std::pair<OptimizationSkipReason, std::string_view>, 4> kReasons{{
    {OptimizationSkipReason::notApplicable, "notApplicable"},
    {OptimizationSkipReason::signalMissing, "signalMissing"},
    {OptimizationSkipReason::unsafe, "unsafe"},
    {OptimizationSkipReason::permissionDenied, "permissionDenied"},
}};

constexpr std::array<std::pair<OptimizationResult::Outcome, std::string_view>, 4> kOutcomes{{
    {OptimizationResult::Outcome::completed, "completed"},
    {OptimizationResult::Outcome::skipped, "skipped"},
    {OptimizationResult::Outcome::failed, "failed"},
    {OptimizationResult::Outcome::partial, "partial"},
}};

// A path without a slash is returned whole; "/usr/bin/fc-cache" gives "fc-cache".
std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

/// The first non-empty line of a tool's diagnostics, cut to a length that fits a results row.
std::string firstLine(std::string_view text) {
    std::string line;
    forEachLine(text, [&](std::string_view l) {
        // Trimming comes before the test, so a line of blanks does not count as the first one.
        // Later lines are still visited but change nothing.
        l = trim(l);
        if (line.empty() && !l.empty()) line = std::string(l);
    });
    constexpr size_t kMax = 120;
    if (line.size() > kMax) {
        // The limit counts bytes, not characters. If a three-byte character fills bytes 119 to
        // 121, byte 120 is a continuation byte, so the cut moves back to 119 and the whole
        // character is dropped.
        size_t cut = kMax;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 sequence
        line = line.substr(0, cut) + "…";
    }
    return line;
}

} // namespace

std::string_view rawValue(OptimizationSkipReason reason) {
    for (const auto& [r, raw] : kReasons)
        if (r == reason) return raw;
    return {};
}

// The match is exact, including case; unknown text gives nullopt rather than a default reason.
std::optional<OptimizationSkipReason> optimizationSkipReason(std::string_view raw) {
    for (const auto& [r, text] : kReasons)
        if (text == raw) return r;
    return std::nullopt;
}

std::string label(OptimizationSkipReason reason) {
    return L10n::tr("opt.skipReason." + std::string(rawValue(reason)));
}

std::string_view rawValue(OptimizationResult::Outcome outcome) {
    for (const auto& [o, raw] : kOutcomes)
        if (o == outcome) return raw;
    return {};
}

std::optional<OptimizationResult::Outcome> optimizationOutcome(std::string_view raw) {
    for (const auto& [o, text] : kOutcomes)
        if (text == raw) return o;
    return std::nullopt;
}

OptimizationInspection OptimizationInspection::ok(std::string detail, std::int64_t estimatedCount) {
    return {true, std::nullopt, "", std::move(detail), estimatedCount, std::nullopt};
}

OptimizationInspection OptimizationInspection::skip(OptimizationSkipReason reason, std::string detail,
                                                    std::int64_t estimatedCount) {
    return {false, reason, label(reason), std::move(detail), estimatedCount, std::nullopt};
}

// This builds on skip, so the inspection also carries a reason and its label; notAvailable is what
// sets it apart from an ordinary skip.
OptimizationInspection OptimizationInspection::unavailable(std::string why, std::string detail,
                                                           std::int64_t estimatedCount,
                                                           OptimizationSkipReason reason) {
    OptimizationInspection out = skip(reason, std::move(detail), estimatedCount);
    out.notAvailable = std::move(why);
    return out;
}

std::string OptimizationInspection::missingTool(std::string_view tools) {
    const FormatArg arg{std::string(tools)};
    return formatText(L10n::tr("opt.unavailable.noTool"), {&arg, 1});
}

std::string OptimizationInspection::nothingOfItsKind() {
    return L10n::tr("opt.unavailable.noTwin");
}

// The marker has to be a regular file, or a link to one; a directory or a failed stat means not
// macOS. The answer is not cached, so each call asks the file system again.
bool MaintenanceEnvironment::onMac() const {
    struct stat st {};
    return ::stat(tools.macSystemMarker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> MaintenanceEnvironment::locate(const std::string& tool) const {
    if (tool.empty()) return std::nullopt;
    // A name with a slash is taken as a path and never searched for in PATH.
    if (tool.find('/') != std::string::npos) {
        if (FSUtil::isExecutableFile(tool)) return tool;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // The default list applies only when PATH is unset. A PATH that is set but empty finds
    // nothing.
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // Only absolute entries count, so a tool is never picked up relative to the working
        // directory. For "/a::b:/c" the candidates lie in /a and /c.
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate = std::string(dir) + "/" + tool;
            if (FSUtil::isExecutableFile(candidate)) return candidate;
        }
        // The test stands after the lookup because the last entry has no colon behind it and must
        // still be tried.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
}

OptimizationTask::OptimizationTask(OptimizationTaskInfo info,
                                   std::shared_ptr<const MaintenanceEnvironment> environment)
    : info_(std::move(info)), environment_(std::move(environment)) {}

// The byte count is 0 here; tasks that free space build their result through clearingResult
// instead.
OptimizationResult OptimizationTask::result(OptimizationResult::Outcome outcome, std::string message) const {
    return {info_.id, outcome, std::move(message), 0};
}
OptimizationResult OptimizationTask::completed(std::string message) const {
    return result(OptimizationResult::Outcome::completed, std::move(message));
}
OptimizationResult OptimizationTask::skipped(std::string message) const {
    return result(OptimizationResult::Outcome::skipped, std::move(message));
}
OptimizationResult OptimizationTask::failed(std::string message) const {
    return result(OptimizationResult::Outcome::failed, std::move(message));
}

ToolStep runTool(CommandRunner& runner, const std::string& path, const std::vector<std::string>& args,
                 double timeoutSeconds) {
    const std::string name = baseName(path);
    const FormatArg nameArg(name);
    // The order of the checks below sets the reason: no start, timeout, success, the tool's own
    // words, exit status, signal.
    auto ran = runner.execute(path, args, timeoutSeconds);
    if (!ran) return {false, "", formatText(L10n::tr("opt.failure.launch"), {&nameArg, 1})};
    const ShellResult& r = *ran;
    if (r.timedOut) return {false, r.output, formatText(L10n::tr("opt.failure.timeout"), {&nameArg, 1})};
    if (r.exitStatus && *r.exitStatus == 0) return {true, r.output, ""};
    // What the tool wrote to its error output is preferred to a bare number, but it is read only
    // after the success test, so warnings from a run with status 0 do no harm.
    if (std::string said = firstLine(r.errorOutput); !said.empty())
        return {false, r.output, name + ": " + said};
    if (r.exitStatus) {
        const FormatArg args2[] = {name, *r.exitStatus};
        return {false, r.output, formatText(L10n::tr("opt.failure.status"), args2)};
    }
    // With neither an exit status nor any error text, the signal number is reported, or 0 when
    // there is none.
    const FormatArg args2[] = {name, r.termSignal.value_or(0)};
    return {false, r.output, formatText(L10n::tr("opt.failure.signal"), args2)};
}

} // namespace nerul
