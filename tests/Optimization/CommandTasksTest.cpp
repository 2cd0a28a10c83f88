/*
 * Checks the maintenance tasks that work by running system tools: the exact command lines, the
 * messages and outcomes, and when a task is offered at all. Each test builds a fixture for macOS
 * or Linux, installs the tools it wants to be found, scripts the runner's answers and then calls
 * inspect() or execute() on a task taken from a fresh registry. The runner logs every command and
 * keeps the log for the fixture's lifetime, so tests with several tasks note its length first and
 * compare only what was added. Tools and folders must be in place before the task is asked for,
 * and texts depend on the language in force when the registry is built.
 */
#include "MaintenanceFixture.h"
#include "Optimization/CommandTasks.h"
#include "Optimization/OptimizationTaskRegistry.h"

#include "Core/L10n.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nerul {
namespace {

using test::exited;
using test::MaintenanceFixture;
using Call = test::Command;
using RunnerCall = ScriptedToolRunner::Call;
using test::commands;
using Outcome = OptimizationResult::Outcome;

// Builds a new registry on every call, so the task reflects the fixture's present tools, paths and
// language. The static pointer keeps only the latest registry; a task returned earlier lives on
// through its own shared pointer.
std::shared_ptr<const OptimizationTask> taskOf(const MaintenanceFixture& f, const char* id) {
    static std::shared_ptr<OptimizationTaskRegistry> keep; // tasks hold their environment, not the registry
    keep = std::make_shared<OptimizationTaskRegistry>(f.env);
    return keep->task(id);
}

TEST(OptimizationProtocol, rawValuesAndInspectionShape) {
    // Stored names are matched exactly, case included, and an unknown or empty one gives no value
    // instead of a default.
    EXPECT_EQ(optimizationSkipReason("unsafe"), OptimizationSkipReason::unsafe);
    EXPECT_EQ(optimizationSkipReason("Unsafe"), std::nullopt);
    EXPECT_EQ(optimizationOutcome("failed"), Outcome::failed);
    EXPECT_EQ(optimizationOutcome(""), std::nullopt);
    // Labels are looked up in the current language, so it is fixed to English before the
    // inspections are made.
    test::ScopedLanguage en("en");
    const auto ok = OptimizationInspection::ok("x");
    EXPECT_TRUE(ok.applicable);
    EXPECT_FALSE(ok.reason);
    EXPECT_EQ(ok.reasonLabel, "");
    // The label is derived from the reason, so a caller passes only the reason, the detail and the
    // count.
    const auto no = OptimizationInspection::skip(OptimizationSkipReason::signalMissing, "d", 1);
    EXPECT_EQ(no.reasonLabel, "Required signal missing");
}

// Every command line the tasks run where the fixed macOS tools are, with every tool present.
TEST(CommandTasks, macCommandLinesAreTheFixedOnes) {
    // true selects the macOS variant of the fixture and false the Linux one.
    MaintenanceFixture f(true);
    for (const char* tool : {"qlmanage", "mdutil", "dscacheutil", "arp", "lsregister", "killall", "purge",
                             "ifconfig", "route", "ipconfig"})
        f.installTool(tool);
    // The dhcp task takes the interface from the output of route and passes it on to ipconfig.
    // Every other tool only has to succeed.
    f.runner->answerOthers([](const RunnerCall& c) {
        if (c.path.ends_with("/route")) return Expected<ShellResult, AppError>(exited(0, "   interface: en7\n"));
        return Expected<ShellResult, AppError>(exited(0));
    });
    const auto bin = [&](const char* name) { return f.toolPath(name); };
    struct Row {
        const char* id;
        std::vector<Call> calls;
        std::string message;
    };
    // Each call lists the tool's path, its arguments and its time limit, so a changed limit fails
    // the test too. The last row expects a refusal without any command.
    const Row rows[] = {
        {"ql", {{bin("qlmanage"), {"-r"}, 20}, {bin("qlmanage"), {"-r", "cache"}, 60}}, "OK"},
        {"metadata", {{bin("mdutil"), {"-E", f.home}, 60}}, "OK"},
        {"services", {{bin("dscacheutil"), {"-flushcache"}, 15}, {bin("arp"), {"-ad"}, 15}}, "OK"},
        {"launchServices", {{bin("lsregister"), {"-kill", "-r", "-domain", "user"}, 30}}, "OK"},
        {"iconCache", {{bin("killall"), {"Dock"}, 5}, {bin("killall"), {"Finder"}, 5}}, "OK"},
        {"flushMemory", {{bin("purge"), {}, 5}}, "OK"},
        {"dhcp", {{bin("route"), {"-n", "get", "default"}, 3}, {bin("ipconfig"), {"set", "en7", "DHCP"}, 10}}, "OK (en7)"},
        {"kextcache", {}, "Permission denied"},
    };
    for (const auto& row : rows) {
        // Marks where this row's commands begin in the log, which still holds those of the rows
        // before it.
        const size_t before = commands(*f.runner).size();
        const auto result = taskOf(f, row.id)->execute();
        const auto all = commands(*f.runner);
        EXPECT_EQ(std::vector<Call>(all.begin() + static_cast<long>(before), all.end()), row.calls) << row.id;
        EXPECT_EQ(result.message, row.message) << row.id;
        EXPECT_EQ(result.taskID, row.id);
    }
}

// The Linux tools behind the same tasks, found by name like on PATH.
TEST(CommandTasks, linuxToolsDoTheSameWork) {
    MaintenanceFixture f(false);
    for (const char* tool : {"resolvectl", "fc-cache", "gtk-update-icon-cache", "update-desktop-database", "tracker3",
                             "balooctl", "ip", "nmcli", "networkctl"})
        f.installTool(tool);
    // Only a folder with an index.theme counts as an icon theme. The NoIndex folder beside it must
    // not lead to a second command, which the single call in the iconCache row confirms.
    f.root.write("home/.local/share/icons/Mine/index.theme", "[Icon Theme]\n");
    f.root.dir("home/.local/share/icons/NoIndex");
    f.root.dir("home/.local/share/applications");
    // The word after "dev" names the interface that the renewal has to use, here wlp2s0.
    f.runner->answerOthers([](const RunnerCall& c) {
        if (c.path.ends_with("/ip"))
            return Expected<ShellResult, AppError>(exited(0, "default via 10.0.0.1 dev wlp2s0 proto dhcp metric 600\n"));
        return Expected<ShellResult, AppError>(exited(0));
    });
    const auto bin = [&](const char* name) { return f.toolPath(name); };
    struct Row {
        const char* id;
        std::vector<Call> calls;
        std::string message;
    };
    // Where several tools could do the work, only the preferred one runs: tracker3 before
    // balooctl, and nmcli before networkctl, although all of them are installed.
    const Row rows[] = {
        {"metadata", {{bin("tracker3"), {"reset", "-s", "-r"}, 60}}, "OK"},
        {"services", {{bin("resolvectl"), {"flush-caches"}, 15}}, "OK"},
        {"fontCache", {{bin("fc-cache"), {"-r"}, 60}}, "OK"},
        {"launchServices", {{bin("update-desktop-database"), {f.home + "/.local/share/applications"}, 30}}, "OK"},
        {"iconCache", {{bin("gtk-update-icon-cache"), {"-f", "-t", f.home + "/.local/share/icons/Mine"}, 30}}, "OK"},
        {"dhcp", {{bin("ip"), {"-o", "route", "show", "default"}, 3}, {bin("nmcli"), {"device", "reapply", "wlp2s0"}, 10}}, "OK (wlp2s0)"},
        {"flushMemory", {}, "Permission denied"},
        {"kextcache", {}, "Permission denied"},
    };
    for (const auto& row : rows) {
        const auto task = taskOf(f, row.id);
        // A task that runs commands must also be offered by inspect(). Rows without commands are
        // exempt because they are refusals.
        EXPECT_TRUE(task->inspect().applicable || row.calls.empty()) << row.id;
        const size_t before = commands(*f.runner).size();
        const auto result = task->execute();
        const auto all = commands(*f.runner);
        EXPECT_EQ(std::vector<Call>(all.begin() + static_cast<long>(before), all.end()), row.calls) << row.id;
        EXPECT_EQ(result.message, row.message) << row.id;
    }

    // The second choices, when the first tools are not there.
    std::filesystem::remove(bin("tracker3"));
    std::filesystem::remove(bin("nmcli"));
    const size_t before = commands(*f.runner).size();
    // Since taskOf() builds the task anew, it no longer finds the removed tools and takes the
    // second choice.
    EXPECT_EQ(taskOf(f, "metadata")->execute().message, "OK");
    EXPECT_EQ(taskOf(f, "dhcp")->execute().message, "OK (wlp2s0)");
    const auto calls = commands(*f.runner);
    // One command for metadata and two for dhcp, which first asks ip for the route. The test stops
    // here on any other number because the lines below index into the log.
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before], (Call{bin("balooctl"), {"purge"}, 60}));
    EXPECT_EQ(calls[before + 2], (Call{bin("networkctl"), {"renew", "wlp2s0"}, 10}));
}

// With XDG_CACHE_HOME and XDG_DATA_HOME elsewhere, each task's description names the folders its work uses
// there (inside the home from "~", outside it by the full path), and the work uses those folders, not
// ~/.cache or ~/.local/share.
TEST(CommandTasks, descriptionsNameTheFoldersTheWorkUsesOnThisHome) {
    MaintenanceFixture f(false);
    for (const char* tool : {"gtk-update-icon-cache", "update-desktop-database"})
        f.installTool(tool);
    // Lies beside the home folder, not inside it, so the descriptions must show the full path. The
    // cache folder is inside and must appear with "~".
    const std::string data = f.root / "data-alice";
    f.env->paths.xdgCacheHome = f.home + "/alt/cache";
    f.env->paths.xdgDataHome = data;
    // Each kind of content exists both in the configured place and in the default one. A task that
    // ignored the settings would therefore find something to work on and be caught, instead of
    // just doing nothing.
    f.root.file("home/alt/cache/thumbnails/normal/a.png", 10);
    f.root.file("home/.cache/thumbnails/normal/b.png", 10);
    f.root.write("data-alice/icons/Mine/index.theme", "[Icon Theme]\n");
    f.root.write("home/.local/share/icons/Other/index.theme", "[Icon Theme]\n");
    f.root.dir("data-alice/applications");
    f.root.dir("home/.local/share/applications");
    const auto bin = [&](const char* name) { return f.toolPath(name); };
    struct Row {
        const char* id;
        std::string detail;
        std::vector<Call> calls;
    };
    // ql has no commands because it moves the files to the Trash itself. Its effect is checked on
    // disk after the loop.
    const Row rows[] = {
        {"ql",
         "Moves the thumbnails in ~/alt/cache/thumbnails to the Trash so previews regenerate cleanly.",
         {}},
        {"launchServices",
         "Runs update-desktop-database on " + data + "/applications so Right-Click → Open With is accurate.",
         {{bin("update-desktop-database"), {data + "/applications"}, 30}}},
        {"iconCache",
         "Runs gtk-update-icon-cache on your icon themes in " + data +
             "/icons and ~/.icons; the desktop is not "
             "restarted.",
         {{bin("gtk-update-icon-cache"), {"-f", "-t", data + "/icons/Mine"}, 30}}},
    };
    for (const auto& row : rows) {
        const auto task = taskOf(f, row.id);
        EXPECT_EQ(task->detail(), row.detail) << row.id;
        const size_t before = commands(*f.runner).size();
        EXPECT_EQ(task->execute().outcome, Outcome::completed) << row.id;
        const auto all = commands(*f.runner);
        EXPECT_EQ(std::vector<Call>(all.begin() + static_cast<long>(before), all.end()), row.calls) << row.id;
    }
    // The "normal" folder went as one item. The thumbnail in the default cache folder must still
    // be there, as checked two lines below.
    EXPECT_EQ(f.trash->moves().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(f.root / "home/alt/cache/thumbnails/normal"));
    EXPECT_TRUE(std::filesystem::exists(f.root / "home/.cache/thumbnails/normal/b.png"));
    {
        // taskOf() builds its registry inside this scope, so the description comes out in Chinese.
        // The language goes back when the scope ends.
        test::ScopedLanguage chinese("zh-Hans");
        EXPECT_EQ(taskOf(f, "ql")->detail(),
                  "将 ~/alt/cache/thumbnails 中的缩略图移到回收站，使预览干净地重新生成。");
    }
}

TEST(CommandTasks, withoutTheirToolsTasksAreNotApplicableAndRunNothing) {
    MaintenanceFixture f(false);
    // Only tasks that depend on something being present are listed: a tool, or for ql a thumbnail
    // folder. The fixture provides neither.
    for (const char* id : {"ql", "metadata", "services", "kextcache", "fontCache", "launchServices", "iconCache", "dhcp"}) {
        const auto task = taskOf(f, id);
        const auto inspection = task->inspect();
        EXPECT_FALSE(inspection.applicable) << id;
        EXPECT_FALSE(inspection.reasonLabel.empty()) << id;
        // execute() is called although inspect() refused, so the task itself must not claim
        // success when it has nothing to work with.
        EXPECT_NE(task->execute().outcome, Outcome::completed) << id;
    }
    EXPECT_EQ(taskOf(f, "services")->inspect().reason, OptimizationSkipReason::signalMissing);
    EXPECT_TRUE(commands(*f.runner).empty());

    MaintenanceFixture mac(true);
    // One of the two tools is not enough on macOS: without arp the whole task is refused, and the
    // detail names both.
    mac.installTool("dscacheutil");
    const auto services = taskOf(mac, "services")->inspect();
    EXPECT_EQ(services.reason, OptimizationSkipReason::signalMissing);
    EXPECT_EQ(services.reasonLabel, "Required signal missing");
    EXPECT_EQ(services.detail, "dscacheutil / arp unavailable");
    EXPECT_EQ(taskOf(mac, "launchServices")->execute().message, "N/A");
    const auto icon = taskOf(mac, "iconCache")->inspect();
    // Restarting the Dock and Finder is offered although killall was not installed in this
    // fixture.
    EXPECT_TRUE(icon.applicable);
    EXPECT_EQ(icon.detail, "Dock + Finder");
    EXPECT_EQ(icon.estimatedCount, 1);
    // Preview folder present but no qlmanage: not applicable, yet detected.
    mac.root.dir("home/Library/Caches/QuickLookThumbnailing");
    auto ql = taskOf(mac, "ql")->inspect();
    EXPECT_FALSE(ql.applicable);
    EXPECT_EQ(ql.detail, "Detected");
    EXPECT_EQ(ql.estimatedCount, 1);
    // With the folder gone there is nothing to detect: the detail becomes a dash and the count 0.
    std::filesystem::remove(mac.root / "home/Library/Caches/QuickLookThumbnailing");
    ql = taskOf(mac, "ql")->inspect();
    EXPECT_EQ(ql.detail, "\u2014");
    EXPECT_EQ(ql.estimatedCount, 0);
}

// A tool that cannot start, runs out of time, exits with a failure or is killed fails the task with a
// short reason; it is never reported as done.
TEST(CommandTasks, aFailingStepFailsTheTaskWithItsReason) {
    MaintenanceFixture f(false);
    f.installTool("resolvectl");
    struct Row {
        std::function<Expected<ShellResult, AppError>(const RunnerCall&)> answer;
        std::string message;
    };
    // A run that hit its limit also carries the signal that ended it, and no exit status. The
    // expected message speaks of time, so the limit has to be looked at before the signal;
    // otherwise it would read "was stopped (signal 15)".
    ShellResult timedOut = exited(0);
    timedOut.exitStatus.reset();
    timedOut.termSignal = 15;
    timedOut.timedOut = true;
    ShellResult killed;
    killed.termSignal = 9;
    const Row rows[] = {
        {[](const RunnerCall&) { return Expected<ShellResult, AppError>(unexpected(AppError::systemUnavailable("no"))); },
         "resolvectl could not start"},
        {[=](const RunnerCall&) { return Expected<ShellResult, AppError>(timedOut); }, "resolvectl did not finish in time"},
        {[](const RunnerCall&) { return Expected<ShellResult, AppError>(exited(1)); }, "resolvectl failed (exit status 1)"},
        {[](const RunnerCall&) {
             // The tool's own words take the place of the exit status. The first line that is not
             // blank is used and trimmed, and "more" is left out.
             return Expected<ShellResult, AppError>(exited(1, "", "\n  Failed to flush caches: Access denied  \nmore"));
         },
         "resolvectl: Failed to flush caches: Access denied"},
        {[=](const RunnerCall&) { return Expected<ShellResult, AppError>(killed); }, "resolvectl was stopped (signal 9)"},
    };
    for (const auto& row : rows) {
        // Replaces the answer of the previous row, so one fixture can serve them all.
        f.runner->answerOthers(row.answer);
        const auto result = taskOf(f, "services")->execute();
        EXPECT_EQ(result.outcome, Outcome::failed) << row.message;
        EXPECT_EQ(result.message, row.message);
    }
}

TEST(CommandTasks, networkRenewalReportsOkOnlyWhenItRenewed) {
    MaintenanceFixture f(false);
    f.installTool("ip");
    f.installTool("nmcli");
    // The answer below captures both variables by reference, so changing them alters what the next
    // run sees without setting a new answer.
    std::string routes;
    int renewal = 0;
    f.runner->answerOthers([&](const RunnerCall& c) {
        if (c.path.ends_with("/ip")) return Expected<ShellResult, AppError>(exited(0, routes));
        return Expected<ShellResult, AppError>(exited(renewal, "", renewal ? "Error: not authorized" : ""));
    });
    // ip itself succeeds but prints no route. Without an interface there is nothing to renew, and
    // the task fails instead of reporting OK.
    routes = "";
    auto r = taskOf(f, "dhcp")->execute();
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(r.message, "No default network route");
    routes = "default via 192.168.1.1 dev eth0 proto static\n";
    // Any exit status other than 0 makes the scripted nmcli print its error, which must reach the
    // user with the tool's name in front.
    renewal = 4;
    r = taskOf(f, "dhcp")->execute();
    EXPECT_EQ(r.outcome, Outcome::failed);
    EXPECT_EQ(r.message, "nmcli: Error: not authorized");
    renewal = 0;
    EXPECT_EQ(taskOf(f, "dhcp")->execute().message, "OK (eth0)");

    MaintenanceFixture mac(true);
    // ifconfig is the tool whose absence makes this task unavailable on macOS.
    mac.installTool("ifconfig");
    mac.runner->answerOthers([](const RunnerCall& c) {
        // The route is found but the renewal itself fails, so a known interface alone must not
        // count as success.
        if (c.path.ends_with("/ipconfig")) return Expected<ShellResult, AppError>(exited(1));
        return Expected<ShellResult, AppError>(exited(0, "interface: en1\n"));
    });
    EXPECT_EQ(taskOf(mac, "dhcp")->execute().outcome, Outcome::failed);
}

TEST(CommandTasks, routeOutputNamesTheInterface) {
    // The first "interface:" line with a value wins: in the second row the blank one is passed
    // over and en3 is taken. The label must be in lower case, and without a match the result is
    // en0.
    const std::pair<std::string, std::string> rows[] = {
        {"   route to: default\n   interface: en7\n", "en7"},
        {"interface:    \ninterface:\ten3 \n", "en3"},
        {"Interface: en9\n", "en0"},
        {"", "en0"},
    };
    for (const auto& [output, iface] : rows)
        EXPECT_EQ(DHCPLeaseTask::interfaceFromRouteOutput(output), iface) << output;
    EXPECT_EQ(DHCPLeaseTask::interfaceFromIpRoute("default dev ppp0 scope link\n"), "ppp0");
    // Unlike the macOS reading above, there is no default name here: without "dev" the result is
    // empty, and the caller has to handle that.
    EXPECT_EQ(DHCPLeaseTask::interfaceFromIpRoute("default via 10.0.0.1\n"), std::nullopt);
}

TEST(CommandTasks, memoryPressureDecidesWhetherFreeingApplies) {
    MaintenanceFixture f(false);
    f.installTool("purge"); // where the purge tool is at hand
    // Sets the pressure, then inspects a fresh task. An empty level stands for a reading without
    // pressure information.
    const auto level = [&](std::optional<int> l) {
        MemoryReading r;
        r.pressureLevel = l;
        f.memory->reading.set(r);
        return taskOf(f, "flushMemory")->inspect();
    };
    auto i = level(1);
    EXPECT_FALSE(i.applicable);
    // Low pressure makes the task idle, not impossible, so notAvailable stays empty and the task
    // can apply later.
    EXPECT_FALSE(i.notAvailable);
    EXPECT_EQ(i.reasonLabel, "Not applicable on this computer");
    EXPECT_EQ(i.detail, "Pressure 1/4");
    EXPECT_EQ(i.estimatedCount, 0);
    // An unknown pressure is treated as level 1, so the task is not offered on a guess.
    i = level(std::nullopt);
    EXPECT_EQ(i.detail, "Pressure 1/4");
    // Level 2 is the lowest at which freeing memory is offered.
    i = level(2);
    EXPECT_TRUE(i.applicable);
    i = level(4);
    EXPECT_EQ(i.detail, "Pressure 4/4");

    // Here no tool frees memory for an ordinary user: the task is never offered, says why, and runs nothing.
    MaintenanceFixture linux(false);
    MemoryReading high;
    high.pressureLevel = 4;
    linux.memory->reading.set(high);
    i = taskOf(linux, "flushMemory")->inspect();
    EXPECT_FALSE(i.applicable);
    EXPECT_EQ(i.notAvailable, L10n::tr("mem.releaseHintNeedsAdmin"));
    // execute() does not rely on a caller having asked inspect() first: it refuses by itself, with
    // a skipped outcome and not a failed one.
    const auto r = taskOf(linux, "flushMemory")->execute();
    EXPECT_EQ(r.outcome, Outcome::skipped);
    EXPECT_EQ(r.message, "Permission denied");
    EXPECT_TRUE(commands(*linux.runner).empty());
}

// Which tasks can never apply on a system, and why: on Linux the three with no such thing here, and each
// task whose tool is not installed; installing the tools makes them available (if perhaps idle now).
TEST(CommandTasks, tasksThatCannotApplyHereSayWhy) {
    const std::string none = "";
    const std::string noKind = "Nothing of this kind exists on this system";
    const auto needs = [](const char* tools) {
        return std::string("Needs ") + tools + ", which is not installed";
    };
    // One expected reason for each system, where an empty text means that the task could apply
    // there.
    struct Case {
        const char* id;
        std::string bareLinux;  // no tools installed
        std::string toolsLinux; // every Linux tool installed
        std::string bareMac;    // the fixed macOS tools missing
    };
    const Case cases[] = {
        {"ql", none, none, needs("qlmanage")},
        {"caches", none, none, none},
        {"metadata", needs("tracker3 / balooctl"), none, needs("mdutil")},
        {"services", needs("resolvectl"), none, needs("dscacheutil / arp")},
        {"kextcache", noKind, noKind, needs("kextcache")},
        {"fontCache", needs("fc-cache"), none, none},
        {"launchServices", needs("update-desktop-database"), none, needs("lsregister")},
        {"derived", noKind, noKind, none},
        {"iconCache", needs("gtk-update-icon-cache"), none, none},
        {"savedState", noKind, noKind, none},
        {"flushMemory", L10n::tr("mem.releaseHintNeedsAdmin"), L10n::tr("mem.releaseHintNeedsAdmin"),
         needs("purge")},
        {"dhcp", needs("ip"), none, needs("ifconfig")},
    };
    // The first two are Linux fixtures without and with tools; the third is macOS with none
    // installed.
    MaintenanceFixture bare(false), tools(false), mac(true);
    // balooctl and networkctl are left out, which shows that one tool of each alternative pair is
    // enough.
    for (const char* tool : {"resolvectl", "fc-cache", "gtk-update-icon-cache", "update-desktop-database",
                             "tracker3", "ip", "nmcli"})
        tools.installTool(tool);
    for (const auto& c : cases) {
        // The fixtures are passed by pointer so that all cases share the same three. Spelling out
        // the type of the first pair lets the others be written as plain braces.
        for (const auto& [fixture, expected] :
             {std::pair{&bare, c.bareLinux}, {&tools, c.toolsLinux}, {&mac, c.bareMac}}) {
            const auto i = taskOf(*fixture, c.id)->inspect();
            EXPECT_EQ(i.notAvailable.value_or(""), expected) << c.id;
            // This holds in one direction only: an available task may still be inapplicable
            // because it has nothing to do right now.
            if (i.notAvailable) {
                EXPECT_FALSE(i.applicable) << c.id;
            }
        }
    }
    // With ip but neither network tool, the renewal names both.
    MaintenanceFixture ipOnly(false);
    // The bare system reports only ip as missing. Once ip is there, the second requirement shows,
    // and either of the two named tools would satisfy it.
    ipOnly.installTool("ip");
    EXPECT_EQ(taskOf(ipOnly, "dhcp")->inspect().notAvailable, needs("nmcli / networkctl"));
}

// Guards the catalogue as a whole: the order of the tasks, which of them need administrator
// rights, their risk levels and their texts.
TEST(OptimizationTaskRegistry, catalogueOrderTextsAndMarks) {
    MaintenanceFixture f(false);
    const OptimizationTaskRegistry registry(f.env);
    std::vector<std::string> ids, admin, high;
    for (const auto& t : registry.tasks()) {
        ids.push_back(t->id());
        if (t->needsAdmin()) admin.push_back(t->id());
        if (t->risk() == RiskLevel::high) high.push_back(t->id());
        EXPECT_NE(t->risk(), RiskLevel::extreme);
        // A text that begins with "opt." would be a lookup key shown in place of its wording.
        EXPECT_FALSE(t->detail().starts_with("opt.")) << t->id();
        EXPECT_FALSE(t->expected().starts_with("opt.")) << t->id();
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"ql", "caches", "metadata", "services", "kextcache", "fontCache",
                                             "launchServices", "derived", "iconCache", "savedState", "flushMemory",
                                             "dhcp"}));
    // These two are also the tasks that answer "Permission denied" on Linux without running a
    // command.
    EXPECT_EQ(admin, (std::vector<std::string>{"kextcache", "flushMemory"}));
    EXPECT_EQ(high, std::vector<std::string>{"kextcache"});
    EXPECT_EQ(registry.task("dhcp")->title(), "Renew DHCP leases");
    EXPECT_EQ(registry.task("dhcp")->detail(),
              "Finds the default network interface with ip route and renews it with nmcli device "
              "reapply (or networkctl renew).");

    // Held by pointer so that it can be built inside the language scope and read after it. The
    // title is still Chinese then, so texts are fixed at construction, and a language change needs
    // a new registry.
    std::unique_ptr<OptimizationTaskRegistry> chinese;
    {
        test::ScopedLanguage zh("zh-Hans");
        chinese = std::make_unique<OptimizationTaskRegistry>(f.env);
    }
    EXPECT_EQ(chinese->tasks().front()->title(), "重建缩略图缓存");
}

} // namespace
} // namespace nerul
