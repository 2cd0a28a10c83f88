#include "Core/SharedLibrary.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace nerul;

TEST(SharedLibraryTest, FallsBackThroughItsNamesAndHandsOutTypedFunctions) {
    SharedLibrary library({"libnerul-no-such-library.so.9", "libc.so.6"});
    ASSERT_TRUE(library.open());
    auto length = library.function<decltype(&std::strlen)>("strlen");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("seven c"), 7u);
    EXPECT_EQ(library.function<void (*)()>("nerul_no_such_symbol"), nullptr);
    EXPECT_NE(library.error().find("nerul_no_such_symbol"), std::string::npos);
}

TEST(SharedLibraryTest, AMissingLibraryGivesNoFunctionsAndSaysWhy) {
    SharedLibrary library({"libnerul-no-such-library.so.9"});
    EXPECT_FALSE(library.open());
    EXPECT_FALSE(library.open()); // tried once, answered the same
    EXPECT_EQ(library.function<decltype(&std::strlen)>("strlen"), nullptr);
    EXPECT_NE(library.error().find("libnerul-no-such-library.so.9"), std::string::npos);
}
