#include "Cleaning/rules/UserCacheRule.h"

#include "Cleaning/CleanRuleRegistry.h"
#include "Core/FSUtil.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"
#include "Core/TextUtil.h"

#include <algorithm>

namespace nerul {

UserCacheRule::UserCacheRule() : CleanRule(RuleCatalogue::userCache) {}

const std::unordered_set<std::string>& UserCacheRule::denyList() {
    // System services and the system's own applications, password managers and authenticators, SSH, VPN
    // clients, keychains, and the package-manager and developer-tool caches (five of which the
    // package-manager rule offers with its own grading).
    static const std::unordered_set<std::string> list{"CloudKit",
                                                      "Metadata",
                                                      "com.apple.LaunchServices",
                                                      "com.apple.nsurlsessiond",
                                                      "com.apple.helpd",
                                                      "com.apple.akd",
                                                      "com.apple.Safari",
                                                      "com.apple.SafariServices",
                                                      "com.apple.WebKit.Networking",
                                                      "com.apple.WebKit.WebContent",
                                                      "com.apple.TCC",
                                                      "com.apple.security",
                                                      "com.apple.securityd",
                                                      "com.apple.identityservicesd",
                                                      "com.apple.corespotlight",
                                                      "com.apple.Spotlight",
                                                      "com.apple.helpviewer",
                                                      "com.apple.dt.Xcode",
                                                      "com.apple.appstore",
                                                      "com.apple.MobileAsset",
                                                      "com.apple.StreamingUnzipService",
                                                      "com.apple.cloudphotosd",
                                                      "com.apple.photolibraryd",
                                                      "com.apple.findmy",
                                                      "com.apple.routined",
                                                      "com.apple.fontd",
                                                      "com.apple.QuickLook.thumbnailcache",
                                                      "com.apple.systemsoundserverd",
                                                      "com.apple.GEO",
                                                      "com.apple.imagent",
                                                      "com.apple.MobileSMS",
                                                      "com.apple.Mail",
                                                      "com.apple.facetime",
                                                      "com.apple.TelephonyUtilities.broadvoice",
                                                      "com.apple.Maps",
                                                      "com.apple.Music",
                                                      "com.apple.podcasts",
                                                      "com.apple.Photos",
                                                      "com.apple.Contacts",
                                                      "com.apple.reminders",
                                                      "com.apple.Notes",
                                                      "com.apple.NSCalendarSQL",
                                                      "com.apple.VoiceShortcuts",
                                                      "com.apple.CoreSpeech",
                                                      "com.apple.Siri",
                                                      "com.apple.bird",
                                                      "com.apple.IMDPersistence",
                                                      "com.apple.SyncServices",
                                                      "com.apple.CoreServicesUIAgent",
                                                      "com.apple.SCDynamicStore",
                                                      "1Password",
                                                      "com.1password",
                                                      "com.agilebits.onepassword",
                                                      "com.agilebits.onepassword7",
                                                      "com.agilebits.onepassword8",
                                                      "com.bitwarden.desktop",
                                                      "com.bitwarden.safari",
                                                      "com.microsoft.authenticator",
                                                      "com.authy",
                                                      "com.authy.desktop",
                                                      "to.1password",
                                                      "com.1password.browser-support",
                                                      "com.apple.passwordmanager",
                                                      "org.openssh",
                                                      "com.apple.openssh",
                                                      "OpenSSH",
                                                      ".ssh",
                                                      "com.wireguard.macos",
                                                      "com.viscosityvpn.Viscosity",
                                                      "net.sparklabs",
                                                      "com.expressvpn",
                                                      "com.nordvpn",
                                                      "Keychain",
                                                      "keychain",
                                                      "Yarn",
                                                      "pnpm",
                                                      "pip",
                                                      "go-build",
                                                      "Homebrew",
                                                      "conda",
                                                      "composer",
                                                      "deno",
                                                      "node-gyp",
                                                      "typescript",
                                                      "org.swift.swiftpm",
                                                      "ms-playwright",
                                                      "ms-playwright-go",
                                                      "electron-builder",
                                                      "staticcheck",
                                                      "gopls"};
    return list;
}

const std::unordered_set<std::string>& UserCacheRule::otherRulesFolders() {
    static const std::unordered_set<std::string> names{"google-chrome", "microsoft-edge", "bravesoftware",
                                                       "claude-cli-nodejs"};
    return names;
}

namespace {

// The deny list's names lower-cased, for the Linux folders (where "yarn" is Yarn's cache).
const std::unordered_set<std::string>& lowerDenyList() {
    static const std::unordered_set<std::string> lower = [] {
        std::unordered_set<std::string> out;
        for (const auto& name : UserCacheRule::denyList())
            out.insert(asciiLowercase(name));
        return out;
    }();
    return lower;
}

} // namespace

bool UserCacheRule::denies(std::string_view name, bool linuxPlace) {
    if (!linuxPlace) return denyList().contains(std::string(name));
    return lowerDenyList().contains(asciiLowercase(name));
}

std::vector<std::string> UserCacheRule::describedFolders(const std::string& home,
                                                         const PlatformPaths& paths) {
    std::vector<std::string> out;
    std::string own;
    for (const auto& location : locations) {
        if (location.layout != Layout::entries) continue;
        const std::string folder = location.where.resolve(home, paths);
        if (folder.empty()) continue;
        if (location.where.isTwin())
            out.push_back(folder);
        else
            own = folder;
    }
    if (!own.empty() && (out.empty() || FSUtil::isDirectory(own))) out.push_back(own);
    return out;
}

std::string UserCacheRule::describe(const std::string& home, const PlatformPaths& paths) const {
    std::vector<FormatArg> named;
    for (const auto& folder : describedFolders(home, paths))
        named.emplace_back(FSUtil::homeRelative(folder, home));
    return formatText(L10n::tr(named.size() > 1 ? "rule.usercache.desc.two" : "rule.usercache.desc"), named);
}

RuleItems UserCacheRule::scan(const ScanContext& context) const {
    const std::string reason = describe(context.home, context.paths);
    const std::string recovery = L10n::tr("clean.tier.regenerable");
    ItemBatch batch(context);
    const auto offerPath = [&](const std::string& path, const std::string& owner,
                               const std::string& appFolder) -> std::optional<CleanRuleError> {
        offer(batch, path, context,
              ItemOptions{.reason = reason,
                          .recovery = recovery,
                          .owner = owner,
                          .canRegenerate = true,
                          .appFolder = appFolder});
        if (context.isCancelled()) return CleanRuleError::cancelled();
        return std::nullopt;
    };

    for (const auto& location : locations) {
        const std::string folder = location.where.resolve(context.home, context.paths);
        if (folder.empty() || !FSUtil::isDirectory(folder)) continue;
        for (const auto& entry : FSUtil::children(folder)) {
            const std::string name = FSUtil::lastPathComponent(entry);
            std::optional<CleanRuleError> error;
            switch (location.layout) {
            case Layout::entries:
                if (!location.where.isTwin()) {
                    if (!denies(name, false)) error = offerPath(entry, name, {});
                } else {
                    if (!denies(name, true) && !otherRulesFolders().contains(asciiLowercase(name)))
                        error = offerPath(entry, name, name);
                }
                break;
            case Layout::flatpak:
                // Only the folder itself: a link there could lead anywhere.
                if (const std::string cache = FSUtil::appendingPathComponent(entry, "cache");
                    FSUtil::isRealDirectory(cache))
                    error = offerPath(cache, name, name);
                break;
            case Layout::electron:
                if (!FSUtil::isRealDirectory(FSUtil::appendingPathComponent(entry, "GPUCache")) &&
                    !FSUtil::isRealDirectory(FSUtil::appendingPathComponent(entry, "Code Cache")))
                    break;
                for (const char* cache : {"Cache", "Code Cache"}) {
                    const std::string path = FSUtil::appendingPathComponent(entry, cache);
                    if (!FSUtil::isRealDirectory(path)) continue;
                    if ((error = offerPath(path, name, name))) break;
                }
                break;
            }
            if (error) return unexpected(std::move(*error));
        }
    }
    auto items = batch.finish();
    // Data of running applications (or of applications whose state cannot be known) is not offered at all.
    if (items) context.noteKeptInUse(std::erase_if(*items, [](const FileItem& i) { return i.inUse; }));
    return items;
}

} // namespace nerul
