/*
 * Checks the values that describe a file: the raw strings and labels of the risk enums,
 * FileIdentity read from disk and from JSON, and the equality of FileItem. An identity compares by
 * content, so two readings of one unchanged file are equal, while two items made from the same
 * arguments still differ.
 */
#include "Core/FileItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nerul;
using test::TempDir;

namespace {
// Fixes every argument except path and size, so two calls with the same pair differ only in what
// make adds itself.
FileItem itemAt(const std::string& path, std::int64_t size) {
    return FileItem::make(path, size, 1, RiskTier::regenerable, RiskLevel::low, RegenerationCost::instant, false,
                          false, "r", "rec", "o", "c", std::nullopt, true, std::nullopt);
}
} // namespace

TEST(RiskVocabulary, RawValues) {
    EXPECT_EQ(riskTierFromRaw("regenerable"), RiskTier::regenerable);
    // Matching is case-sensitive, and an unknown string gives an empty result instead of a default
    // tier.
    EXPECT_FALSE(riskTierFromRaw("Regenerable"));
    EXPECT_EQ(rawValue(RegenerationCost::networkTime), "networkTime");
    EXPECT_EQ(regenerationCostFromRaw("largeDownload"), RegenerationCost::largeDownload);
    EXPECT_EQ(deletionModeFromRaw("permanent"), DeletionMode::permanent);
    for (auto r : allProtectReasons) EXPECT_EQ(protectReasonFromRaw(rawValue(r)), r);
    // The loop above covers only the reasons in the list; adding one to the list means raising
    // this number.
    EXPECT_EQ(allProtectReasons.size(), 15u);
}

TEST(RiskVocabulary, ProtectReasonLabels) {
    test::ScopedLanguage lang("en");
    // Some reasons share one text, so a label cannot be turned back into its reason; the raw value
    // can.
    EXPECT_EQ(label(ProtectReason::modelBlob), label(ProtectReason::model));
    EXPECT_EQ(label(ProtectReason::sensitiveCategory), label(ProtectReason::systemPath));
    EXPECT_EQ(label(ProtectReason::inUse), "Currently in use by another process.");
    EXPECT_EQ(label(ProtectReason::installerRunning), "Installer process running — leaving untouched.");
    EXPECT_EQ(label(ProtectReason::vendorParent), "Vendor folder kept — other apps still use it");
    // A label equal to its key would mean the key itself is shown to the user.
    for (auto r : allProtectReasons) EXPECT_NE(label(r), std::string(labelKey(r))) << rawValue(r);
}

TEST(FileIdentity, FollowsLinksToTheTarget) {
    TempDir t;
    const std::string target = t.file("real.txt", 12);
    const std::string link = t.symlink("link.txt", target);
    // Path, inode, device and size are those of the target, so the link flag is false although the
    // path given was a link.
    const auto id = FileIdentity::of(link);
    struct stat st;
    ::stat(target.c_str(), &st);
    EXPECT_EQ(id.canonicalPath, target);
    EXPECT_EQ(id.inode, st.st_ino);
    EXPECT_EQ(id.device, st.st_dev);
    EXPECT_EQ(id.size, 12);
    EXPECT_TRUE(id.modified.has_value());
    EXPECT_FALSE(id.isSymbolicLink);
    EXPECT_FALSE(id.isDirectory);
    EXPECT_TRUE(FileIdentity::of(t.path()).isDirectory);
}

TEST(FileIdentity, MissingPathIsZeroedButKeepsItsPath) {
    TempDir t;
    // The path is tidied even though "sub" does not exist: "." goes and "sub/.." cancels out.
    const auto id = FileIdentity::of(t.path() + "/./sub/../missing");
    EXPECT_EQ(id.canonicalPath, t / "missing");
    EXPECT_EQ(id.inode, 0u);
    // An unknown device is empty, not 0, unlike the inode and the size.
    EXPECT_FALSE(id.device);
    EXPECT_EQ(id.size, 0);
    EXPECT_FALSE(id.modified);
    EXPECT_FALSE(id.isDirectory);
    EXPECT_FALSE(id.isSymbolicLink);
}

TEST(FileIdentity, JsonRoundTrip) {
    FileIdentity id{"/a/b", 42, 7, std::nullopt, true, false};
    const auto j = id.toJson();
    EXPECT_FALSE(j.contains("modified"));
    EXPECT_EQ(j.begin().key(), "canonicalPath");
    EXPECT_EQ(FileIdentity::fromJson(nlohmann::json::parse(j.dump())), id);
    // A quarter second is exact in binary, so the comparison can be strict and shows that
    // fractions of a second survive the text form.
    id.modified = dateFromSeconds(1'700'000'000.25);
    EXPECT_EQ(FileIdentity::fromJson(nlohmann::json::parse(id.toJson().dump()))->modified, id.modified);
    auto broken = nlohmann::json::parse(j.dump());
    // A record without an inode is refused as a whole, whereas one without a date loads.
    broken.erase("inode");
    EXPECT_FALSE(FileIdentity::fromJson(broken));

    // The device is written when known; a record from before it was kept still loads, without one.
    EXPECT_FALSE(j.contains("device"));
    EXPECT_FALSE(FileIdentity::fromJson(nlohmann::json::parse(j.dump()))->device);
    id.device = 2049;
    EXPECT_EQ(FileIdentity::fromJson(nlohmann::json::parse(id.toJson().dump()))->device, 2049u);
    auto wrongDevice = nlohmann::json::parse(id.toJson().dump());
    // An absent device is accepted, but one of the wrong type refuses the record instead of being
    // dropped.
    wrongDevice["device"] = "sda1";
    EXPECT_FALSE(FileIdentity::fromJson(wrongDevice));
}

TEST(FileItem, EveryItemIsDistinct) {
    TempDir t;
    const std::string f = t.file("x", 10);
    const FileItem a = itemAt(f, 10), b = itemAt(f, 10);
    // Equality of items does not tell whether they stand for the same file; comparing their
    // identities does.
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<FileItem>()(a), std::hash<FileItem>()(b));
    EXPECT_EQ(a.identity, b.identity);
    EXPECT_EQ(a, a);
}
