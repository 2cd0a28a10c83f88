// The disk analysis page's display rules, each by a table of cases: volumes offered, progress estimates
// and texts, row texts, orders and chains of the tree, the file summary, treemap colours and labels, and
// the duplicate search's texts, and the paths the folder chooser accepts.

#include "App/Analyze/AnalyzeFolderChooser.h"
#include "App/Analyze/AnalyzePageRules.h"
#include "Core/SettingsKeys.h"
#include "Core/SettingsStore.h"

#include <QtTest>

#include <cerrno>

using namespace nerul;
namespace R = AnalyzePageRules;

// Calls the display rules behind R and the folder chooser's path resolver directly and compares
// the results with written-out expectations, with no page or window built. Qt Test runs
// initTestCase first and then the other private slots in the order they are declared. The slots
// share store_, which becomes the standard settings store: the rules read the interface language
// from it, so a slot that switches the language puts English back for those after it. A failed
// check returns from its slot at once, so later rows of a table do not run after the first
// mismatch.
class AnalyzePageRulesTest : public QObject {
    Q_OBJECT
    std::shared_ptr<SettingsStore> store_ = std::make_shared<SettingsStore>();

private slots:
    // The language is set before the store becomes the standard one, so no rule can run against
    // another language. Without this, the English texts expected below would depend on the
    // default.
    void initTestCase() {
        Settings::appLanguage.set(*store_, "en");
        SettingsStore::setStandard(store_);
    }

    // Each row pairs a volume with the properties the system reported for it, and the verdict must
    // follow from the two together.
    void scannableVolumes() {
        const auto volume = [](std::string id, std::string name) {
            DiskVolume v;
            v.id = id;
            v.volumeURL = id;
            v.name = std::move(name);
            return v;
        };
        // Each property is optional: std::nullopt stands for "not reported", which the rule must
        // tell apart from a reported false. The result is itself optional, as a volume may have no
        // properties at all.
        const auto res = [](std::optional<bool> local, std::optional<bool> readOnly, std::optional<bool> removable) {
            VolumeResources r;
            r.isLocal = local;
            r.isReadOnly = readOnly;
            r.isRemovable = removable;
            return std::optional<VolumeResources>(r);
        };
        struct Case {
            const char* what;
            DiskVolume v;
            std::optional<VolumeResources> r;
            bool offered;
        };
        // With no resources at all, only "/" is still offered. Once resources exist, an unreported
        // value does not rule a volume out, but a reported non-local or read-only one does. An
        // installer name counts only together with removable: "Install macOS" on a fixed disk
        // stays in the list, and so does a removable disk called "Backup".
        const Case cases[] = {
            {"root without resources", volume("/", "Root"), std::nullopt, true},
            {"other without resources", volume("/mnt/a", "A"), std::nullopt, false},
            {"not local", volume("/mnt/n", "N"), res(false, false, false), false},
            {"local unreported", volume("/mnt/u", "U"), res(std::nullopt, std::nullopt, std::nullopt), true},
            {"read-only", volume("/mnt/r", "R"), res(true, true, false), false},
            {"installer media", volume("/media/i", "Install macOS Sonoma"), res(true, false, true), false},
            {"installer media, any case", volume("/media/i", "INSTALL MACOS X"), res(true, false, true), false},
            {"removable backup", volume("/media/b", "Backup"), res(true, false, true), true},
            {"fixed install-named", volume("/mnt/i", "Install macOS"), res(true, false, false), true},
        };
        for (const auto& c : cases)
            QVERIFY2(R::isScannable(c.v, c.r) == c.offered, c.what);
    }

    // One volume is changed step by step, so each check builds on the values left by those before
    // it.
    void volumeUsage() {
        DiskVolume v;
        v.totalBytes = 1000;
        v.availableBytes = 100;
        // (1000 − 100) / 1000 gives 0.9. That is exactly the limit for high usage, and the limit
        // itself does not count as high; only a value above it does.
        QCOMPARE(R::usedFraction(v), 0.9);
        QVERIFY(!R::usageIsHigh(0.9));
        QVERIFY(R::usageIsHigh(0.9001));
        v.usedBytesOverride = 0; // present but 0: capacity minus free
        QCOMPARE(R::usageText(v), std::string("900 bytes / 1 KB"));
        // With a total of zero the fraction must be 0.0 rather than the result of a division by
        // zero, and the text still shows both figures.
        v.totalBytes = 0;
        v.availableBytes = 0;
        QCOMPARE(R::usedFraction(v), 0.0);
        QCOMPARE(R::usageText(v), std::string("0 KB / 0 KB"));
        // 10 − 20 would be −10 bytes in use; the used figure is held at zero so that no negative
        // size is shown.
        v.totalBytes = 10;
        v.availableBytes = 20; // more free than total
        QCOMPARE(R::usageText(v), std::string("0 KB / 10 bytes"));
        // The system badge needs the id "/": the same internal volume under "/data" gets none. The
        // last check leaves isInternal set, so it also shows that isExternal decides the badge
        // when both flags are true.
        DiskVolume root;
        root.id = "/";
        root.isInternal = true;
        QCOMPARE(R::volumeBadgeKey(root), std::string("an.disk.system"));
        root.id = "/data";
        QCOMPARE(R::volumeBadgeKey(root), std::string());
        root.isExternal = true;
        QCOMPARE(R::volumeBadgeKey(root), std::string("an.externalVolume"));
    }

    void progressEstimates() {
        // Twelve ticks from 0 reach 0.144; the 83rd tick from 0 reaches the 0.99 cap.
        double p = 0;
        // Calling value() is allowed here because a result exists as long as the progress is below
        // the cap.
        for (int i = 0; i < 12; ++i)
            p = R::tickedProgress(p).value();
        // The value is built by repeated addition, so it is compared with a tolerance. An even
        // step of 0.012 fits the figures: 12 × 0.012 = 0.144.
        QVERIFY(std::abs(p - 0.144) < 1e-9);
        for (int i = 12; i < 82; ++i)
            p = R::tickedProgress(p).value();
        // After 82 ticks the sum is about 82 × 0.012 = 0.984. One more would make 0.996, which is
        // cut to 0.99.
        QVERIFY(p < 0.99);
        p = R::tickedProgress(p).value();
        QCOMPARE(p, 0.99);
        // At the cap or past it there is no next value, so a caller must test the result before
        // using it.
        QVERIFY(!R::tickedProgress(0.99));
        QVERIFY(!R::tickedProgress(1.0));

        struct Case {
            std::int64_t bytes, total;
            double seconds, expected;
        };
        // The larger of two shares wins, and neither gets past 0.95. The time share grows by 1/30
        // a second: 6 seconds give 0.2, which loses to 50 / 100 = 0.5 in the second row, and 100
        // seconds would give 3.33 and are cut to 0.95.
        const Case cases[] = {
            {0, 0, 6, 0.2},        // no total: the time share
            {50, 100, 6, 0.5},     // the byte share is larger
            {99, 100, 0, 0.95},    // capped
            {0, 0, 100, 0.95},     // time capped
            {10, -5, 0, 0},        // a negative total counts as none
        };
        for (const auto& c : cases)
            QCOMPARE(R::progressEstimate(c.bytes, c.total, c.seconds), c.expected);
    }

    void progressTexts() {
        struct Case {
            double p;
            const char* percent;
            bool finalizing;
        };
        // The percentage is cut, not rounded: 0.949 reads "94%", so the figure never runs ahead of
        // the work. The finalizing note starts at 0.95 inclusive, where progressEstimate stops,
        // and is gone again at 1.0.
        const Case cases[] = {{0, "0%", false},     {0.949, "94%", false}, {0.95, "95%", true},
                              {0.99, "99%", true},  {1.0, "100%", false},  {0.42, "42%", false}};
        for (const auto& c : cases) {
            QCOMPARE(R::progressPercentText(c.p), std::string(c.percent));
            QCOMPARE(R::showsFinalizing(c.p), c.finalizing);
        }
        // Eighty characters is the longest text kept whole.
        const std::string eighty(80, 'a');
        QCOMPARE(R::scanFolderText(eighty), eighty);
        // The distinct middle letter shows where the cut falls: of 40 + 1 + 40 characters the
        // first 39 and last 39 stay, and "hMt" gives way to the ellipsis, which leaves 79.
        const std::string long81 = std::string(40, 'h') + "M" + std::string(40, 't');
        const std::string cut = R::scanFolderText(long81);
        QCOMPARE(cut, std::string(39, 'h') + "\u2026" + std::string(39, 't'));
        // Characters, not bytes: 81 two-byte letters are shortened too, never inside a letter.
        std::string wide;
        // These 81 letters take 162 bytes in UTF-8. Counting or cutting by bytes would keep the
        // wrong number of letters or split one in half.
        for (int i = 0; i < 81; ++i)
            wide += "\u00e9";
        std::string expected;
        for (int i = 0; i < 39; ++i)
            expected += "\u00e9";
        QCOMPARE(R::scanFolderText(wide), expected + "\u2026" + expected);
        // The name is the last part of the path. The root has no such part, so it keeps "/"
        // instead of ending up blank.
        QCOMPARE(R::volumeNameFor("/home/u/Projects"), std::string("Projects"));
        QCOMPARE(R::volumeNameFor("/"), std::string("/"));
    }

    // Only the two errors that mean a refusal count as missing access. A probe that fails because
    // its target does not exist, is no folder or cannot be read from the device says nothing about
    // permission, so it must not make the page ask for any.
    void permissionProbe() {
        QVERIFY(R::probeGrantsAccess(ENOENT));
        QVERIFY(R::probeGrantsAccess(ENOTDIR));
        QVERIFY(R::probeGrantsAccess(EIO));
        QVERIFY(!R::probeGrantsAccess(EACCES));
        QVERIFY(!R::probeGrantsAccess(EPERM));
    }

    void rowTexts() {
        // The root has two names: a word in rows and the bare path in the sidebar.
        QCOMPARE(R::displayName("/"), std::string("Computer"));
        QCOMPARE(R::displayName("/home/u"), std::string("u"));
        QCOMPARE(R::sidebarName("/"), std::string("/"));
        // Counts take the interface language's plural, in every language its own forms.
        struct Count {
            const char* language;
            std::int64_t n;
            const char* items;
            const char* smallFiles;
            const char* groups;
        };
        // The plural form belongs to the language of the text, not to the chosen interface
        // language. In the French rows zero takes the singular, "0 fichier", while the items text
        // is English there and keeps the plural, "0 items". Japanese has one form for all counts,
        // and the Russian texts put the number after a colon.
        const Count counts[] = {
            {"en", 0, "0 items", "0 smaller files", "0 duplicate groups"},
            {"en", 1, "1 item", "1 smaller file", "1 duplicate group"},
            {"en", 1234, "1,234 items", "1,234 smaller files", "1,234 duplicate groups"},
            {"de", 1, "1 item", "1 kleinere Datei", "1 Duplikatgruppe"},
            {"de", 2, "2 items", "2 kleinere Dateien", "2 Duplikatgruppen"},
            {"fr", 0, "0 items", "0 fichier plus petit", "0 groupe de doublons"},
            {"ja", 1, "1 項目", "小さなファイル 1 個", "重複グループ 1 件"},
            {"ru", 3, "3 items", "Мелкие файлы: 3", "Групп дубликатов: 3"},
        };
        // The rules look the language up when called, so setting it in the shared store is enough
        // to change the next text. The label names language and count, since the row alone would
        // not show in a failure message.
        for (const auto& c : counts) {
            Settings::appLanguage.set(*store_, c.language);
            const std::string what = std::string(c.language) + " " + std::to_string(c.n);
            QVERIFY2(R::itemsText(c.n) == c.items, what.c_str());
            QVERIFY2(R::smallFilesText(c.n) == c.smallFiles, what.c_str());
            QVERIFY2(R::duplicateGroupCountText(c.n) == c.groups, what.c_str());
        }
        // What a folder holds besides its nodes is named for what it holds, each count in its plural;
        // a partial scan's note counts its folders the same way.
        using S = FileNode::SmallFiles;
        struct Held {
            const char* language;
            S small;
            const char* text;
        };
        // The first value counts files and the third counts links; the second varies here without
        // showing in the text. A count of zero drops its part altogether, so 20 links alone do not
        // read "0 smaller files and 20 links". The Arabic row joins the parts with a semicolon and
        // uses its own digits.
        const Held held[] = {
            {"en", S{200, 0, 0}, "200 smaller files"},
            {"en", S{0, 86'016, 20}, "20 links"},
            {"en", S{0, 4'096, 1}, "1 link"},
            {"en", S{200, 0, 20}, "200 smaller files and 20 links"},
            {"en", S{1, 0, 1}, "1 smaller file and 1 link"},
            {"de", S{2, 0, 1}, "2 kleinere Dateien und 1 Link"},
            {"ja", S{0, 0, 20}, "リンク 20 個"},
            {"ar", S{200, 0, 20}, "ملفات أصغر: ٢٠٠؛ روابط: ٢٠"},
        };
        for (const auto& h : held) {
            Settings::appLanguage.set(*store_, h.language);
            QCOMPARE(R::smallFilesText(h.small), std::string(h.text));
        }
        // The table above ends on Arabic, so English has to be set again before the next texts.
        Settings::appLanguage.set(*store_, "en");
        QCOMPARE(R::skippedFoldersText(1), std::string("1 folder skipped (permission denied)"));
        QCOMPARE(R::skippedFoldersText(3), std::string("3 folders skipped (permission denied)"));
        Settings::appLanguage.set(*store_, "fr");
        QCOMPARE(R::skippedFoldersText(1), std::string("1 dossier ignoré (autorisation refusée)"));
        Settings::appLanguage.set(*store_, "en");
        // One decimal is always written, even for zero, so the figures in a column keep the same
        // form.
        QCOMPARE(R::percentText(12.5), std::string("12.5%"));
        QCOMPARE(R::percentText(0), std::string("0.0%"));
        QCOMPARE(R::shareText(25), std::string("(25.0%)"));
        // A total of zero or less gives 0.0, which spares callers a check before the division.
        QCOMPARE(R::percentOf(5, 0), 0.0);
        QCOMPARE(R::percentOf(5, -1), 0.0);
        QCOMPARE(R::percentOf(25, 100), 25.0);
        QCOMPARE(R::columnCountText(0), std::string("0 items"));
        QCOMPARE(R::byteText(0), std::string("0 KB"));
        // Sizes use decimal units: 2,500,000 / 1,000,000 = 2.5 MB.
        QCOMPARE(R::byteText(2'500'000), std::string("2.5 MB"));
    }

    void treeOrderAndChains() {
        auto root = FileNode::makeRoot("/r");
        // Sizes are set by hand, so the order checked below depends on them alone and not on any
        // files on disk.
        const auto sized = [&](FileNode* parent, const char* name, std::int64_t size) {
            FileNode* n = parent->addChild(name, true);
            n->setSize(size);
            return n;
        };
        FileNode* a = sized(root.get(), "a", 100);
        FileNode* b = sized(root.get(), "b", 200);
        FileNode* c = sized(root.get(), "c", 300);
        FileNode* d = sized(root.get(), "d", 200);
        // The largest comes first. b and d tie at 200 and must come out in a fixed order, or rows
        // could swap between refreshes; here the order of adding and the order of names both put b
        // first.
        QCOMPARE(R::sortedChildren(root.get()), (std::vector<FileNode*>{c, b, d, a}));
        // The file is added only after the order check, which would otherwise have to list it too.
        FileNode* file = root->addChild("f", false);
        QVERIFY(R::sortedChildren(file).empty());

        FileNode* ba = b->addChild("ba", true);
        // The chain is found by going up from the node, but is given from the top down, both ends
        // included. The root's own chain is therefore a single entry, and a null node gives an
        // empty one.
        QCOMPARE(R::columnChain(ba, root.get()), (std::vector<FileNode*>{root.get(), b, ba}));
        QCOMPARE(R::columnChain(root.get(), root.get()), (std::vector<FileNode*>{root.get()}));
        QVERIFY(R::columnChain(nullptr, root.get()).empty());
        // A chain that ends at another tree's top gets the scan root in front.
        auto other = FileNode::makeRoot("/o");
        FileNode* oc = other->addChild("x", true);
        QCOMPARE(R::columnChain(oc, root.get()), (std::vector<FileNode*>{root.get(), other.get(), oc}));

        // A path is matched by whole parts. "/rb" begins with the letters of "/r" but does not lie
        // below it, so a plain prefix test would be wrong here.
        QCOMPARE(R::findNode(root.get(), "/r/b/ba"), ba);
        QCOMPARE(R::findNode(root.get(), "/r"), root.get());
        QCOMPARE(R::findNode(root.get(), "/r/zz"), nullptr);
        QCOMPARE(R::findNode(root.get(), "/rb"), nullptr);
        // This root's path already ends in a slash. A lookup that always adds a separator would
        // search for "//etc" and miss the child.
        auto slash = FileNode::makeRoot("/");
        FileNode* etc = slash->addChild("etc", true);
        QCOMPARE(R::findNode(slash.get(), "/etc"), etc);
    }

    void fileSummary() {
        // The kind comes from the text after the last dot, in capitals, so "archive.tar.gz" is a
        // GZ file. A dot at the very start marks a hidden name and not an extension.
        QCOMPARE(R::kindText("report.pdf"), std::string("PDF File"));
        QCOMPARE(R::kindText("archive.tar.gz"), std::string("GZ File"));
        QCOMPARE(R::kindText("README"), std::string("File"));
        QCOMPARE(R::kindText(".bashrc"), std::string("File"));
        QCOMPARE(R::exactSizeText(2'500'000), std::string("2.5 MB (2,500,000 bytes)"));
        QCOMPARE(R::exactSizeText(0), std::string("0 KB (0 bytes)"));
        QCOMPARE(R::columnCountText(1), std::string("1 item"));
        // When the length differs from the space on disk, the text says which is which.
        QCOMPARE(R::exactSizeText(2'002'944, std::int64_t(2'000'000)),
                 std::string("2 MB on disk (2,002,944 bytes); length 2,000,000 bytes"));
        // A length equal to the space on disk, or one that is not known, adds nothing, so the
        // short form is used.
        QCOMPARE(R::exactSizeText(4'096, std::int64_t(4'096)), std::string("4 KB (4,096 bytes)"));
        QCOMPARE(R::exactSizeText(4'096, std::nullopt), std::string("4 KB (4,096 bytes)"));
        // The same texts in Chinese keep their Chinese units.
        Settings::appLanguage.set(*store_, "zh-Hans");
        // The guard restores English even when a failed comparison leaves the slot early, so one
        // failure here does not spread to the slots that follow.
        const auto english = qScopeGuard([this] { Settings::appLanguage.set(*store_, "en"); });
        QCOMPARE(R::kindText("report.pdf"), std::string("PDF 文件"));
        QCOMPARE(R::kindText("README"), std::string("文件"));
        QCOMPARE(R::exactSizeText(2'500'000), std::string("2.5 MB (2,500,000 字节)"));
        QCOMPARE(R::columnCountText(3), std::string("3 项"));
    }

    void treemapKindsAndLabels() {
        using K = R::TileKind;
        struct Case {
            const char* name;
            bool dir;
            K kind;
        };
        // Letter case is ignored, and the last extension decides. A directory is a folder whatever
        // its name, and an ".app" name counts as one even when the flag says it is not a
        // directory. A missing or unlisted extension falls to other.
        const Case cases[] = {{"Some.APP", false, K::folder}, {"x", true, K::folder},
                              {"archive.tar.gz", false, K::archive}, {"clip.MOV", false, K::media},
                              {"main.cpp", false, K::source}, {"noext", false, K::other},
                              {"data.bin", false, K::other}};
        for (const auto& c : cases)
            QVERIFY2(R::tileKind(c.name, c.dir) == c.kind, c.name);
        using L = R::TileLabel;
        // The limits are exclusive: a tile 71 wide has room for name and size, one 70 wide only
        // for the short name, and at 42 even that is dropped. The pairs differ in width alone, so
        // they fix the width limits but not the exact height ones.
        QVERIFY(R::tileLabel(71, 41) == L::nameAndSize);
        QVERIFY(R::tileLabel(70, 41) == L::shortName);
        QVERIFY(R::tileLabel(43, 23) == L::shortName);
        QVERIFY(R::tileLabel(42, 23) == L::none);
        QCOMPARE(R::firstCharacters("Documents folder", 8), std::string("Document"));
        QCOMPARE(R::firstCharacters("short", 8), std::string("short"));
        // A letter with a combining accent counts once.
        QCOMPARE(R::firstCharacters("e\u0301abcdefghi", 8), std::string("e\u0301abcdefg"));
    }

    void duplicateTexts() {
        namespace E = DuplicateFindEvents;
        // Every event goes through the same function, which returns an optional text. The counts
        // of files and groups take their plural here as well.
        QCOMPARE(R::duplicateProgressText(E::Started{42}).value(), std::string("42 files to analyze"));
        QCOMPARE(R::duplicateProgressText(E::Started{1}).value(), std::string("1 file to analyze"));
        QCOMPARE(R::duplicateProgressText(E::Phase{"quick-hashing"}).value(), std::string("Quick hashing (first 4KB)"));
        // Only the file name is taken from the path, which keeps the line short.
        QCOMPARE(R::duplicateProgressText(E::Progress{"/a/b/c.bin", "full-hashing", 3, 10}).value(),
                 std::string("Full hashing 3/10 — c.bin"));
        QCOMPARE(R::duplicateProgressText(E::Completed{{DuplicateGroup{}, DuplicateGroup{}}, 0, 0}).value(),
                 std::string("Done — 2 duplicate groups"));
        QCOMPARE(R::duplicateProgressText(E::Completed{{DuplicateGroup{}}, 0, 0}).value(),
                 std::string("Done — 1 duplicate group"));
        // A clean-up that left copies behind says how many went; one that moved none is an error.
        QCOMPARE(R::duplicateCleanUpTitle(3, 4), std::string("Moved 3 of 4 copies to the Trash"));
        QCOMPARE(R::duplicateCleanUpTitle(0, 2), std::string("Something went wrong"));
        QCOMPARE(R::duplicateProgressText(E::Cancelled{}).value(), std::string("Cancelled"));
        // A found group has no text of its own, so a caller must not call value() on the result
        // unchecked.
        QVERIFY(!R::duplicateProgressText(E::GroupFound{}));
        // The search's share starts at 0.5. File progress then runs from 0.55 over a span of 0.44:
        // 5 of 10 gives 0.55 + 0.22 = 0.77, and 10 of 10 would give 0.99, leaving 1.0 to
        // completion. With a total of zero there is no value, as the division has no meaning.
        QCOMPARE(R::duplicateActivityProgress(E::Started{1}).value(), 0.5);
        QCOMPARE(R::duplicateActivityProgress(E::Progress{"p", "x", 5, 10}).value(), 0.55 + 0.44 * 0.5);
        QVERIFY(!R::duplicateActivityProgress(E::Progress{"p", "x", 0, 0}));
        QCOMPARE(R::duplicateActivityProgress(E::Completed{}).value(), 1.0);

        auto root = FileNode::makeRoot("/r");
        DuplicateGroup g;
        g.size = 1'000'000;
        g.keep = root->addChild("k", false)->shared();
        g.duplicates = {root->addChild("d1", false)->shared(), root->addChild("d2", false)->shared()};
        // The copy that is kept is not waste: two duplicates of 1,000,000 bytes make 2,000,000,
        // not 3,000,000. Passing the group twice simply doubles the sum.
        QCOMPARE(R::wastedBytes(g), std::int64_t(2'000'000));
        QCOMPARE(R::totalWasted({g, g}), std::int64_t(4'000'000));
        QCOMPARE(R::duplicateSummaryText({g}), std::string("1 duplicate group · 2 MB reclaimable"));

        // The minimum is stated in the binary unit it is whole in, and in bytes.
        QCOMPARE(R::wholeBinaryText(1'048'576), std::string("1 MiB"));
        // 524,288 is 512 × 1024 and so whole in KiB, but not in MiB. One byte less than a MiB
        // divides by neither unit and is written out in bytes, since rounding would misstate the
        // limit.
        QCOMPARE(R::wholeBinaryText(524'288), std::string("512 KiB"));
        QCOMPARE(R::wholeBinaryText(1'048'575), std::string("1,048,575 B"));
        QCOMPARE(R::duplicateMinimumText(R::duplicateMinSize),
                 std::string("Compares files of 1 MiB (1,048,576 bytes) or more"));
        QCOMPARE(R::duplicateNoneText(R::duplicateMinSize),
                 std::string("No identical files of 1 MiB or more in this folder."));
        Settings::appLanguage.set(*store_, "ar");
        QCOMPARE(R::duplicateNoneText(R::duplicateMinSize),
                 std::string("لا توجد ملفات متطابقة بحجم ١ MiB أو أكثر في هذا المجلد."));
        // The footer's size in the count's digits, set apart so its number stays with its unit; the
        // sentence reads from the right, the count first.
        QCOMPARE(R::duplicateSummaryText({g}),
                 std::string("مجموعات مكررة: ١ · يمكن استرداد \u2066٢ MB\u2069"));
        // The header's figure in the same digits.
        QCOMPARE(R::duplicateWastedText(R::totalWasted({g})), std::string("مساحة مهدرة: \u2066٢ MB\u2069"));
        Settings::appLanguage.set(*store_, "en");
    }

    // The hover card keeps off the tiles about the pointer: it leaves the bottom when the pointer is near
    // the bottom, and the end when the pointer is near the end (the left in a right-to-left language).
    void hoverCardPlacement() {
        // A panel of 800 × 600, a card of 440 × 50, margins of 10: bottom end is (350, 540).
        struct Case {
            const char* what;
            double x, y;
            bool rtl;
            TreemapRect want;
        };
        // The card's bottom place starts at 600 − 50 − 10 = 540, and its band begins one margin
        // higher, at 530. A pointer at 529 therefore leaves the card where it is, and one at 530
        // sends it to y = 10. Sideways it sits at 800 − 440 − 10 = 350 or at 10, and right-to-left
        // swaps which of the two is the default.
        const Case cases[] = {
            {"top start: the default place", 100, 100, false, {350, 540, 440, 50}},
            {"bottom start: to the top", 100, 560, false, {350, 10, 440, 50}},
            {"just above the card's band", 100, 529, false, {350, 540, 440, 50}},
            {"at the band's edge", 100, 530, false, {350, 10, 440, 50}},
            {"top end: to the start", 700, 100, false, {10, 540, 440, 50}},
            {"bottom end: to the top start", 790, 590, false, {10, 10, 440, 50}},
            {"right to left, top start: the default place", 700, 100, true, {10, 540, 440, 50}},
            {"right to left, bottom end: to the top start", 20, 590, true, {350, 10, 440, 50}},
        };
        for (const auto& c : cases) {
            // The arguments are the pointer, the card's size, the panel's size, the margin and the
            // direction. They are all plain numbers up to the last, so a swapped pair would still
            // compile.
            const TreemapRect r = R::hoverCardRect(c.x, c.y, 440, 50, 800, 600, 10, c.rtl);
            QVERIFY2(r == c.want, c.what);
        }
        // A narrow panel: the card takes its width less the margins, and still leaves the bottom.
        QVERIFY((R::hoverCardRect(100, 20, 440, 50, 300, 600, 10, false) == TreemapRect{10, 540, 280, 50}));
        // The width is again 300 − 2 × 10 = 280. Both sideways places fall together at x = 10, so
        // only the height can take the card away from the pointer.
        QVERIFY((R::hoverCardRect(100, 580, 440, 50, 300, 600, 10, false) == TreemapRect{10, 10, 280, 50}));
        // A panel too low for both places: the one farther from the pointer.
        QVERIFY((R::hoverCardRect(100, 100, 200, 50, 800, 120, 10, false) == TreemapRect{590, 10, 200, 50}));
        // In a panel 120 high the bottom place starts at 120 − 50 − 10 = 60, just where the top
        // one ends (10 + 50). A pointer at y = 20 is over the top place's height, so the card goes
        // to the bottom.
        QVERIFY((R::hoverCardRect(100, 20, 200, 50, 800, 120, 10, false) == TreemapRect{590, 60, 200, 50}));
    }

    // What a path typed into the folder chooser names: only folders, read as the user means them.
    void folderChooserPaths() {
        // The resolver looks at what exists on disk, so the cases need real folders. They live in
        // a temporary directory that is removed when the slot ends.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // home stands in for the user's home folder, and shown is the folder the chooser displays,
        // from which relative input starts. Both are passed in, so the result does not depend on
        // who runs the test.
        const QString home = dir.filePath("home"), shown = dir.filePath("home/Projects");
        QVERIFY(QDir().mkpath(shown + "/app"));
        QVERIFY(QDir().mkpath(home + "/Music"));
        QFile file(home + "/notes.txt");
        // The file has to exist, so that its row fails for being a file and not for being absent.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The link leads to a folder and is accepted, but the result keeps the link's own path and
        // does not switch to its target.
        QVERIFY(QFile::link(home + "/Music", home + "/music-link"));
        const struct {
            const char* typed;
            QString want;
        } cases[] = {
            {"~", home},
            {"~/Music/", home + "/Music"},
            {"  ~/Music  ", home + "/Music"},
            {"app", shown + "/app"},
            {"../Music", home + "/Music"},
            {"./app/../app", shown + "/app"},
            {"~/music-link", home + "/music-link"},
            {"/", "/"},
            {"~/notes.txt", ""},
            {"~/nowhere", ""},
            {"", ""},
            {"   ", ""},
        };
        // The message quotes the typed text and the actual result, since a path mismatch is hard
        // to place from the row alone.
        for (const auto& c : cases)
            QVERIFY2(AnalyzeFolderChooser::resolvePath(c.typed, shown, home) == c.want,
                     qPrintable(QString("\"%1\" gave \"%2\"")
                                    .arg(c.typed, AnalyzeFolderChooser::resolvePath(c.typed, shown, home))));
        // A pasted file URL is turned into the local path it stands for before it is checked.
        QCOMPARE(
            AnalyzeFolderChooser::resolvePath(QUrl::fromLocalFile(home + "/Music").toString(), shown, home),
            home + "/Music");
        // No home known: "~" names nothing; an absolute path still does.
        QCOMPARE(AnalyzeFolderChooser::resolvePath("~/Music", shown, QString()), QString());
        // An absolute path needs neither the shown folder nor the home folder, so both may be
        // null.
        QCOMPARE(AnalyzeFolderChooser::resolvePath(home, QString(), QString()), home);
    }
};

QTEST_GUILESS_MAIN(AnalyzePageRulesTest)
#include "tst_AnalyzePageRules.moc"
