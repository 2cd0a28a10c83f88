// Accessory batteries: merge keys, the two passes, merging and sorting.

#include "Monitor/BluetoothProvider.h"
#include "Platform/fake/ScriptedToolRunner.h"
#include "Platform/fake/FakeMetricSources.h"

#include <gtest/gtest.h>

using namespace nerul;

namespace {


// Wraps a comma-separated run of one-key objects, each keyed by the device name, in the shape the
// profile pass reads. The list sits in the second element, so each report built here also needs
// the pass to get past an element without "device_connected".
std::string profile(const std::string& devices) {
    return R"({"SPBluetoothDataType":[{"controller_properties":{}},{"device_connected":[)" + devices + "]}]}";
}

// The last two fields are fixed, so each comparison with an expected device also demands that they
// are empty and true.
BluetoothDeviceBattery device(std::string id, std::string name, std::optional<int> percent) {
    return BluetoothDeviceBattery{std::move(id), std::move(name), percent, std::nullopt, true};
}

// Both passes write to the same Merged, registry first. The order matters: the profile pass finds
// the registry's entries already there and decides what to keep of them.
std::vector<BluetoothDeviceBattery> run(std::vector<AccessoryProperties> registry,
                                        const std::string& report) {
    BluetoothProvider::Merged merged;
    BluetoothProvider::addRegistryEntries(merged, registry);
    BluetoothProvider::addProfileReport(merged, report);
    return BluetoothProvider::sorted(merged);
}

} // namespace

TEST(BluetoothProvider, CanonicalAndTrimmedNames) {
    EXPECT_EQ(BluetoothProvider::canonical("MX Master 3"), "mxmaster3");
    EXPECT_EQ(BluetoothProvider::canonical("MX-Master 3"), "mxmaster3");
    // Lowering reaches beyond ASCII, and the superscript two survives although spaces and
    // punctuation go.
    EXPECT_EQ(BluetoothProvider::canonical("Ärger Maus ²"), "ärgermaus²");
    // Nothing is left to serve as a key; the registry pass drops an entry with such a name, as the
    // "***" entry below shows.
    EXPECT_EQ(BluetoothProvider::canonical(" - ? ! "), "");
    // The no-break space counts as white space at the ends, while the space inside the name stays.
    EXPECT_EQ(BluetoothProvider::trimmed("\n\t AirPods Pro \u00a0\n"), "AirPods Pro");
    EXPECT_EQ(BluetoothProvider::trimmed("   "), "");
}

TEST(BluetoothProvider, RegistryPass) {
    // A value of the wrong type counts as absent: the numeric Product gives way to DisplayName,
    // and the text "40" to BatteryPercentSingle.
    const auto list = run(
        {
            {{"Product", std::string("AirPods Pro")}, {"BatteryPercent", std::int64_t{80}}},
            {{"Product", std::int64_t{5}},
             {"DisplayName", std::string(" Keyboard ")},
             {"BatteryPercent", std::string("40")},
             {"BatteryPercentSingle", std::int64_t{40}}},
            {{"BatteryPercent", std::int64_t{10}}},                                  // no name
            {{"Product", std::string("***")}, {"BatteryPercent", std::int64_t{10}}}, // name without letters
            {{"Product", std::string("mouse")}},
            {{"Product", std::string("Mouse")},
             {"BatteryPercentRight", std::int64_t{33}}}, // same key: replaces
        },
        "");
    // Six entries give three devices: two have no usable name, and "mouse" and "Mouse" share the
    // key "mouse", where the later entry brings both the spelling and the 33.
    EXPECT_EQ(list, (std::vector{device("AirPods Pro", "AirPods Pro", 80), device("Keyboard", "Keyboard", 40),
                                 device("Mouse", "Mouse", 33)}));
}

TEST(BluetoothProvider, ProfilePassMergesWithTheRegistry) {
    struct Case {
        const char* name;
        std::vector<AccessoryProperties> registry;
        std::string devices;
        std::vector<BluetoothDeviceBattery> expected;
    };
    // Keys decide what merges: "Magic Keyboard (2)" becomes "magickeyboard2" and stays apart from
    // "magickeyboard". "MX Master 3" has 11 characters against 9 in "MXMaster3", so the name stays
    // while the id follows the profile. For levels, "%9%0%" loses its signs and reads 90, but "85
    // %" keeps a trailing space and gives no percentage; the device is still listed. The j
    // delimiter is needed because the name ends in a bracket and a quote, which would close a
    // plain raw string.
    const std::vector<Case> cases = {
        {"registry percentage wins",
         {{{"Product", std::string("AirPods Pro")}, {"BatteryPercent", std::int64_t{80}}}},
         R"({"AirPods Pro":{"device_batteryLevelLeft":"70%"}})",
         {device("AirPods Pro", "AirPods Pro", 80)}},
        {"profile fills a missing percentage",
         {{{"Product", std::string("Trackpad")}}},
         R"({"Trackpad":{"device_batteryLevelMain":"55%"}})",
         {device("Trackpad", "Trackpad", 55)}},
        {"different keys stay apart",
         {{{"Product", std::string("Magic Keyboard")}}},
         R"j({"Magic Keyboard (2)":{}})j",
         {device("Magic Keyboard", "Magic Keyboard", std::nullopt),
          device("Magic Keyboard (2)", "Magic Keyboard (2)", std::nullopt)}},
        {"same key: longer name, last id",
         {{{"Product", std::string("MX Master 3")}}},
         R"({"MXMaster3":{}})",
         {device("MXMaster3", "MX Master 3", std::nullopt)}},
        {"same key and length: the profile's form",
         {{{"Product", std::string("MX Master 3")}}},
         R"({"MX-Master 3":{}})",
         {device("MX-Master 3", "MX-Master 3", std::nullopt)}},
        {"levels: main before left, percent signs removed, anything else unreadable",
         {},
         R"({"A":{"device_batteryLevelLeft":"10%","device_batteryLevelMain":"85%"}},
            {"B":{"device_batteryLevelSingle":"85 %"}},
            {"C":{"device_batteryLevelMain":85}},
            {"D":"not an object"},
            {"E":{"device_batteryLevelMain":"%9%0%"}})",
         {device("A", "A", 85), device("B", "B", std::nullopt), device("C", "C", std::nullopt),
          device("D", "D", std::nullopt), device("E", "E", 90)}},
        {"upper case sorts first",
         {},
         R"({"mouse":{}},{"Keyboard":{}})",
         {device("Keyboard", "Keyboard", std::nullopt), device("mouse", "mouse", std::nullopt)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.registry, profile(c.devices)), c.expected);
    }
}

TEST(BluetoothProvider, MalformedReportsAddNothing) {
    const AccessoryProperties known{{"Product", std::string("Pad")}};
    // The two reports naming X are valid JSON with one stray number in a list. That number costs
    // the whole list, so X must not appear either.
    for (const std::string& report :
         {std::string(""), std::string("[1]"), std::string("{\"SPBluetoothDataType\":{}}"),
          std::string("{\"SPBluetoothDataType\":[1,{\"device_connected\":[{\"X\":{}}]}]}"),
          std::string("{\"SPBluetoothDataType\":[{\"device_connected\":[{\"X\":{}}, 3]}]}"),
          std::string("{trunc")}) {
        SCOPED_TRACE(report);
        EXPECT_EQ(run({known}, report), std::vector{device("Pad", "Pad", std::nullopt)});
    }
}

TEST(BluetoothProvider, SampleRunsTheProfilerWithALimit) {
    auto source = std::make_shared<FakeAccessoryBatteries>();
    source->list.set({{{"Product", std::string("Headset")}, {"BatteryPercent", std::int64_t{64}}}});
    auto runner = std::make_shared<ScriptedToolRunner>();
    BluetoothProvider p({source}, runner);

    // The profiler missing: only the registry's devices.
    EXPECT_EQ(p.sample(), std::vector{device("Headset", "Headset", 64)});
    // An assertion that ends the test, since the next lines index the first call.
    ASSERT_EQ(runner->calls().size(), 1u);
    EXPECT_EQ(runner->calls()[0].path, "/usr/sbin/system_profiler");
    EXPECT_EQ(runner->calls()[0].args, (std::vector<std::string>{"SPBluetoothDataType", "-json"}));
    // Only the presence of a limit is checked, so its length can change without touching this
    // test.
    EXPECT_GT(runner->calls()[0].timeout, 0);

    auto result = ScriptedToolRunner::exited(0, profile(R"({"Keyboard":{"device_batteryLevelMain":"20%"}})"));
    runner->answerOthers(result);
    EXPECT_EQ(p.sample(),
              (std::vector{device("Headset", "Headset", 64), device("Keyboard", "Keyboard", 20)}));

    // A run cut off at its limit is ignored.
    result.timedOut = true;
    // The output still holds the valid Keyboard report, so only the flag can explain its absence.
    // It also shows that a sample carries nothing over from the previous one.
    runner->answerOthers(result);
    EXPECT_EQ(p.sample(), std::vector{device("Headset", "Headset", 64)});
}
