/*
 * Builds a file tree under a temporary root and connects the objects under test to fakes that live
 * beside it. The constructor settles the locations first, because the process snapshot and the
 * Trash are made from them. The writing helpers fill the tree with bundles, property lists and
 * library data. Scanner and platform are put together anew on each call but share the same runner,
 * processes, Trash and journal, so a test can change a fake between two steps and the next step
 * meets the change.
 */
#include "SoftwareFixture.h"

#include "Core/FSUtil.h"

#include <filesystem>

namespace nerul::test {

SoftwareFixture::SoftwareFixture() {
    // Home is set before the defaults are derived from it. The assignments that follow move the
    // system-wide locations and tools under root, so that results do not depend on what the host
    // has installed.
    home = root.dir("home");
    paths = PlatformPaths::linuxDefaults(home);
    paths.xdgDataDirs = {root / "usr/share"};
    paths.xdgConfigDirs = {root / "etc/xdg"};
    paths.applicationsFolder = root.dir("Applications");
    paths.systemApplicationsFolder = root.dir("System/Applications");
    paths.systemFolderPrefix = root / "System";
    paths.caskroomFolders = {root / "opt/homebrew/Caskroom"};
    paths.libraryLaunchAgents = root.dir("Library/LaunchAgents");
    paths.libraryLaunchDaemons = root.dir("Library/LaunchDaemons");
    paths.brewPaths = {root / "opt/homebrew/bin/brew", root / "usr/local/bin/brew"};
    paths.mdfind = root / "usr/bin/mdfind";
    paths.osascript = root / "usr/bin/osascript";
    paths.pkexec = root / "usr/bin/pkexec";
    paths.flatpak = root / "usr/bin/flatpak";
    paths.apt = root / "usr/bin/apt";
    paths.dpkgQuery = root / "usr/bin/dpkg-query";
    paths.flatpakSystemInstallation = root / "var/lib/flatpak";
    paths.procRoot = root.dir("proc");
    // One process entry gives the table something to read; with none, an uninstall run is refused.
    root.write("proc/1/comm", "init\n");
    // The snapshot holds the same apps object as the test, so an application added later counts as
    // running.
    processes = std::make_shared<ProcessSnapshot>(apps, paths.procRoot);
    trash = std::make_shared<FakeTrash>(root / "trash");
}

// The folder has to lie below root, since the root prefix and one slash are cut off to get a
// relative path: with root "/tmp/r", "/tmp/r/home/App.app" becomes "home/App.app". A payload of
// zero leaves the MacOS folder empty.
std::string SoftwareFixture::bundle(const std::string& folder, const std::string& entry,
                                    std::optional<PlistValue::Dictionary> info, std::size_t payload) const {
    const std::string path = folder + "/" + entry;
    std::filesystem::create_directories(path + "/Contents/MacOS");
    if (info) writePlist(path + "/Contents/Info.plist", PlistValue::dictionary(*info));
    if (payload) root.file(path.substr(root.path().size() + 1) + "/Contents/MacOS/main", payload);
    return path;
}

PlistValue::Dictionary SoftwareFixture::info(const std::string& id, const std::string& name,
                                             const std::string& version) {
    PlistValue::Dictionary d{{"CFBundleIdentifier", str(id)}, {"CFBundleShortVersionString", str(version)}};
    // An empty name leaves the key out instead of storing an empty string.
    if (!name.empty()) d["CFBundleName"] = str(name);
    return d;
}

std::string SoftwareFixture::writePlist(const std::string& path, const PlistValue& value,
                                        PropertyList::Format format) const {
    std::filesystem::create_directories(FSUtil::deletingLastPathComponent(path));
    return root.write(path.substr(root.path().size() + 1), PropertyList::serialize(value, format));
}

std::string SoftwareFixture::libraryFile(const std::string& relative, std::size_t size) const {
    return root.file("home/Library/" + relative, size);
}

std::string SoftwareFixture::libraryDir(const std::string& relative, std::size_t size) const {
    const std::string dir = root.dir("home/Library/" + relative);
    // The bytes go into a single file inside the folder; a size of zero leaves the folder empty.
    if (size) root.file("home/Library/" + relative + "/data", size);
    return dir;
}

void SoftwareFixture::setAge(const std::string& path, double days) const {
    // The age counts back from the fake clock, not from real time: 2 days put the file 172800
    // seconds before the clock's now.
    setModificationTime(path, secondsSince1970(clock->now()) - days * 86400);
}

void SoftwareFixture::hideProcesses() {
    apps->clear();
    std::filesystem::remove_all(paths.procRoot);
}

std::shared_ptr<const SafetyPlatform> SoftwareFixture::platform() const {
    return std::make_shared<SafetyPlatform>(SafetyScope::uninstall,
                                            SafetyServices{.homePath = home,
                                                           .settings = language.settings(),
                                                           .journal = journal.ptr(),
                                                           .trash = trash,
                                                           .runner = runner});
}

AppResidualScanner SoftwareFixture::scanner() const {
    AppResidualScanner::Services s;
    s.home = home;
    s.paths = paths;
    s.runner = runner;
    s.processes = processes;
    s.clock = clock;
    s.desktopApplications = desktopApps;
    return AppResidualScanner(s);
}

PlistValue str(std::string s) {
    return PlistValue(PlistValue::Storage(std::move(s)));
}
PlistValue boolean(bool b) {
    return PlistValue(PlistValue::Storage(b));
}
PlistValue strings(std::vector<std::string> list) {
    PlistValue::Array a;
    for (auto& s : list)
        a.push_back(str(std::move(s)));
    return PlistValue::array(std::move(a));
}

} // namespace nerul::test
