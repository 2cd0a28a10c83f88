/*
 * Checks the two texts an AppError gives: errorDescription(), worded in the language in force at
 * the call, and describe(), a fixed form for printing. ScopedLanguage sets the language for the
 * enclosing block. The last test sends lines through Log to a sink and checks level and text.
 */
#include "Core/AppError.h"
#include "Core/Log.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;

TEST(AppError, EnglishMessages) {
    test::ScopedLanguage lang("en");
    // Paths are cut to their last component, so "/home/a/Library/Caches" reads "Caches". Arguments
    // holding %@ or %d must come out unchanged, which fails if an argument is ever used as a
    // format.
    const std::pair<AppError, const char*> cases[] = {
        {AppError::protectedPath("/home/a/Library/Caches"), "Caches is a protected location and was skipped for safety."},
        {AppError::revalidationFailed("/x/y.db"), "y.db changed before execution. It was skipped automatically to avoid mistakes."},
        {AppError::inUse("/x/y.db"), "Currently in use by another process."},
        {AppError::sharedData("/x/group"), "Used by other applications."},
        {AppError::ioFailure("host_statistics64"), "Operation failed: host_statistics64"},
        {AppError::ioFailure("50% %@ done"), "Operation failed: 50% %@ done"},
        {AppError::permissionNeeded("Mail %d"), "More access is needed to read protected Mail %d. System authorization is required."},
        {AppError::timeout("took too long %@"), "took too long %@"},
        {AppError::unknown("plain"), "plain"},
        {AppError::notApplicable("Not applicable on this Mac"), "Not applicable on this Mac"},
        {AppError::cancelled(), "The task was cancelled."},
    };
    for (const auto& [error, want] : cases) EXPECT_EQ(error.errorDescription(), want) << error.describe();
}

TEST(AppError, FollowsTheLanguageAtEachCall) {
    {
        test::ScopedLanguage lang("zh-Hans");
        EXPECT_EQ(AppError::cancelled().errorDescription(), "任务已取消。");
        // A timeout carries the caller's own text, so no language changes it.
        EXPECT_EQ(AppError::timeout("x").errorDescription(), "x");
    }
    {
        // A language without a table falls back to English.
        test::ScopedLanguage lang("xx-unknown");
        EXPECT_EQ(AppError::cancelled().errorDescription(), "The task was cancelled.");
    }
}

TEST(AppError, PrintedForm) {
    EXPECT_EQ(AppError::protectedPath("/a/b").describe(), "protectedPath(file:///a/b)");
    EXPECT_EQ(AppError::ioFailure("x").describe(), "ioFailure(\"x\")");
    EXPECT_EQ(AppError::cancelled().describe(), "cancelled");
}

TEST(Log, LevelsStayDistinct) {
    std::vector<std::pair<Log::Level, std::string>> lines;
    Log::setSink([&](Log::Level l, const std::string& m) { lines.emplace_back(l, m); });
    Log::warn("clean rule x failed: %s %n");
    Log::info("disk scan done in 1.2 s");
    // The sink refers to the local vector, so it is removed before the ASSERT below can leave the
    // test early.
    Log::setSink({});
    ASSERT_EQ(lines.size(), 2u);
    // A warn() line reaches the sink at the error level, apart from info.
    EXPECT_EQ(lines[0].first, Log::Level::error);
    EXPECT_EQ(lines[0].second, "clean rule x failed: %s %n");
    EXPECT_EQ(lines[1].first, Log::Level::info);
}
