/*
 * Checks which paths the registry calls protected, for what reason, and how the user's own list is
 * decoded and canonicalized. Mostly tables of path and expected answer run in one loop, going from
 * the bare prefix test, through the built-in reasons and dependency folders, to the stored list.
 * The built-in cases use a made-up home and plain strings, while the last test needs real folders
 * and a link because it resolves entries on disk. Stored lists pass through a SettingsStore, which
 * has to be filled before the registry reads it.
 */
#include "Safety/ProtectedPathRegistry.h"
#include "Core/SettingsKeys.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;
namespace Registry = ProtectedPathRegistry;

namespace {
// The made-up home given to isProtected. The rows with "/USERS/A" are this text in another case,
// so changing it here means changing them too.
const std::string h = "/Users/a";

// Stores the text as bytes without parsing it, so malformed JSON reaches the registry's decoder
// just as valid JSON does.
void setUserList(SettingsStore& s, const std::string& json) {
    Settings::userProtectedPaths.storeValue(s, SettingsStore::dataForm({json.begin(), json.end()}));
}
} // namespace

TEST(ProtectedPathRegistry, IsUnderHonoursTheExceptionTable) {
    struct Case {
        const char* path;
        const char* root;
        bool under;
    };
    // A match ends at a component border: "/variable" merely shares letters with "/var".
    // Exceptions belong to one root, not to the path: "/private/var/folders/x" is excepted under
    // "/private" yet still counts under "/private/var". The root "/" covers itself and nothing
    // below it.
    const Case cases[] = {
        {"/var", "/var", true},
        {"/var/log/x", "/var", true},
        {"/var/folders/ab/T/x", "/var", false},
        {"/var/folders", "/var", false},
        {"/var//folders/x", "/var", false}, // empty pieces are dropped before the first one is taken
        {"/variable", "/var", false},
        {"/private/var/folders/x", "/private", false},
        {"/private/tmp/x", "/private", false},
        {"/private/etc/hosts", "/private", false},
        {"/private/other", "/private", true},
        {"/private/var/folders/x", "/private/var", true},
        {"/Library/Caches/com.apple", "/Library/Caches/com.apple", true},
        {"/Library/Caches/com.apple/x", "/Library/Caches/com.apple", true},
        {"/Library/Caches/com.apple.Safari", "/Library/Caches/com.apple", false},
        {"/anything", "/", false},
        {"/", "/", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Registry::isUnder(c.path, c.root), c.under) << c.path << " under " << c.root;
}

TEST(ProtectedPathRegistry, ProtectionReasonsInOrder) {
    using R = ProtectReason;
    // An empty reason means that no rule protects the path.
    struct Case {
        std::string path;
        std::optional<R> reason;
    };
    // One excepted root does not end the search. "/private/var/folders/x" is let through by
    // "/private" but caught by "/private/var", so it is a system path; "/private/tmp/x" has no
    // second root to catch it and ends with no reason.
    const Case cases[] = {
        {"/", R::systemPath},
        {"/var/log/x", R::systemPath},
        {"/var/folders/ab/T/x", std::nullopt},
        {"/private/var/folders/x", R::systemPath},
        {"/private/tmp/x", std::nullopt},
        {"/usr", R::systemPath},
        {"/usrlocal", std::nullopt},
        {"/Library/Caches/com.apple/x", R::systemPath},
        {"/Library/Caches/com.apple.Safari", std::nullopt},
        {"/Library/Caches/x", std::nullopt},
        {h + "/Library/Mail/V10/x", R::sensitiveCategory},
        {h + "/Mail", R::sensitiveCategory},
        {h + "/Documents/Mail", std::nullopt},
        {h + "/Library/Keychains/login.keychain", R::sensitiveCategory}, // the plural is the real folder
        {h + "/.ssh/id_ed25519", R::sensitiveCategory},                  // defaults below the home
        {h + "/.local/share/keyrings/login.keyring", R::sensitiveCategory},
        {h + "/Keychain/x", R::sensitiveCategory},
        {h + "/Library/mail/x", std::nullopt}, // categories compare case-sensitively
        {h + "/Time Machine", R::sensitiveCategory},
        {h + "/.Codex/Sessions/x", R::aiSession},
        {"/USERS/A/.codex/sessions/x", R::aiSession}, // the AI tests ignore case on the home path too
        {"/USERS/A/Mail", std::nullopt},
        {h + "/.claude/projects/p/chat.jsonl", R::aiSession},
        {h + "/.claude/tmp/plans/x", R::aiSession},
        {h + "/.claude/tmp/x", std::nullopt},
        {h + "/.codex-old/skills/x", R::aiSession}, // the tool root is a plain prefix
        {h + "/plans/.codex/x", std::nullopt},      // a marker outside every tool root
        {h + "/Library/Application Support/Code/CachedExtensions/sessions", R::aiSession},
        {h + "/.ollama/models/blobs/sha", R::model},
        {h + "/Library/Application Support/lm studio/models/x", R::model},
        {h + "/.cache/huggingface/hub", R::model},
        {h + "/.ollama/logs/x", std::nullopt},
        {"/Users/b/.ollama/models/x", std::nullopt}, // another user's home
        {h + "/Library/Caches/com.example", std::nullopt},
    };
    // The user list is passed empty, so each reason here can come only from the built-in rules.
    for (const auto& c : cases)
        EXPECT_EQ(Registry::isProtected(c.path, h, std::vector<std::string>{}), c.reason) << c.path;
    // The marker may also stand above the tool root, in the home path itself.
    EXPECT_TRUE(Registry::isAISessionPath("/home/Plans/.codex/x", "/home/Plans"));
}

// No home is passed: a folder name counts wherever it stands in the path, even inside a cache
// folder.
TEST(ProtectedPathRegistry, DependencyFoldersMatchWholeComponentsCaseSensitively) {
    const std::pair<std::string, bool> cases[] = {
        {h + "/Projects/app/node_modules/pkg", true},
        {h + "/Projects/app/Node_Modules/pkg", false},
        {h + "/Library/Caches/x/Pods", true},
        {h + "/p/venv", true},
        {h + "/p/.venv/lib", true},
        {h + "/p/vendor/x", true},
        {h + "/p/Vendor/x", false},
        {h + "/p/vendored/x", false},
        {h + "/p/my-node_modules", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Registry::isDependencyDir(path), expected) << path;
}

TEST(ProtectedPathRegistry, UserListDecoding) {
    SettingsStore s;
    EXPECT_TRUE(Registry::userProtectedPaths(s).empty()); // absent

    // Text that is not an array of strings decodes to an empty list. One wrong element voids the
    // whole array: ["/x", 3] gives nothing, not "/x".
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {R"(["/Users/a/Projects","/Volumes/Work"])", {"/Users/a/Projects", "/Volumes/Work"}},
        {"[]", {}},
        {"", {}},
        {"not json", {}},
        {R"({"a":"/x"})", {}},
        {R"(["/x", 3])", {}},
    };
    // The same store serves all cases, each write replacing the list before it.
    for (const auto& [stored, expected] : cases) {
        setUserList(s, stored);
        EXPECT_EQ(Registry::userProtectedPaths(s), expected) << stored;
    }
    // A hand-edited settings file may hold the array itself, or its text.
    Settings::userProtectedPaths.storeValue(s, nlohmann::json::array({"/x"}));
    EXPECT_EQ(Registry::userProtectedPaths(s), std::vector<std::string>{"/x"});
    Settings::userProtectedPaths.storeValue(s, R"(["/y"])");
    EXPECT_EQ(Registry::userProtectedPaths(s), std::vector<std::string>{"/y"});
    // A stored value that is neither an array nor text also reads as an empty list.
    Settings::userProtectedPaths.storeValue(s, 12);
    EXPECT_TRUE(Registry::userProtectedPaths(s).empty());
}

TEST(ProtectedPathRegistry, UserEntriesAreCanonicalizedAndUseTheExceptionTable) {
    test::TempDir t;
    const std::string projects = t.dir("home/Projects");
    // The link and its target share the parent "home", so "ProjectsLink/../Other" comes to
    // "home/Other" whether ".." is applied before or after the link is resolved. "Other" is not
    // created, so an entry need not exist to be kept.
    t.symlink("home/ProjectsLink", projects);
    SettingsStore settings;
    const std::string list = R"([")" + projects + R"(/", ")" + t.path() +
                             R"(/home/ProjectsLink/../Other", "/var", "relative", ""])";
    setUserList(settings, list);

    // Trailing slashes and ".." go; a link in an entry is resolved; entries that are no paths drop out.
    EXPECT_EQ(Registry::canonicalUserProtectedPaths(settings),
              (std::vector<std::string>{projects, t.path() + "/home/Other", "/var"}));
    const std::string home = t / "home";
    // Both the entry itself and what lies below it are covered, with protectedRule as the reason
    // that marks a user entry.
    EXPECT_EQ(Registry::isProtected(projects + "/x", home, settings), ProtectReason::protectedRule);
    EXPECT_EQ(Registry::isProtected(projects, home, settings), ProtectReason::protectedRule);
    // "ProjectsOld" begins with the entry's text but is another component, so it stays
    // unprotected.
    EXPECT_EQ(Registry::isProtected(projects + "Old", home, settings), std::nullopt);
    // The entry "/var" goes through the exception table like the built-in root of the same text.
    EXPECT_EQ(Registry::isProtected("/var/folders/x", home, settings), std::nullopt);
}
