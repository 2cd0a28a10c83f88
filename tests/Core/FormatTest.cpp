#include "Core/Format.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace nerul;

TEST(Format, BytesShortSteps) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {-1, "0"},          {0, "0B"},           {1023, "1023B"},
        {1024, "1K"},       {1'048'575, "1024K"}, {1'048'576, "1M"},
        {1'073'741'823, "1024M"}, {std::int64_t{1} << 30, "1.0G"}, {(std::int64_t{1} << 40) - 1, "1024.0G"},
        {std::int64_t{1} << 40, "1.0T"},
    };
    for (auto [n, want] : cases) EXPECT_EQ(Format::bytesShort(n), want) << n;
}

TEST(Format, Rate) {
    const std::pair<double, const char*> cases[] = {
        {-5, "0 B/s"},       {NAN, "0 B/s"},           {1023.6, "1024 B/s"},
        {1536, "1.5 KiB/s"}, {1'048'576, "1.0 MiB/s"}, {0, "0 B/s"},
    };
    for (auto [x, want] : cases) EXPECT_EQ(Format::rate(x), want) << x;
}

TEST(Format, PercentAndTemperature) {
    EXPECT_EQ(Format::percent(42.345, 1), "42.3%");
    EXPECT_EQ(Format::percent(42.5, 0), "42%"); // printf rounds half to even on this value
    EXPECT_EQ(Format::percent(7.25, -3), "7%");  // a negative digit count means none
    EXPECT_EQ(Format::temperature(36.6, TemperatureUnit::celsius), "37°C");
    EXPECT_EQ(Format::temperature(100, TemperatureUnit::fahrenheit), "212°F");
}

TEST(Format, ByteCounts) {
    test::ScopedLanguage lang("en");
    EXPECT_EQ(Format::bytes(std::int64_t{0}), "0 KB");
    EXPECT_EQ(Format::bytes(std::int64_t{-5}), "0 KB");
    EXPECT_EQ(Format::bytes(std::int64_t{1'500'000}), "1.5 MB");
    EXPECT_EQ(Format::bytes(std::int64_t{1}), "1 byte");
    EXPECT_EQ(Format::bytes(std::int64_t{999}), "999 bytes");
    EXPECT_EQ(Format::bytes(std::int64_t{1500}), "2 KB");
    EXPECT_EQ(Format::bytes(std::int64_t{1'234'567'890}), "1.23 GB");
    EXPECT_EQ(Format::bytes(std::int64_t{999'999}), "1 MB"); // rounding moves to the next unit
    EXPECT_EQ(Format::bytes(std::uint64_t{2'000'000'000'000}), "2 TB");
}

// Memory sizes are divided by 1024 and name the binary units; each unit starts at its own 1024.
TEST(Format, MemoryReadsInBinaryUnits) {
    test::ScopedLanguage lang("en");
    constexpr std::int64_t KiB = 1024, MiB = KiB * 1024, GiB = MiB * 1024, TiB = GiB * 1024;
    const std::pair<std::int64_t, const char*> cases[] = {
        {-5, "0 KiB"},
        {0, "0 KiB"},
        {1, "1 B"},
        {1000, "1000 B"}, // not yet a KiB, whatever a KB would say
        {1023, "1023 B"},
        {KiB, "1 KiB"},
        {1536, "2 KiB"},    // no fraction digits for KiB
        {MiB - 1, "1 MiB"}, // 1023.999 KiB rounds up into the next unit
        {MiB, "1 MiB"},
        {MiB * 3 / 2, "1.5 MiB"},
        {GiB - 1, "1 GiB"},
        {GiB, "1 GiB"},
        {25'275'236'352, "23.54 GiB"}, // 23.5396… GiB: the same bytes read 25.28 GB in decimal
        {TiB * 2, "2 TiB"},
    };
    for (auto [n, want] : cases)
        EXPECT_EQ(Format::memory(n), want) << n;
    EXPECT_EQ(Format::memory(std::uint64_t{0}), "0 KiB");
    EXPECT_EQ(Format::memory(std::uint64_t{UINT64_MAX}), "8 EiB"); // held to the largest signed count
    EXPECT_EQ(Format::byteCounterBinary().string(-1536 * 1024), "-1.5 MiB");
    // Decimal sizes keep their units for the same counts.
    EXPECT_EQ(Format::bytes(std::int64_t{25'275'236'352}), "25.28 GB");
    EXPECT_EQ(Format::bytes(std::int64_t{1023}), "1 KB");
}

TEST(Format, SmartRelativeDate) {
    test::ScopedLanguage lang("en");
    const Date now = dateFromSeconds(1'800'000'000);
    const std::pair<double, const char*> cases[] = {
        {-3600, "Today"},           {3600, "Today"},           {86'399, "Today"},
        {86'400, "Yesterday"},      {172'799, "Yesterday"},    {172'800, "2 days ago"},
        {13 * 86'400.0, "13 days ago"}, {14 * 86'400.0, "2 weeks ago"}, {55 * 86'400.0, "7 weeks ago"},
        {56 * 86'400.0, "1 months ago"}, {719 * 86'400.0, "23 months ago"}, {720 * 86'400.0, "1 years ago"},
    };
    for (auto [ago, want] : cases)
        EXPECT_EQ(Format::smartRelativeDate(now - std::chrono::seconds(static_cast<long>(ago)), now), want) << ago;
    EXPECT_EQ(Format::smartRelativeDate(std::nullopt, now), "Never");
}

TEST(Format, RelativeDateFollowsTheLanguage) {
    const Date now = dateFromSeconds(1'800'000'000);
    {
        test::ScopedLanguage lang("en");
        EXPECT_EQ(Format::relativeDate(std::nullopt, now), "Never");
        EXPECT_EQ(Format::relativeDate(now - std::chrono::hours(3), now), "3 hr. ago");
        EXPECT_EQ(Format::relativeDate(now + std::chrono::minutes(5), now), "in 5 min.");
        EXPECT_EQ(Format::relativeDate(now - std::chrono::hours(24 * 400), now), "1 yr. ago");
    }
    {
        test::ScopedLanguage lang("zh-Hans");
        EXPECT_EQ(Format::relativeDate(std::nullopt, now), "从未");
        EXPECT_EQ(Format::relativeDate(now - std::chrono::hours(3), now), "3小时前");
    }
}

// A date and time read in the interface language's own order, names and digits, never in one fixed form
// ("18 Dec 2026 05:07:05" whatever the language), and in the Gregorian calendar everywhere.
TEST(Format, DateTimeFollowsTheLanguage) {
    const Date when = *parseIso8601("2026-12-18T05:07:05Z");
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Dec 18, 2026, 5:07:05\u202fAM"},
        {"ja", "2026/12/18 5:07:05"},
        {"zh-Hans", "2026\u5e7412\u670818\u65e5 05:07:05"},
        {"ko", "2026. 12. 18. \uc624\uc804 5:07:05"},
        {"de", "18.12.2026, 05:07:05"},
        {"fr", "18 d\u00e9c. 2026, 05:07:05"},
        {"es", "18 dic 2026, 5:07:05"},
        {"ru", "18 \u0434\u0435\u043a. 2026\u202f\u0433., 05:07:05"},
        {"ar", "\u0661\u0668\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666\u060c "
               "\u0665:\u0660\u0667:\u0660\u0665 \u0635"},
    };
    for (const auto& [language, text] : cases) {
        test::ScopedLanguage lang(language);
        EXPECT_EQ(Format::dateTime(when, "UTC"), text) << language;
    }
    // Another zone moves the hour, not the form.
    test::ScopedLanguage lang("en");
    EXPECT_EQ(Format::dateTime(when, "Asia/Tokyo"), "Dec 18, 2026, 2:07:05\u202fPM");
}

TEST(Format, CountsTakeTheLanguagesPluralForm) {
    struct Case {
        const char* language;
        std::int64_t count;
        const char* items; // itemCount
        const char* label; // countLabel of "clean.result.itemsRemoved"
    };
    const Case cases[] = {
        {"en", 0, "0 items", "items removed"},
        {"en", 1, "1 item", "item removed"},
        {"en", 2, "2 items", "items removed"},
        {"en", 163'884, "163,884 items", "items removed"},
        {"zh-Hans", 1, "1 项", "个项目已移除"},
        {"ja", 1, "1 項目", "項目を削除"},
        // A table without forms of its own reads the English text, counted by the English rule.
        {"de", 1, "1 item", "items removed"},
        {"de", 1'234, "1.234 items", "items removed"},
    };
    for (const auto& c : cases) {
        test::ScopedLanguage lang(c.language);
        EXPECT_EQ(Format::itemCount(c.count), c.items) << c.language << " " << c.count;
        EXPECT_EQ(Format::countLabel("clean.result.itemsRemoved", c.count), c.label) << c.language << " " << c.count;
    }
}

// A figure beside a count takes the count's digits: Arabic writes its own digits and decimal separator, the
// other languages keep the figure as it is (German keeps its point: sizes read "1.5 MB" everywhere).
TEST(Format, AFigureTakesTheDigitsOfTheCountsBesideIt) {
    struct Case {
        const char* language;
        const char* figure;
        const char* shown;
    };
    const Case cases[] = {
        {"ar", "2 MB", "\u0662 MB"},
        {"ar", "20.72 GB", "\u0662\u0660\u066b\u0667\u0662 GB"},
        {"ar", "999 bytes", "\u0669\u0669\u0669 bytes"},
        {"ar", "v1.", "v\u0661."}, // a point that is not between two digits stays
        {"en", "20.72 GB", "20.72 GB"},
        {"de", "1.5 MB", "1.5 MB"},
        {"ja", "2 MB", "2 MB"},
    };
    for (const auto& c : cases) {
        test::ScopedLanguage lang(c.language);
        EXPECT_EQ(Format::localDigits(c.figure), c.shown) << c.language << " " << c.figure;
        EXPECT_EQ(Format::localDigits("2"), Format::integer(2)) << c.language;
    }
}

// A path joined into a sentence holds together: a joiner between each of its characters, none inside one
// (an accent stays on its letter) and none at its ends.
TEST(Format, APathHoldsTogether) {
    const std::string wj = "\u2060";
    EXPECT_EQ(Format::unbrokenPath("~/.a"), "~" + wj + "/" + wj + "." + wj + "a");
    EXPECT_EQ(Format::unbrokenPath("/e\u0301/\u65e5"), "/" + wj + "e\u0301" + wj + "/" + wj + "\u65e5");
    EXPECT_EQ(Format::unbrokenPath("x"), "x");
    EXPECT_EQ(Format::unbrokenPath(""), "");
}

TEST(Format, RelativeDateChangesWhenItsWordingDoes) {
    const Date now = dateFromSeconds(1'800'000'000);
    const double day = 86400;
    struct Case {
        double ago; // negative: ahead
        double wait;
    };
    const Case cases[] = {
        {0.25, 0.75},    {58, 1},               {59.5, 0.5}, // seconds, then the minute
        {60, 60},        {61, 59},              {3599, 1},          {3600, 3600},
        {day - 1, 1},    {6 * day, day},        {28 * day, 2 * day}, // weeks give way to months at 30 days
        {400 * day, 330 * day},                 {-300, 0.01},       {-330, 30},
    };
    for (const auto& c : cases) {
        const Date date = now - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(c.ago));
        EXPECT_NEAR(Format::relativeDateChangesIn(date, now), c.wait, 1e-6) << c.ago;
        // Just before the wait ends the text is the same; once it ends it differs.
        if (c.wait > 0.02) {
            const auto at = [&](double s) {
                return Format::relativeDate(date, now + std::chrono::duration_cast<Date::duration>(
                                                           std::chrono::duration<double>(s)));
            };
            test::ScopedLanguage lang("en");
            EXPECT_EQ(at(c.wait - 0.001), at(0)) << c.ago;
            EXPECT_NE(at(c.wait + 0.001), at(0)) << c.ago;
        }
    }
}
