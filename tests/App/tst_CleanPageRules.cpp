// The clean page's display rules by table: the last-scan summary with bad stored values, the status lines,
// row symbols and figures, percentages, opacities, overflow lines and pruning; the detail list's search and
// sort; the history's item lists; theme icons for files; the reveal fallback.

#include "App/Clean/CleanDetailModel.h"
#include "Core/SettingsKeys.h"
#include "App/Clean/CleanHistoryModel.h"
#include "App/Clean/CleanPageRules.h"
#include "App/Desktop/FileIconProvider.h"
#include "App/Desktop/RevealService.h"
#include "CleanPageTestSupport.h"
#include "Core/FSUtil.h"
#include "Platform/fake/FakeTrash.h"
#include "EnglishStore.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

#include <thread>

#include <cmath>
#include <limits>

using namespace nerul;
using namespace nerul::test;
using namespace nerul::CleanPageRules;

// Lets a JSON value travel through QVariant, which is how QTest stores the columns of a data table
// and QFETCH reads them back. It has to stand at global scope, ahead of the first use of the type
// as a column.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {
// A fixed present moment, so that texts such as "2 hr. ago" do not depend on when the test runs.
const Date now = dateFromSeconds(1'800'000'000.0);
// Turns the rules' UTF-8 strings into QString, so both sides of a QCOMPARE have one type and a
// failure prints readable text.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace

// Checks the clean page's texts, figures and orders against fixed expectations, mostly by calling
// the display rules directly with values from small tables. The detail and history tests build the
// real models instead, over a harness or a store with a fake Trash, and follow their state through
// several user actions. The interface language is shared by all the tests: one that changes it has
// to set it back to English, or the sentences expected by later tests no longer match.
class CleanPageRulesTest : public QObject {
    Q_OBJECT

    test::EnglishStore language_;

private slots:
    // The date decides whether there is a last scan at all; without a usable one the bytes do not
    // matter. With a good date, unusable bytes count as 0 and the summary stays. Where no summary
    // is expected, the last column is not compared.
    void lastScanFromTheStore_data() {
        QTest::addColumn<nlohmann::json>("at");
        QTest::addColumn<nlohmann::json>("bytes");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("expected");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double at = 1'799'992'800.0;
        // A default JSON value is null, which the test takes as "do not store this key".
        const nlohmann::json absent;
        QTest::newRow("nothing stored") << absent << absent << false << 0LL;
        QTest::newRow("date only") << nlohmann::json(at) << absent << true << 0LL;
        QTest::newRow("both") << nlohmann::json(at) << nlohmann::json(2.5e6) << true << 2'500'000LL;
        // The fraction is cut off, not rounded: 99.9 gives 99 and not 100.
        QTest::newRow("bytes truncated") << nlohmann::json(at) << nlohmann::json(99.9) << true << 99LL;
        QTest::newRow("negative bytes") << nlohmann::json(at) << nlohmann::json(-5.0) << true << -5LL;
        QTest::newRow("bytes not a number") << nlohmann::json(at) << nlohmann::json(nan) << true << 0LL;
        QTest::newRow("bytes infinite") << nlohmann::json(at) << nlohmann::json(inf) << true << 0LL;
        QTest::newRow("bytes past 64 bits") << nlohmann::json(at) << nlohmann::json(1e30) << true << 0LL;
        // The edge of the range: 2^63 is one more than the largest signed 64-bit number, yet a
        // double holds it exactly. A check that let through values equal to the limit converted to
        // double would accept it and then overflow.
        QTest::newRow("bytes exactly 2^63")
            << nlohmann::json(at) << nlohmann::json(9223372036854775808.0) << true << 0LL;
        // Text is not parsed, even when it spells a number.
        QTest::newRow("bytes as text") << nlohmann::json(at) << nlohmann::json("12") << true << 0LL;
        QTest::newRow("date as text") << nlohmann::json("yesterday") << nlohmann::json(1.0) << false << 0LL;
        QTest::newRow("date not a number") << nlohmann::json(nan) << nlohmann::json(1.0) << false << 0LL;
        // Finite, so a check for NaN and infinity alone would let it pass; it lies far outside the
        // dates that can be shown.
        QTest::newRow("date huge") << nlohmann::json(1e300) << nlohmann::json(1.0) << false << 0LL;
        QTest::newRow("date infinite") << nlohmann::json(-inf) << nlohmann::json(1.0) << false << 0LL;
    }
    void lastScanFromTheStore() {
        QFETCH(nlohmann::json, at);
        QFETCH(nlohmann::json, bytes);
        QFETCH(bool, present);
        QFETCH(qint64, expected);
        SettingsStore store;
        if (!at.is_null()) store.set(Settings::lastScanAt.key(), at);
        if (!bytes.is_null()) store.set(Settings::lastScanBytes.key(), bytes);
        // The null pointer stands for "no scan result at hand", which makes the function turn to
        // the stored values.
        const auto last = lastScanDisplay(nullptr, store);
        QCOMPARE(last.has_value(), present);
        if (present) {
            QCOMPARE(last->bytes, expected);
            // The stored seconds must survive the way to a date and back. The tabled time,
            // 1,799,992,800, is a whole number 7,200 seconds before the fixed present.
            QCOMPARE(secondsSince1970(last->date), at.get<double>());
        }
        // The texts never fail either.
        QCOMPARE(heroStatus(last, now).has_value(), present);
        // Unlike the header's status, which is empty without a last scan, the idle page's centre
        // always gets some text.
        QVERIFY(!idleCenterLine(last, now).empty());
    }

    // With a result at hand, its own date and the sum of its items win over the store: 300 + 700 =
    // 1,000 bytes is expected, not the stored 7.
    void lastScanPrefersTheResult() {
        SettingsStore store;
        store.set(Settings::lastScanAt.key(), 5.0);
        store.set(Settings::lastScanBytes.key(), 7.0);
        const auto result =
            makeResult({makeCandidate("usercache", {makeItem("/a", 300), makeItem("/b", 700)})});
        QCOMPARE(lastScanDisplay(&result, store), (LastScan{result.scanDate, 1000}));
    }

    void statusLines_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("hero");
        QTest::addColumn<QString>("centre");
        // Zero bytes is where the two lines part: the header still names the scan and "0 KB",
        // while the centre drops both and shows its general title.
        QTest::newRow("zero") << 0LL << "Last scan 2 hr. ago \u00b7 0 KB"
                              << "Potential Cleanup";
        QTest::newRow("one byte") << 1LL << "Last scan 2 hr. ago \u00b7 1 byte"
                                  << "1 byte \u00b7 Last scan 2 hr. ago";
        // Sizes use decimal units: 2,500,000 / 1,000,000 = 2.5 MB.
        QTest::newRow("megabytes") << 2'500'000LL << "Last scan 2 hr. ago \u00b7 2.5 MB"
                                   << "2.5 MB \u00b7 Last scan 2 hr. ago";
    }
    void statusLines() {
        QFETCH(qint64, bytes);
        QFETCH(QString, hero);
        QFETCH(QString, centre);
        const LastScan last{now - std::chrono::hours(2), bytes};
        // The optional is read without a check, which is fine as a last scan is passed in each
        // row; the present moment minus two hours gives the "2 hr. ago".
        QCOMPARE(q(*heroStatus(last, now)), hero);
        QCOMPARE(q(idleCenterLine(last, now)), centre);
    }

    void rowSymbolsAndFigures() {
        // The last four rows have no symbol of their own. They take the box that is also the user
        // caches' symbol, so a rule with an id the table does not know still gets an icon.
        const std::pair<const char*, const char*> icons[] = {
            {"usercache", "shippingbox"},
            {"temp", "clock.arrow.circlepath"},
            {"logs", "doc.text"},
            {"derived", "hammer"},
            {"pkgcache", "wrench.and.screwdriver"},
            {"chatcache", "message.badge.filled.fill"},
            {"browsercache", "safari"},
            {"ai-history", "brain.head.profile"},
            {"installdata", "shippingbox"},
            {"larkcache", "shippingbox"},
            {"obsoleteextensions", "shippingbox"},
            {"unknown", "shippingbox"},
        };
        for (const auto& [rule, symbol] : icons)
            QCOMPARE(q(candidateIcon(rule)), QString(symbol));
        QCOMPARE(q(byteText(0)), QString("0 KB"));
        // A negative size is shown as zero and not with a minus sign.
        QCOMPARE(q(byteText(-3)), QString("0 KB"));
        // A null result is allowed and reads as nothing found and nothing skipped.
        QCOMPARE(q(resultsStatus(nullptr)), QString("0 KB \u00b7 Protected / Skipped: 0"));
    }

    void fractionsAndOpacities() {
        // Percentages are cut off, not rounded: 2 of 3 is 66.67 and shows "66%", so "100%" is not
        // reached by rounding up. A total of 0 gives the fraction 0 instead of a division by zero.
        const std::tuple<int, int, double, const char*> rules[] = {
            {0, 15, 0.0, "0%"},    {1, 3, 1.0 / 3, "33%"}, {2, 3, 2.0 / 3, "66%"},
            {15, 15, 1.0, "100%"}, {3, 0, 0.0, "0%"},
        };
        for (const auto& [done, total, fraction, text] : rules) {
            QCOMPARE(ruleFraction(done, total), fraction);
            QCOMPARE(q(rulePercentText(ruleFraction(done, total))), QString(text));
        }
        // The three most recent finds fade with age: index 0 is the faintest and index 2, the
        // newest, is fully opaque.
        QCOMPARE(recentFindOpacity(0), 0.55);
        QCOMPARE(recentFindOpacity(1), 0.75);
        QCOMPARE(recentFindOpacity(2), 1.0);
        // The arguments are the total and the number shown. The line counts the difference, 5 - 4
        // = 1, and is empty when nothing is left out.
        QCOMPARE(q(moreLine(4, 4)), QString());
        QCOMPARE(q(moreLine(5, 4)), QString("1 more\u2026"));
        QCOMPARE(q(moreLine(31, 30)), QString("1 more\u2026"));
        // The symbol follows from the path's text and the flag: a trailing slash or the flag makes
        // a folder, and the bare path counts as a document. These paths need not exist.
        QCOMPARE(q(itemPlaceholderSymbol("/a/folder/")), QString("folder.fill"));
        QCOMPARE(q(itemPlaceholderSymbol("/a/folder")), QString("doc"));
        QCOMPARE(q(itemPlaceholderSymbol("/a/folder", true)), QString("folder.fill"));
        QCOMPARE(q(restoreResultColorToken(0)), QString("success"));
        QCOMPARE(q(restoreResultColorToken(1)), QString("warning"));
        // Items restored under a new name are named by where they went, the first three of them.
        QCOMPARE(q(restoredRenamedLine({})), QString());
        QCOMPARE(q(restoredRenamedLine({"/home/u/.cache/thumbnails 1"})),
                 QString("1 of them under a new name: thumbnails 1 (their own name was taken)."));
        // The count covers all four items, while the list stops after three names and an ellipsis
        // stands for "w 1".
        QCOMPARE(
            q(restoredRenamedLine({"/a/x 1", "/a/y 1.txt", "/a/z 2", "/a/w 1"})),
            QString("4 of them under a new name: x 1, y 1.txt, z 2, \u2026 (their own name was taken)."));
    }

    // A restore's message is two sentences, each with its full stop; Chinese and Japanese put no space after
    // theirs.
    void restoreMessage() {
        // The message shows just the last part of each path. Two names stay within the limit of
        // three, so no ellipsis is expected.
        const std::vector<std::string> renamed{"/h/.cache/thumbnails 1", "/h/.cache/report 1.pdf"};
        struct Case {
            const char* language;
            int restored;
            std::vector<std::string> renamedTo;
            QString text;
        };
        // Each row is formatted with 3,000 bytes, the one with 0 items as well, so its "(3 KB)"
        // shows that the size is taken as given and not worked out from the count. With no renamed
        // items the second sentence is left out altogether.
        const Case cases[] = {
            {"en", 3, renamed,
             "Restored 3 items (3 KB). 2 of them under a new name: thumbnails 1, report 1.pdf (their own "
             "name "
             "was taken)."},
            {"en", 0, {}, "Restored 0 items (3 KB)."},
            {"zh-Hans", 3, renamed,
             "已恢复 3 项（3 KB）。其中 2 个以新名称恢复：thumbnails 1, report 1.pdf（原名称已被占用）。"},
            {"ja", 3, renamed,
             "3 項目を復元しました（3 KB）。そのうち 2 個は新しい名前で復元しました：thumbnails 1, report "
             "1.pdf（元の名前が使われていたため）。"},
        };
        // A failing QCOMPARE returns from the function at once. The guard sets English again on
        // that way out too, so one failure does not spread to the tests that follow.
        const auto english = qScopeGuard([this] { Settings::appLanguage.set(*language_, "en"); });
        for (const auto& c : cases) {
            Settings::appLanguage.set(*language_, c.language);
            QCOMPARE(q(restoreResultText(c.restored, 3000, c.renamedTo)), c.text);
        }
    }

    // The riskiest item decides for the whole selection: two ordinary items stay low, and a single
    // expensive one added to them makes it medium. An empty selection is low.
    void confirmationRisk() {
        QCOMPARE(q(confirmRiskKey({})), QString("opt.risk.low"));
        std::vector<FileItem> items{makeItem("/a", 1), makeItem("/b", 1)};
        QCOMPARE(q(confirmRiskKey(items)), QString("opt.risk.low"));
        items.push_back(makeItem("/c", 1, RiskTier::expensive));
        QCOMPARE(q(confirmRiskKey(items)), QString("opt.risk.medium"));
        QCOMPARE(itemStatus(makeItem("/a", 1, RiskTier::expensive)),
                 (ItemStatus{"tier.expensive", "textSecondary"}));
        // Being in use outranks the tier: the same expensive item now shows the in-use text in the
        // warning colour.
        QCOMPARE(itemStatus(makeItem("/a", 1, RiskTier::expensive, "x", true)),
                 (ItemStatus{"clean.inUse", "warning"}));
    }

    // Counts in the interface language: its plural, its digit grouping, no count where a rule keeps none.
    // The confirmation's texts were fixed Chinese once: Chinese keeps those bytes exactly.
    void countsInTheInterfaceLanguage() {
        struct Case {
            const char* language;
            std::int64_t files;
            int selected;
            const char* figures;
            const char* counter; // executeCounter(selected, files); none where files are not counted
            const char* subtitle;
        };
        // The edge cases are in the numbers: 0 takes the English plural, 1 the singular, and -1
        // files means "not counted", which drops the file figure and leaves just the ticked count.
        // The English counter agrees with the total and not with the selection, hence "0/163,884
        // items".
        const Case cases[] = {
            {"en", 1, 1, "1 item \u00b7 1 \u2713", "1/1 item", "1 item selected, freeing 2 KB of disk space"},
            {"en", 163884, 0, "163,884 items \u00b7 0 \u2713", "0/163,884 items",
             "0 items selected, freeing 2 KB of disk space"},
            {"en", -1, 2, "2 \u2713", nullptr, "2 items selected, freeing 2 KB of disk space"},
            {"zh-Hans", 163884, 5, "163,884 \u9879 \u00b7 5 \u2713", "5/163,884 \u9879",
             "\u5171\u8ba1\u9009\u4e2d 5 \u9879\uff0c\u91ca\u653e 2 KB \u78c1\u76d8\u7a7a\u95f4"},
            {"ja", 2, 1, "2 \u9805\u76ee \u00b7 1 \u2713", "1/2 \u9805\u76ee",
             "1 \u9805\u76ee\u3092\u9078\u629e\u30012 KB \u306e\u30c7\u30a3\u30b9\u30af\u5bb9\u91cf\u3092\u89e3\u653e"},
            // No table of its own: the English texts, with the language's digits.
            {"de", 1, 1, "1 item \u00b7 1 \u2713", "1/1 item", "1 item selected, freeing 2 KB of disk space"},
            {"de", 163884, 1, "163.884 items \u00b7 1 \u2713", "1/163.884 items",
             "1 item selected, freeing 2 KB of disk space"},
        };
        for (const auto& c : cases) {
            Settings::appLanguage.set(*language_, c.language);
            QCOMPARE(q(candidateFigures(c.files, c.selected)), QString::fromUtf8(c.figures));
            // The counter needs a known number of files, so it is not asked for in the row that
            // has none.
            if (c.counter) QCOMPARE(q(executeCounter(c.selected, c.files)), QString::fromUtf8(c.counter));
            // Called without a deletion mode, the subtitle uses the wording of a permanent
            // deletion, "freeing".
            QCOMPARE(q(confirmSubtitle(c.selected, 2000)), QString::fromUtf8(c.subtitle));
        }
        Settings::appLanguage.set(*language_, "en");
        QCOMPARE(totalFiles({makeItem("/a", 1), makeItem("/b", 1)}), std::int64_t(2));
        // One unknown count makes the whole total unknown. Simply adding up would give 1 + (-1) =
        // 0 and claim that there are no files.
        std::vector<FileItem> unknown{makeItem("/a", 1), makeItem("/b", 1)};
        unknown[1].fileCount = -1;
        QCOMPARE(totalFiles(unknown), std::int64_t(-1));
    }

    // A move to the Trash frees nothing until the Trash is emptied: the confirmation and the result say
    // where the bytes go; "freeing" and "Freed" are for a permanent deletion.
    void trashModeTexts() {
        struct Case {
            const char* language;
            DeletionMode mode;
            int count;
            const char* subtitle;
            const char* caption;
        };
        // German has its own sentences for the Trash, although its "freeing" sentence in the table
        // above falls back to English: the fallback works text by text and not for a whole
        // language.
        const Case cases[] = {
            {"en", DeletionMode::trash, 1, "1 item selected, moving 2 KB to the Trash", "Moved to Trash"},
            {"en", DeletionMode::trash, 3, "3 items selected, moving 2 KB to the Trash", "Moved to Trash"},
            {"en", DeletionMode::permanent, 3, "3 items selected, freeing 2 KB of disk space", "Freed"},
            {"de", DeletionMode::trash, 3,
             "3 Objekte ausgew\u00e4hlt, 2 KB werden in den Papierkorb verschoben",
             "In den Papierkorb verschoben"},
            {"zh-Hans", DeletionMode::trash, 5,
             "\u5171\u8ba1\u9009\u4e2d 5 \u9879\uff0c\u5c06 2 KB \u79fb\u5230\u56de\u6536\u7ad9",
             "\u5df2\u79fb\u5230\u56de\u6536\u7ad9"},
            {"zh-Hans", DeletionMode::permanent, 5,
             "\u5171\u8ba1\u9009\u4e2d 5 \u9879\uff0c\u91ca\u653e 2 KB \u78c1\u76d8\u7a7a\u95f4",
             "\u5df2\u91ca\u653e"},
        };
        for (const auto& c : cases) {
            Settings::appLanguage.set(*language_, c.language);
            QCOMPARE(q(confirmSubtitle(c.count, 2000, c.mode)), QString::fromUtf8(c.subtitle));
            QCOMPARE(q(resultSizeCaption(c.mode)), QString::fromUtf8(c.caption));
        }
        Settings::appLanguage.set(*language_, "en");
    }

    // What a history row says of its items in the Trash, as last looked for.
    void historyTrashStates() {
        struct Case {
            bool trash;
            std::size_t items;
            std::optional<std::size_t> inTrash;
            TrashState expected;
        };
        // Not having looked yet gives the same state as finding everything, so a row offers its
        // restore until a look into the Trash says otherwise.
        const TrashState all{"Recoverable (In Trash)", "success", true};
        // 0 items in the Trash has two meanings. Of 10 items it means they are gone; of 0 items it
        // means nothing was moved, so the text stays as it was and just the flag for restoring is
        // off. The empty run therefore has to be told apart before a zero is read as "gone".
        const Case cases[] = {
            {true, 10, std::nullopt, all}, // not looked for yet
            {true, 10, 10, all},
            {true, 10, 3, {"3 of 10 items still in the Trash", "warning", true}},
            {true, 10, 0, {"No longer in the Trash", "textTertiary", false}},
            {true, 0, 0, {"Recoverable (In Trash)", "success", false}}, // a run that moved nothing
            {false, 5, std::nullopt, {"Irreplaceable", "textTertiary", false}},
        };
        for (const auto& c : cases)
            QCOMPARE(trashState(c.trash, c.items, c.inTrash), c.expected);
        // The Russian sentence puts its numbers in another order of words than the English one, so
        // the text has to come from a whole translated pattern and not from pieces joined
        // together.
        Settings::appLanguage.set(*language_, "ru");
        QCOMPARE(
            q(trashState(true, 10, 3).text),
            QString::fromUtf8(
                "\u0412 \u043a\u043e\u0440\u0437\u0438\u043d\u0435 \u0435\u0449\u0451 3 \u0438\u0437 10"));
        Settings::appLanguage.set(*language_, "en");
    }

    // Each of the page's sentences with a size, drawn as one line, shows the size's number before its unit,
    // left to right, in Arabic (the words around it right to left, or a line of English fallbacks) as in
    // English.
    void sizesReadNumberThenUnit() {
        // Lays the sentence out as the text engine would draw it and compares horizontal
        // positions, since the order of characters in the string says nothing about their order on
        // screen in a right-to-left line. No width is given, so the whole sentence stays on one
        // line.
        const auto drawnInOrder = [](const QString& line, Qt::LayoutDirection direction) {
            QTextLayout layout(line, QFont());
            QTextOption option;
            option.setTextDirection(direction);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine drawn = layout.createLine();
            layout.endLayout();
            // Inside each piece ("2|.5", "M|B"), where no direction change makes a cursor's place ambiguous.
            const int number = line.indexOf(QLatin1String("2.5")), unit = line.indexOf(QLatin1String("MB"));
            // Both parts have to be found, with the number first in the string as well. A sentence
            // that lost its size therefore fails instead of passing unnoticed.
            return number >= 0 && unit > number && drawn.cursorToX(number + 1) < drawn.cursorToX(unit + 1);
        };
        // 2,500,000 bytes give "2.5 MB" in each sentence, which is the text the check searches
        // for; 3 is the number of protected items.
        const auto result = makeResult({makeCandidate("usercache", {makeItem("/a", 2'500'000)})}, 3);
        const LastScan last{now - std::chrono::hours(2), 2'500'000};
        // A line takes the direction of its first letter, or the interface's.
        const std::pair<const char*, Qt::LayoutDirection> languages[] = {{"ar", Qt::RightToLeft},
                                                                         {"en", Qt::LeftToRight}};
        for (const auto& [language, own] : languages) {
            Settings::appLanguage.set(*language_, language);
            // Built inside the loop, after the language is set, because the sentences are put into
            // words at the moment of the call.
            const std::pair<const char*, std::string> lines[] = {
                {"header", *heroStatus(last, now)},
                {"idle", idleCenterLine(last, now)},
                {"results", resultsStatus(&result)},
                {"selection", selectionSummary(2'500'000, 1)},
                {"confirm", confirmSubtitle(1, 2'500'000)},
                {"confirmTrash", confirmSubtitle(1, 2'500'000, DeletionMode::trash)},
            };
            // Each sentence is drawn twice: once with the direction found from its first letter
            // and once with that of the interface. In Arabic the two can differ when a line starts
            // with a Latin letter, as an English fallback does.
            for (const auto& [name, line] : lines)
                for (const auto direction : {Qt::LayoutDirectionAuto, own})
                    QVERIFY2(drawnInOrder(q(line), direction),
                             qPrintable(QStringLiteral("%1 %2 (direction %3): %4")
                                            .arg(language, name)
                                            .arg(int(direction))
                                            .arg(q(line))));
        }
        Settings::appLanguage.set(*language_, "en");
    }

    // The arguments are the scan result, the items handed to the cleaning and the ids of those
    // that failed. Whatever was handed over and did not fail is dropped, and a candidate left
    // without items goes with them. The item c was not handed over, so its candidate survives with
    // that one item; order, date and protected count are carried over.
    void pruning() {
        auto a = makeItem("/a", 1);
        auto b = makeItem("/b", 2);
        auto c = makeItem("/c", 3);
        auto d = makeItem("/d", 4);
        auto e = makeItem("/e", 5);
        const auto result = makeResult(
            {makeCandidate("usercache", {a, b, c}), makeCandidate("logs", {d}), makeCandidate("temp", {e})},
            7);
        // a and b go; d was submitted and skipped: its candidate goes; e failed and stays.
        const auto left = pruned(result, {a, b, d, e}, {e.id});
        QCOMPARE(left.candidates.size(), 2u);
        QCOMPARE(left.candidates[0].id, std::string("usercache"));
        QCOMPARE(left.candidates[0].items.size(), 1u);
        QCOMPARE(left.candidates[0].items[0].id, c.id);
        QCOMPARE(left.candidates[1].id, std::string("temp"));
        QCOMPARE(left.protectedCount, 7);
        QCOMPARE(left.scanDate, result.scanDate);
    }

    // Ties keep the order of the scan in both directions, so a descending list is not simply the
    // ascending one reversed: b and B, both of 50 bytes, stay b before B either way. Names and
    // owners are compared without case, which puts "chrome helper" before "Editor".
    void detailOrder_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("size, largest first, ties in scan order")
            << ""
            << "size" << false << QStringList{"b", "B", "a c", "A", "z"};
        QTest::newRow("size, smallest first, ties in scan order")
            << ""
            << "size" << true << QStringList{"z", "A", "a c", "b", "B"};
        QTest::newRow("name, Z to A, case ties in scan order")
            << ""
            << "name" << false << QStringList{"z", "b", "B", "a c", "A"};
        QTest::newRow("name, A to Z, case ties in scan order")
            << ""
            << "name" << true << QStringList{"A", "a c", "b", "B", "z"};
        QTest::newRow("owner, A to Z") << ""
                                       << "owner" << true << QStringList{"z", "a c", "A", "b", "B"};
        QTest::newRow("search by owner, any case") << "CHROME"
                                                   << "size" << false << QStringList{"b", "a c"};
        // The search text is not trimmed: a single space matches "a c" by its name and "Google
        // Chrome" by its owner.
        QTest::newRow("search a space") << " "
                                        << "size" << false << QStringList{"b", "a c"};
        // Each path contains "cache", but just the last part of the path and the owner are
        // searched.
        QTest::newRow("search the folder only finds nothing") << "cache"
                                                              << "size" << false << QStringList{};
    }
    void detailOrder() {
        QFETCH(QString, search);
        QFETCH(QString, key);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const std::vector<FileItem> items{
            makeItem("/cache/A", 10, RiskTier::regenerable, "Editor"),
            makeItem("/cache/b", 50, RiskTier::regenerable, "Google Chrome"),
            makeItem("/cache/a c", 30, RiskTier::regenerable, "chrome helper"),
            makeItem("/cache/z", 0, RiskTier::regenerable, "App"),
            makeItem("/cache/B", 50, RiskTier::regenerable, "Zed"),
        };
        QStringList names;
        // The function returns positions in the given vector, not copies, so each one has to be
        // looked up in the same unchanged list. The sort key is unwrapped unchecked; the table
        // holds valid column names.
        for (auto i :
             CleanDetailModel::order(items, search, *CleanDetailModel::sortKeyFromRaw(key), ascending))
            names << q(FSUtil::lastPathComponent(items[i].url));
        QCOMPARE(names, expected);
    }

    // Follows one open detail sheet through sorting, ticking, searching, a new scan and closing.
    // The steps build on each other: which item is in row 0 depends on the sort chosen last.
    void detailHeadersAndSelection() {
        VMHarness h;
        auto big = makeItem("/h/big", 900, RiskTier::regenerable, "Alpha");
        auto small = makeItem("/h/small", 0, RiskTier::regenerable, "Omega");
        // The small item comes first in the scan, so seeing the big one in row 0 shows that the
        // sheet sorts by size, largest first, from the start.
        QVERIFY(h.scanTo(makeResult({makeCandidate("nosuchrule", {small, big})})));
        h.vm->openDetail(0);
        CleanDetailModel model;
        model.setVm(h.vm.get());
        // No text exists for this rule, so the title falls back to the text key itself.
        QCOMPARE(model.title(), QString("rule.nosuchrule"));
        auto* rows = model.rows();
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->index(0).data(CleanDetailModel::NameRole).toString(), QString("big"));
        QCOMPARE(rows->index(1).data(CleanDetailModel::SizeTextRole).toString(), QString("0 KB"));
        QCOMPARE(model.arrow("size"), QString("arrow.down"));
        QCOMPARE(model.arrow("name"), QString());
        // Choosing the current column again reverses its direction, and the arrow turns with it.
        model.sortBy("size");
        QCOMPARE(model.arrow("size"), QString("arrow.up"));
        QCOMPARE(rows->index(0).data(CleanDetailModel::NameRole).toString(), QString("small"));
        // A column chosen anew starts descending whatever the direction was before, so "Omega"
        // comes ahead of "Alpha" until the second click.
        model.sortBy("owner");
        QCOMPARE(model.arrow("owner"), QString("arrow.down"));
        QCOMPARE(model.arrow("size"), QString());
        QCOMPARE(rows->index(0).data(CleanDetailModel::OwnerRole).toString(), QString("Omega"));
        model.sortBy("owner");
        QCOMPARE(rows->index(0).data(CleanDetailModel::OwnerRole).toString(), QString("Alpha"));
        // An unknown column is ignored: neither the key nor the order changes.
        model.sortBy("colour"); // not a column
        QCOMPARE(model.sortKeyName(), QString("owner"));

        // Ticking through the rows changes the view model's selection, and the rows follow it.
        QVERIFY(rows->setData(rows->index(0), true, CleanDetailModel::CheckedRole));
        QVERIFY(h.vm->selection().contains(big.id));
        // Row 0 is the big item here, because the owners are sorted upwards and it belongs to
        // "Alpha". Toggling it in the view model has to clear the tick in the row without a
        // reload.
        h.vm->toggle(big);
        QCOMPARE(rows->index(0).data(CleanDetailModel::CheckedRole).toBool(), false);

        // The candidate is a copy: a new scan does not change the open sheet; a new opening starts afresh.
        model.setSearchText("sm");
        // "sm" matches just "small", so one of the two rows is left.
        QCOMPARE(model.count(), 1);
        h.vm->startScan();
        QCOMPARE(model.count(), 1);
        QVERIFY(h.finish());
        model.reload(); // the view model keeps its detail candidate across scans
        // Opening afresh also clears the search and returns to size, largest first; otherwise the
        // old search would still hide one of the two rows.
        QCOMPARE(model.count(), 2);
        QCOMPARE(model.searchText(), QString());
        QCOMPARE(model.sortKeyName(), QString("size"));
        QVERIFY(!model.sortAscending());
        h.vm->closeDetail();
        model.reload();
        // Once the detail is closed there is no candidate to copy. The model is then empty, and
        // asking it to reveal its first item reports false.
        QCOMPARE(model.count(), 0);
        QVERIFY(!model.revealFirst());
    }

    // Walks through the history model's life: lists cut at 30 items, the expanded record, the
    // question before a restore, and the footer with the latest outcome. The fake Trash holds none
    // of the recorded files, so each restore here fails for all its items.
    void historyItemLists() {
        QTemporaryDir dir;
        auto store = std::make_shared<CleanHistoryStore>(
            dir.filePath("h.json").toStdString(),
            std::make_shared<FakeTrash>(dir.filePath("t").toStdString()), Clock::system());
        // Two lists on either side of the limit: 30 items fit in full, while with 31 the last one
        // moves into the "1 more" line.
        std::vector<CleanHistoryStore::Moved> thirty, thirtyOne;
        for (int i = 0; i < 31; ++i) {
            CleanHistoryStore::Moved m{"/h/item" + std::to_string(i), "/t/item" + std::to_string(i), 1000};
            if (i < 30) thirty.push_back(m);
            thirtyOne.push_back(m);
        }
        store->record(30'000, DeletionMode::trash, thirty);
        store->record(31'000, DeletionMode::trash, thirtyOne);
        store->record(0, DeletionMode::permanent, {thirty[0]});
        store->record(0, DeletionMode::trash, {});
        CleanHistoryModel model(store);
        QCOMPARE(model.rowCount(), 4);
        // Looks the id up by row at the moment of the call. Each new record comes in at the top
        // and shifts the rows, so one number means different records before and after.
        const auto id = [&](int row) {
            return model.index(row).data(CleanHistoryModel::RecordIDRole).toString();
        };
        // Newest first: the empty run, the permanent one, 31 items, 30 items.
        QCOMPARE(model.index(0).data(CleanHistoryModel::CanRestoreRole).toBool(), false);
        QCOMPARE(model.index(1).data(CleanHistoryModel::IsTrashRole).toBool(), false);
        QCOMPARE(model.index(1).data(CleanHistoryModel::ModeTextRole).toString(), QString("Irreplaceable"));
        QCOMPARE(model.index(1).data(CleanHistoryModel::CanRestoreRole).toBool(), false);
        QCOMPARE(model.index(2).data(CleanHistoryModel::CountTextRole).toString(), QString("31 items"));
        QCOMPARE(model.items(id(2)).size(), 30);
        QCOMPARE(model.moreText(id(2)), QString("1 more\u2026"));
        QCOMPARE(model.items(id(3)).size(), 30);
        QCOMPARE(model.moreText(id(3)), QString());
        // 30 items of 1,000 bytes each were recorded with a total of 30,000 bytes, shown as 30 KB.
        QCOMPARE(model.confirmText(id(3)), QString("Restore 30 KB back to its original location?"));

        // One record expanded at a time; a cancelled question leaves everything as it was.
        model.toggleExpanded(id(2));
        model.toggleExpanded(id(3));
        QCOMPARE(model.expandedRecord(), id(3));
        model.toggleExpanded(id(3));
        QCOMPARE(model.expandedRecord(), QString());
        model.setRestoreTarget(id(3));
        // An empty id withdraws the question, after which confirming does nothing and reports
        // false.
        model.setRestoreTarget({});
        QVERIFY(!model.confirmRestore());
        QCOMPARE(model.rowCount(), 4);
        QVERIFY(!model.hasLastOutcome());
        // Nothing of this run is in the Trash: the restore fails for every item and says so.
        model.setRestoreTarget(id(3));
        // True means that a restore was carried out, not that it succeeded. How it went is told by
        // the outcome's text and colour, and the target is cleared so that the same question
        // cannot be confirmed twice.
        QVERIFY(model.confirmRestore());
        QVERIFY(model.hasLastOutcome());
        QCOMPARE(model.lastOutcomeText(), QString("Restored 0 items (0 KB)."));
        QCOMPARE(model.lastOutcomeColor(), QString("warning"));
        QCOMPARE(model.restoreTarget(), QString());

        // A cleanup after the restore is the latest outcome, recorded from the cleaning thread.
        std::thread([&] { store->record(2'000, DeletionMode::trash, {thirty[0]}); }).join();
        // The thread has ended by now, but the model takes in the change on its own thread through
        // the event loop, hence the waiting check.
        QTRY_COMPARE(model.lastOutcomeText(), QString("Moved 1 item to the Trash (2 KB)"));
        QCOMPARE(model.lastOutcomeColor(), QString("success"));
        QCOMPARE(model.index(0).data(CleanHistoryModel::CountTextRole).toString(), QString("1 item"));
        // The size shown is the total handed to record: two items of 1,000 bytes with a total of 0
        // read "0 KB" and not 2 KB.
        store->record(0, DeletionMode::permanent, {thirty[0], thirty[1]});
        QTRY_COMPARE(model.lastOutcomeText(), QString("Deleted 2 items permanently (0 KB)"));
        // A new restore takes the footer back.
        model.setRestoreTarget(id(4));
        QVERIFY(model.confirmRestore());
        QCOMPARE(model.lastOutcomeText(), QString("Restored 0 items (0 KB)."));
    }

    // When the sheet opens, each Trash record learns how many of its items the Trash still holds: a run
    // whose items are all gone offers no restore.
    void historyKnowsWhatIsStillInTheTrash() {
        QTemporaryDir dir;
        auto store = std::make_shared<CleanHistoryStore>(
            dir.filePath("h.json").toStdString(),
            std::make_shared<FakeTrash>(dir.filePath("t").toStdString()), Clock::system());
        // Makes a record's item and, if asked, a real file at its place in the Trash. For the
        // others the path is recorded but nothing exists there, as after the Trash was emptied.
        const auto moved = [&](const std::string& name, bool inTrash) {
            const std::string trashPath = dir.filePath("t/" + QString::fromStdString(name)).toStdString();
            if (inTrash) {
                QDir().mkpath(dir.filePath("t"));
                QFile file(QString::fromStdString(trashPath));
                // QVERIFY leaves a function with a plain return, which does not fit a lambda that
                // returns a value, so a failure to prepare the file ends the program instead.
                if (!file.open(QIODevice::WriteOnly)) qFatal("cannot make %s", trashPath.c_str());
            }
            return CleanHistoryStore::Moved{"/h/" + name, trashPath, 10};
        };
        store->record(20, DeletionMode::trash, {moved("a1", false), moved("a2", false)}); // emptied Trash
        // The middle record keeps two of its three items, the case between "all there" and "all
        // gone". As the newest record comes first, these three end up in rows 2, 1 and 0.
        store->record(30, DeletionMode::trash, {moved("b1", true), moved("b2", false), moved("b3", true)});
        store->record(20, DeletionMode::trash, {moved("c1", true), moved("c2", true)});
        CleanHistoryModel model(store);
        // The spy is connected before the check is started, so the signal cannot slip by. The look
        // into the Trash ends later, and the rows are read after its signal.
        QSignalSpy checked(&model, &CleanHistoryModel::trashChecked);
        model.resetSheetState();
        QVERIFY(checked.wait());
        const auto row = [&](int r, int role) { return model.index(r).data(role); };
        QCOMPARE(row(0, CleanHistoryModel::ModeTextRole).toString(), QString("Recoverable (In Trash)"));
        QCOMPARE(row(0, CleanHistoryModel::CanRestoreRole).toBool(), true);
        QCOMPARE(row(1, CleanHistoryModel::ModeTextRole).toString(),
                 QString("2 of 3 items still in the Trash"));
        QCOMPARE(row(1, CleanHistoryModel::ModeColorRole).toString(), QString("warning"));
        // Part of a run can still be restored: the warning colour tells of the loss, but the offer
        // stays.
        QCOMPARE(row(1, CleanHistoryModel::CanRestoreRole).toBool(), true);
        QCOMPARE(row(2, CleanHistoryModel::ModeTextRole).toString(), QString("No longer in the Trash"));
        QCOMPARE(row(2, CleanHistoryModel::CanRestoreRole).toBool(), false);
        // Items missing from the Trash do not make a run count as interrupted, and no notice
        // appears for them.
        QCOMPARE(row(2, CleanHistoryModel::InterruptedRole).toBool(), false);
        QCOMPARE(model.noticeText(), QString());
    }

    // Builds a small icon theme on disk and gives the locator just this folder and this theme
    // name, so the icons installed on the machine do not matter. Red stands for text files and
    // blue for folders, which lets a single pixel show which icon was chosen.
    void fileIconsFromTheTheme() {
        QTemporaryDir dir;
        const QString theme = dir.filePath("icons/Fixture");
        QDir().mkpath(theme + "/16x16/mimetypes");
        QDir().mkpath(theme + "/32x32/mimetypes");
        QDir().mkpath(theme + "/32x32/places");
        QFile index(theme + "/index.theme");
        QVERIFY(index.open(QIODevice::WriteOnly));
        // An icon theme is read through this index: a folder that is not listed under Directories,
        // with its size, is not searched even if it holds images.
        index.write("[Icon Theme]\nName=Fixture\nDirectories=16x16/mimetypes,32x32/mimetypes,32x32/places\n\n"
                    "[16x16/mimetypes]\nSize=16\nType=Fixed\n\n[32x32/mimetypes]\nSize=32\nType=Fixed\n\n"
                    "[32x32/places]\nSize=32\nType=Fixed\n");
        // Closing writes the buffered text to disk before the locator reads it.
        index.close();
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(theme + "/32x32/mimetypes/text-plain.png"));
        QVERIFY(red.scaled(16, 16).save(theme + "/16x16/mimetypes/text-plain.png"));
        QImage blue(32, 32, QImage::Format_ARGB32);
        blue.fill(Qt::blue);
        QVERIFY(blue.save(theme + "/32x32/places/folder.png"));
        const ThemeIconLocator locator({dir.filePath("icons")}, {"Fixture"});

        QFile text(dir.filePath("notes.txt"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("hello\n");
        text.close();
        // The same name leads to different files by the size asked for, each from the folder
        // declared with that size.
        QCOMPARE(locator.find({"text-plain"}, 32), theme + "/32x32/mimetypes/text-plain.png");
        QCOMPARE(locator.find({"text-plain"}, 16), theme + "/16x16/mimetypes/text-plain.png");
        QCOMPARE(locator.find({"no-such-icon"}, 32), QString());
        const QImage fileIcon = locator.iconFor(dir.filePath("notes.txt"), 32);
        QCOMPARE(fileIcon.size(), QSize(32, 32));
        // The middle of the 32 x 32 image, well away from any edge that scaling could blur.
        QCOMPARE(fileIcon.pixelColor(16, 16), QColor(Qt::red));
        // The theme's own root serves as the folder whose icon is wanted, as it is sure to exist.
        const QImage folderIcon = locator.iconFor(dir.filePath("icons"), 32);
        QCOMPARE(folderIcon.pixelColor(16, 16), QColor(Qt::blue));
        // A missing file gets no icon, although its ".txt" ending alone would be enough to name a
        // type.
        QVERIFY(locator.iconFor(dir.filePath("gone.txt"), 32).isNull());
        QVERIFY(ThemeIconLocator::iconNamesFor(dir.filePath("gone.txt")).isEmpty());
    }

    // The file manager is asked first to show the item itself; if it answers no, the folder around
    // it is opened instead. Both ways out are replaced by functions that note what they were
    // given, so no window opens.
    void revealFallsBackToTheFolder() {
        QStringList asked;
        QList<QUrl> opened;
        // Captured by reference: changing it later changes the answer of the backend already
        // handed over.
        bool answer = false;
        RevealService::Backend backend;
        backend.showItems = [&](const QString& uri, std::function<void(bool)> done) {
            asked << uri;
            done(answer);
        };
        backend.openFolder = [&](const QUrl& folder) {
            opened << folder;
            return true;
        };
        RevealService reveal(backend);
        reveal.reveal("/home/user/Library/Caches/a b");
        // The item is passed as a file address, so the space in its name has to be encoded as %20.
        QCOMPARE(asked, QStringList{"file:///home/user/Library/Caches/a%20b"});
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile("/home/user/Library/Caches")});
        answer = true;
        reveal.reveal("/home/user/x");
        // The second request was answered with yes, so the fallback stays unused and the count
        // remains at the one folder from before.
        QCOMPARE(opened.size(), 1);
        reveal.reveal({});
        // An empty path ends before the file manager is asked: two questions for three calls.
        QCOMPARE(asked.size(), 2);
    }
};

// The icon and text layout checks use fonts and images, so they need the application object that
// this macro creates. The included file holds the code moc makes for the test class, which is
// declared in this source file and not in a header.
QTEST_MAIN(CleanPageRulesTest)
#include "tst_CleanPageRules.moc"
