/*
 * Checks the filling of printf-style and %@ placeholders from a list of typed arguments, and the
 * signature that reduces a format to the kinds of its arguments.
 */
#include "Core/TextFormat.h"

#include <gtest/gtest.h>

using namespace nerul;

TEST(TextFormat, FillsPlaceholders) {
    EXPECT_EQ(formatText("Found %@ (%@) in %@", {"a.log", "1 KB", "Logs"}), "Found a.log (1 KB) in Logs");
    EXPECT_EQ(formatText("%d tasks completed, %d skipped", {3, 1}), "3 tasks completed, 1 skipped");
    EXPECT_EQ(formatText("Rule %lld/%ld", {std::int64_t{4}, 15}), "Rule 4/15");
    EXPECT_EQ(formatText("CPU usage reached %.0f%%", {87.6}), "CPU usage reached 88%");
    EXPECT_EQ(formatText("%.1f%% of parent", {12.34}), "12.3% of parent");
    EXPECT_EQ(formatText("Will delete %1$@ across %2$d items", {"3 GB", 12}), "Will delete 3 GB across 12 items");
    // Position numbers count from 1 and choose the argument, so %2$d takes 12 although it comes
    // first in the text.
    EXPECT_EQ(formatText("%2$d items, %1$@", {"3 GB", 12}), "12 items, 3 GB");
    EXPECT_EQ(formatText("%5d|%-4d|", {42, 7}), "   42|7   |");
}

TEST(TextFormat, BadArgumentsNeverCrash) {
    // Missing arguments leave the placeholder as written.
    EXPECT_EQ(formatText("Scanning %@ in %@", {"x"}), "Scanning x in %@");
    EXPECT_EQ(formatText("%d and %2$@", {}), "%d and %2$@");
    // Kinds are converted instead of being reinterpreted.
    EXPECT_EQ(formatText("%@", {42}), "42");
    // %d drops the fraction, 3.9 giving 3, whereas %.0f above rounds 87.6 to 88.
    EXPECT_EQ(formatText("%d", {3.9}), "3");
    EXPECT_EQ(formatText("%d", {"abc"}), "abc");
    EXPECT_EQ(formatText("%.1f", {2}), "2.0");
    // Argument text is never read as a format.
    EXPECT_EQ(formatText("Operation failed: %@", {"100% %@ %n %s"}), "Operation failed: 100% %@ %n %s");
    // Stray percent signs are kept.
    EXPECT_EQ(formatText("50% done %", {}), "50% done %");
    EXPECT_EQ(formatText("%z", {}), "%z");
}

TEST(TextFormat, PlaceholderSignature) {
    EXPECT_EQ(placeholderSignature("Found %@ (%@) in %@"), "@@@");
    // Kinds are listed by argument number, not by place in the text: argument 1 is @ and argument
    // 2 is d, giving "@d".
    EXPECT_EQ(placeholderSignature("%2$d items, %1$@"), "@d");
    // The precision is left out and %% adds nothing, as it takes no argument.
    EXPECT_EQ(placeholderSignature("CPU %.0f%%"), "f");
    EXPECT_EQ(placeholderSignature("100%!"), "");
}
