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
    /// The thumbnail cache: $XDG_CACHE_HOME/thumbnails, whose children go to the Trash (empty where that
    /// folder is not known); qlmanage's own folder on macOS.
    std::string thumbnailFolder() const;
    /// "Moves the thumbnails in ~/.cache/thumbnails …", naming `thumbnailFolder` as the home sees it.
    std::string detail() const override;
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
    /// The folder update-desktop-database works on: $XDG_DATA_HOME/applications (empty where not known).
    std::string applicationsFolder() const;
    /// "Runs update-desktop-database on ~/.local/share/applications …", naming `applicationsFolder`.
    std::string detail() const override;
};

/// Icon caches: restarting Dock and Finder; here gtk-update-icon-cache on the user's icon themes.
class IconCacheTask final : public OptimizationTask {
public:
    using OptimizationTask::OptimizationTask;
    OptimizationInspection inspect() const override;
    OptimizationResult execute() const override;
    /// The folders that hold the user's icon themes: $XDG_DATA_HOME/icons (where known), then ~/.icons.
    std::vector<std::string> iconThemeFolders() const;
    /// The user's icon themes that have an index.theme, from `iconThemeFolders`.
    std::vector<std::string> userIconThemes() const;
    /// "Runs gtk-update-icon-cache on your icon themes in ~/.local/share/icons and ~/.icons …", naming
    /// `iconThemeFolders` as the home sees them.
    std::string detail() const override;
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
