#pragma once
// The software page's engines over one home folder: discovery with the desktop's applications, the
// footprint scanner, the uninstall engine (scope uninstall), the leftover cleaner (scope clean, owner
// check, re-validation, Trash, journal), the update providers, the login items, the running applications
// and forced termination with the process's identity checked again just before the signal.

#include "App/Software/SoftwareViewModel.h"
#include "Core/Clock.h"
#include "Core/Shell.h"
#include "Platform/HttpClient.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessControl.h"
#include "Platform/ProcessTable.h"
#include "Platform/RunningApplications.h"
#include "Platform/TrashService.h"
#include "Safety/OperationJournal.h"

#include <functional>
#include <memory>
#include <string>

namespace nerul {

class SettingsStore;

struct SoftwareEngineServices {
    std::string home; ///< empty: the user's home folder
    PlatformPaths paths;
    std::shared_ptr<const InstalledApplications> desktopApplications;
    /// Where last-used dates come from; none: no dates at all.
    std::shared_ptr<MetadataIndex> metadata;
    std::shared_ptr<const RunningApplications> running;
    std::shared_ptr<ProcessTable> processTable;
    std::shared_ptr<ProcessControl> processControl;
    std::shared_ptr<TrashService> trash;
    std::shared_ptr<CommandRunner> runner;
    /// Required: the journal takes every uninstall, removal and login-item switch, and the gate reads the
    /// user's protected paths from the settings.
    std::shared_ptr<OperationJournal> journal;
    std::shared_ptr<const SettingsStore> settings;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<HttpClient> http;
    std::function<void(const std::string&)> reveal;
};

std::shared_ptr<SoftwareViewModel::Engine> makeSoftwareEngine(SoftwareEngineServices services);

} // namespace nerul
