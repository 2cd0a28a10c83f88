// The software page's rules by table: the start tab, search and order of the inventory (collation and case
// folding in the interface language), size and age texts, the outcome of an uninstall run, running
// applications, the merge of update sources, leftovers and login-item controls, the banner's texts.

#include "App/Software/SoftwarePageRules.h"
#include "Core/SettingsKeys.h"
#include "Core/L10n.h"
#include "Core/SettingsStore.h"
#include "SoftwareTestSupport.h"
#include "EnglishStore.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace nerul;
using namespace nerul::test;
using namespace nerul::SoftwarePageRules;

namespace {
// Checks the page's rules as plain functions, without a window, an engine or background work: most
// tests pass a table of inputs and compare the results exactly. Dates are measured from this one
// fixed instant, so the age checks do not depend on the day they run. Functions that order records
// return positions in the list they were given, and the tests turn these into names before
// comparing. Texts are compared in English, and a test that switches the language for a while sets
// it back before it ends.
const Date now = dateFromSeconds(1'800'000'000.0);
// Accepts fractions and negative numbers: 0.5 is twelve hours before now, and -2 is two days in
// the future.
Date daysAgo(double d) {
    return dateFromSeconds(1'800'000'000.0 - d * 86400.0);
}
// Turns positions into names, so an expected order can be written as it would read on the page.
// Each position must be valid for the list passed in.
std::vector<std::string> shown(const std::vector<AppRecord>& apps, const std::vector<int>& order) {
    std::vector<std::string> out;
    for (int i : order)
        out.push_back(apps[size_t(i)].name);
    return out;
}
CleanResult::SkipEntry entry(std::string label, std::string reason) {
    return {std::move(label), std::move(reason)};
}
} // namespace

// The slots share one thing only, the language store. After a failed check a slot returns early
// and does not reach the line that sets English again, so later text failures may merely follow
// from an earlier one.
class SoftwarePageRulesTest : public QObject {
    Q_OBJECT

    test::EnglishStore language_;

private slots:
    // The value has to match exactly, including capitals. An unknown value, or a -stab with
    // nothing after it, falls back to the applications tab, and with two -stab arguments the first
    // one counts.
    void startTabFollowsTheFirstStabArgument() {
        const std::vector<std::pair<std::vector<std::string>, Tab>> cases{
            {{"dovrek"}, Tab::apps},
            {{"dovrek", "-stab", "updates"}, Tab::updates},
            {{"dovrek", "-stab", "loginItems"}, Tab::loginItems},
            {{"dovrek", "-stab", "leftovers"}, Tab::leftovers},
            {{"dovrek", "-stab", "Updates"}, Tab::apps},
            {{"dovrek", "-stab", "other"}, Tab::apps},
            {{"dovrek", "-stab"}, Tab::apps},
            {{"dovrek", "-stab", "updates", "-stab", "leftovers"}, Tab::updates},
        };
        for (const auto& [args, tab] : cases)
            QCOMPARE(startTab(args), tab);
    }

    // The search text is looked for inside both name and identifier. Two spaces find only the name
    // that contains two in a row, because "Photo Viewer" has just one. "STRASSE" finds "Straße"
    // because full folding turns ß into ss, which lower-casing alone would not do.
    void searchFoldsCaseAndMatchesIdentifiers() {
        const std::vector<AppRecord> apps{app("org.example.Viewer", "Photo Viewer"), app("com.acme.Two", "Two  Spaces"),
                                          app("de.strasse.Map", "Straße"), app("net.other.Tool", "Tool")};
        // The index is built for one list and one locale. The same list is passed again with each
        // query, and the numbers returned are positions in it.
        const AppIndex index(apps, "en_US");
        const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
            {"", {"Photo Viewer", "Straße", "Tool", "Two  Spaces"}},
            {"PHOTO", {"Photo Viewer"}},
            {"org.example", {"Photo Viewer"}}, // only in the identifier
            {"  ", {"Two  Spaces"}},            // not trimmed
            {"STRASSE", {"Straße"}},            // full case folding
            {"nothing", {}},
        };
        for (const auto& [search, expected] : cases)
            QCOMPARE(shown(apps, index.filterAndSort(search, SortKey::name, apps, {})), expected);
    }

    void orderByNameSizeAndLastUse() {
        // alpha and zeta share the size 10 to force a tie, and zeta and Zeta differ only in their
        // first letter's case.
        auto a = app("x.alpha", "alpha", 10), b = app("x.Beta", "Beta", 30), z = app("x.zeta", "zeta", 10),
             Z = app("x.Zeta", "Zeta", 5);
        b.lastUsed = daysAgo(3);
        z.lastUsed = daysAgo(1);
        // Neither by name nor by size, so an order that came out right by accident would show. It
        // also puts zeta ahead of alpha, which decides their tie in the size order.
        const std::vector<AppRecord> apps{z, Z, b, a};
        const AppIndex index(apps, "en_US");
        // Collation compares letters before case, so alpha comes before Beta. Where only case
        // differs, the small letter goes first.
        QCOMPARE(shown(apps, index.filterAndSort("", SortKey::name, apps, {})),
                 (std::vector<std::string>{"alpha", "Beta", "zeta", "Zeta"}));
        // Undated records come last, among themselves in plain order (capitals first).
        QCOMPARE(shown(apps, index.filterAndSort("", SortKey::lastUsed, apps, {})),
                 (std::vector<std::string>{"zeta", "Beta", "Zeta", "alpha"}));
        // Largest first, equal sizes keep their inventory order, a cached size wins over the record's.
        QCOMPARE(shown(apps, index.filterAndSort("", SortKey::size, apps, {})),
                 (std::vector<std::string>{"Beta", "zeta", "alpha", "Zeta"}));
        // With the cached sizes the values are Zeta 50, zeta 10, alpha 10 and Beta 1. Beta drops
        // from first to last although its record still says 30, and the two without a cached size
        // keep their own.
        QCOMPARE(shown(apps, index.filterAndSort("", SortKey::size, apps, {{"x.Zeta", 50}, {"x.Beta", 1}})),
                 (std::vector<std::string>{"Zeta", "zeta", "alpha", "Beta"}));
    }

    // The locale belongs to the index and not to the query, so a change of language needs a new
    // index. In German "Öl" is compared as "Ol" and lands after "Oboe", b coming before l.
    void collationFollowsTheLanguage() {
        // Swedish puts "ö" after "z"; German sorts it with "o".
        const std::vector<AppRecord> apps{app("a.1", "Öl"), app("a.2", "Zebra"), app("a.3", "Oboe")};
        QCOMPARE(shown(apps, AppIndex(apps, "de_DE").filterAndSort("", SortKey::name, apps, {})),
                 (std::vector<std::string>{"Oboe", "Öl", "Zebra"}));
        QCOMPARE(shown(apps, AppIndex(apps, "sv_SE").filterAndSort("", SortKey::name, apps, {})),
                 (std::vector<std::string>{"Oboe", "Zebra", "Öl"}));
    }

    void sizeAndAgeTexts() {
        // The two functions treat zero differently. As an application's size it means unknown and
        // shows a dash, whereas as an amount of bytes it is a real value; negative amounts are
        // shown as zero.
        QCOMPARE(sizeText(0), std::string("—"));
        QCOMPARE(byteText(0), std::string("0 KB"));
        QCOMPARE(byteText(-5), std::string("0 KB"));
        QVERIFY(sizeText(1'500'000) != "—");
        // The edges matter here: exactly one day is no longer recent, exactly seven days is
        // already tertiary, and exactly 180 days is not yet stale while 180.01 is. A date in the
        // future counts as recent, and a missing one is tertiary.
        const std::vector<std::pair<std::optional<Date>, AgeTone>> tones{
            {std::nullopt, AgeTone::tertiary}, {daysAgo(-2), AgeTone::recent},  {daysAgo(0.5), AgeTone::recent},
            {daysAgo(1), AgeTone::secondary},  {daysAgo(7), AgeTone::tertiary}, {daysAgo(180), AgeTone::tertiary},
            {daysAgo(180.01), AgeTone::stale},
        };
        for (const auto& [date, tone] : tones)
            QCOMPARE(lastUsedTone(date, now), tone);
        // Rounds to the nearest whole number with halves going up: 12.5 becomes 13, and 0.8 / 3 =
        // 0.2667 becomes 27.
        QCOMPARE(percent(0.125), 13LL);
        QCOMPARE(percent(0.5), 50LL);
        QCOMPARE(percent(0.8 / 3), 27LL);
    }

    void packageApplicationsNameEveryPackageCounted() {
        auto vim = app("vim", "Vim", 0, AppSource::systemPackage);
        // The package that gives the record its name is only one of the two whose sizes count. The
        // note must therefore list both and not just this one.
        vim.packageName = "vim-common";
        vim.packages = {{"vim", 3650 * 1024}, {"vim-common", 245 * 1024}};
        auto unsized = app("org.gnome.Maps", "Maps", 0, AppSource::systemPackage);
        unsized.packageName = "gnome-maps";
        // A package without a known size still gets its row, with a dash in place of the size.
        unsized.packages = {{"gnome-maps", std::nullopt}};
        auto older = app("org.gnome.Calculator", "Calculator", 0, AppSource::systemPackage);
        older.packageName = "gnome-calculator"; // a record that lists no packages names its own
        auto local = app("draw", "Draw");
        // Packages are listed here on purpose: for a local application neither rows nor a note may
        // appear, so the source decides and not the list.
        local.packages = {{"draw", 10}};
        struct Case {
            AppRecord app;
            std::vector<PackageRow> rows;
            std::string note;
        };
        const std::string managed = "Installed by the system's package manager: ";
        const std::vector<Case> cases{
            {vim,
             {{"vim", byteText(3650 * 1024)}, {"vim-common", byteText(245 * 1024)}},
             managed + "vim, vim-common. Remove it with the package manager."},
            {unsized, {{"gnome-maps", "—"}}, managed + "gnome-maps. Remove it with the package manager."},
            {older, {}, managed + "gnome-calculator. Remove it with the package manager."},
            {local, {}, ""},
        };
        for (const auto& c : cases) {
            QVERIFY2(packageRows(c.app) == c.rows, c.app.id.c_str());
            QCOMPARE(packageNote(c.app), c.note);
        }
        // Sizes are shown in decimal units: 3650 × 1024 = 3,737,600 bytes, which rounds to 3.7 MB.
        QCOMPARE(byteText(3650 * 1024), std::string("3.7 MB"));
    }

    // Success depends on the application itself having gone, not on everything having gone. Data
    // that was skipped is accepted without a message, while a skipped or changed bundle makes the
    // run a refusal even if other items were removed.
    void uninstallCountsAsSuccessOnlyWhenTheApplicationLeft() {
        const auto sketch = app("org.sketch.Pad", "Sketchpad");
        const auto plan = planFor(sketch, {10});
        struct Case {
            const char* what;
            CleanResult result;
            UninstallOutcome expected;
        };
        CleanResult moved;
        moved.removedCount = 2;
        // One item removed and only a cache left behind: this still counts as success.
        CleanResult dataSkipped;
        dataSkipped.removedCount = 1;
        dataSkipped.skipped = {entry("cache0", "in use")};
        CleanResult bundleSkipped;
        bundleSkipped.removedCount = 1;
        bundleSkipped.skipped = {entry("Sketchpad.app", "in use")};
        // A bundle that changed before its turn was left in place, so it is treated like a skipped
        // one and its reason appears in the same sentence.
        CleanResult bundleChanged;
        bundleChanged.removedCount = 1;
        bundleChanged.changedBeforeExecution = {entry("Sketchpad.app", "changed")};
        // Neither label is the bundle's, yet with nothing removed the run cannot be a success.
        // Both reasons are joined with a comma.
        CleanResult twoSkipped;
        twoSkipped.skipped = {entry("a", "r1"), entry("b", "r2")};
        // Nothing removed and nothing reported still has to be a refusal. The sentence then ends
        // after the colon, as there is no reason to add.
        CleanResult nothing;
        // A real failure changes the opening words to "Could not uninstall". Its reasons come
        // first, and those of skipped items are added after them.
        CleanResult failed;
        failed.removedCount = 1;
        failed.failed = {entry("Sketchpad.app", "denied")};
        failed.skipped = {entry("c", "in use")};
        const std::vector<Case> cases{
            {"all moved", moved, {true, {}}},
            {"data skipped, bundle moved", dataSkipped, {true, {}}},
            {"bundle skipped",
             bundleSkipped,
             {false, "Sketchpad cannot be uninstalled yet: Sketchpad.app: in use"}},
            {"bundle changed",
             bundleChanged,
             {false, "Sketchpad cannot be uninstalled yet: Sketchpad.app: changed"}},
            {"only skipped", twoSkipped, {false, "Sketchpad cannot be uninstalled yet: a: r1, b: r2"}},
            {"nothing moved", nothing, {false, "Sketchpad cannot be uninstalled yet: "}},
            {"failed", failed, {false, "Could not uninstall Sketchpad: Sketchpad.app: denied, c: in use"}},
        };
        for (const auto& c : cases) {
            const auto got = uninstallOutcome(plan, c.result);
            QVERIFY2(got == c.expected, (std::string(c.what) + ": " + got.message).c_str());
        }
    }

    // The result is the position of the matching process, or nothing. In the first case a process
    // earlier in the list matches by name, but the later one has the identifier and wins, so
    // identifiers are tried over the whole list first.
    void runningApplicationsMatchByIdentifierFirstAndNeverByPartOfAName() {
        const auto editor = app("org.example.Editor", "Editor");
        auto r = [](std::int32_t pid, std::optional<std::string> id, std::string name, std::optional<std::string> exe) {
            return RunningApplication{pid, std::move(id), std::move(name), std::move(exe), {}};
        };
        // A path matches if it is the bundle or lies inside it: "Editor.app/Contents/MacOS/main"
        // does, while "Editor.apprun" merely begins with the same letters. Names are compared
        // whole and without regard to case, so "EDITOR" matches and "Editor Helper" does not. An
        // identifier that only starts alike is refused too.
        const std::vector<std::pair<std::vector<RunningApplication>, std::optional<std::size_t>>> cases{
            {{r(1, std::nullopt, "editor", std::nullopt), r(2, "org.example.Editor", "Other", std::nullopt)}, 1},
            {{r(1, std::nullopt, "x", "/opt/apps/Editor.app/Contents/MacOS/main")}, 0},
            {{r(1, std::nullopt, "x", "/opt/apps/Editor.app")}, 0},
            {{r(1, std::nullopt, "x", "/opt/apps/Editor.apprun")}, std::nullopt},
            {{r(1, std::nullopt, "EDITOR", std::nullopt)}, 0},
            {{r(1, std::nullopt, "Editor Helper", std::nullopt), r(2, "org.example.EditorPlus", "Ed", std::nullopt)},
             std::nullopt},
            {{}, std::nullopt},
        };
        for (const auto& [running, expected] : cases)
            QCOMPARE(matchRunning(running, editor), expected);
    }

    void updatesMergeFeedsCasksAndDesktopSources() {
        // Each record tests one way in: this one finds its cask through its name, the next through
        // its identifier, and Zeta is offered by three sources at once.
        auto chrome = app("com.google.Chrome", "Google Chrome", 0, AppSource::homebrew);
        chrome.version = "119";
        auto byId = app("org.tool.ById", "Tool", 0, AppSource::homebrew);
        auto both = app("com.Zeta", "Zeta", 0, AppSource::homebrew);
        auto store = app("com.store.App", "Store App", 0, AppSource::appStore);
        const auto apps = std::vector<AppRecord>{chrome, byId, both, store};
        const auto candidates = updateCandidates(apps);
        QCOMPARE(candidates.size(), std::size_t(3)); // the App Store's are never examined
        // The first value of a pair is the installed version. It is empty for google-chrome, so
        // the result falls back on the record's own 119. The store-app entry would fit the App
        // Store application and must still produce no row.
        const HomebrewUpdateProvider::CaskMap casks{{"google-chrome", {"", "120"}},
                                                    {"org.tool.ById", {"1.0", "2.0"}},
                                                    {"zeta", {"1", "9"}},
                                                    {"store-app", {"1", "2"}}};
        // Zeta is offered as 3 by its feed, 9 by Homebrew and 4 by the desktop source. One row
        // survives and it is the feed's, so the source decides and not the higher version.
        const std::vector<UpdateInfo> feeds{{"com.Zeta", "1", "3", AppSource::sparkle, {}}};
        const std::vector<UpdateInfo> desktop{{"org.flat.Pak", "1", "2", AppSource::flatpak, {}},
                                              {"com.Zeta", "1", "4", AppSource::systemPackage, {}}};
        const auto merged = mergeUpdates(candidates, casks, feeds, desktop);
        // Ordered by identifier in plain character order, where capitals come before small
        // letters; hence com.Zeta stands before com.google.Chrome. The Flatpak row is kept
        // although no record in the inventory has its identifier.
        const std::vector<UpdateInfo> expected{
            {"com.Zeta", "1", "3", AppSource::sparkle, {}},
            {"com.google.Chrome", "119", "120", AppSource::homebrew, {}},
            {"org.flat.Pak", "1", "2", AppSource::flatpak, {}},
            {"org.tool.ById", "1.0", "2.0", AppSource::homebrew, {}},
        };
        QVERIFY(merged == expected);
        // Lower case, with hyphens for spaces. The cask lookup by name depends on this form.
        QCOMPARE(caskKey("Photo Tool Pro"), std::string("photo-tool-pro"));
    }

    // The panel is compared as text keys and symbols, not as translated text. Sources appear in
    // the fixed order Homebrew, feeds, Flatpak, apt, and before a check has been made none is
    // named even if all four are available.
    void theUpdatePanelNamesOnlyTheSourcesChecked() {
        const UpdateSourceLabel homebrew{"sw.upToDate.scopeHomebrew", "cup.and.saucer"};
        const UpdateSourceLabel feeds{"sw.upToDate.scopeSparkle", "sparkles"};
        const UpdateSourceLabel flatpak{"sw.source.flatpak", "shippingbox"};
        const UpdateSourceLabel apt{"sw.source.package", "square.grid.2x2"};
        struct Case {
            bool done;
            UpdateSources checked;
            UpdatePanel panel;
        };
        const std::string title = "sw.upToDate", detail = "sw.upToDate.detail";
        const std::vector<Case> cases{
            // Nothing checked yet: no source is named, whatever the machine has.
            {false, {true, true, true, true}, {"sw.updates.notChecked", "", {}}},
            // A Debian machine without brew, Flatpak or feeds.
            {true, {.apt = true}, {title, detail, {apt}}},
            {true, {.flatpak = true, .apt = true}, {title, detail, {flatpak, apt}}},
            {true, {.homebrew = true}, {title, detail, {homebrew}}},
            {true, {.feeds = true}, {title, detail, {feeds}}},
            {true, {true, true, true, true}, {title, detail, {homebrew, feeds, flatpak, apt}}},
            // Nothing to consult: not "up to date".
            {true, {}, {"sw.updates.noSources", "sw.updates.noSources.detail", {}}},
        };
        for (const auto& c : cases)
            QVERIFY(updatePanel(c.done, c.checked) == c.panel);
        // No text claims a source it does not name.
        const std::string note = L10n::tr("sw.upToDate.detail");
        // This sentence appears with whichever sources were checked, so a tool named in it would
        // be wrong wherever that tool was not consulted.
        for (const char* tool : {"Homebrew", "Flatpak", "apt", "feed"})
            QVERIFY2(note.find(tool) == std::string::npos, tool);
    }

    void leftoverConfirmationOrderAndDisplay() {
        // The limit of 0.9 is itself included. A confidence that is not a number must not count as
        // confirmed, since being confirmed is what preselects an item for cleaning.
        QVERIFY(isConfirmed(0.9));
        QVERIFY(!isConfirmed(0.8999));
        QVERIFY(!isConfirmed(std::numeric_limits<double>::quiet_NaN()));
        const std::vector<ResidualItem> items{leftover("a", 5, 1), leftover("b", 9, 1), leftover("c", 5, 1),
                                              leftover("d", 1, 1)};
        // Items a and c are both 5 bytes and keep their given order in both directions. The
        // ascending order is therefore not the descending one reversed, which would be 3, 2, 0, 1.
        QCOMPARE(leftoverOrder(items, true), (std::vector<int>{1, 0, 2, 3}));
        QCOMPARE(leftoverOrder(items, false), (std::vector<int>{3, 0, 2, 1}));
        QCOMPARE(kindDisplay(ResidualKind::savedState).symbol, std::string("clock.arrow.circlepath"));
        QCOMPARE(kindDisplay(ResidualKind::savedState).label, std::string("savedState"));
        QCOMPARE(kindDisplay(ResidualKind::preferences).label, std::string("Preferences"));
        QCOMPARE(riskDisplay(ResidualKind::savedState).tone, std::string("medium"));
        QCOMPARE(riskDisplay(ResidualKind::caches).labelKey, std::string("sw.residual.risk.safe"));
        QCOMPARE(riskDisplay(ResidualKind::logs).impactKey, std::string("sw.residual.impact.safe"));
        QCOMPARE(riskDisplay(ResidualKind::preferences).tone, std::string("low"));
        QCOMPARE(leftoverFailureText(5), std::string("Leftovers that could not be cleaned: 5"));
    }

    // A run with neither skips nor failures gives no notice, whatever was removed. Items that were
    // skipped and items that changed beforehand are counted together, so two and one make "3 items
    // skipped", and each reason is listed.
    void aLeftoverRunSaysWhatBecameOfItsItems() {
        struct Case {
            const char* what;
            int removed;
            // A changed item is kept apart from a skipped one in the result, although the notice
            // treats both alike.
            std::vector<CleanResult::SkipEntry> skipped, changed, failed;
            std::optional<LeftoverRunNotice> expected;
        };
        const auto inUse = entry("org.gone.Player", "Currently in use by another process.");
        const auto gone = entry("org.gone.Notes", "This item no longer exists.");
        const auto moved = entry("org.gone.Paint", "org.gone.Paint changed before execution.");
        const auto broken = entry("org.gone.Tool", "Operation failed: no trash");
        const Case cases[] = {
            {"every item went", 3, {}, {}, {}, std::nullopt},
            {"nothing to do", 0, {}, {}, {}, std::nullopt},
            {"only skipped: no failure, each with its reason",
             0,
             {inUse, gone},
             {moved},
             {},
             LeftoverRunNotice{
                 "3 items skipped",
                 "org.gone.Player: Currently in use by another process., org.gone.Notes: This item no "
                 "longer exists., org.gone.Paint: org.gone.Paint changed before execution."}},
            {"some went, one skipped",
             2,
             {inUse},
             {},
             {},
             LeftoverRunNotice{"1 item skipped", "org.gone.Player: Currently in use by another process."}},
            {"a failure, nothing else",
             0,
             {},
             {},
             {broken},
             LeftoverRunNotice{std::nullopt, "Leftovers that could not be cleaned: 1"}},
            {"failures beside skips",
             1,
             {inUse},
             {},
             {broken, broken},
             LeftoverRunNotice{std::nullopt, "Leftovers that could not be cleaned: 2 \u00b7 1 item skipped"}},
        };
        // With a failure there is no title: the message gives the number of failures and adds the
        // number of skipped items after a middle dot, leaving out their reasons.
        for (const auto& c : cases) {
            CleanResult r;
            r.removedCount = c.removed;
            r.skipped = c.skipped;
            r.changedBeforeExecution = c.changed;
            r.failed = c.failed;
            const auto got = leftoverRunNotice(r);
            QVERIFY2(got == c.expected, c.what);
        }
    }

    void theEmptyLeftoversTabSaysWhereItLooked() {
        // The home folder is shortened only at a whole path component, so /home/user2 is not taken
        // for something inside /home/u. A home of "/" shortens nothing, as otherwise every
        // absolute path would begin with a tilde.
        QCOMPARE(homeRelative("/home/u/.cache", "/home/u"), std::string("~/.cache"));
        QCOMPARE(homeRelative("/home/u", "/home/u"), std::string("~"));
        QCOMPARE(homeRelative("/home/user2/.cache", "/home/u"), std::string("/home/user2/.cache"));
        QCOMPARE(homeRelative("/srv/cache", "/home/u"), std::string("/srv/cache"));
        QCOMPARE(homeRelative("/srv/cache", "/"), std::string("/srv/cache"));
        // Each place held together by word joiners (U+2060), which draw nothing.
        const auto read = [](std::string text) {
            // The joiner takes three bytes in UTF-8, hence the 3. The search starts over after
            // each removal until none is left.
            for (auto at = text.find("\u2060"); at != std::string::npos; at = text.find("\u2060"))
                text.erase(at, 3);
            return text;
        };
        // Without places to name there is no sentence at all, rather than one that ends in the
        // middle.
        QCOMPARE(leftoversEmptyText({}), std::string());
        const std::string english = leftoversEmptyText({"~/.config", "~/.var/app", "/srv/cache"});
        QCOMPARE(read(english),
                 std::string("Nothing older than 30 days is left from removed apps in ~/.config, "
                             "~/.var/app, /srv/cache."));
        // Joiners stand on both sides of the slash and the dot, which keeps a line from breaking
        // inside a path. Code that compares or copies this text has to remove them first.
        QVERIFY(english.find("~\u2060/\u2060.\u2060c") != std::string::npos);
        Settings::appLanguage.set(*language_, "ja");
        // In Japanese the places open the sentence, so they have to be inserted into the
        // translation and cannot simply be added at the end.
        QCOMPARE(read(leftoversEmptyText({"~/.cache"})),
                 std::string("~/.cache に、削除したアプリの 30 日より古いデータは残っていません。"));
        Settings::appLanguage.set(*language_, "en");
    }

    void loginItemControls() {
        auto item = [](LoginItemOrigin o, LoginItemKind k, bool disabled) {
            LoginItemRecord r;
            r.origin = o;
            r.kind = k;
            r.disabled = disabled;
            return r;
        };
        // The rules apply in order: a system item is read-only first of all, even when it is also
        // a disabled background item. Next comes the background kind, then the disabled state, and
        // what remains gets a switch. An unknown origin is handled like a third party's.
        QCOMPARE(loginControl(item(LoginItemOrigin::system, LoginItemKind::backgroundItem, true)),
                 std::string("readonlySystem"));
        QCOMPARE(loginControl(item(LoginItemOrigin::thirdParty, LoginItemKind::backgroundItem, false)),
                 std::string("readonlyBackground"));
        QCOMPARE(loginControl(item(LoginItemOrigin::unknown, LoginItemKind::launchAgent, true)), std::string("restore"));
        QCOMPARE(loginControl(item(LoginItemOrigin::thirdParty, LoginItemKind::loginItem, false)),
                 std::string("switch"));

        // Switched off, a login item or agent shows Restore; its note says that this button brings it
        // back, in every language that has the note.
        for (const auto kind : {LoginItemKind::loginItem, LoginItemKind::launchAgent}) {
            auto off = item(LoginItemOrigin::thirdParty, kind, true);
            off.label = "com.vendor.Sync";
            QCOMPARE(loginControl(off), std::string("restore"));
            // The note is compared with the button's own text in the same language, so changing
            // the word on the button without changing the note fails here.
            for (const char* language : {"en", "zh-Hans", "ja"}) {
                Settings::appLanguage.set(*language_, language);
                const std::string note = off.impactAdvice();
                QVERIFY2(note.find(L10n::tr("sw.login.restore")) != std::string::npos, note.c_str());
                // The item's label has to show through in the note, so that the advice says which
                // program it is about.
                QVERIFY2(note.find("vendor") != std::string::npos, note.c_str());
            }
            Settings::appLanguage.set(*language_, "en");
        }
    }

    void bannerTexts() {
        // With a name the title speaks of that application; without one it stays general, as for
        // an operation that concerns no single application.
        QCOMPARE(bannerTitle(std::string("Editor")), std::string("Editor cannot be uninstalled yet"));
        QCOMPARE(bannerTitle(std::nullopt), std::string("Operation failed"));
        // Without a PID the given message passes through unchanged. With one the message is
        // replaced by advice to quit or force-quit, and the original "m" does not appear.
        QCOMPARE(bannerMessage("Editor", std::nullopt, "m"), std::string("m"));
        QCOMPARE(bannerMessage("Editor", 4242, "m"),
                 std::string(
                     "Editor is in use by another process (PID 4242). Quit the app first, or force-quit the "
                     "process and try again."));
        // In Chinese the texts read exactly as they always have.
        Settings::appLanguage.set(*language_, "zh-Hans");
        QCOMPARE(bannerTitle(std::string("Editor")), std::string("Editor 暂无法卸载"));
        QCOMPARE(bannerMessage("Editor", 4242, "m"),
                 std::string("Editor 正被其它进程使用中 (PID 4242)。请先退出该应用，或强制结束进程后重试。"));
        QCOMPARE(leftoverFailureText(5), std::string("5 个残留清理失败"));
        // Back to English, because a later slot using the same store would compare its texts in
        // that language.
        Settings::appLanguage.set(*language_, "en");
    }
};

QTEST_GUILESS_MAIN(SoftwarePageRulesTest)
#include "tst_SoftwarePageRules.moc"
