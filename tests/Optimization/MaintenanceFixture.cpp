/*
 * Builds a fixture machine under one temporary root and wires it into the shared environment the
 * tasks run on. Commands go to the scripted runner, while removals pass through the real
 * validators and end in the fake Trash. The environment's folders and the list of open databases
 * are read at the time of use, so a test may change them after construction.
 */
#include "MaintenanceFixture.h"

#include "Safety/RemovalService.h"
#include "Safety/SafeFileSystem.h"

#include <algorithm>
#include <sys/stat.h>

namespace nerul::test {

std::vector<Command> commands(const ScriptedToolRunner& runner) {
    std::vector<Command> out;
    for (const auto& c : runner.calls())
        out.push_back({c.path, c.args, c.timeout});
    return out;
}

ShellResult exited(int status, std::string output, std::string errorOutput) {
    ShellResult r = ScriptedToolRunner::exited(status, std::move(output));
    r.errorOutput = std::move(errorOutput);
    return r;
}

MaintenanceFixture::MaintenanceFixture(bool mac) {
    home = root.dir("home");
    trash = std::make_shared<FakeTrash>(root.dir("trash"));
    MaintenanceEnvironment& e = *env;
    e.home = home;
    e.paths = PlatformPaths::linuxDefaults(home);
    e.paths.procRoot = root.dir("proc");
    // Emptied so that no data or config folder outside the root comes in through these lists.
    e.paths.xdgDataDirs.clear();
    e.paths.xdgConfigDirs.clear();
    MaintenanceTools& t = e.tools;
    t.macSystemMarker = root / "System/SystemVersion.plist";
    // The marker alone tells the two kinds of machine apart; the paths stay the Linux defaults on
    // both.
    if (mac) root.write("System/SystemVersion.plist", "<plist/>");
    for (std::string* tool : {&t.qlmanage, &t.mdutil, &t.dscacheutil, &t.arp, &t.kextcache, &t.lsregister,
                              &t.killall, &t.purge, &t.ifconfig, &t.route, &t.ipconfig, &t.resolvectl, &t.fcCache,
                              &t.gtkUpdateIconCache, &t.updateDesktopDatabase, &t.tracker3, &t.balooctl, &t.ip,
                              &t.nmcli, &t.networkctl}) {
        // Keeps what follows the last slash, so "/a/b/arp" gives "arp"; a name without a slash is
        // kept whole.
        const std::string name = tool->substr(tool->rfind('/') == std::string::npos ? 0 : tool->rfind('/') + 1);
        *tool = toolPath(name);
    }
    runner->answerOthers(exited(0));
    e.runner = runner;
    e.applications = applications;
    e.memory = memory;
    e.clock = clock;
    // lsof names a process for the databases a test holds open, and none for anything else.
    runner->answerWith(SQLiteSafetyGuard::lsofPath,
                       [this](const ScriptedToolRunner::Call& call) -> Expected<ShellResult, AppError> {
                           // Compares whole strings, so an entry must be spelt exactly as the
                           // argument. The list is reached through this, so the fixture must
                           // outlive its use by the runner.
                           for (const auto& a : call.args)
                               if (std::find(databasesInUse.begin(), databasesInUse.end(), a) !=
                                   databasesInUse.end())
                                   return exited(0, "4242\n");
                           // lsof exits with 1 when it finds no process holding the file.
                           return exited(1);
                       });
    const std::string canonicalHome = PathSafetyValidator::canonicalPath(home);
    auto lsof = runner;
    // The gate is asked with the environment's folders as they are when the task runs.
    e.makeRemovalService = [canonicalHome, trashService = trash, lsof, settings = language.settings(),
                            journal = journal.ptr(), folders = env.get()] {
        // The folders are held by raw pointer because the environment stores this closure; a
        // shared pointer would form a cycle and neither would be freed.
        const PathSafetyValidator gate(canonicalHome, SafetyScope::clean, settings, folders->paths);
        // The journal's records carry the time of day.
        return std::make_shared<const RemovalService>(
            ExecutionValidator(gate, SQLiteSafetyGuard(lsof)),
            std::make_shared<const DefaultSafeFileSystem>(gate, trashService), journal, Clock::system());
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
