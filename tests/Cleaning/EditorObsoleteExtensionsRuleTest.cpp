// The obsolete editor extensions rule: what the editors' ".obsolete" files name, and what they can never
// make the rule offer.

#include "Cleaning/rules/EditorObsoleteExtensionsRule.h"
#include "CleaningFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace nerul;
using namespace nerul::test;

namespace {

// Runs the rule on hand-written ".obsolete" files and compares the paths or names that come out.
// An item needs both a key with the value true and a real folder of that name, large enough,
// directly inside the editor's extensions folder. Most tests prepare the VS Code folder with a
// difficult file and add a plain Cursor folder, so a scan that stopped early would show as a
// missing item. The name check and the parser are also called directly, without a home.
const std::string kCode = ".vscode/extensions/";
const std::string kCursor = ".cursor/extensions/";

// Full paths are used so that an item from a wrong place with a familiar name would be noticed.
// Sorting removes the dependence on listing and key order.
std::vector<std::string> sortedUrls(const std::vector<FileItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items)
        out.push_back(i.url);
    std::sort(out.begin(), out.end());
    return out;
}

// Cursor's extensions folder with one obsolete version, so every case shows the next editor is still read.
void cursorWithOneObsolete(CleaningFixture& f) {
    f.homeFile(kCursor + "acme.tool-1.0.0/main.js", 3000);
    // The newer version is not named in the file, so it must stay out although it has the same
    // size.
    f.homeFile(kCursor + "acme.tool-2.0.0/main.js", 3000);
    // homeFile takes a size and fills the file itself, so real text goes through root.write, whose
    // path starts at the fixture root and needs the "home/" prefix.
    f.root.write("home/" + kCursor + ".obsolete", R"({"acme.tool-1.0.0": true})");
}

} // namespace

TEST(EditorObsoleteExtensionsRule, OffersOnlyTheFoldersMarkedTrue) {
    CleaningFixture f;
    // The folder "nested" has enough bytes but no key, so its presence on disk alone must not make
    // it an item.
    for (const char* ext :
         {"ms-python.python-1.0.0", "ms-python.python-2.0.0", "old.theme-0.1.0", "nested/deep"})
        f.homeFile(kCode + ext + "/package.json", 4000);
    f.homeFile(kCode + "tiny.ext-1.0/package.json", 10);
    // Of the five keys two give items. Version 2.0.0 is marked false, removed.ext-0.9.0 has no
    // folder, and tiny.ext-1.0 holds just 10 bytes.
    f.root.write("home/" + kCode + ".obsolete",
                 R"({"ms-python.python-1.0.0": true, "old.theme-0.1.0": true, "ms-python.python-2.0.0": false,
                     "removed.ext-0.9.0": true, "tiny.ext-1.0": true})");
    cursorWithOneObsolete(f);

    const auto items = f.run(EditorObsoleteExtensionsRule());
    ASSERT_TRUE(items);
    // Sorted, ".cursor" comes before ".vscode", the reverse of the rule's order, which is why the
    // order of editors is checked on the unsorted list.
    EXPECT_EQ(sortedUrls(*items), (std::vector<std::string>{f.homePath(kCursor + "acme.tool-1.0.0"),
                                                            f.homePath(kCode + "ms-python.python-1.0.0"),
                                                            f.homePath(kCode + "old.theme-0.1.0")}));
    // Editors in order: VS Code's items before Cursor's.
    EXPECT_EQ(items->back().owner, "Cursor");
    for (const auto& i : *items) {
        EXPECT_EQ(i.owner, i.url.find("/.cursor/") != std::string::npos ? "Cursor" : "VS Code");
        EXPECT_EQ(i.reason, "Stale extension versions left behind after VS Code and Cursor updates.");
        EXPECT_EQ(i.recovery, "Regenerable");
        EXPECT_EQ(i.tier, RiskTier::regenerable);
        EXPECT_EQ(i.risk, RiskLevel::low);
        EXPECT_EQ(i.cost, RegenerationCost::instant);
        EXPECT_FALSE(i.inUse);
    }

    // With the process table unreadable the shared construction marks the versions as in use.
    f.setProcessTableReadable(false);
    const auto unknown = f.run(EditorObsoleteExtensionsRule());
    ASSERT_TRUE(unknown);
    // The count stays 3: an unknown state marks the versions but does not remove them.
    ASSERT_EQ(unknown->size(), 3u);
    for (const auto& i : *unknown)
        EXPECT_TRUE(i.inUse) << i.url;

    // The stop is requested before the rule starts, so the result does not depend on timing. Three
    // items could be found, yet an error must come back instead of a list.
    std::stop_source stop;
    stop.request_stop();
    const auto cancelled = f.run(EditorObsoleteExtensionsRule(), stop.get_token());
    ASSERT_FALSE(cancelled);
    EXPECT_TRUE(cancelled.error().isCancelled());
}

// Whatever the file says, nothing but a direct child folder of the extensions folder is offered: not the
// folder itself, nothing above or beside it, nothing through a link.
TEST(EditorObsoleteExtensionsRule, HostileKeysNeverLeaveTheExtensionsFolder) {
    CleaningFixture f;
    // The decoys hold 4000 bytes each, so none of them can be missing merely for being too small.
    f.homeFile(kCode + "sub/inner/package.json", 4000);
    f.homeFile(kCode + "real.ext-1.0/package.json", 4000);
    // The key "../settings-backup" would resolve to this folder beside the extensions folder, and
    // "../../Documents/thesis" to the one created next.
    f.homeFile(".vscode/settings-backup/blob", 4000);
    f.homeFile("Documents/thesis/draft.tex", 4000);
    f.homeFile(kCode + "file.ext-1.0", 4000); // a file, not a folder
    // A link whose target text is long enough that the link alone would pass the minimum size.
    std::string longTarget = f.homePath("Documents");
    // Each "/." stays in the same folder but adds two characters, so 600 of them lengthen the
    // target by 1200, past the 1024-byte minimum.
    for (int i = 0; i < 600; ++i)
        longTarget += "/.";
    f.root.symlink("home/" + kCode + "linked.ext-1.0", longTarget + "/thesis");
    f.root.write("home/" + kCode + ".obsolete", R"({
        "": true, ".": true, "..": true, "...": true, "../settings-backup": true, "../../Documents/thesis": true,
        "sub/inner": true, "sub/": true, "/": true, "\u0000": true, "x\u0000/../..": true,
        "linked.ext-1.0": true, "file.ext-1.0": true,
        "real.ext-1.0": true})");
    cursorWithOneObsolete(f);

    const auto items = f.run(EditorObsoleteExtensionsRule());
    ASSERT_TRUE(items);
    // Of the 14 keys just real.ext-1.0 gives an item.
    EXPECT_EQ(sortedUrls(*items), (std::vector<std::string>{f.homePath(kCursor + "acme.tool-1.0.0"),
                                                            f.homePath(kCode + "real.ext-1.0")}));

    struct NameCase {
        std::string name;
        bool single;
    };
    // Two dots in a row refuse a name wherever they stand, as in "a..b", while the single leading
    // dot of ".hidden" passes. The explicit length 3 is needed because a string built from the
    // bare literal would stop at the NUL.
    const NameCase names[] = {
        {"a.b-1.0", true}, {"...x", false}, {"a..b", false},   {"a/b", false},
        {"", false},       {".", false},    {".hidden", true}, {std::string("a\0b", 3), false}};
    for (const auto& c : names)
        EXPECT_EQ(EditorObsoleteExtensionsRule::isSingleChildName(c.name), c.single) << c.name;
}

TEST(EditorObsoleteExtensionsRule, MalformedObsoleteFilesGiveNothing) {
    struct Case {
        const char* what;
        // Puts something at the place of the ".obsolete" file. The path is relative to the fixture
        // root, unlike the absolute ones from homePath.
        std::function<void(CleaningFixture&, const std::string& obsolete)> write;
    };
    const Case cases[] = {
        {"no file", [](CleaningFixture&, const std::string&) {}},
        {"empty file", [](CleaningFixture& f, const std::string& p) { f.root.write(p, ""); }},
        {"invalid JSON",
         [](CleaningFixture& f, const std::string& p) { f.root.write(p, R"({"a.b-1.0": tru)"); }},
        {"an array", [](CleaningFixture& f, const std::string& p) { f.root.write(p, R"(["a.b-1.0"])"); }},
        {"a string", [](CleaningFixture& f, const std::string& p) { f.root.write(p, R"("a.b-1.0")"); }},
        {"values of other types",
         [](CleaningFixture& f, const std::string& p) {
             // Just the boolean true counts. The text "true", the number 1, containers holding
             // true and null must all be refused, although a folder exists for each key.
             f.root.write(p, R"({"a.b-1.0": "true", "c.d-1.0": 1, "e.f-1.0": {"x": true}, "g.h-1.0": [true],
                                "i.j-1.0": null})");
         }},
        {"invalid UTF-8",
         [](CleaningFixture& f, const std::string& p) { f.root.write(p, "{\"a.b-1.0\xff\": true}"); }},
        {"deeply nested",
         [](CleaningFixture& f, const std::string& p) {
             // A parser that calls itself for each level could run out of stack on 200000 nested
             // arrays.
             f.root.write(p, "{\"a.b-1.0\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
         }},
        {"larger than the limit",
         [](CleaningFixture& f, const std::string& p) {
             std::string text = R"({"a.b-1.0": true, "pad": ")";
             // The padding alone fills the limit, and the 26 characters before it and 2 after it
             // put the file 28 bytes over. The text is valid JSON with a true entry, so size is
             // the one reason to refuse it.
             text.append(EditorObsoleteExtensionsRule::maxObsoleteFileSize, 'x');
             f.root.write(p, text + "\"}");
         }},
        {"a folder", [](CleaningFixture& f, const std::string& p) { f.root.dir(p + "/inner"); }},
        {"a named pipe", [](CleaningFixture& f,
                            const std::string& p) { ASSERT_EQ(::mkfifo((f.root / p).c_str(), 0600), 0); }},
    };
    // The pipe has no writer, so a plain blocking open for reading would hang the test instead of
    // failing it.
    for (const auto& c : cases) {
        CleaningFixture f;
        // The folders exist in each case, so an accepted key would show up as an extra item.
        for (const char* ext : {"a.b-1.0", "c.d-1.0", "e.f-1.0", "g.h-1.0", "i.j-1.0"})
            f.homeFile(kCode + ext + "/package.json", 4000);
        c.write(f, "home/" + kCode + ".obsolete");
        cursorWithOneObsolete(f);
        const auto items = f.run(EditorObsoleteExtensionsRule());
        ASSERT_TRUE(items) << c.what;
        EXPECT_EQ(names(*items), std::vector<std::string>{"acme.tool-1.0.0"}) << c.what;
    }
}

TEST(EditorObsoleteExtensionsRule, ObsoleteNamesReadsOnlyTopLevelTrue) {
    using V = std::vector<std::string>;
    // Takes its argument by value and sorts the copy, since the order of the returned names is not
    // part of the check.
    auto sorted = [](V v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    // The true values inside "c" and "e" are not at the top level and do not count. "f" stands
    // after them, so the reader has to find its way back to the top level.
    EXPECT_EQ(sorted(EditorObsoleteExtensionsRule::obsoleteNames(
                  R"({"a": true, "b": false, "c": {"d": true}, "e": [[[true]]], "f": true})")),
              (V{"a", "f"}));
    // A deeply nested value beside the entries neither fails nor hides them.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(EditorObsoleteExtensionsRule::obsoleteNames(R"({"a": true, "x": )" + deep + "}"), V{"a"});
    // Names are read from an object, so an array at the top gives none, even when it is deeply
    // nested.
    EXPECT_TRUE(EditorObsoleteExtensionsRule::obsoleteNames("[" + deep + "]").empty());
    EXPECT_TRUE(EditorObsoleteExtensionsRule::obsoleteNames("").empty());
}
