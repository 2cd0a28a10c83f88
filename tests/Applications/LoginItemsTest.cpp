/*
 * Exercises finding, describing and toggling programs that start by themselves: launchd property
 * lists, background items from a keyed archive, desktop autostart entries and user units. A
 * typical test lays out files under a temporary root, lets `scan` turn them into records, hands a
 * record to `toggle`, then checks the files, the journal, the Trash and the scripted runner's
 * calls. Each `scanner()` call builds a new object, so results carry over through those shared
 * pieces. A record describes the files as they were when scanned, and scanning can itself move a
 * stale disabled copy, so the order of scans and file changes matters.
 */
#include "Applications/LoginItems.h"
#include "SoftwareFixture.h"

#include "Core/FSUtil.h"
#include "Core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace nerul {
namespace {

using test::str;

class LoginItemsTest : public ::testing::Test, public test::SoftwareFixture {
protected:
    LoginItemsScanner scanner() const {
        LoginItemsScanner::Services s;
        s.home = home;
        s.paths = paths;
        s.runner = runner;
        s.journal = journal.ptr();
        s.settings = language.settings();
        s.clock = clock;
        s.trash = trash;
        s.locale = "de_DE";
        // Writability is decided by the `readOnly` set alone, not by real permissions. A test can
        // thus still create files in a folder that the scanner takes to be unwritable.
        s.isWritable = [this](const std::string& folder) { return !readOnly.count(folder); };
        return LoginItemsScanner(s);
    }
    std::string userAgents() const { return home + "/Library/LaunchAgents"; }
    std::string agent(const std::string& folder, const std::string& name, PlistValue::Dictionary d,
                      PropertyList::Format format = PropertyList::Format::xml) const {
        return writePlist(folder + "/" + name, PlistValue::dictionary(std::move(d)), format);
    }
    // Returns the first record whose id ends in `suffix`, or null when there is none. The pointer
    // leads into `list`, so a result found in a temporary scan must be copied within the same
    // expression, as the tests below do.
    const LoginItemRecord* find(const std::vector<LoginItemRecord>& list, const std::string& suffix) const {
        for (const auto& r : list)
            if (r.id.ends_with(suffix)) return &r;
        return nullptr;
    }
    std::vector<OperationRecord> records() const { return journal.ptr()->loadAll(); }

    // Folders the scanner should treat as unwritable, matched by their exact spelling. A test has
    // to fill this before the toggle that is meant to ask for elevation.
    std::set<std::string> readOnly;
};

TEST_F(LoginItemsTest, LaunchdFoldersWithTheirDisabledCopies) {
    agent(userAgents(), "com.example.live.plist",
          {{"Label", str("com.example.live")},
           {"RunAtLoad", test::boolean(true)},
           {"Program", str("/Applications/Live.app/Contents/MacOS/live")}});
    // A disabled copy beside a live file of the same name is stale: the scan below is expected to
    // clear it away and list the live file alone.
    agent(userAgents(), "com.example.live.plist.disabled", {{"Label", str("stale")}});
    // This list has no Label, so the name must come from the file, with `.plist.disabled` taken
    // off, and the program from the first argument. It is also the one written in binary form
    // here.
    agent(userAgents(), "com.example.off.plist.disabled",
          {{"ProgramArguments", test::strings({"/opt/off/bin/off", "--quiet"})}},
          PropertyList::Format::binary);
    agent(userAgents(), "com.apple.mine.plist", {{"Label", str("com.apple.mine")}, {"Program", str("/x")}});
    // An empty argument list gives an empty program, yet the item is still listed.
    agent(userAgents(), "relative.plist", {{"ProgramArguments", test::strings({})}});
    // The first three names lack the exact `.plist` or `.plist.disabled` ending, the match being
    // case-sensitive. The last has the right ending but does not parse as a property list.
    for (const char* ignored : {"UPPER.PLIST", "x.plist.bak", "y.disabled", "not-a-plist.plist"})
        root.write((userAgents() + "/" + ignored).substr(root.path().size() + 1), "junk");
    agent(paths.libraryLaunchDaemons, "a.plist", {{"Label", str("a.empty")}});
    agent(paths.libraryLaunchDaemons, "b.plist",
          {{
               "Label",
               str("b"),
           },
           {"Program", str("/Library/Vendor/b")}});
    agent(paths.libraryLaunchDaemons, "c.plist", {{"Label", str("c")}, {"Program", str("/usr/local/bin/c")}});
    agent(paths.libraryLaunchDaemons, "d.plist",
          {{"Label", str("d")}, {"Program", str("/Applications/D.app/Contents/Library/d")}});

    const auto list = scanner().scan();
    // The stale copy went to the Trash, unjournaled.
    EXPECT_FALSE(FSUtil::itemExists(userAgents() + "/com.example.live.plist.disabled"));
    // The asserted count guards the indexing of `moves()` on the next line; a fatal failure stops
    // the test there.
    ASSERT_EQ(trash->moves().size(), 1u);
    EXPECT_TRUE(trash->moves()[0].first.ends_with("/Library/LaunchAgents/com.example.live.plist.disabled"));
    EXPECT_TRUE(records().empty());
    std::vector<std::string> ids;
    for (const auto& r : list)
        ids.push_back(FSUtil::lastPathComponent(r.id));
    // The user's agents come before the daemons, and names are in order within each folder, which
    // is why `a.plist` follows `relative.plist`.
    EXPECT_EQ(ids, (std::vector<std::string>{"com.apple.mine.plist", "com.example.live.plist",
                                             "com.example.off.plist.disabled", "relative.plist", "a.plist",
                                             "b.plist", "c.plist", "d.plist"}));
    const auto* live = find(list, "com.example.live.plist");
    EXPECT_FALSE(live->disabled);
    EXPECT_TRUE(live->runAtLoad);
    EXPECT_EQ(live->origin, LoginItemOrigin::thirdParty);
    const auto* off = find(list, "off.plist.disabled");
    EXPECT_TRUE(off->disabled);
    EXPECT_EQ(off->label, "com.example.off");
    EXPECT_EQ(off->program, "/opt/off/bin/off");
    EXPECT_FALSE(off->runAtLoad);
    EXPECT_EQ(find(list, "com.apple.mine.plist")->origin, LoginItemOrigin::system);
    EXPECT_EQ(find(list, "relative.plist")->program, "");
    // Without a program, the folder makes the difference: an item in the user's own folder counts
    // as third party, while the daemon `a.plist` stays unknown.
    EXPECT_EQ(find(list, "relative.plist")->origin, LoginItemOrigin::thirdParty);
    EXPECT_EQ(find(list, "a.plist")->origin, LoginItemOrigin::unknown);
    EXPECT_EQ(find(list, "a.plist")->kind, LoginItemKind::launchDaemon);
    EXPECT_EQ(find(list, "b.plist")->origin, LoginItemOrigin::unknown);
    // Among the daemons, the program under `/usr/local/bin` is taken as third party. The ones
    // under `/Library/Vendor` and inside `D.app/Contents/Library` are left unknown.
    EXPECT_EQ(find(list, "c.plist")->origin, LoginItemOrigin::thirdParty);
    EXPECT_EQ(find(list, "d.plist")->origin, LoginItemOrigin::unknown);
}

TEST_F(LoginItemsTest, BackgroundItemsFromTheKeyedArchive) {
    // A keyed archive keeps its values in one flat array, where a Uid refers to another entry by
    // index. Entry 0 is the customary `$null`, so the first real item is number 1.
    PlistValue::Array objects{
        str("$null"),
        PlistValue::dictionary({{"program", str("/Applications/Sync.app/Contents/MacOS/sync")},
                                {"identifier", str("com.example.sync")}}),
        PlistValue::dictionary({{"programPath", str("/usr/local/bin/helper")},
                                {"identifier", PlistValue(PlistValue::Storage(PlistValue::Uid{3}))}}),
        PlistValue::dictionary({{"executablePath", str("/Applications/Sync.app/Contents/MacOS/sync")}}),
        PlistValue::dictionary({{"program", PlistValue(PlistValue::Storage(PlistValue::Uid{1}))}}),
        test::strings({"not", "a dictionary"}),
    };
    const std::string store = scanner().backgroundItemsStore();
    writePlist(store, PlistValue::dictionary({{"$objects", PlistValue::array(objects)}}),
               PropertyList::Format::binary);
    const auto items = scanner().scanBackgroundItems();
    // Four of the six entries give no item: the null marker, entry 3, which repeats the program
    // path of entry 1, entry 4, whose program is a reference and not text, and entry 5, which is
    // an array.
    ASSERT_EQ(items.size(), 2u);
    // The number after `#` is the position in `$objects`, not in the result, so skipped entries
    // leave gaps in the ids.
    EXPECT_EQ(items[0].id, store + "#1");
    EXPECT_EQ(items[0].label, "com.example.sync");
    EXPECT_EQ(items[0].kind, LoginItemKind::backgroundItem);
    EXPECT_EQ(items[0].origin, LoginItemOrigin::thirdParty);
    EXPECT_TRUE(items[0].runAtLoad);
    EXPECT_EQ(items[1].id, store + "#2");
    // The label falls back to the last component of `/usr/local/bin/helper`.
    EXPECT_EQ(items[1].label, "helper"); // a reference in place of the identifier counts as missing

    std::vector<std::string> warnings;
    Log::setSink([&](Log::Level, const std::string& m) { warnings.push_back(m); });
    // The content starts with the binary property list signature, so the failure comes from the
    // body that follows it.
    root.write(store.substr(root.path().size() + 1), "bplist00garbage");
    EXPECT_TRUE(scanner().scanBackgroundItems().empty());
    // The sink holds a reference to the local `warnings`. It is taken out before the assertions,
    // because a fatal one returns at once and would leave a sink that refers to a dead variable.
    Log::setSink({});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].starts_with("backgrounditems.btm parse failed: "));
}

TEST_F(LoginItemsTest, DerivedTexts) {
    LoginItemRecord r{
        .label = "com.vendor.HelperAgent", .program = "/opt/x", .kind = LoginItemKind::launchAgent};
    EXPECT_EQ(r.purposeHint(), "Helper process — background service of its parent app");
    r.label = "eclipse";
    // Letters inside a word are enough for a hint: "eclipse" contains "clip".
    EXPECT_EQ(r.purposeHint(), "Clipboard manager");
    r.label = "plain";
    EXPECT_EQ(r.purposeHint(), "Background item — see path below");
    EXPECT_EQ(r.vendorName(), "x"); // no dot in the label: the program's name
    r.program = "/Applications/Tools/Big Tool.app/Contents/MacOS/big";
    // For a program in a bundle under `/Applications`, the name is the bundle's path below that
    // folder without `.app`, so the subfolder `Tools` stays in it.
    EXPECT_EQ(r.vendorName(), "Tools/Big Tool");
    r.program = "/Library/Helpers/run";
    r.label = "com.vendor.run";
    // Outside a bundle, a dotted label supplies the name: the middle part of `com.vendor.run`.
    EXPECT_EQ(r.vendorName(), "vendor");
    EXPECT_EQ(r.impactAdvice(),
              "Turning it off stops 'vendor' from auto-starting. The app still works when opened manually. "
              "Reversible: once it is off, its Restore button turns it back on.");
    r.kind = LoginItemKind::launchDaemon;
    EXPECT_EQ(r.impactAdvice(), "System daemon. Disabling may affect the app's core features. Reversible.");
    r.label = "";
    // With an empty label the last component of the program path is shown.
    EXPECT_EQ(r.displayName(), "run");

    // The folders are created because a bundle has to exist to be reported, as the `Gone.app`
    // check shows with a path that was never made.
    const std::string outer = root.dir("Apps/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS");
    LoginItemRecord nested{.program =
                               root / "Apps/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/inner"};
    // For nested bundles the outermost one is the app, not the helper bundle that holds the
    // program.
    EXPECT_EQ(nested.appBundleURL(), root / "Apps/Outer.app");
    EXPECT_EQ(LoginItemRecord{.program = root / "Gone.app/Contents/MacOS/x"}.appBundleURL(), std::nullopt);
}

TEST_F(LoginItemsTest, TogglingAUserAgentRenamesItAndJournals) {
    const std::string file = agent(userAgents(), "com.example.a.plist", {{"Label", str("com.example.a")}});
    auto list = scanner().scan();
    ASSERT_TRUE(scanner().toggle(*find(list, "com.example.a.plist")));
    EXPECT_FALSE(FSUtil::itemExists(file));
    EXPECT_TRUE(FSUtil::itemExists(file + ".disabled"));
    // The toggle changed the file's name and with it the id, so a new scan is needed to get a
    // record that can be switched back on.
    list = scanner().scan();
    ASSERT_TRUE(find(list, ".disabled")->disabled);
    ASSERT_TRUE(scanner().toggle(*find(list, ".disabled")));
    EXPECT_TRUE(FSUtil::itemExists(file));
    ASSERT_EQ(records().size(), 2u);
    EXPECT_EQ(records()[0].summary, "disabled");
    EXPECT_EQ(records()[1].summary, "re-enabled");
    EXPECT_EQ(records()[0].type, OperationType::loginItem);
    EXPECT_EQ(records()[1].type, OperationType::loginItem);
    EXPECT_TRUE(runner->calls().empty()); // no elevation for the user's own folder

    // Turning off replaces an old disabled copy; turning on over a reappeared live file drops the copy.
    const LoginItemRecord enabled = *find(scanner().scan(), "com.example.a.plist");
    root.write((file + ".disabled").substr(root.path().size() + 1), "old copy");
    ASSERT_TRUE(scanner().toggle(enabled));
    EXPECT_NE(test::readFile(file + ".disabled"), "old copy");
    // Again the scan comes before the live file reappears, so that `toggle` is the one to meet
    // both files.
    const LoginItemRecord disabled = *find(scanner().scan(), ".disabled");
    agent(userAgents(), "com.example.a.plist", {{"Label", str("reinstalled")}});
    ASSERT_TRUE(scanner().toggle(disabled));
    EXPECT_FALSE(FSUtil::itemExists(file + ".disabled"));
    // Both the replaced old copy and the dropped one are in the Trash, not deleted.
    ASSERT_EQ(trash->moves().size(), 2u);
    // The second path of a move is where the file ended up in the Trash, so its content can still
    // be read there.
    EXPECT_EQ(test::readFile(trash->moves()[0].second), "old copy");
    // The reappeared file wins: its label is the new one, not that of the copy being restored.
    EXPECT_EQ(PropertyList::readDictionary(file)->stringFor("Label"), "reinstalled");
    EXPECT_EQ(records().back().summary, "re-enabled");
}

TEST_F(LoginItemsTest, RefusedKindsChangeNothing) {
    const std::string file = agent(userAgents(), "com.apple.x.plist", {{"Label", str("com.apple.x")}});
    const auto list = scanner().scan();
    // Toggling a system item reports success but does nothing: the file keeps its name, and the
    // check at the end finds no journal entry.
    EXPECT_TRUE(scanner().toggle(*find(list, "com.apple.x.plist")));
    EXPECT_TRUE(FSUtil::itemExists(file));
    LoginItemRecord bg{.label = "com.example.sync",
                       .kind = LoginItemKind::backgroundItem,
                       .origin = LoginItemOrigin::thirdParty};
    // A background item is refused with an error instead, and this is not journaled either, unlike
    // a toggle that was tried and failed.
    auto refused = scanner().toggle(bg);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(errorDescription(refused.error())
                    .starts_with("\"com.example.sync\" is registered as a background item"));
    EXPECT_TRUE(records().empty());
}

TEST_F(LoginItemsTest, UnwritableFoldersGoThroughPkexecWithCheckedPaths) {
    readOnly.insert(paths.libraryLaunchDaemons);
    // The name holds spaces, a dollar sign, backticks and both kinds of quote. A shell would
    // interpret these, so it shows whether the path arrives as one unaltered argument.
    const std::string name = "com.odd $name `x` \"q\" 'y'.plist";
    const std::string file = agent(paths.libraryLaunchDaemons, name, {{"Label", str("com.odd.daemon")}});
    const LoginItemRecord item = *find(scanner().scan(), name);

    runner->answerOthers([](const ScriptedToolRunner::Call&) {
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(126)); // dismissed
    });
    auto denied = scanner().toggle(item);
    ASSERT_FALSE(denied);
    EXPECT_EQ(
        errorDescription(denied.error()),
        "Failed to update \"com.odd.daemon\" (Administrator authorization was canceled — \"com.odd.daemon\" "
        "was not changed.). Check that your autostart folder (~/.config/autostart) is yours and writable.");
    // The refusal leaves the file in place, so the same record stays valid for the second toggle
    // further down.
    EXPECT_TRUE(FSUtil::itemExists(file));
    const auto call = runner->calls().at(0);
    EXPECT_EQ(call.path, paths.pkexec);
    // The program gets separate arguments with no shell between. `--` ends the options, and `-T`
    // makes mv treat the target as a plain name, so an existing directory there would not receive
    // the file inside it.
    EXPECT_EQ(call.args, (std::vector<std::string>{"/bin/mv", "-f", "-T", "--", file, file + ".disabled"}));

    runner->answerOthers([](const ScriptedToolRunner::Call& call) {
        const auto& args = call.args;
        // The scripted runner runs no real program, so the answer does the renaming itself.
        // Counting from `/bin/mv` at 0, the source is argument 4 and the target argument 5.
        std::filesystem::rename(args[4], args[5]);
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(0));
    });
    ASSERT_TRUE(scanner().toggle(item));
    EXPECT_TRUE(FSUtil::itemExists(file + ".disabled"));
    EXPECT_EQ(records().back().summary, "disabled");

    // Paths that are not plainly a launchd property list are never handed to the elevated program.
    const auto calls = runner->calls().size();
    const std::string link = paths.libraryLaunchDaemons + "/link.plist";
    std::filesystem::create_symlink(root / "elsewhere.plist", link);
    // Four ways to miss the rule: a symbolic link in the right folder, a path that climbs out
    // through `..`, a wrong extension, and a property list outside the launchd folders.
    for (const std::string& bad : {link, paths.libraryLaunchDaemons + "/../LaunchAgents/x.plist",
                                   paths.libraryLaunchDaemons + "/notes.txt", root / "etc/x.plist"}) {
        LoginItemRecord r{.id = bad,
                          .label = "bad",
                          .kind = LoginItemKind::launchDaemon,
                          .origin = LoginItemOrigin::unknown,
                          .plistURL = bad};
        // The parent is marked unwritable so that a plain rename is not an option and the refusal
        // has to come from the path check.
        readOnly.insert(FSUtil::deletingLastPathComponent(bad));
        EXPECT_FALSE(scanner().toggle(r)) << bad;
        EXPECT_FALSE(scanner().isPrivilegedTarget(bad)) << bad;
    }
    EXPECT_EQ(runner->calls().size(), calls);
    // The `.disabled` form is accepted as well. The test never creates this file, so the check
    // does not depend on its existence.
    EXPECT_TRUE(scanner().isPrivilegedTarget(paths.libraryLaunchAgents + "/ok.plist.disabled"));
}

TEST_F(LoginItemsTest, ARefusedAdministratorPromptLeavesTheDisabledCopyAndIsJournaledFailed) {
    readOnly.insert(paths.libraryLaunchDaemons);
    const std::string copy =
        agent(paths.libraryLaunchDaemons, "com.vendor.d.plist.disabled", {{"Label", str("com.vendor.d")}});
    const std::string live = paths.libraryLaunchDaemons + "/com.vendor.d.plist";
    // One record serves both passes below, which works because a refused toggle leaves the
    // disabled copy where it was.
    const LoginItemRecord item = *find(scanner().scan(), ".disabled");
    ASSERT_TRUE(item.disabled);
    runner->answerOthers([](const ScriptedToolRunner::Call&) {
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(126)); // prompt dismissed
    });
    const std::string reason =
        "Failed to update \"com.vendor.d\" (Administrator authorization was canceled — "
        "\"com.vendor.d\" was not changed.)";
    // Restoring by renaming the copy back, and dropping the copy beside a live file that came back: the
    // elevated program is asked each time, and a refusal changes nothing and says so.
    for (const bool liveCameBack : {false, true}) {
        if (liveCameBack)
            agent(paths.libraryLaunchDaemons, "com.vendor.d.plist", {{"Label", str("reinstalled")}});
        const auto calls = runner->calls().size();
        auto refused = scanner().toggle(item);
        ASSERT_FALSE(refused) << liveCameBack;
        EXPECT_TRUE(errorDescription(refused.error()).starts_with(reason))
            << errorDescription(refused.error());
        // The count must grow by exactly one per pass, so a refused prompt is not followed by
        // another attempt.
        ASSERT_EQ(runner->calls().size(), calls + 1);
        EXPECT_EQ(runner->calls().back().args.front(), liveCameBack ? "/bin/rm" : "/bin/mv");
        EXPECT_EQ(PropertyList::readDictionary(copy)->stringFor("Label"), "com.vendor.d");
        EXPECT_EQ(FSUtil::itemExists(live), liveCameBack);
        const OperationRecord record = records().back();
        EXPECT_EQ(record.summary, "re-enable failed");
        EXPECT_EQ(record.result, OperationOutcome::failed);
        // A failed toggle is journaled with no targets and with the same error text that the
        // caller receives.
        EXPECT_EQ(record.targetCount, 0);
        EXPECT_EQ(record.error, errorDescription(refused.error()));
    }
    EXPECT_EQ(records().size(), 2u);
    // In a folder that needs elevation the copy would be removed by the elevated program, so the
    // Trash plays no part here.
    EXPECT_TRUE(trash->moves().empty());
}

TEST_F(LoginItemsTest, AnOldCopyTheGateKeepsIsNeverRenamedOver) {
    // A ".disabled" name that leads elsewhere: the user's own file behind a link.
    const std::string notes = root.file("home/Documents/notes.txt", 40);
    // The text is kept to prove later that nothing was written or moved through the link.
    const std::string notesText = test::readFile(notes);
    struct Case {
        const char* what;
        bool turningOff; // else: restoring while the live file has come back
        bool linkedCopy; // else: the Trash refuses the copy
        const char* reason;
    };
    // The two flags give four combinations: either direction of the toggle, with the move to the
    // Trash stopped by the link or by a failing Trash.
    const Case cases[] = {
        {"turning off over a linked copy", true, true,
         "com.example.a.plist.disabled is a protected location"},
        {"turning off when the Trash fails", true, false, "Operation failed: no trash"},
        {"restoring beside a linked copy", false, true,
         "com.example.a.plist.disabled is a protected location"},
        {"restoring when the Trash fails", false, false, "Operation failed: no trash"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty folder, since the one before leaves its live file and its
        // copy or link behind.
        std::filesystem::remove_all(userAgents());
        const std::string live =
            agent(userAgents(), "com.example.a.plist", {{"Label", str("com.example.a")}});
        const std::string copy = live + ".disabled";
        if (c.linkedCopy) {
            std::filesystem::create_symlink(notes, copy);
        } else {
            agent(userAgents(), "com.example.a.plist.disabled", {{"Label", str("old copy")}});
            trash->setFailure(AppError::ioFailure("no trash"));
        }
        // The record is filled in by hand because a scan would deal with the stale copy first. Its
        // path is the live file when turning off and the copy when restoring.
        LoginItemRecord item{.id = c.turningOff ? live : copy,
                             .label = "com.example.a",
                             .kind = LoginItemKind::launchAgent,
                             .origin = LoginItemOrigin::thirdParty,
                             .plistURL = c.turningOff ? live : copy,
                             .disabled = !c.turningOff};
        const auto journaled = records().size();
        auto kept = scanner().toggle(item);
        // The failure is lifted before the assertions so that it cannot leak into the next case,
        // where a linked copy must be refused for its own reason.
        trash->setFailure(std::nullopt);
        ASSERT_FALSE(kept) << c.what;
        const std::string text = errorDescription(kept.error());
        EXPECT_TRUE(text.starts_with("The old copy of \"com.example.a\" could not be moved to the Trash, so "
                                     "nothing was changed: " +
                                     std::string(c.reason)))
            << c.what << ": " << text;
        // Both files are as they were: the live one under its name, the copy (or the link) beside it.
        EXPECT_EQ(PropertyList::readDictionary(live)->stringFor("Label"), "com.example.a") << c.what;
        // The link must still be a link: a rename over it would have put the live file in its
        // place.
        EXPECT_EQ(std::filesystem::is_symlink(copy), c.linkedCopy) << c.what;
        if (!c.linkedCopy) {
            EXPECT_EQ(PropertyList::readDictionary(copy)->stringFor("Label"), "old copy") << c.what;
        }
        EXPECT_EQ(test::readFile(notes), notesText) << c.what;
        EXPECT_TRUE(trash->moves().empty()) << c.what;
        // One failed entry is added per case, so a refusal at this step is journaled even though
        // no file changed.
        ASSERT_EQ(records().size(), journaled + 1) << c.what;
        EXPECT_EQ(records().back().result, OperationOutcome::failed) << c.what;
        EXPECT_EQ(records().back().summary, c.turningOff ? "disable failed" : "re-enable failed") << c.what;
    }
}

TEST(PrivilegedScriptTest, EveryPathIsOneLiteralWord) {
    const std::string odd = "/Library/LaunchAgents/a b\"c'd$e`f\\g.plist";
    // Inside single quotes the shell takes all characters literally except the single quote
    // itself. That one becomes `'\''`: close the quotes, add an escaped quote, open them again.
    EXPECT_EQ(LoginItemsScanner::shellQuote(odd), R"('/Library/LaunchAgents/a b"c'\''d$e`f\g.plist')");
    // Two layers of quoting apply, shell first and AppleScript string second. The second doubles
    // backslashes and escapes double quotes, so `c'd` becomes `c'\''d` and then `c'\\''d`.
    EXPECT_EQ(
        LoginItemsScanner::privilegedRemoveScript(odd),
        R"(do shell script "/bin/rm -f '/Library/LaunchAgents/a b\"c'\\''d$e`f\\g.plist'" with administrator privileges)");
    // The target is removed first, and `&&` lets mv run only if that succeeded.
    EXPECT_EQ(
        LoginItemsScanner::privilegedRenameScript("/a'b", "/c d"),
        R"(do shell script "/bin/rm -f '/c d' && /bin/mv '/a'\\''b' '/c d'" with administrator privileges)");
}

TEST_F(LoginItemsTest, AutostartEntriesAndUserUnits) {
    const std::string user = home + "/.config/autostart";
    const std::string system = root / "etc/xdg/autostart";
    // The command is quoted because its path contains a space. The program must come out as the
    // whole quoted part, without the quotes and without `--hidden`.
    root.write("home/.config/autostart/notes.desktop",
               "[Desktop Entry]\nName=Notes\nName[de]=Notizen\nExec=\"/opt/notes/bin/notes app\" --hidden\n");
    root.write("home/.config/autostart/old.desktop.disabled", "[Desktop Entry]\nName=Old\nExec=old\n");
    root.write("home/.config/autostart/hidden.desktop",
               "[Desktop Entry]\nName=Hidden\nExec=/bin/h\nHidden=true\n");
    root.write("etc/xdg/autostart/tracker.desktop", "[Desktop Entry]\nName=Tracker\nExec=tracker-miner\n");
    root.write("etc/xdg/autostart/print.desktop",
               "[Desktop Entry]\nName=Print\nExec=/usr/bin/print-applet\nX-GNOME-Autostart-enabled=false\n");
    // The leading `-` tells systemd to ignore a failing exit status. It is not part of the path
    // and must not show up in the program.
    root.write("home/.config/systemd/user/pipewire.service", "[Service]\nExecStart=-/usr/bin/pipewire\n");
    root.symlink("home/.config/systemd/user/default.target.wants/pipewire.service",
                 home + "/.config/systemd/user/pipewire.service");

    auto list = scanner().scan();
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& r : list)
        got.emplace_back(r.label, r.disabled);
    // Three things mark an entry as off: `Hidden=true`, the `.disabled` ending, and the GNOME key
    // set to false. The unit is listed as on through its link in the `default.target.wants`
    // folder.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"Hidden", true},
                                                              {"Notizen", false},
                                                              {"Old", true},
                                                              {"Print", true},
                                                              {"Tracker", false},
                                                              {"pipewire.service", false}}));
    EXPECT_EQ(find(list, "notes.desktop")->program, "/opt/notes/bin/notes app");
    EXPECT_EQ(find(list, "notes.desktop")->origin, LoginItemOrigin::thirdParty);
    EXPECT_EQ(find(list, "tracker.desktop")->origin,
              LoginItemOrigin::unknown); // relative program, system folder
    EXPECT_EQ(find(list, "pipewire.service")->program, "/usr/bin/pipewire");

    // A system entry is switched off by the user's own copy; the system's file stays as it is.
    const std::string trackerText = test::readFile(system + "/tracker.desktop");
    ASSERT_TRUE(scanner().toggle(*find(list, "tracker.desktop")));
    EXPECT_EQ(test::readFile(system + "/tracker.desktop"), trackerText);
    EXPECT_NE(test::readFile(user + "/tracker.desktop").find("Hidden=true"), std::string::npos);
    list = scanner().scan();
    // The user's copy and the system's file share a name and must be merged into one record; two
    // would show the same entry as both on and off.
    ASSERT_EQ(std::count_if(list.begin(), list.end(), [](auto& r) { return r.label == "Tracker"; }), 1);
    // This record comes from the new scan and carries the disabled state, so the next toggle turns
    // the entry on instead of writing the override again.
    EXPECT_TRUE(find(list, "tracker.desktop")->disabled);
    ASSERT_TRUE(scanner().toggle(*find(list, "tracker.desktop")));
    EXPECT_FALSE(find(scanner().scan(), "tracker.desktop")->disabled);
    // Switched off by its key, a system entry comes back on with the key turned over.
    ASSERT_TRUE(scanner().toggle(*find(list, "print.desktop")));
    EXPECT_FALSE(find(scanner().scan(), "print.desktop")->disabled);

    // User entries and units are renamed like property lists.
    ASSERT_TRUE(scanner().toggle(*find(list, "notes.desktop")));
    EXPECT_TRUE(FSUtil::itemExists(user + "/notes.desktop.disabled"));
    // An entry that is off through its `Hidden` key keeps its file name when switched on, so the
    // next scan still finds it as `hidden.desktop`.
    ASSERT_TRUE(scanner().toggle(*find(list, "hidden.desktop")));
    EXPECT_FALSE(find(scanner().scan(), "hidden.desktop")->disabled);
    ASSERT_TRUE(scanner().toggle(*find(list, "pipewire.service")));
    // The link in the wants folder is what gets renamed, since that link is what starts the unit.
    EXPECT_TRUE(
        FSUtil::itemExists(home + "/.config/systemd/user/default.target.wants/pipewire.service.disabled"));
    // Six toggles were made: the tracker off and on, then print, notes, hidden and pipewire once
    // each.
    EXPECT_EQ(records().size(), 6u);
    // Even the system entries needed no elevation, because the changes go into the user's own
    // folder.
    EXPECT_TRUE(runner->calls().empty());
}

TEST_F(LoginItemsTest, PackagedSystemEntriesBelongToTheSystem) {
    root.write("etc/xdg/autostart/at-spi-dbus-bus.desktop",
               "[Desktop Entry]\nName=AT-SPI D-Bus Bus\nExec=/usr/libexec/at-spi-bus-launcher --launch-immediately\n");
    root.write("etc/xdg/autostart/xdg-user-dirs.desktop",
               "[Desktop Entry]\nName=User folders update\nExec=xdg-user-dirs-update\n");
    root.write("etc/xdg/autostart/by-hand.desktop", "[Desktop Entry]\nName=By hand\nExec=/opt/x/bin/x\n");
    root.write("home/.config/autostart/mine.desktop", "[Desktop Entry]\nName=Mine\nExec=/opt/m/bin/m\n");
    root.file("usr/bin/dpkg-query", 1);
    const std::string system = root / "etc/xdg/autostart";
    runner->answerOthers([&](const ScriptedToolRunner::Call& call) {
        // dpkg-query names the owners it knows and exits 1 for the path it does not.
        return Expected<ShellResult, AppError>(ScriptedToolRunner::exited(
            1, "at-spi2-core: " + system + "/at-spi-dbus-bus.desktop\nxdg-user-dirs:amd64: " + system +
                   "/xdg-user-dirs.desktop\ndpkg-query: no path found matching pattern " + call.args.back() + "\n"));
    });

    const auto list = scanner().scan();
    ASSERT_EQ(runner->calls().size(), 1u); // one query, for the system's entries only
    // The paths are passed together and in name order. `mine.desktop` is absent because it lies in
    // the user's folder.
    EXPECT_EQ(runner->calls()[0].args, (std::vector<std::string>{"-S", system + "/at-spi-dbus-bus.desktop",
                                                                 system + "/by-hand.desktop",
                                                                 system + "/xdg-user-dirs.desktop"}));
    const LoginItemRecord* dirs = find(list, "xdg-user-dirs.desktop");
    ASSERT_NE(dirs, nullptr);
    EXPECT_EQ(dirs->origin, LoginItemOrigin::system);
    // The architecture suffix is dropped, so `xdg-user-dirs:amd64` becomes the plain package name.
    EXPECT_EQ(dirs->package, "xdg-user-dirs");
    EXPECT_NE(dirs->purposeHint().find("xdg-user-dirs"), std::string::npos) << dirs->purposeHint();
    EXPECT_EQ(find(list, "at-spi-dbus-bus.desktop")->origin, LoginItemOrigin::system);
    // No package owns this file, so its program under `/opt` decides and it counts as third party.
    EXPECT_EQ(find(list, "by-hand.desktop")->origin, LoginItemOrigin::thirdParty);
    EXPECT_EQ(find(list, "mine.desktop")->origin, LoginItemOrigin::thirdParty);

    // The system's own entries are not switched off from here.
    ASSERT_TRUE(scanner().toggle(*dirs));
    EXPECT_FALSE(FSUtil::itemExists(home + "/.config/autostart/xdg-user-dirs.desktop"));
}

} // namespace
} // namespace nerul
