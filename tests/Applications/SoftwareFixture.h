#pragma once
// What the software-engine tests share: a fixture root with a home folder, the three application folders
// and the Linux base folders inside it; bundles and property lists written on demand; fake running
// applications over a fixture process table; a scripted tool runner; a fake clock, a Trash in the fixture
// and a private journal.

#include "Applications/AppModels.h"
#include "Applications/AppResidualScanner.h"
#include "Core/PropertyList.h"
#include "Core/Clock.h"
#include "Core/Shell.h"
#include "Platform/InstalledApplications.h"
#include "Platform/PlatformPaths.h"
#include "Platform/ProcessSnapshot.h"
#include "Platform/fake/FakeRunningApplications.h"
#include "Platform/fake/FakeTrash.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Safety/SafetyPlatform.h"
#include "support/TestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace nerul::test {

/// Desktop applications as the test lists them: those the desktop shows, and those installed beside them
/// that it does not show.
class ListedApplications final : public InstalledApplications {
public:
    std::vector<InstalledApplication> apps;
    std::vector<InstalledApplication> unshown;
    std::vector<InstalledApplication> list() const override { return apps; }
    std::vector<InstalledApplication> allInstalled() const override {
        auto all = apps;
        all.insert(all.end(), unshown.begin(), unshown.end());
        return all;
    }
};

class SoftwareFixture {
public:
    SoftwareFixture();

    TempDir root;
    ScopedLanguage language{"en"};
    ScopedJournal journal;
    std::string home;
    PlatformPaths paths; ///< every location inside root; XDG folders below home
    std::shared_ptr<FakeRunningApplications> apps = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<ProcessSnapshot> processes;
    std::shared_ptr<ScriptedToolRunner> runner = std::make_shared<ScriptedToolRunner>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeTrash> trash;
    /// What the footprint scanner takes for the installed desktop applications.
    std::shared_ptr<ListedApplications> desktopApps = std::make_shared<ListedApplications>();

    /// A bundle "<folder>/<entry>" whose Info.plist holds `info` (none: no Info.plist).
    std::string bundle(const std::string& folder, const std::string& entry,
                       std::optional<PlistValue::Dictionary> info, std::size_t payload = 0) const;
    /// The usual Info dictionary of an identifier.
    static PlistValue::Dictionary info(const std::string& id, const std::string& name = {},
                                       const std::string& version = "1.0");
    std::string writePlist(const std::string& path, const PlistValue& value,
                           PropertyList::Format format = PropertyList::Format::xml) const;
    /// home/Library/<relative> with `size` bytes (a file) or as a folder holding `size` bytes.
    std::string libraryFile(const std::string& relative, std::size_t size) const;
    std::string libraryDir(const std::string& relative, std::size_t size = 0) const;
    void setAge(const std::string& path, double days) const;
    /// No running application and no readable process table.
    void hideProcesses();

    std::shared_ptr<const SafetyPlatform> platform() const;
    /// A footprint scanner over the fixture.
    AppResidualScanner scanner() const;
};

PlistValue str(std::string s);
PlistValue boolean(bool b);
PlistValue strings(std::vector<std::string> list);

} // namespace nerul::test
