// Sensor keys, value decoding, grouping and the reader's filters and key cache.

#include "Monitor/SMC.h"
#include "Platform/fake/FakeSMCDriver.h"

#include <gtest/gtest.h>

namespace nerul {
namespace {

TEST(SMCKeys, codesAndNames) {
    // The first character lands in the highest byte: 'T' is 0x54, 'C' 0x43, '0' 0x30 and 'P' 0x50.
    // Shorter codes are filled with blanks on the right and longer ones are cut after four
    // characters, as the next two checks show.
    EXPECT_EQ(SMC::fourCC("TC0P"), 0x54433050u);
    EXPECT_EQ(SMC::fourCC("ui8"), SMC::fourCC("ui8 "));
    EXPECT_EQ(SMC::fourCC("#KEYS"), SMC::fourCC("#KEY"));
    EXPECT_EQ(SMC::keyString(0x54433050u), "TC0P");
    EXPECT_EQ(SMC::keyString(SMC::fourCC("F0Ac")), "F0Ac");
}

TEST(SMCKeys, decoding) {
    struct Case {
        const char* type;
        std::vector<std::uint8_t> bytes;
        std::optional<double> value;
    };
    // sp78 is signed with 8 fraction bits: 0xFF80 is -128, and -128 / 256 = -0.5. fpe2 has 2
    // fraction bits and is read as signed too: 0x1F40 is 8000, and 8000 / 4 = 2000. Integers have
    // their high byte first, but flt has its low byte first, so the bytes here form 0x42340000,
    // which is 45. Too few bytes or an unknown type give no value.
    const Case cases[] = {
        {"sp78", {0xFF, 0x80}, -0.5},
        {"sp78", {0x2D, 0x40}, 45.25},
        {"sp78", {0x2D}, std::nullopt},
        {"fpe2", {0x1F, 0x40}, 2000},
        {"fpe2", {0xFF, 0xFC}, -1},
        {"ui16", {0x12, 0x34}, 0x1234},
        {"ui8 ", {200}, 200},
        {"ui8 ", {}, std::nullopt},
        {"flt ", {0x00, 0x00, 0x34, 0x42}, 45.0},
        {"flt ", {0x00, 0x00, 0x34}, std::nullopt},
        {"si16", {0x00, 0x10}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SMC::decode(SMC::fourCC(c.type), c.bytes), c.value) << c.type;
}

TEST(SMCKeys, groups) {
    // Upper and lower case matter, and the first two letters do not always decide: TC0P belongs to
    // a group while TC0D does not.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"TC0P", "CPU"},    {"TT0P", "CPU"},    {"TC0D", std::nullopt}, {"TW0P", "Wireless"},
        {"Tp01", "P-Core"}, {"Te05", "E-Core"}, {"Tg0f", "GPU"},        {"Tm02", "Memory"},
        {"Ts0S", "SoC"},    {"TD00", "Disk"},   {"Ta0P", std::nullopt}, {"F0Ac", std::nullopt},
    };
    for (const auto& [key, group] : cases)
        EXPECT_EQ(SMC::groupFor(key), group) << key;
    // The result is the digit as a character, not a number. Only the key of a fan's actual speed
    // has one, so each fan is found once and not again through its limits.
    EXPECT_EQ(SMC::fanIndex("F1Ac"), '1');
    EXPECT_FALSE(SMC::fanIndex("F1Mn"));
    EXPECT_FALSE(SMC::fanIndex("FAc"));
}

TEST(SMCSensorReader, temperaturesAndFans) {
    auto driver = std::make_shared<FakeSMCDriver>();
    driver->add("TC0P", FakeSMCDriver::flt(55.5f));
    driver->add("TC0D", FakeSMCDriver::flt(60)); // no group
    // 0x3080 is 12416, and 12416 / 256 = 48.5.
    driver->add("Tp01", FakeSMCDriver::raw("sp78", {0x30, 0x80}));
    // This key and the next three mark the accepted range: 0, -3 and 115 are dropped while 114.9
    // stays, so both ends are excluded.
    driver->add("Tp02", FakeSMCDriver::flt(0));
    driver->add("Tg00", FakeSMCDriver::flt(-3));
    driver->add("Tm00", FakeSMCDriver::flt(115));
    driver->add("TD00", FakeSMCDriver::flt(114.9f));
    // A type without a decoder drops the key, just as the unreadable key after it does, and
    // neither disturbs the other readings.
    driver->add("Ts00", FakeSMCDriver::raw("si32", {0, 0, 0, 40}));
    driver->addUnreadable("TW0P");
    driver->add("F0Ac", FakeSMCDriver::raw("fpe2", {0x1F, 0x40}));
    driver->add("F0Mn", FakeSMCDriver::flt(1200));
    driver->add("F0Mx", FakeSMCDriver::flt(6000));
    driver->add("F1Ac", FakeSMCDriver::flt(900)); // no limits to read
    // Without an actual speed there is no fan entry at all, whereas missing limits only read as 0.
    driver->addUnreadable("F2Ac");
    SMCSensorReader reader(driver);

    const auto all = reader.readAll();
    ASSERT_EQ(all.temperatures.size(), 3u);
    EXPECT_EQ(all.temperatures[0], (SMC::TemperatureReading{"TC0P", "CPU", 55.5}));
    EXPECT_EQ(all.temperatures[1], (SMC::TemperatureReading{"Tp01", "P-Core", 48.5}));
    EXPECT_EQ(all.temperatures[2].key, "TD00");
    // 114.9 has no exact float form, so widening it to double leaves a small difference. 55.5 and
    // 48.5 are exact and can be compared directly.
    EXPECT_NEAR(all.temperatures[2].celsius, 114.9, 1e-4);
    EXPECT_EQ(all.fans, (std::vector<SMC::FanReading>{{"fan0", 2000, 1200, 6000}, {"fan1", 900, 0, 0}}));
    EXPECT_TRUE(reader.isAvailable());
}

TEST(SMCSensorReader, enumeratesOnceUnlessTheCountIsImplausible) {
    // Neither no keys at all nor 4000 keys is believed, although the driver does hold one key.
    for (const std::uint32_t count : {0u, 4000u}) {
        auto driver = std::make_shared<FakeSMCDriver>();
        driver->add("TC0P", FakeSMCDriver::flt(50));
        driver->keyCount = FakeSMCDriver::ui32(count);
        SMCSensorReader reader(driver);
        EXPECT_TRUE(reader.allKeyNames().empty()) << count;
        EXPECT_TRUE(reader.readAll().temperatures.empty()) << count;
        // Not remembered: with a plausible count the next call finds the key.
        driver->keyCount.reset();
        EXPECT_EQ(reader.allKeyNames(), std::vector<std::string>{"TC0P"}) << count;
    }

    auto driver = std::make_shared<FakeSMCDriver>();
    driver->add("TC0P", FakeSMCDriver::flt(50));
    driver->add("TT0P", FakeSMCDriver::flt(51));
    SMCSensorReader reader(driver);
    (void)reader.readAll();
    (void)reader.readAll();
    EXPECT_EQ(reader.allKeyNames(), (std::vector<std::string>{"TC0P", "TT0P"}));
    // Two keys, each read once by its index, although three calls needed the list.
    EXPECT_EQ(driver->indexReads, 2); // one enumeration for every call

    driver->keyCount = FakeSMCDriver::raw("ui16", {0, 2}); // wrong type
    // A new reader is needed here because the first one already remembers its keys and would not
    // ask for the count again.
    SMCSensorReader wrongType(driver);
    EXPECT_TRUE(wrongType.allKeyNames().empty());
}

TEST(SMCSensorReader, noController) {
    auto driver = std::make_shared<FakeSMCDriver>();
    driver->present = false;
    driver->readable = false;
    SMCSensorReader reader(driver);
    const auto all = reader.readAll();
    EXPECT_TRUE(all.temperatures.empty());
    EXPECT_TRUE(all.fans.empty());
    EXPECT_TRUE(reader.allKeyNames().empty());
    EXPECT_TRUE(reader.allKeyNames().empty());
    // One attempt by readAll() and one by each allKeyNames(). The count is checked before
    // isAvailable() is called, so that call cannot affect it.
    EXPECT_EQ(driver->opens, 3); // tried again every time
    EXPECT_FALSE(reader.isAvailable());
}

} // namespace
} // namespace nerul
