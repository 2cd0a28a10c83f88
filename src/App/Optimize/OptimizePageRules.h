#pragma once
// What the optimize page shows, as plain functions: task groups, impact texts, the memory card's figures
// and colours, and the stored map of when each task last completed.

#include "Cleaning/CleanModels.h"
#include "Core/Date.h"
#include "Optimization/OptimizationTask.h"
#include "Safety/OperationRecord.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerul::OptimizePageRules {

enum class Group { memory, caches, maintenance, developer, network };
inline constexpr Group allGroups[] = {Group::memory, Group::caches, Group::maintenance, Group::developer,
                                      Group::network};

std::string_view rawValue(Group group);
std::optional<Group> groupFromRaw(std::string_view raw);
/// The group a task is listed under; unknown identifiers are maintenance.
Group groupFor(std::string_view taskID);
std::string groupLabel(Group group);
std::string groupSymbol(Group group);

/// Whether a task is listed apart as not available on this system (its inspection found that it can never
/// apply here) instead of in its group: such a task is never offered, not even as a disabled choice.
bool listedApart(const std::optional<OptimizationInspection>& inspection);

/// The detail panel's impact sentence: admin rights first, then by risk.
std::string impactText(bool needsAdmin, RiskLevel risk);

/// "Pressure 2/4"; empty (no badge) when the pressure is unknown.
std::string pressureLabel(std::optional<int> level);
/// The theme colour of the pressure badge and the usage bar: "success" below 2, "warning" at 2, "danger"
/// above; "infoBlue" when the pressure is unknown.
std::string pressureColor(std::optional<int> level);
/// Used over total; 0 without a total.
double usedFraction(std::int64_t used, std::int64_t total);
/// "Used 8.2 GiB" / "Available 7.6 GiB" ("0 KiB" for nothing). The card's amounts, the freed one included,
/// are all memory sizes in binary units, so that they add up under one unit.
std::string usedText(std::int64_t used);
std::string availableText(std::int64_t total, std::int64_t used);
/// "Freed 1.2 GiB of memory" or the nothing-to-free text.
std::string freedText(std::int64_t freed);
/// The journal summary of one memory purge, its amount in the memory card's units ("0 KiB" for none).
std::string purgeSummary(std::int64_t freed);

/// The journal outcome of one run of the chosen tasks, from the results of the tasks that ran. A run
/// stopped before its end is cancelled. A skipped task (one that could not or need not run: a missing
/// tool, no rights, nothing there) neither succeeds nor fails, so the run is completed when some task
/// completed and none failed, partial when some completed and some failed, and failed when none
/// completed. A run whose tasks were all skipped is therefore failed: it carried out nothing the user
/// chose, and the recent activity must not show it as done. A partial task (some of its removals
/// failed) counts as both: it completed some work and failed at some.
OperationOutcome runOutcome(const std::vector<OptimizationResult>& results, bool stopped);

/// The stored last-run map: UTF-8 JSON of task identifier → seconds since 1970. Anything else reads as
/// an empty map.
std::map<std::string, Date> decodeLastRun(const std::optional<std::vector<std::uint8_t>>& data);
std::vector<std::uint8_t> encodeLastRun(const std::map<std::string, Date>& map);

/// Titles compare by their code points after canonical composition; equal titles keep their order.
bool titleLess(std::string_view a, std::string_view b);

} // namespace nerul::OptimizePageRules
