/*
 * Runs tables of paths through PathSafetyValidator and compares each verdict, in text form, with
 * the one expected. A fixture builds a temporary home with files and links. A validator is then
 * made from that home, a scope, a settings store and, where locations are moved, a PlatformPaths.
 * Many of the paths don't exist, because a verdict has to come from the path and the links on its
 * way, not from what is found there. Refused rows stand beside look-alike names that must pass, so
 * a rule that becomes too wide fails as surely as one that becomes too narrow.
 */
#include "Safety/PathSafetyValidator.h"
#include "Core/SettingsKeys.h"
#include "Safety/ProtectedPathRegistry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {

// A registry refusal carries the reason's label as its detail.
SafetyVerdict byRegistry(ProtectReason r) {
    return {false, r, label(r)};
}
// For refusals with a detail of their own, such as "root-or-home". The detail is compared along
// with the reason, so a row also fails when the right reason comes from the wrong rule:
// "/Library/Caches/com.apple.x" and "/Library/Caches/com.apple/x" are both systemPath, but only
// the second is refused by the registry.
SafetyVerdict refused(ProtectReason r, std::string detail) {
    return {false, r, std::move(detail)};
}
// Relies on the default values of SafetyVerdict, which stand for permission.
const SafetyVerdict allowed{};

// Verdicts are compared as text so that a failure prints something readable. The reason is
// dereferenced without a check, so a refusal must carry one; the detail may be absent and then
// reads as empty. For an allowed verdict, neither is looked at.
std::string describe(const SafetyVerdict& v) {
    if (v.allow) return "allow";
    return "refuse " + std::string(rawValue(*v.reason)) + " (" + v.detail.value_or("") + ")";
}

struct Fixture {
    // Must be declared before home, which is created inside it: members are initialised in the
    // order of declaration.
    test::TempDir t;
    test::ScopedSettings settings;
    std::string home = t.dir("home");

    Fixture() {
        t.file("home/notes.txt", 10);
        t.file("home/Library/Caches/com.example/data.bin", 10);
        t.file("home/Projects/app/node_modules/pkg/index.js", 10);
        t.file("home/Library/Caches/x/vendor/y", 10);
        // Differs from the line above only in its capital V. The dependency rule goes by the exact
        // lower-case name, so the two get different verdicts.
        t.file("home/Library/Caches/x/Vendor/y", 10);
        t.file("scratch/a", 10);
        // This link and the next two lead out of the temporary folder. Their paths look like
        // ordinary files of the home, so they are refused only if the validator follows the link
        // before judging.
        t.symlink("home/etc-link", "/etc");
        t.symlink("home/system-link", "/System/Library/CoreServices");
        t.symlink("home/opt-link", "/opt");
        t.symlink("home/cache-link", t / "home/Library/Caches");
        t.symlink("home/up-link", "..");
    }
    // Takes the list as JSON text, an array of paths, and stores it in the data form of the
    // setting. It replaces the earlier list rather than adding to it.
    void protect(const std::string& json) {
        Settings::userProtectedPaths.storeValue(settings.store(), SettingsStore::dataForm({json.begin(), json.end()}));
    }
};

} // namespace

TEST(PathSafetyValidator, VerdictsInBothScopes) {
    Fixture f;
    const std::string& h = f.home;
    using R = ProtectReason;
    // The rows go in pairs that differ in one detail. "Library/.." folds back to the home and is
    // refused like the home itself. "/var/folders" passes, but the same place spelled with
    // "/private" does not, while "/private/tmp" does. "/Applications/Foo" lacks the ".app" ending
    // and "Utilities" is closed, so both are refused even in the uninstall scope. A relative path
    // counts as outside the user's domain.
    const std::pair<std::string, SafetyVerdict> cases[] = {
        {"", refused(R::systemPath, "root-or-home")},
        {"/", refused(R::systemPath, "root-or-home")},
        {h, refused(R::systemPath, "root-or-home")},
        {h + "/", refused(R::systemPath, "root-or-home")},
        {h + "/Library/..", refused(R::systemPath, "root-or-home")},
        {h + "/cache-link/..", refused(R::systemPath, "root-or-home")}, // ".." is textual, before links
        {h + "/notes.txt", allowed},
        {h + "/missing/file", allowed},
        {h + "/Library/Caches/com.example/data.bin", allowed},
        {h + "/cache-link/com.example", allowed},
        {h + "/etc-link", byRegistry(R::systemPath)},
        {h + "/etc-link/passwd", byRegistry(R::systemPath)},
        {h + "/system-link", byRegistry(R::systemPath)},
        {h + "/up-link", allowed}, // the link names the fixture folder, inside the temporary area
        {h + "/opt-link", refused(R::systemPath, "outside-user-domain")},
        {h + "/Projects/app/node_modules/pkg/index.js", refused(R::sensitiveCategory, "dependency-dir")},
        {h + "/Library/Caches/x/vendor/y", refused(R::sensitiveCategory, "dependency-dir")},
        {h + "/Library/Caches/x/Vendor/y", allowed},
        {h + "/Library/Mail/V10", byRegistry(R::sensitiveCategory)},
        {h + "/.claude/projects/p", byRegistry(R::aiSession)},
        {h + "/.ollama/models/blobs", byRegistry(R::model)},
        {f.t / "scratch/a", allowed},
        {"/tmp/nerul-surely-missing/x", allowed},
        {"/var/folders/zz/T/x", allowed},
        {"/private/var/folders/zz/T/x", byRegistry(R::systemPath)},
        {"/private/tmp/x", allowed},
        {"/var/log/syslog", byRegistry(R::systemPath)},
        {"/Library/Caches/x", refused(R::systemPath, "outside-user-domain")},
        {"/Library/Caches/com.apple.x", refused(R::systemPath, "outside-user-domain")},
        {"/Library/Caches/com.apple/x", byRegistry(R::systemPath)},
        {"/opt/data", refused(R::systemPath, "outside-user-domain")},
        {"relative/path", refused(R::systemPath, "outside-user-domain")},
        {"/Applications/Utilities/Foo.app", refused(R::systemPath, "outside-user-domain")},
        {"/Applications/Foo", refused(R::systemPath, "outside-user-domain")},
    };
    // The scope is fixed when a validator is made, so each one gets its own. Every row has to hold
    // in both, which keeps rows that depend on the scope out of this table.
    for (auto scope : {SafetyScope::clean, SafetyScope::uninstall}) {
        const PathSafetyValidator v(h, scope, f.settings.ptr());
        for (const auto& [path, expected] : cases)
            EXPECT_EQ(describe(v.evaluate(path)), describe(expected))
                << path << (scope == SafetyScope::clean ? " (clean)" : " (uninstall)");
    }
}

namespace {

// A home whose XDG locations are not at their defaults (one reached through a link), so the table only
// passes when the validator judges the locations it is given.
struct TwinsFixture {
    // Holds the files and must come first, since home is made from it.
    test::TempDir t;
    test::ScopedSettings settings;
    std::string home = t.dir("home");
    PlatformPaths paths;

    TwinsFixture() {
        t.dir("home/xdg/data");
        t.symlink("home/data-link", t / "home/xdg/data");
        t.file("home/.ssh/id_ed25519", 10);
        t.symlink("home/keys-link", t / "home/.ssh");
        paths.xdgCacheHome = t / "home/xdg/cache";
        paths.xdgConfigHome = t / "home/xdg/config";
        // Given through the link, while the table names files below the real folder. Those rows
        // match only if the validator resolves the given location as well as the path it is asked
        // about.
        paths.xdgDataHome = t / "home/data-link";
        paths.flatpakAppsHome = t / "home/.var/app";
    }
};

void checkTwinTable(SafetyScope scope) {
    TwinsFixture f;
    const std::string& h = f.home;
    // Spelled out here rather than taken from the fixture's paths, because data has to name the
    // real folder behind data-link.
    const std::string cache = h + "/xdg/cache", config = h + "/xdg/config", data = h + "/xdg/data";
    const std::string app = h + "/.var/app/org.example.App";
    const auto sensitive = byRegistry(ProtectReason::sensitiveCategory);
    // Matching goes by whole path components, so ".sshx", "chromium-old" and "Trashcan" pass. Text
    // is folded first: "Default/Cachex/../Cookies" becomes "Default/Cookies" and is refused. Cache
    // folders are open only in certain places of a browser's tree: "Profile 1/Cache" passes, but
    // "System Profile/Cache" and "Default/Extensions/x/Cache" don't. In ".var/app/data" the last
    // part stands where an application's name goes, so it is not taken for an application's data
    // folder.
    const std::pair<std::string, SafetyVerdict> cases[] = {
        {h + "/.ssh", sensitive},
        {h + "/keys-link/id_ed25519", sensitive}, // reached through a link
        {h + "/.gnupg/private-keys-v1.d/k.key", sensitive},
        {h + "/.pki/nssdb", sensitive},
        {h + "/.password-store/mail.gpg", sensitive},
        {h + "/.mozilla/firefox/abc.default/logins.json", sensitive},
        {h + "/.thunderbird/p.default/ImapMail", sensitive},
        {h + "/Library/Keychains/login.keychain-db", sensitive},
        {h + "/.local/share/flatpak/app", sensitive},
        {config + "/google-chrome/Default/Cookies", sensitive},
        {config + "/google-chrome/Default", sensitive},
        {config + "/google-chrome/Default/Extensions/x/Cache", sensitive},
        {config + "/google-chrome/Default/Cachex/../Cookies", sensitive},
        {config + "/google-chrome/System Profile/Cache", sensitive},
        {config + "/chromium", sensitive},
        {config + "/BraveSoftware/Brave-Browser/Default", sensitive},
        {config + "/microsoft-edge/Default", sensitive},
        {config + "/autostart/x.desktop", sensitive},
        {config + "/systemd/user/x.service", sensitive},
        {config + "/Nerul/settings.json", sensitive},
        {data + "/keyrings/login.keyring", sensitive}, // given through a link, judged at its target
        {h + "/data-link/keyrings", sensitive},
        {data + "/Trash/files/x", sensitive},
        {data + "/Nerul/journal.jsonl", sensitive},
        {data + "/flatpak/repo", sensitive},
        {app + "/data", sensitive},
        {app + "/config/settings.ini", sensitive},
        // Open: browser caches, a Flatpak application's cache, look-alike names, the parents.
        {cache + "/google-chrome/Default/Cache/f_000001", allowed},
        {cache + "/mozilla/firefox/abc.default/cache2/entries/x", allowed},
        {cache + "/chromium/Default/Code Cache", allowed},
        {app + "/cache/fontconfig", allowed},
        // The disk caches a browser keeps among its profiles.
        {config + "/google-chrome/Default/GPUCache/data_0", allowed},
        {config + "/google-chrome/Default/Code Cache/js/index", allowed},
        {config + "/google-chrome/Profile 1/Cache", allowed},
        {config + "/google-chrome/GrShaderCache", allowed},
        {config + "/BraveSoftware/Brave-Browser/Default/GPUCache", allowed},
        {config + "/microsoft-edge/ShaderCache/GPUCache", allowed},
        {app, allowed},
        {h + "/.var/app/data", allowed},
        {h + "/.sshx", allowed},
        {h + "/Documents/.ssh", allowed},
        {config + "/chromium-old", allowed},
        {config + "/Code/Cache", allowed},
        {data + "/Trashcan", allowed},
        {data + "/recently-used.xbel", allowed},
    };
    // The fourth argument hands over the moved locations; without it the validator would look for
    // them at their usual places below the home.
    const PathSafetyValidator v(h, scope, f.settings.ptr(), f.paths);
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(describe(v.evaluate(path)), describe(expected)) << path;
}

} // namespace

TEST(PathSafetyValidator, SensitiveFoldersOfThisSystemInTheCleanScope) {
    checkTwinTable(SafetyScope::clean);
}

// The same table again: the uninstall scope opens application bundles, but none of the folders
// listed here.
TEST(PathSafetyValidator, SensitiveFoldersOfThisSystemInTheUninstallScope) {
    checkTwinTable(SafetyScope::uninstall);
}

TEST(PathSafetyValidator, SensitiveFoldersAtTheirDefaultPlacesWhenNoneAreGiven) {
    TwinsFixture f;
    // Leaves out the fixture's paths on purpose, so the locations have to be derived from the
    // home. None of the files asked about were created, which also shows that a place is kept
    // before anything exists in it.
    const PathSafetyValidator v(f.home, SafetyScope::clean, f.settings.ptr());
    for (const std::string rel : {".config/autostart/x.desktop", ".local/share/keyrings",
                                  ".local/share/Trash", ".var/app/org.example.App/data/x"})
        EXPECT_FALSE(v.evaluate(f.home + "/" + rel).allow) << rel;
    EXPECT_TRUE(v.evaluate(f.home + "/.cache/google-chrome/Default/Cache").allow);
}

// Every place the gate keeps in an XDG location is kept where the session's variables put it and at its
// default place below the home folder (the model stores also where $HF_HOME points); Firefox's profile is
// kept in the config folder, its cache folder stays open; no Trash folder of any volume is ever removable.
TEST(PathSafetyValidator, KeptPlacesWhereTheLocationsMoveThemAndAtTheirDefaults) {
    TwinsFixture f;
    const std::string& h = f.home;
    f.paths.xdgStateHome = h + "/xdg/state";
    // Lies in the temporary folder but outside the home, where paths are otherwise open, as the
    // row for "hf-old" shows. A refusal here can only come from the given location.
    f.paths.huggingFaceHome = f.t / "models/hf";
    const std::string cache = h + "/xdg/cache", config = h + "/xdg/config", data = h + "/xdg/data";
    const auto sensitive = byRegistry(ProtectReason::sensitiveCategory);
    const auto model = byRegistry(ProtectReason::model);
    // The "HuggingFace" row shows that the model folder is matched regardless of case. A
    // "sessions" folder inside it is reported as aiSession, so the narrower reason wins over the
    // wider one. A Trash folder of a volume is ".Trash" or ".Trash-" followed by digits, at any
    // depth: ".Trash-4242" is kept, while ".Trash-", ".Trash-x" and ".Trashes-1000" are ordinary
    // names. A plain "Trash" is kept in the data folder but not in the cache folder.
    const std::pair<std::string, SafetyVerdict> cases[] = {
        {cache + "/huggingface", model},
        {cache + "/HuggingFace/hub/models--x/blobs/b", model},
        {h + "/.cache/huggingface/hub", model},
        {cache + "/lm-studio/models/m.gguf", model},
        {h + "/.cache/lm-studio", model},
        {f.t / "models/hf/hub/models--x", model},
        {f.t / "models/hf", model},
        {cache + "/huggingface/sessions/s1", byRegistry(ProtectReason::aiSession)},
        {config + "/mozilla", sensitive},
        {config + "/mozilla/firefox/abc.default-release/places.sqlite", sensitive},
        {config + "/mozilla/firefox/abc.default-release/key4.db", sensitive},
        {h + "/.config/mozilla/firefox/p/logins.json", sensitive},
        {h + "/.config/autostart/x.desktop", sensitive},
        {h + "/.config/google-chrome/Default/Cookies", sensitive},
        {h + "/.local/share/Trash/files/x", sensitive},
        {h + "/.local/share/keyrings", sensitive},
        {h + "/.cache/Nerul", sensitive},
        {data + "/Trash/files/x", sensitive},
        {cache + "/.Trash-1000", sensitive},
        {cache + "/.Trash-1000/files/x", sensitive},
        {cache + "/.Trash", sensitive},
        {cache + "/.Trash/1000/files/x", sensitive},
        {h + "/.Trash/x", sensitive},
        {h + "/Documents/.Trash-4242/info/x.trashinfo", sensitive},
        {f.t / "scratch/.Trash-1000", sensitive},
        // Open: the caches beside them and look-alike names.
        {cache + "/mozilla/firefox/abc.default-release/cache2/entries/x", allowed},
        {h + "/.cache/mozilla/firefox/p/cache2", allowed},
        {config + "/mozilla-old", allowed},
        {cache + "/huggingface-old", allowed},
        {f.t / "models/hf-old", allowed},
        {cache + "/.Trash-x", allowed},
        {cache + "/.Trash-", allowed},
        {cache + "/.Trashes-1000", allowed},
        {cache + "/Trash", allowed},
        {h + "/.config/google-chrome/Default/Cache/f", allowed},
    };
    for (auto scope : {SafetyScope::clean, SafetyScope::uninstall}) {
        // Made after both locations above were filled in, so that the validator is given the
        // complete set.
        const PathSafetyValidator v(h, scope, f.settings.ptr(), f.paths);
        for (const auto& [path, expected] : cases)
            EXPECT_EQ(describe(v.evaluate(path)), describe(expected)) << path;
    }
}

TEST(PathSafetyValidator, ApplicationBundlesOnlyInTheUninstallScope) {
    Fixture f;
    const PathSafetyValidator clean(f.home, SafetyScope::clean, f.settings.ptr());
    const PathSafetyValidator uninstall(f.home, SafetyScope::uninstall, f.settings.ptr());
    // The bundle itself, a file inside it and a bundle one folder further down must all be open to
    // an uninstall. The clean scope must refuse the same three for lying outside the user's
    // domain, not for being bundles.
    for (const std::string path : {"/Applications/Foo.app", "/Applications/Foo.app/Contents/Info.plist",
                                   "/Applications/Sub/Foo.app"}) {
        EXPECT_EQ(describe(clean.evaluate(path)),
                  describe(refused(ProtectReason::systemPath, "outside-user-domain")))
            << path;
        EXPECT_TRUE(uninstall.evaluate(path).allow) << path;
    }
    // Still refused in the uninstall scope: a dependency folder inside a bundle.
    EXPECT_EQ(uninstall.evaluate("/Applications/Foo.app/Contents/Resources/node_modules/x").detail,
              "dependency-dir");
}

TEST(PathSafetyValidator, UserProtectedListAppliesToTheNextEvaluation) {
    Fixture f;
    const std::string projects = f.t.dir("home/Projects");
    f.t.symlink("home/P", projects);
    // Made before the list is stored and used unchanged afterwards. The rows below pass only if
    // each evaluation reads the setting anew instead of keeping a copy from construction.
    const PathSafetyValidator v(f.home, SafetyScope::clean, f.settings.ptr());
    // The starting point: without a list the folder is open, so the later refusals are due to the
    // list alone.
    EXPECT_TRUE(v.evaluate(projects + "/x").allow);

    // Stores a list of the projects folder, with a slash at its end, and "/var". The slash must
    // not matter: the folder itself and everything below it are refused, while "ProjectsOld",
    // which merely begins with the same letters, stays open.
    f.protect(R"([")" + projects + R"(/", "/var"])");
    const auto rule = byRegistry(ProtectReason::protectedRule);
    const std::pair<std::string, SafetyVerdict> cases[] = {
        {projects, rule},
        {projects + "/x", rule},
        {f.home + "/P/x", rule}, // reached through a link
        {projects + "Old", allowed},
        // The registry lets /var/folders pass its "/var" entry; the gate's own test does not.
        {"/var/folders/zz/T/x", refused(ProtectReason::protectedRule, "user-protected")},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(describe(v.evaluate(path)), describe(expected)) << path;
}

TEST(PathSafetyValidator, ReadsTheStoreItWasGivenAndNoOther) {
    Fixture f;
    // A second store whose list protects notes.txt, while the fixture's store has no list. The
    // same path must then be refused with one store and allowed with the other, which a validator
    // reading some shared store could not do.
    auto own = std::make_shared<SettingsStore>();
    const std::string json = R"([")" + f.home + R"(/notes.txt"])";
    Settings::userProtectedPaths.storeValue(*own, SettingsStore::dataForm({json.begin(), json.end()}));
    EXPECT_FALSE(PathSafetyValidator(f.home, SafetyScope::clean, own).evaluate(f.home + "/notes.txt").allow);
    EXPECT_TRUE(PathSafetyValidator(f.home, SafetyScope::clean, f.settings.ptr())
                    .evaluate(f.home + "/notes.txt")
                    .allow);
    // Without a store there is no list to honour: the validator refuses to exist rather than read another.
    EXPECT_THROW(PathSafetyValidator(f.home, SafetyScope::clean, nullptr), std::logic_error);
}

TEST(PathSafetyValidator, CanonicalPaths) {
    test::TempDir t;
    const std::string real = t.dir("real/sub");
    t.symlink("abs", real);
    // A relative target counts from the folder that holds the link, so this one leads to "real"
    // beside it, not to a folder below the working directory.
    t.symlink("rel", "real");
    t.symlink("chain", t / "rel/sub");
    t.symlink("dangling", t / "gone/deeper");
    t.symlink("loop", t / "loop");
    // The part of a path that does not exist is kept as it is: "abs/x/y" becomes "real/sub/x/y".
    // Links are followed more than once: "chain" leads to "rel/sub", and "rel" in turn to "real",
    // giving "real/sub". In "./real/../abs" the dots are folded as text before "abs" is followed.
    // A dangling link is still replaced by its target, so a path can be judged by where it would
    // lead.
    const std::pair<std::string, std::string> cases[] = {
        {t / "abs/x/y", real + "/x/y"},
        {t / "rel/sub", real},
        {t / "chain/", real},
        {t / "./real/../abs", real},
        {t / "dangling/z", t / "gone/deeper/z"},
        {t / "loop/x", t / "loop/x"}, // a loop ends the resolution where it stands
        {"/private/var/folders/x", "/private/var/folders/x"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(PathSafetyValidator::canonicalPath(path), expected) << path;
}

TEST(PathSafetyValidator, LoginItemScopeAllowsOnlyTheCopiesOfSwitchedOffItems) {
    Fixture f;
    const std::string& h = f.home;
    // This copy has the right place and the right ending, so without the list it would be allowed.
    // Its row shows that the user's list also holds in the login item scope.
    f.protect(R"([")" + h + R"(/.config/autostart/kept.desktop.disabled"])");
    const PathSafetyValidator login(h, SafetyScope::loginItems, f.settings.ptr());
    const PathSafetyValidator clean(h, SafetyScope::clean, f.settings.ptr());
    // Being inside the home is not enough in this scope, as the row for "report.disabled" shows.
    // Place, depth and ending must all fit: "sync.service.disabled" passes directly inside
    // "default.target.wants", but not one folder deeper and not directly in "user".
    const std::pair<std::string, bool> cases[] = {
        {h + "/Library/LaunchAgents/com.example.a.plist.disabled", true},
        {h + "/.config/autostart/notes.desktop.disabled", true},
        {h + "/.config/systemd/user/default.target.wants/sync.service.disabled", true},
        {h + "/Library/LaunchAgents/com.example.a.plist", false},     // the live file
        {h + "/Library/LaunchAgents/.disabled", false},               // no name before the ending
        {h + "/.config/autostart/sub/notes.desktop.disabled", false}, // not directly inside
        {h + "/.config/systemd/user/x.wants/deeper/a.service.disabled", false},
        {h + "/.config/systemd/user/a.service.disabled", false}, // not in a ".wants" folder
        {h + "/Documents/report.disabled", false},
        {h + "/.config/autostart/kept.desktop.disabled", false}, // protected by the user
        {"/etc/xdg/autostart/a.desktop.disabled", false},
    };
    for (const auto& [path, allow] : cases) {
        EXPECT_EQ(login.evaluate(path).allow, allow) << path;
        // Only the allowed rows are put to the clean scope. The refused ones prove nothing there,
        // since a file such as "Documents/report.disabled" is judged by other rules.
        if (allow) {
            EXPECT_FALSE(clean.evaluate(path).allow) << path; // every other scope keeps login items
        }
    }
}

TEST(PathSafetyValidator, DovreksOwnCacheIsKept) {
    Fixture f;
    const PathSafetyValidator clean(f.home, SafetyScope::clean, f.settings.ptr());
    // The folder and everything below it are kept, although other folders in the cache location
    // may be cleaned. "Nerulish" checks that the whole name is compared and not just its
    // beginning.
    EXPECT_FALSE(clean.evaluate(f.home + "/.cache/Nerul").allow);
    EXPECT_FALSE(clean.evaluate(f.home + "/.cache/Nerul/qmlcache/x").allow);
    EXPECT_TRUE(clean.evaluate(f.home + "/.cache/Nerulish").allow);
    PlatformPaths paths;
    // Only the cache location is set; the other members stay as a new PlatformPaths has them. The
    // protection has to move with the location, and the neighbour "other" shows that the moved
    // cache folder as a whole stays open.
    paths.xdgCacheHome = f.t.dir("home/xdg-cache");
    const PathSafetyValidator moved(f.home, SafetyScope::clean, f.settings.ptr(), paths);
    EXPECT_FALSE(moved.evaluate(f.home + "/xdg-cache/Nerul").allow);
    EXPECT_TRUE(moved.evaluate(f.home + "/xdg-cache/other").allow);
}
