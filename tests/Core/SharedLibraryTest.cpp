/*
 * Checks that a library is opened by the first of its names that loads, and that functions are
 * bound to typed pointers or reported as missing.
 */
#include "Core/SharedLibrary.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace nerul;

TEST(SharedLibraryTest, FallsBackThroughItsNamesAndHandsOutTypedFunctions) {
    SharedLibrary library({"libnerul-no-such-library.so.9", "libc.so.6"});
    ASSERT_TRUE(library.open());
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(library.bind(length, "strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("seven c"), 7u);
    void (*missing)() = nullptr;
    EXPECT_FALSE(library.bind(missing, "nerul_no_such_symbol"));
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(library.error().find("nerul_no_such_symbol"), std::string::npos);
}

TEST(SharedLibraryTest, AMissingLibraryGivesNoFunctionsAndSaysWhy) {
    SharedLibrary library({"libnerul-no-such-library.so.9"});
    EXPECT_FALSE(library.open());
    EXPECT_FALSE(library.open()); // tried once, answered the same
    // Starts out non-null, so the null check below proves that a failed bind() clears the pointer
    // instead of leaving the old one.
    decltype(&std::strlen) length = &std::strlen;
    EXPECT_FALSE(library.bind(length, "strlen"));
    EXPECT_EQ(length, nullptr);
    EXPECT_NE(library.error().find("libnerul-no-such-library.so.9"), std::string::npos);
}
