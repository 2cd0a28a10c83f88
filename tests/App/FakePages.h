#pragma once
// Every page of the main window on stand-ins, for tests of the window and its frame rather than of the
// pages: the monitor pages' services, the clean, software, disk analysis and maintenance pages' models on
// scripted engines, an overview and settings panes with nothing to show, and a clean history in a
// temporary folder. Made after the application model and before the window loads; undone when it goes.
// Include it before any Qt header (see MonitorTestSupport.h).

#include "MonitorTestSupport.h"

#include "AnalyzeTestSupport.h"
#include "App/Home/HomeViewModel.h"
#include "App/Settings/SettingsPaneModel.h"
#include "App/Shell/AppModel.h"
#include "CleanPageTestSupport.h"
#include "App/Clean/CleanHistoryModel.h"
#include "Cleaning/CleanHistoryStore.h"
#include "OptimizeTestSupport.h"
#include "Platform/fake/FakeTrash.h"
#include "SoftwareTestSupport.h"

#include <QTemporaryDir>

#include <memory>

namespace nerul::test {

struct FakePages {
    /// The settings the application model reads (the maintenance page's harness installs its own).
    std::shared_ptr<SettingsStore> standardSettings = SettingsStore::standardPtr();
    FakeMonitorServices monitor;
    VMHarness clean;
    SoftwareHarness software;
    AnalyzeHarness analyze;
    OptimizeHarness optimize;
    QTemporaryDir historyFolder;
    std::shared_ptr<CleanHistoryStore> history;

    explicit FakePages(AppModel& model) {
        SettingsStore::setStandard(standardSettings);
        MonitorViewModel::setServices(monitor.services());
        AppModel::setSharedCleanVM(clean.vm.get());
        AppModel::setSharedSoftwareVM(software.vm.get());
        model.setAnalyzeViewModel(analyze.vm.get());
        model.setOptimizeViewModel(optimize.vm.release());
        HomeViewModel::setEnvironment({});
        SettingsPaneModel::setEnvironment({});
        history = std::make_shared<CleanHistoryStore>(
            historyFolder.filePath("clean-history.json").toStdString(),
            std::make_shared<FakeTrash>(historyFolder.filePath("trash").toStdString()),
            std::make_shared<FakeClock>());
        CleanHistoryModel::setStore(history);
    }
    ~FakePages() {
        CleanHistoryModel::setStore(nullptr);
        AppModel::setSharedCleanVM(nullptr);
        AppModel::setSharedSoftwareVM(nullptr);
        MonitorViewModel::setServices({});
    }
    FakePages(const FakePages&) = delete;
    FakePages& operator=(const FakePages&) = delete;
};

} // namespace nerul::test
