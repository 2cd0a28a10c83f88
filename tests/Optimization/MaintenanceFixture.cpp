#include "MaintenanceFixture.h"

#include "Safety/SafeFileSystem.h"

#include <algorithm>
#include <sys/stat.h>

namespace nerul::test {

Expected<ShellResult, AppError> RecordingRunner::execute(const std::string& path,
                                                         const std::vector<std::string>& args,
                                                         double timeoutSeconds) {
    Call call{path, args, timeoutSeconds};
    {
        std::lock_guard g(m_);
        calls_.push_back(call);
    }
    if (answer) return answer(call);
    return exited(0);
}

std::vector<RecordingRunner::Call> RecordingRunner::calls() const {
    std::lock_guard g(m_);
    return calls_;
}

ShellResult exited(int status, std::string output, std::string errorOutput) {
    ShellResult r;
    r.output = std::move(output);
    r.errorOutput = std::move(errorOutput);
    r.exitStatus = status;
    return r;
}

MaintenanceFixture::MaintenanceFixture(bool mac) {
    home = root.dir("home");
    trash = std::make_shared<FakeTrash>(root.dir("trash"));
    MaintenanceEnvironment& e = *env;
    e.home = home;
    e.paths = PlatformPaths::linuxDefaults(home);
    e.paths.procRoot = root.dir("proc");
    e.paths.xdgDataDirs.clear();
    e.paths.xdgConfigDirs.clear();
    MaintenanceTools& t = e.tools;
    t.macSystemMarker = root / "System/SystemVersion.plist";
    if (mac) root.write("System/SystemVersion.plist", "<plist/>");
    for (std::string* tool : {&t.qlmanage, &t.mdutil, &t.dscacheutil, &t.arp, &t.kextcache, &t.lsregister,
                              &t.killall, &t.purge, &t.ifconfig, &t.route, &t.ipconfig, &t.resolvectl, &t.fcCache,
                              &t.gtkUpdateIconCache, &t.updateDesktopDatabase, &t.tracker3, &t.balooctl, &t.ip,
                              &t.nmcli, &t.networkctl}) {
        const std::string name = tool->substr(tool->rfind('/') == std::string::npos ? 0 : tool->rfind('/') + 1);
        *tool = toolPath(name);
    }
    e.runner = runner;
    e.applications = applications;
    e.memory = memory;
    e.clock = clock;
    const std::string canonicalHome = PathSafetyValidator::canonicalPath(home);
    auto trashService = trash;
    e.makeSafeFileSystem = [canonicalHome, trashService] {
        return std::make_shared<const DefaultSafeFileSystem>(PathSafetyValidator(canonicalHome, SafetyScope::clean),
                                                             trashService);
    };
    e.isDatabaseInUse = [this](const std::string& path) {
        return std::find(databasesInUse.begin(), databasesInUse.end(), path) != databasesInUse.end();
    };
}

std::string MaintenanceFixture::toolPath(const std::string& name) const {
    return root / ("bin/" + name);
}

std::string MaintenanceFixture::installTool(const std::string& name) {
    const std::string path = root.write("bin/" + name, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

} // namespace nerul::test
