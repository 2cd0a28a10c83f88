#include "Cleaning/rules/MacInstallDataRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"

#include <sys/utsname.h>

#include <cstring>

namespace nerul {

namespace {

// White space and line breaks among U+0000 to U+00FF.
bool isWhitespaceOrNewline(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
}

bool computeSystemSignalsAvailable() {
    struct utsname names;
    std::memset(&names, 0, sizeof names);
    static_cast<void>(::uname(&names)); // a failure leaves the field zeroed: the flag is false
    return Signals::machineNameAvailable(names.machine, sizeof names.machine);
}

} // namespace

bool Signals::machineNameAvailable(const char* field, std::size_t size) {
    const std::size_t length = ::strnlen(field, size);
    for (std::size_t i = 0; i < length; ++i)
        if (!isWhitespaceOrNewline(static_cast<unsigned char>(field[i]))) return true;
    return false;
}

const Signals& Signals::shared() {
    static const Signals signals;
    return signals;
}

bool Signals::systemSignalsAvailable() const {
    static const bool available = computeSystemSignalsAvailable();
    return available;
}

MacInstallDataRule::MacInstallDataRule(const PlatformPaths& paths)
    : CleanRule(RuleCatalogue::macInstallData) {
    auto constants = RuleCatalogue::macInstallDataConstants(paths);
    installPath_ = std::move(constants.installPath);
    recentThreshold_ = constants.recentThreshold;
}

RuleItems MacInstallDataRule::scan(const ScanContext& context) const {
    // Each gate that refuses ends the scan with nothing; later gates are not looked at.
    if (!FSUtil::isDirectory(installPath_)) return std::vector<FileItem>();
    if (context.pendingMacUpdate) return std::vector<FileItem>();
    if (const auto modified = FSUtil::modifiedDate(installPath_)) {
        // Strict: a folder exactly as old as the threshold passes, one dated in the future does not.
        if (recentThreshold_ > secondsBetween(context.now(), *modified)) return std::vector<FileItem>();
    }
    if (context.installerRunning) return std::vector<FileItem>();
    if (!Signals::shared().systemSignalsAvailable()) return std::vector<FileItem>();

    const auto measured =
        FSUtil::sizeAndCount(installPath_, FSUtil::SizeMode::logical, {}, context.stopToken, context.walkResources());
    if (!measured) return unexpected(measured.error());
    if (measured->size <= 0) return std::vector<FileItem>();

    // Built here rather than through item(...): no minimum size and no in-use test; one item whatever the
    // folder holds.
    std::vector<FileItem> items;
    items.push_back(FileItem::make(installPath_, measured->size, 1, tier(), risk(), cost(), false, false,
                                   descriptionText(), L10n::tr("clean.tier.expensive"), "macOS Installer", "",
                                   std::nullopt, true, std::nullopt));
    return items;
}

} // namespace nerul
