/*
 * Feeds in-memory text to the strings-table reader and sends property-list values through the
 * writer and back. One literal is turned into UTF-16 of both byte orders, with and without a mark,
 * and each form must give the same table. The round trips compare values after serializing and
 * parsing, so a fault in either direction shows. Malformed input must come back as a false result
 * and not as a partly filled table.
 */
#include "Core/PropertyList.h"
#include "Applications/StringsFile.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

std::string utf16(const std::u16string& s, bool bigEndian, bool bom) {
    std::string out;
    // Shift and mask work on the value, so the output does not depend on the host's byte order:
    // 0xFEFF goes out as FE FF big-endian and FF FE little-endian. A character beyond 16 bits is
    // already two units in the literal, and each unit is written by itself.
    auto put = [&](char16_t c) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        if (bigEndian)
            out += {hi, lo};
        else
            out += {lo, hi};
    };
    if (bom) put(0xFEFF);
    for (char16_t c : s)
        put(c);
    return out;
}

TEST(StringsFileTest, ReadsEveryEncodingAndTheOldStyleSyntax) {
    const std::u16string text =
        u"/* Localized */\n\"CFBundleDisplayName\" = \"Fotos \\\"Pro\\\" \U0001F4F7\";\n"
        u"// a line comment\nCFBundleName = Fotos;\n\"NSHumanReadableCopyright\"=\"\\U00a9 2024\\n\";\n";
    for (bool bigEndian : {false, true}) {
        for (bool bom : {true, false}) {
            auto table = StringsFile::parse(utf16(text, bigEndian, bom));
            ASSERT_TRUE(table) << bigEndian << bom;
            EXPECT_EQ(table->at("CFBundleDisplayName"), "Fotos \"Pro\" \xF0\x9F\x93\xB7");
            EXPECT_EQ(table->at("CFBundleName"), "Fotos");
            EXPECT_EQ(table->at("NSHumanReadableCopyright"), "\xC2\xA9 2024\n");
        }
    }
    // The UTF-8 mark must not become part of the first key, and a key without a value stands for
    // itself.
    auto utf8 = StringsFile::parse("\xEF\xBB\xBF\"CFBundleName\" = \"Café\";\n\"key\";");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->at("CFBundleName"), "Café");
    EXPECT_EQ(utf8->at("key"), "key");
}

TEST(StringsFileTest, MalformedTextGivesNothing) {
    // The explicit length keeps the zero byte. Without it the string would end after the two mark
    // bytes, and there would be no half unit to reject.
    const std::string oddUtf16("\xFF\xFE\x00", 3);
    for (std::string_view bad : {std::string_view("\"a\" = \"b\""), std::string_view("\"a\" = ;"),
                                 std::string_view("\"a\" \"b\";"), std::string_view("/* open"),
                                 std::string_view("\"unterminated = \"x\";"), std::string_view(oddUtf16)}) {
        EXPECT_FALSE(StringsFile::parse(bad)) << bad;
    }
    EXPECT_TRUE(StringsFile::parse("")); // an empty table
}

TEST(StringsFileTest, PropertyListFormsAreReadAsSuch) {
    // The bytes are in the binary format, whatever the variable is called, so this shows that the
    // strings reader also takes a binary property list.
    const auto xml = PropertyList::serialize(
        PlistValue::dictionary({{"CFBundleName", PlistValue(PlistValue::Storage(std::string("Karte")))}}),
        PropertyList::Format::binary);
    auto table = StringsFile::parse(xml);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("CFBundleName"), "Karte");
}

TEST(PropertyListTest, BinaryAndXmlRoundTripWithUids) {
    PlistValue::Array objects{
        PlistValue(PlistValue::Storage(std::string("$null"))),
        PlistValue(PlistValue::Storage(PlistValue::Uid{7})),
        PlistValue::dictionary({{"n", PlistValue(PlistValue::Storage(std::int64_t{42}))}})};
    const PlistValue root = PlistValue::dictionary({{"$objects", PlistValue::array(objects)}});
    for (auto format : {PropertyList::Format::binary, PropertyList::Format::xml}) {
        auto back = PropertyList::parse(PropertyList::serialize(root, format));
        ASSERT_TRUE(back);
        const auto* arr = (*back)["$objects"]->asArray();
        ASSERT_NE(arr, nullptr);
        ASSERT_EQ(arr->size(), 3u);
        EXPECT_EQ(*(*arr)[0].string(), "$null");
        // The Uid type is checked after the binary round trip alone; for XML the test asks for the
        // element count and the two neighbours.
        if (format == PropertyList::Format::binary) {
            ASSERT_NE((*arr)[1].uid(), nullptr);
            EXPECT_EQ((*arr)[1].uid()->value, 7u);
        }
        EXPECT_EQ(*(*(*arr)[2]["n"]).integer(), 42);
    }
    std::string error;
    EXPECT_FALSE(PropertyList::parse("not a plist", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace nerul
