/*
 * Builds the task catalogue once, in the constructor, and afterwards only reads it. Each entry
 * goes through one template helper, which looks up the texts and hands the task a pointer to the
 * same shared environment. Lookup by identifier walks the same vector that gives the display
 * order.
 */
#include "Optimization/OptimizationTaskRegistry.h"

#include "Core/L10n.h"
#include "Optimization/CommandTasks.h"
#include "Optimization/FolderTasks.h"

namespace nerul {

namespace {

template <class Task>
std::shared_ptr<const OptimizationTask> make(const char* id, const char* stem, RiskLevel risk, bool needsAdmin,
                                             const std::shared_ptr<const MaintenanceEnvironment>& env) {
    // The stem alone is the title's key and two suffixes give the rest: "opt.task.ql" also leads
    // to "opt.task.ql.detail" and "opt.task.ql.expected". The task keeps the resulting texts, so
    // showing them in another language takes a new registry.
    const std::string key(stem);
    OptimizationTaskInfo info{id, L10n::tr(key), L10n::tr(key + ".detail"), L10n::tr(key + ".expected"), risk,
                              needsAdmin};
    return std::make_shared<const Task>(std::move(info), env);
}

} // namespace

OptimizationTaskRegistry::OptimizationTaskRegistry(std::shared_ptr<const MaintenanceEnvironment> env) {
    using R = RiskLevel;
    tasks_.reserve(12);
    tasks_.push_back(make<QuickLookTask>("ql", "opt.task.ql", R::low, false, env));
    tasks_.push_back(make<CacheMaintenanceTask>("caches", "opt.task.caches", R::low, false, env));
    tasks_.push_back(make<MetadataTask>("metadata", "opt.task.metadata", R::medium, false, env));
    tasks_.push_back(make<ServicesTask>("services", "opt.task.services", R::low, false, env));
    tasks_.push_back(make<KextCacheTask>("kextcache", "opt.task.kextcache", R::high, true, env));
    tasks_.push_back(make<FontCacheTask>("fontCache", "opt.task.fontCache", R::low, false, env));
    tasks_.push_back(make<LaunchServicesTask>("launchServices", "opt.task.launchServices", R::low, false, env));
    tasks_.push_back(make<DerivedDataTask>("derived", "opt.task.derived", R::medium, false, env));
    tasks_.push_back(make<IconCacheTask>("iconCache", "opt.task.iconCache", R::low, false, env));
    tasks_.push_back(make<SavedStateTask>("savedState", "opt.task.savedState", R::low, false, env));
    tasks_.push_back(make<FlushMemoryTask>("flushMemory", "opt.task.flushMemory", R::low, true, env));
    // Identifier and text stem are separate arguments and need not match: "dhcp" takes its texts
    // from "opt.task.networkInterfaces".
    tasks_.push_back(make<DHCPLeaseTask>("dhcp", "opt.task.networkInterfaces", R::medium, false, env));
}

std::shared_ptr<const OptimizationTask> OptimizationTaskRegistry::task(std::string_view id) const {
    // The match is exact, including case.
    for (const auto& t : tasks_)
        if (t->id() == id) return t;
    return nullptr;
}

} // namespace nerul
