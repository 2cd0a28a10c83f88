// The system card's facts: model names, version texts, fallbacks and the masked serial number.

#include "Monitor/SystemInfoProvider.h"
#include "Platform/fake/FakeMetricSources.h"
#include "Platform/linux/LinuxSystemFacts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {

// Fills in fake facts through the callback and takes one sample with the clock fixed at 1,000,000
// seconds, which makes the boot time predictable. Facts the callback leaves alone keep the fake's
// defaults.
SystemInfoProvider::Info sampleWith(const std::function<void(FakeSystemFacts&)>& setup) {
    auto facts = std::make_shared<FakeSystemFacts>();
    setup(*facts);
    return SystemInfoProvider(facts, std::make_shared<FakeClock>(dateFromSeconds(1'000'000))).sample();
}

} // namespace

TEST(SystemInfoProvider, ModelNames) {
    struct Case {
        std::optional<std::string> identifier;
        std::string model, modelIdentifier;
    };
    // The lookup wants the exact identifier, including its case: "macbookair10,1" is not found. An
    // identifier that is not found serves as the model name itself, and only a missing one gives
    // the two fixed texts.
    for (const auto& c : std::vector<Case>{{"MacBookAir10,1", "MacBook Air (M1, 2020)", "MacBookAir10,1"},
                                           {"Mac15,3-air", "MacBook Air (15-inch, M3, 2024)", "Mac15,3-air"},
                                           {"macbookair10,1", "macbookair10,1", "macbookair10,1"},
                                           {"ThinkPad X1 Carbon", "ThinkPad X1 Carbon", "ThinkPad X1 Carbon"},
                                           {std::nullopt, "Unknown computer", "unknown"}}) {
        // Names the row in a failure message, since the checks below do not say which one they
        // belong to.
        SCOPED_TRACE(c.model);
        const auto info = sampleWith([&](FakeSystemFacts& f) { f.model = c.identifier; });
        EXPECT_EQ(info.model, c.model);
        EXPECT_EQ(info.modelIdentifier, c.modelIdentifier);
    }
    // Whoever adds or removes a model has to change this number too.
    EXPECT_EQ(SystemInfoProvider::modelNameMap().size(), 25u);
}

TEST(SystemInfoProvider, TextsAndFigures) {
    const auto info = sampleWith([](FakeSystemFacts& f) {
        f.name = "Debian GNU/Linux";
        f.version = {14, 5, 0};
        f.build = "23F79";
        // The text is cut at "root:" and the blank before it goes as well, which leaves the
        // version and the build day.
        f.kernel = "Darwin Kernel Version 23.5.0: Wed May 1 root:xnu-10063/RELEASE_X86_64";
        f.host = "studio";
        f.brand = "AMD Ryzen 7 7840U";
        // 16 × 2^30 bytes, so the figure in GB below is based on 1024 and comes out as exactly 16.
        f.memory = 17'179'869'184;
        f.processors = 16;
        f.architecture = "x86_64 (AMD)";
        f.uptimeSeconds = 600;
    });
    EXPECT_EQ(info.osName, "Debian GNU/Linux");
    EXPECT_EQ(info.osVersion, "14.5.0");
    EXPECT_EQ(info.osBuild, "23F79");
    EXPECT_EQ(info.kernel, "Darwin Kernel Version 23.5.0: Wed May 1");
    EXPECT_EQ(info.hostName, "studio");
    EXPECT_EQ(info.cpuBrand, "AMD Ryzen 7 7840U");
    EXPECT_DOUBLE_EQ(info.physicalMemoryGB, 16);
    EXPECT_EQ(info.coreCount, 16);
    EXPECT_EQ(info.cpuArchitecture, "x86_64 (AMD)");
    EXPECT_FALSE(info.isAppleSilicon);
    // Boot time is the clock's time minus the uptime: 1,000,000 - 600 = 999,400 seconds.
    EXPECT_EQ(info.bootTime, dateFromSeconds(1'000'000 - 600));
    EXPECT_DOUBLE_EQ(info.uptimeSeconds, 600);
}

TEST(SystemInfoProvider, Fallbacks) {
    const auto info = sampleWith([](FakeSystemFacts& f) {
        // An empty brand counts as missing. The same fallback is checked further down with a brand
        // that is not set at all.
        f.brand = "";
        f.kernel = "\tLinux 6.1.0-21-amd64 ";
        f.architecture = "aarch64";
    });
    EXPECT_EQ(info.cpuBrand, "aarch64"); // no model name: the architecture, never another maker's name
    EXPECT_EQ(info.kernel, "\tLinux 6.1.0-21-amd64 "); // no "root:": taken whole
    EXPECT_EQ(info.osBuild, "");
    EXPECT_EQ(info.osVersion, "0.0.0");
    EXPECT_EQ(sampleWith([](FakeSystemFacts& f) { f.brand.reset(); }).cpuBrand, "x86_64");
    // Once "root:" is found, the blanks on both sides of the remaining text are trimmed. Without
    // it, as above, even the leading tab stays.
    EXPECT_EQ(SystemInfoProvider::kernelText(" Banner  root:x"), "Banner");
}

// An ARM machine's kernel names no processor model: the processor reads as the architecture. A serial
// number this user may not read is unavailable, not a mask of nothing.
TEST(SystemInfoProvider, FactsWithoutASource) {
    test::TempDir t;
    // There is no "model name" line here. The "Model" line near the end names the board and must
    // not be taken for the processor.
    t.write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\nFeatures\t: fp asimd evtstrm crc32\n"
                            "CPU implementer\t: 0x41\nCPU architecture: 8\nCPU variant\t: 0x0\n"
                            "CPU part\t: 0xd0b\nCPU revision\t: 1\n\n"
                            "processor\t: 1\nCPU implementer\t: 0x41\nCPU part\t: 0xd0b\n\n"
                            "Hardware\t: BCM2835\nRevision\t: c04170\nModel\t\t: Raspberry Pi 5 Model B Rev 1.0\n");
    // A range of processor numbers with both ends included, so "0-1" means two.
    t.write("sys/devices/system/cpu/present", "0-1\n");
    // A directory in place of the file makes the read fail for every user. Removed permissions
    // would not stop a test that runs as root.
    t.dir("sys/class/dmi/id/product_serial"); // a read fails, as it does for anyone but root
    // Points the Linux reader at the temporary tree and gives it a fixed architecture, so the
    // machine running the test has no influence.
    LinuxSystemFacts::Roots roots{t / "proc", t / "sys", t / "etc", "aarch64"};
    const auto info = SystemInfoProvider(std::make_shared<LinuxSystemFacts>(roots),
                                         std::make_shared<FakeClock>(dateFromSeconds(1'000'000)))
                          .sample();
    EXPECT_EQ(info.cpuBrand, "aarch64");
    EXPECT_EQ(info.cpuArchitecture, "aarch64");
    EXPECT_EQ(info.coreCount, 2);
    EXPECT_FALSE(info.serialNumber);
}

TEST(SystemInfoProvider, MaskedSerial) {
    // Below four characters nothing of the serial is shown. From four on, the first four are
    // followed by three stars whatever the length, so "ABCD" appears in full with the stars behind
    // it.
    for (const auto& [serial, shown] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
             {std::nullopt, std::nullopt}, {"ABC", "****"}, {"ABCD", "ABCD***"}, {"C02XK1ZXJG5J", "C02X***"}}) {
        EXPECT_EQ(sampleWith([&](FakeSystemFacts& f) { f.serial = serial; }).serialNumber, shown);
    }
}
