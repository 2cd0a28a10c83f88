// The build artifacts rule and its git guard, on fixture homes with real git repositories.

#include "Cleaning/rules/BuildArtifactsRule.h"
#include "Cleaning/CleanRuleRegistry.h"
#include "Cleaning/rules/GitGuard.h"
#include "CleaningFixture.h"
#include "Core/FSUtil.h"
#include "Core/Shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

using namespace nerul;
using namespace nerul::test;

namespace {

// Runs git in `folder`; the test fails when git does not succeed.
void git(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), {"-C", folder});
    const auto r = Shell::execute("/usr/bin/git", args, 60);
    ASSERT_TRUE(r) << "git cannot run";
    ASSERT_EQ(r->exitStatus, 0) << r->errorOutput;
}

// The fixture's runner answers with the real programs.
void useRealPrograms(CleaningFixture& f) {
    f.runner->answerOthers([](const ScriptedToolRunner::Call& call) {
        return CommandRunner::system()->execute(call.path, call.args, call.timeout, call.outputLimit);
    });
}

// "owner/name" of each item, sorted.
std::vector<std::string> offered(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.owner + "/" + FSUtil::lastPathComponent(i.url));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(BuildArtifactsRule, CatalogueConstantsAndRoots) {
    const BuildArtifactsRule rule;
    EXPECT_EQ(rule.maxDepth(), 6);
    EXPECT_TRUE(rule.artifactNames().contains("target"));
    EXPECT_TRUE(rule.skipDescend().contains("node_modules"));

    CleaningFixture f;
    f.homeDir("repos");
    f.homeDir("Developer");
    f.homeDir("code");
    f.homeFile("src", 10); // a file is not a root
    const auto roots = BuildArtifactsRule::roots(f.home);
    EXPECT_EQ(roots,
              (std::vector<std::string>{f.homePath("Developer"), f.homePath("code"), f.homePath("repos")}));
}

TEST(BuildArtifactsRule, NoRootsMeansNoGit) {
    CleaningFixture f;
    f.homeFile("elsewhere/build/x", 5000);
    const auto items = f.run(BuildArtifactsRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
    EXPECT_TRUE(f.runner->calls().empty());
}

TEST(BuildArtifactsRule, WhatTheWalkFinds) {
    CleaningFixture f;
    // Outside any repository, so every answer comes from the walk alone.
    f.homeFile("code/app/build/x", 2000);
    f.homeFile("code/app/build/target/y", 2000); // inside an output: not offered separately
    f.homeFile("Documents/site/.next/x", 2000);
    f.homeFile("projects/py/pkg/__pycache__/x.pyc", 2000);
    f.homeFile("code/app/out", 5000);    // a file is never an output
    f.homeFile("code/app/dist/x", 1024); // too small
    f.homeFile("code/web/node_modules/lib/dist/x", 2000);
    f.homeFile("code/web/node_modules/.cache/x", 2000);
    f.homeFile("code/ios/Pods/Lib/build/x", 2000);
    f.homeFile("code/py/.venv/lib/build/x", 2000);
    f.homeFile("code/r/.git/build/x", 2000); // ".git" is never entered
    f.homeFile("code/r/Build/x", 2000);      // names are compared exactly
    // Depth: code is 0, so an output under a/…/f (f at depth 6) is found and one under g is not.
    f.homeFile("code/a/b/c/d/e/f/target/x", 2000);
    f.homeFile("code/a/b/c/d/e/f/g/target/x", 2000);
    // Links are not followed.
    f.root.symlink("home/code/linked", f.homePath("code/app"));
    f.root.symlink("home/dev", f.homePath("code")); // a linked root is searched like any other

    const auto items = f.run(BuildArtifactsRule());
    ASSERT_TRUE(items);
    const std::vector<std::string> expected{"app/build", "f/target", "pkg/__pycache__", "site/.next"};
    // The linked root "dev" finds the same outputs again below its own path.
    std::vector<std::string> twice = expected;
    for (const char* again : {"app/build", "f/target"})
        twice.push_back(again);
    std::sort(twice.begin(), twice.end());
    EXPECT_EQ(offered(*items), twice);
    for (const auto& i : *items) {
        EXPECT_EQ(i.reason,
                  "target/, build/, dist/, .next/ and similar compiler outputs in your code folders.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.cost, RegenerationCost::minutes);
    }
    // Git was never asked: nothing lies in a repository.
    EXPECT_TRUE(f.runner->calls().empty());
}

TEST(BuildArtifactsRule, GitGuardOnRealRepositories) {
    CleaningFixture f;
    useRealPrograms(f);

    // A repository with a tracked output folder and an untracked one.
    const std::string repo = f.homeDir("code/repo");
    git(repo, {"init", "-q"});
    f.homeFile("code/repo/dist/bundle.js", 3000);
    f.homeFile("code/repo/out/x", 3000);
    f.homeFile("code/repo/pkg/sub/build/x", 3000); // untracked, three levels inside
    git(repo, {"add", "dist/bundle.js"});

    // A worktree-like repository whose ".git" is a file pointing to its data elsewhere.
    const std::string wt = f.root / "home/code/wt";
    git(f.root.path(), {"init", "-q", "--separate-git-dir=" + (f.root / "wt.git"), wt});
    ASSERT_FALSE(FSUtil::isDirectory(wt + "/.git"));
    f.homeFile("code/wt/target/release/app", 3000);
    f.homeFile("code/wt/build/x", 3000);
    git(wt, {"add", "target/release/app"});

    // A ".git" file git cannot follow: the repository cannot be read.
    f.root.write("home/code/broken/.git", "gitdir: " + (f.root / "nowhere") + "\n");
    f.homeFile("code/broken/build/x", 3000);

    // The repository is searched for in the artifact's folder and its next five ancestors only.
    const std::string deep = f.homeDir("Developer");
    git(deep, {"init", "-q"});
    f.homeFile("Developer/a/b/c/d/e/target/x", 3000);   // the repository is the sixth folder: tracked, kept
    f.homeFile("Developer/a/b/c/d/e/f/target/x", 3000); // the seventh: not found, offered though tracked
    git(deep, {"add", "a"});

    // A project with glob characters in its path, tracked.
    f.homeFile("code/repo/[x]*/build/x", 3000);
    git(repo, {"--literal-pathspecs", "add", "[x]*/build/x"});

    const auto items = f.run(BuildArtifactsRule());
    ASSERT_TRUE(items);
    EXPECT_EQ(offered(*items), (std::vector<std::string>{"f/target", "repo/out", "sub/build", "wt/build"}));

    // Every question went to git with a time limit, relative to its repository, without a pager or the
    // file-system monitor, the path taken literally.
    const auto calls = f.runner->calls();
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls) {
        EXPECT_EQ(call.path, "/usr/bin/git");
        EXPECT_EQ(call.timeout, GitGuard::timeoutSeconds);
        const auto has = [&](const std::string& a) {
            return std::find(call.args.begin(), call.args.end(), a) != call.args.end();
        };
        EXPECT_TRUE(has("ls-files") && has("--no-pager") && has("--literal-pathspecs") &&
                    has("core.fsmonitor=false") && has("core.quotePath=true"));
        EXPECT_TRUE(call.args.back().ends_with("/")) << call.args.back();
        EXPECT_FALSE(call.args.back().starts_with("/")) << call.args.back();
    }
}

TEST(BuildArtifactsRule, RepositoryGitRefusesForItsOwnerKeepsItsArtifacts) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to hand a folder to another user";
    CleaningFixture f;
    useRealPrograms(f);
    const std::string repo = f.homeDir("code/theirs");
    git(repo, {"init", "-q"});
    f.homeFile("code/theirs/build/x", 3000);
    ASSERT_EQ(::chown(repo.c_str(), 54321, 54321), 0);
    ASSERT_EQ(::chown((repo + "/.git").c_str(), 54321, 54321), 0);

    const auto items = f.run(BuildArtifactsRule());
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty()) << ::testing::PrintToString(offered(*items));
    ASSERT_EQ(f.runner->calls().size(), 1u);
}

TEST(BuildArtifactsRule, OnlyAClearNoFromGitLetsAnArtifactGo) {
    struct Case {
        const char* what;
        std::function<Expected<ShellResult, AppError>(const ScriptedToolRunner::Call&)> answer;
        bool offered;
    };
    const auto exitWith = [](int status, std::string listing = {}) {
        return [status, listing](const ScriptedToolRunner::Call&) -> Expected<ShellResult, AppError> {
            return ShellResult{listing, "", status, std::nullopt, false};
        };
    };
    const Case cases[] = {
        {"nothing listed (0)", exitWith(0), true},
        {"tracked files listed (0)", exitWith(0, "build/x\n"), false},
        {"status 1, nothing listed", exitWith(1), false},
        {"git fails (128)", exitWith(128), false},
        {"usage error (129)", exitWith(129), false},
        {"git cannot run",
         [](const ScriptedToolRunner::Call&) -> Expected<ShellResult, AppError> {
             return unexpected(AppError::systemUnavailable("git"));
         },
         false},
        {"time-out",
         [](const ScriptedToolRunner::Call&) -> Expected<ShellResult, AppError> {
             return ShellResult{"", "", std::nullopt, 9, true};
         },
         false},
        {"killed by a signal",
         [](const ScriptedToolRunner::Call&) -> Expected<ShellResult, AppError> {
             return ShellResult{"", "", std::nullopt, 9, false};
         },
         false},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        f.runner->answerOthers(c.answer);
        f.homeDir("code/repo/.git");
        f.homeFile("code/repo/build/x", 3000);
        f.homeFile("code/loose/build/x", 3000); // outside any repository: always offered
        const auto items = f.run(BuildArtifactsRule());
        ASSERT_TRUE(items) << c.what;
        std::vector<std::string> expected{"loose/build"};
        if (c.offered) expected.push_back("repo/build");
        EXPECT_EQ(offered(*items), expected) << c.what;
        const auto calls = f.runner->calls();
        ASSERT_EQ(calls.size(), 1u) << c.what;
        const auto& args = calls.front().args;
        const auto at = std::find(args.begin(), args.end(), "-C");
        ASSERT_NE(at, args.end());
        EXPECT_EQ(*(at + 1), f.homePath("code/repo")) << c.what;
        EXPECT_EQ(args.back(), "build/") << c.what;
    }
}

TEST(BuildArtifactsRule, OneQuestionPerRepositoryAnswersAllItsOutputs) {
    // Two repositories: "repo" with three outputs, of which only "dist/" holds tracked files ("out/" holds
    // only files git ignores), and "other" with one.
    using Reply = Expected<ShellResult, AppError>;
    const auto listing = [](std::string text) -> Reply {
        return ShellResult{std::move(text), "", 0, std::nullopt, false};
    };
    struct Case {
        const char* what;
        std::function<Reply(const std::vector<std::string>& paths)> repo; // git's reply in "repo"
        std::vector<std::string> offered;
        std::size_t calls;
    };
    const Case cases[] = {
        {"one tracked, the others untracked or ignored",
         [&](const auto&) { return listing("dist/a\n"); },
         {"b\u00fc/build", "other/build", "repo/out"},
         2},
        {"all tracked",
         [&](const auto&) { return listing("dist/a\nout/b\n\"b\\303\\274/build/x\"\n"); },
         {"other/build"},
         2},
        {"nothing tracked",
         [&](const auto&) { return listing(""); },
         {"b\u00fc/build", "other/build", "repo/dist", "repo/out"},
         2},
        {"a quoted path listed",
         [&](const auto&) { return listing("\"b\\303\\274/build/x\"\n"); },
         {"other/build", "repo/dist", "repo/out"},
         2},
        {"a listing naming a file under none of them: the others asked alone",
         [&](const std::vector<std::string>& paths) {
             return paths.size() == 3 ? listing("dist/a\nelsewhere/x\n")
                                      : listing(paths[0] == "out/" ? "out/b\n" : "");
         },
         {"b\u00fc/build", "other/build"},
         4},
        {"git refuses the repository",
         [](const auto&) -> Reply {
             return ShellResult{"", "fatal: detected dubious ownership", 128, std::nullopt, false};
         },
         {"other/build"},
         2},
        {"time-out",
         [](const auto&) -> Reply {
             return ShellResult{"dist/a\n", "", std::nullopt, 9, true};
         },
         {"other/build"},
         2},
    };
    for (const auto& c : cases) {
        CleaningFixture f;
        f.runner->answerOthers([&](const ScriptedToolRunner::Call& call) -> Reply {
            const auto at = std::find(call.args.begin(), call.args.end(), "-C");
            const std::vector<std::string> paths(std::find(call.args.begin(), call.args.end(), "--") + 1,
                                                 call.args.end());
            if (*(at + 1) == f.homePath("code/other")) return listing("");
            return c.repo(paths);
        });
        f.homeDir("code/repo/.git");
        f.homeFile("code/repo/dist/a", 3000);
        f.homeFile("code/repo/out/b", 3000);
        f.homeFile("code/repo/b\u00fc/build/x", 3000);
        f.homeDir("code/other/.git");
        f.homeFile("code/other/build/x", 3000);
        const auto items = f.run(BuildArtifactsRule());
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(offered(*items), c.offered) << c.what;
        EXPECT_EQ(f.runner->calls().size(), c.calls) << c.what;
    }
}

TEST(BuildArtifactsRule, EachScanAsksGitAfresh) {
    CleaningFixture f;
    useRealPrograms(f);
    const std::string repo = f.homeDir("code/repo");
    git(repo, {"init", "-q"});
    f.homeFile("code/repo/dist/x", 3000);

    const BuildArtifactsRule rule;
    const auto first = f.run(rule);
    ASSERT_TRUE(first);
    EXPECT_EQ(offered(*first), std::vector<std::string>{"repo/dist"});

    git(repo, {"add", "dist/x"}); // the user starts tracking it
    const auto second = f.run(rule);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(f.runner->calls().size(), 2u);
}

TEST(BuildArtifactsRule, CancelledScanEndsWithTheCancellationError) {
    CleaningFixture f;
    f.homeFile("code/app/build/x", 2000);
    std::stop_source stop;
    stop.request_stop();
    const auto items = f.run(BuildArtifactsRule(), stop.get_token());
    ASSERT_FALSE(items);
    EXPECT_TRUE(items.error().isCancelled());
}

TEST(BuildArtifactsRule, GitIsAskedWhenTheScanBeginsAndAgainOnlyAboutNewOutputs) {
    CleaningFixture f;
    f.homeDir("code/repo/.git");
    f.homeFile("code/repo/build/x", 3000);
    f.homeFile("code/repo/target/x", 3000);
    const auto gitCalls = [&f] {
        std::vector<std::vector<std::string>> out;
        for (const auto& call : f.runner->calls())
            if (call.path.ends_with("git")) {
                // The paths asked about, in name order (the listing's order is the file system's).
                out.emplace_back(std::find(call.args.begin(), call.args.end(), "--") + 1, call.args.end());
                std::sort(out.back().begin(), out.back().end());
            }
        return out;
    };
    // The rule before changes the code folder once git has been asked: one output goes, one comes.
    auto before = std::make_shared<test::ScriptedRule>(
        RuleCatalogue::userCache, [&](const test::ScriptedRule&, const ScanContext&) {
            while (gitCalls().empty())
                std::this_thread::yield();
            std::filesystem::remove_all(f.homePath("code/repo/target"));
            f.homeFile("code/repo/dist/x", 4000);
            return RuleItems(std::vector<FileItem>());
        });
    auto engine = f.engine(CleanRuleRegistry::of({before, std::make_shared<BuildArtifactsRule>()}));
    auto stream = engine->scan();
    const auto events = collect(stream);

    const auto& result = std::get<ScanEvents::ScanCompleted>(events.back()).result;
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(offered(result.candidates[0].items), (std::vector<std::string>{"repo/build", "repo/dist"}));
    EXPECT_EQ(gitCalls(), (std::vector<std::vector<std::string>>{{"build/", "target/"}, {"dist/"}}));
}
