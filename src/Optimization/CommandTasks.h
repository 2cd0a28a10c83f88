#pragma once
// The maintenance tasks that run system tools: the fixed macOS command lines where those tools exist, and
// the Linux tools that do the same work here (DNS cache, font and icon caches, application database,
// search index, network lease). A step that cannot start, runs out of time or exits with a failure makes
// the task fail with a short reason.

#include "Optimization/OptimizationTask.h"

namespace nerul {

/// Preview thumbnails: qlmanage on macOS; here the thumbnail cache folder goes to the Trash.
class QuickLookTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

/// The search index: mdutil -E; here tracker3 or balooctl.
class MetadataTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

/// Name caches: dscacheutil and arp; here resolvectl.
class ServicesTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

/// Kernel extension caches: never run, always reported as needing permission.
class KextCacheTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

/// The application database: lsregister; here update-desktop-database on the user's applications.
class LaunchServicesTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
};

/// Icon caches: restarting Dock and Finder; here gtk-update-icon-cache on the user's icon themes.
class IconCacheTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
    /// The user's icon themes that have an index.theme ($XDG_DATA_HOME/icons/*, ~/.icons/*).
    std::vector<std::string> userIconThemes() const;
};

/// Inactive memory: purge when memory is under pressure. An ordinary user has no such tool here.
class FlushMemoryTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
    /// 1 normal, 2 warning, 4 critical; 1 when it cannot be read.
    int pressureLevel() const;
};

/// The network lease of the interface that carries the default route: ipconfig; here nmcli or
/// networkctl.
class DHCPLeaseTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;

    /// The "interface:" line of `route -n get default`; "en0" when there is none.
    static std::string interfaceFromRouteOutput(std::string_view output);
    /// The "dev" field of the first line of `ip -o route show default`; none when there is none.
    static std::optional<std::string> interfaceFromIpRoute(std::string_view output);
};

} // namespace nerul
