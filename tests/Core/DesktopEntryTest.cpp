/*
 * Checks reading of desktop entry files, from raw text to the decision to show an entry. parse()
 * splits the text into groups and keys and value() returns a value as written; string(),
 * stringList(), boolean() and the locale variants decode it on request. Most checks share one
 * deliberately untidy sample, and the later tests feed in short texts or real files.
 */
#include "Core/DesktopEntry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nerul;
using Strings = std::vector<std::string>;

namespace {

// Every line here serves some check below, so edits ripple through several tests. A doubled
// backslash in this literal is a single one in the parsed text, so "\\n" arrives as an escape and
// not as a line break. The first header ends in CRLF and must still be recognised.
const char* const kEntry = "# leading comment\n"
                           "Orphan=before any group\n"
                           "[Desktop Entry]\r\n"
                           "Type=Application\n"
                           "  Name = Text Editor  \n"
                           "Name[de]=Texteditor\n"
                           "Name[sr]=sr\n"
                           "Name[sr@latin]=sr@latin\n"
                           "Name[sr_RS]=sr_RS\n"
                           "Name[sr_RS@latin]=sr_RS@latin\n"
                           "Comment=Line\\none\\ttab\\sspace\\\\back\\rret \\q kept\n"
                           "Keywords=text;edit\\;write;;plain;\n"
                           "Keywords[de]=Text;Schreiben;\n"
                           "\n"
                           "   # indented comment\n"
                           "not a key value line\n"
                           "=no key\n"
                           "Terminal=false\n"
                           "NoDisplay=true\n"
                           "Hidden=1\n"
                           "StartupNotify=yes\n"
                           "Type=Link\n"
                           "[Desktop Action new-window\n"
                           "Exec=lost under a broken header\n"
                           "[Desktop Action new-window]\n"
                           "Name=New Window\n"
                           "[Desktop Entry]\n"
                           "Exec=gedit %U\n";

} // namespace

TEST(DesktopEntry, GroupsKeysAndRawValues) {
    const auto e = DesktopEntry::parse(kEntry);
    ASSERT_TRUE(e);
    // A repeated group adds to the first one; the broken header and what follows it are ignored.
    EXPECT_EQ(e->groups(), (Strings{"Desktop Entry", "Desktop Action new-window"}));
    EXPECT_TRUE(e->hasGroup("Desktop Action new-window"));
    EXPECT_FALSE(e->hasGroup("Desktop Action new-window]"));
    EXPECT_FALSE(e->hasGroup("desktop entry"));
    // Keys keep the place where they first appeared. Type stays first although a later line
    // replaces its value, and Exec comes last because the repeated group adds it. Comments, the
    // line without '=' and the one with an empty key leave nothing.
    EXPECT_EQ(e->keys("Desktop Entry"),
              (Strings{"Type", "Name", "Name[de]", "Name[sr]", "Name[sr@latin]", "Name[sr_RS]", "Name[sr_RS@latin]",
                       "Comment", "Keywords", "Keywords[de]", "Terminal", "NoDisplay", "Hidden", "StartupNotify",
                       "Exec"}));
    EXPECT_TRUE(e->keys("Missing").empty());

    struct Case {
        const char* group;
        const char* key;
        // Empty optional means the key is absent, which differs from a key with an empty value.
        std::optional<std::string> raw;
    };
    // These are raw values, so the Comment row still shows its escapes; the next test decodes the
    // same line.
    const Case cases[] = {
        {"Desktop Entry", "Type", "Link"},          // the last of a repeated key wins
        {"Desktop Entry", "Name", "Text Editor"},   // blanks around '=' and at the line's end dropped
        {"Desktop Entry", "Name[de]", "Texteditor"},
        {"Desktop Entry", "Exec", "gedit %U"},
        {"Desktop Entry", "Orphan", std::nullopt},  // before any group
        {"Desktop Entry", "name", std::nullopt},    // keys are case-sensitive
        {"Desktop Action new-window", "Name", "New Window"},
        {"Desktop Action new-window", "Exec", std::nullopt},
        {"Missing", "Name", std::nullopt},
        {"Desktop Entry", "Comment", "Line\\none\\ttab\\sspace\\\\back\\rret \\q kept"},
    };
    for (const auto& c : cases) EXPECT_EQ(e->value(c.group, c.key), c.raw) << c.group << " / " << c.key;
}

TEST(DesktopEntry, EscapesListsAndBooleans) {
    const auto e = DesktopEntry::parse(kEntry);
    ASSERT_TRUE(e);
    // Known escapes are replaced, while the unknown \q stays with its backslash.
    EXPECT_EQ(e->string("Desktop Entry", "Comment"), "Line\none\ttab space\\back\rret \\q kept");
    EXPECT_EQ(e->string("Desktop Entry", "Missing"), std::nullopt);

    // The raw value is text;edit\;write;;plain; and gives four items. The escaped separator joins
    // "edit;write", the doubled one leaves an empty item, and the last one only closes the list.
    EXPECT_EQ(e->stringList("Desktop Entry", "Keywords"), (Strings{"text", "edit;write", "", "plain"}));
    EXPECT_TRUE(e->stringList("Desktop Entry", "Missing").empty());
    // There is no Keywords[de_AT], so the lookup moves on to Keywords[de]. French has no entry at
    // all and gets the plain key.
    EXPECT_EQ(e->localeStringList("Desktop Entry", "Keywords", "de_AT.UTF-8"), (Strings{"Text", "Schreiben"}));
    EXPECT_EQ(e->localeStringList("Desktop Entry", "Keywords", "fr_FR"), (Strings{"text", "edit;write", "", "plain"}));

    struct ListCase {
        const char* raw;
        Strings list;
    };
    // An empty value has no items, but a lone ";" has one empty item, since the separator closes
    // it. A backslash at the very end has nothing to escape and is kept.
    const ListCase lists[] = {
        {"", {}},
        {"one", {"one"}},
        {"one;", {"one"}},
        {";", {""}},
        {"a;b;", {"a", "b"}},
        {"a\\;b", {"a;b"}},
        {"a\\\\;b", {"a\\", "b"}},  // an escaped backslash does not escape the separator
        {"a\\sb;c\\td", {"a b", "c\td"}},
        {"trailing\\", {"trailing\\"}},
    };
    for (const auto& c : lists) {
        const auto parsed = DesktopEntry::parse(std::string("[G]\nK=") + c.raw + "\n");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->stringList("G", "K"), c.list) << c.raw;
    }

    EXPECT_EQ(e->boolean("Desktop Entry", "Terminal"), false);
    EXPECT_EQ(e->boolean("Desktop Entry", "NoDisplay"), true);
    // The sample says Hidden=1, so the digit counts as true. An unreadable value and a missing key
    // both give no value, which a caller must not confuse with false.
    EXPECT_EQ(e->boolean("Desktop Entry", "Hidden"), true);
    EXPECT_EQ(e->boolean("Desktop Entry", "StartupNotify"), std::nullopt); // "yes" is not a boolean here
    EXPECT_EQ(e->boolean("Desktop Entry", "Missing"), std::nullopt);
}

TEST(DesktopEntry, LocaleMatchingOrder) {
    const auto e = DesktopEntry::parse(kEntry);
    ASSERT_TRUE(e);
    struct Case {
        const char* locale;
        const char* name;
    };
    // Keys are tried from the most to the least specific. For sr_ME@latin neither
    // Name[sr_ME@latin] nor Name[sr_ME] exists, so Name[sr@latin] is taken ahead of Name[sr].
    // Without any match the plain Name is used.
    const Case cases[] = {
        {"sr_RS@latin", "sr_RS@latin"},
        {"sr_RS.UTF-8@latin", "sr_RS@latin"}, // the encoding never takes part
        {"sr_RS", "sr_RS"},
        {"sr_ME@latin", "sr@latin"},
        {"sr@latin", "sr@latin"},
        {"sr_ME", "sr"},
        {"sr", "sr"},
        {"de_DE.UTF-8", "Texteditor"},
        {"de-CH", "Texteditor"}, // a language tag
        {"fr_FR", "Text Editor"},
        {"C", "Text Editor"},
        {"", "Text Editor"},
    };
    for (const auto& c : cases) EXPECT_EQ(e->localeString("Desktop Entry", "Name", c.locale), c.name) << c.locale;
    // The fallback value is decoded just as string() does it.
    EXPECT_EQ(e->localeString("Desktop Entry", "Comment", "de"), "Line\none\ttab space\\back\rret \\q kept");
    EXPECT_EQ(e->localeString("Desktop Entry", "GenericName", "de"), std::nullopt);
    // Shows the whole search order: country with modifier, country alone, modifier alone, language
    // alone, then the plain key.
    EXPECT_EQ(DesktopEntry::localeKeys("Name", "ca_ES@valencia"),
              (Strings{"Name[ca_ES@valencia]", "Name[ca_ES]", "Name[ca@valencia]", "Name[ca]", "Name"}));
}

// Which desktops show an entry: the first current desktop named in OnlyShowIn or NotShowIn decides; with
// none named (or none known), an OnlyShowIn entry stays hidden and any other is shown.
TEST(DesktopEntry, ShownInTheCurrentDesktops) {
    struct Case {
        const char* keys;
        const char* xdgCurrentDesktop;
        bool shown;
    };
    // Order matters within the list of current desktops. With OnlyShowIn=KDE under
    // ubuntu:GNOME:KDE, the first two names appear in neither key, so they are passed over and KDE
    // decides. An OnlyShowIn that is present but empty still hides the entry.
    const Case cases[] = {
        {"", "GNOME", true},
        {"", "", true},
        {"OnlyShowIn=KDE;\n", "KDE", true},
        {"OnlyShowIn=KDE;\n", "GNOME", false},
        {"OnlyShowIn=KDE;\n", "", false}, // unset: never shown
        {"OnlyShowIn=GNOME;KDE;\n", "KDE", true},
        {"OnlyShowIn=KDE;\n", "ubuntu:GNOME:KDE", true}, // any of the list
        {"OnlyShowIn=kde;\n", "KDE", false},             // names are case-sensitive
        {"OnlyShowIn=\n", "GNOME", false},
        {"NotShowIn=KDE;\n", "KDE", false},
        {"NotShowIn=KDE;\n", "GNOME", true},
        {"NotShowIn=KDE;\n", "", true}, // unset: shown
        {"NotShowIn=KDE;\n", "GNOME:KDE", false},
        {"NotShowIn=ubuntu;\nOnlyShowIn=GNOME;\n", "ubuntu:GNOME", false}, // the first match decides
        {"NotShowIn=ubuntu;\nOnlyShowIn=GNOME;\n", "GNOME:ubuntu", true},
        {"OnlyShowIn=XFCE;\n", "::XFCE:", true}, // empty parts are no names
    };
    for (const auto& c : cases) {
        const auto e = DesktopEntry::parse(std::string("[Desktop Entry]\nName=A\n") + c.keys);
        ASSERT_TRUE(e);
        // desktopNames() must keep the order of the variable, because shownIn() stops at the first
        // name that matches.
        EXPECT_EQ(e->shownIn(DesktopEntry::desktopNames(c.xdgCurrentDesktop)), c.shown)
            << c.keys << " under \"" << c.xdgCurrentDesktop << '"';
    }
    EXPECT_EQ(DesktopEntry::desktopNames("ubuntu:GNOME"), (Strings{"ubuntu", "GNOME"}));
    EXPECT_EQ(DesktopEntry::desktopNames("::X-Cinnamon:"), (Strings{"X-Cinnamon"}));
    EXPECT_TRUE(DesktopEntry::desktopNames("").empty());
}

TEST(DesktopEntry, BadInputNeverCrashes) {
    // Not a key file at all: no group, or binary data.
    EXPECT_FALSE(DesktopEntry::parse(""));
    EXPECT_FALSE(DesktopEntry::parse("# only a comment\nKey=Value\n"));
    // The length is passed explicitly because a view made from the bare literal would end at the
    // zero byte, leaving a valid "[G]\nK=a". The full text is 10 bytes.
    EXPECT_FALSE(DesktopEntry::parse(std::string_view("[G]\nK=a\0b\n", 10)));
    // Odd but readable.
    for (const char* text : {"[", "[]", "[G", "[G]", "[G]\n=", "[G]\n==", "[G]\nK=", "[G]\nK", "\n\n[G]\r\n\r\n",
                             "[G]\nK=\\", "[G]\nK=;;;", "[G]\n[G]\n[H]\n[G]"}) {
        // Refusing the text or reading it are both fine here. Whatever was read is then run
        // through the decoders, so odd values such as a lone backslash reach them too.
        const auto e = DesktopEntry::parse(text);
        if (!e) continue;
        for (const auto& g : e->groups())
            for (const auto& k : e->keys(g)) {
                (void)e->string(g, k);
                (void)e->stringList(g, k);
                (void)e->localeString(g, k, "de_DE@euro");
            }
    }
    // Only the first '=' separates key from value; further ones belong to the value. A key with
    // nothing after the sign gives an empty string and not a missing value.
    const auto equals = DesktopEntry::parse("[G]\nK==x=y\nEmpty=\n");
    ASSERT_TRUE(equals);
    EXPECT_EQ(equals->value("G", "K"), "=x=y");
    EXPECT_EQ(equals->value("G", "Empty"), "");
    // G opens twice but is listed once, at its first place.
    EXPECT_EQ(DesktopEntry::parse("[G]\n[H]\n[G]\n")->groups(), (Strings{"G", "H"}));
}

TEST(DesktopEntry, LoadReadsOnlySmallRegularFiles) {
    test::TempDir t;
    const auto good = DesktopEntry::load(t.write("app.desktop", "[Desktop Entry]\nName=App\n"));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->string("Desktop Entry", "Name"), "App");
    EXPECT_FALSE(DesktopEntry::load(t / "missing.desktop"));
    EXPECT_FALSE(DesktopEntry::load(t.dir("folder.desktop")));
    const std::string fifo = t / "pipe.desktop";
    // An ASSERT, since without the pipe the load below would fail merely for a missing file and
    // prove nothing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(DesktopEntry::load(fifo)); // returns at once: nobody writes to the pipe
    // The text is well formed, so only its size can cause the refusal: the value alone fills
    // kMaxFileSize, and the 6 bytes before it and the line break after it go over.
    EXPECT_FALSE(DesktopEntry::load(
        t.write("huge.desktop", "[G]\nK=" + std::string(DesktopEntry::kMaxFileSize, 'x') + "\n")));
}
