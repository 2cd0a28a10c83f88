/*
 * Turns application records, scan results and clean-up results into the orders, choices and texts
 * the software page shows. Records are first prepared in an AppIndex, which then answers each
 * search with positions into the same inventory instead of copies. The remaining functions keep no
 * state: they take a record or a result and return either a finished text made through L10n and
 * Format, or a key or symbol name for the caller to resolve. A finished text is in the language
 * current at the call, so it has to be made again after a language change. Helpers for case
 * folding and entry lists are shared, so that search, matching and messages treat names alike.
 */
#include "App/Software/SoftwarePageRules.h"

#include "Core/FSUtil.h"
#include "Core/Format.h"
#include "Core/L10n.h"
#include "Core/TextFormat.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

namespace nerul::SoftwarePageRules {

namespace {

// Full Unicode case folding, which can change the length of a text: "STRASSE" and "straße" both
// become "strasse". Both sides of a comparison must therefore pass through here.
icu::UnicodeString folded(std::string_view text) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    u.foldCase();
    return u;
}

// Works byte by byte, so letters of several UTF-8 bytes are not treated as characters. The
// unsigned char parameter is needed because std::tolower is undefined for negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// tabFromRaw compares against these strings, so both directions share one table. The return after
// the switch only serves a value outside the enumeration.
std::string_view rawValue(Tab t) {
    switch (t) {
    case Tab::apps: return "apps";
    case Tab::updates: return "updates";
    case Tab::loginItems: return "loginItems";
    case Tab::leftovers: return "leftovers";
    }
    return "apps";
}

std::string_view rawValue(SortKey k) {
    switch (k) {
    case SortKey::name: return "name";
    case SortKey::size: return "size";
    case SortKey::lastUsed: return "lastUsed";
    }
    return "name";
}

std::optional<Tab> tabFromRaw(std::string_view raw) {
    // A new tab must be added to this list as well as to rawValue, or its raw value will not be
    // recognised here.
    for (auto t : {Tab::apps, Tab::updates, Tab::loginItems, Tab::leftovers})
        if (rawValue(t) == raw) return t;
    return std::nullopt;
}

std::optional<SortKey> sortKeyFromRaw(std::string_view raw) {
    // As with the tabs, a key missing from this list cannot be read back even if rawValue knows
    // it.
    for (auto k : {SortKey::name, SortKey::size, SortKey::lastUsed})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

Tab startTab(const std::vector<std::string>& arguments) {
    const auto it = std::find(arguments.begin(), arguments.end(), "-stab");
    // The second test keeps a trailing "-stab" from reading past the end. With {"app", "-stab",
    // "updates"} the result is the updates tab; with {"app", "-stab"} it is the applications tab.
    if (it == arguments.end() || it + 1 == arguments.end()) return Tab::apps;
    return tabFromRaw(*(it + 1)).value_or(Tab::apps);
}

std::int64_t displayedSize(const AppRecord& app, const SizeMap& cachedSizes) {
    const auto it = cachedSizes.find(app.id);
    // A cached value wins whenever the entry exists, even when it is 0; the bundle size only
    // stands in for a missing entry.
    return it != cachedSizes.end() ? it->second : app.bundleSize;
}

// MARK: index

struct AppIndex::Data {
    // One record prepared for comparison. The ICU types stay in this source file, so users of the
    // header do not need ICU.
    struct Entry {
        std::string collationKey;
        icu::UnicodeString name;
        icu::UnicodeString id;
    };
    // Entry i belongs to record i of the inventory the index was built from; filterAndSort relies
    // on this.
    std::vector<Entry> entries;
};

AppIndex::AppIndex() : d_(std::make_unique<Data>()) {}
// Defaulted here and not in the header because unique_ptr needs the complete Data to destroy it.
// The move operations follow the same pattern.
AppIndex::~AppIndex() = default;
// A moved-from index has no Data, so it may only be destroyed or assigned to; size() and
// filterAndSort() would dereference null.
AppIndex::AppIndex(AppIndex&&) noexcept = default;
AppIndex& AppIndex::operator=(AppIndex&&) noexcept = default;

AppIndex::AppIndex(const std::vector<AppRecord>& apps, const std::string& locale) : d_(std::make_unique<Data>()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale(locale.c_str()), status));
    // Without a collator the constructor still succeeds and falls back to lower-cased names as
    // keys.
    if (U_FAILURE(status)) collator.reset();
    // Secondary strength tells base letters and accents apart but not upper and lower case, so
    // "mail" and "Mail" get equal keys and keep their inventory order.
    if (collator) collator->setStrength(icu::Collator::SECONDARY);
    d_->entries.reserve(apps.size());
    std::vector<std::uint8_t> buffer(256);
    for (const auto& app : apps) {
        Data::Entry e;
        const auto name = icu::UnicodeString::fromUTF8(app.name);
        if (collator) {
            // getSortKey returns the length the whole key needs, including its final zero, even
            // when the buffer is too short. A result of 300 for the 256-byte buffer means the
            // content is unusable, so the buffer grows to 300 and the key is made again. The
            // larger buffer then serves the following names.
            auto n = collator->getSortKey(name, buffer.data(), static_cast<std::int32_t>(buffer.size()));
            if (n > static_cast<std::int32_t>(buffer.size())) {
                buffer.resize(static_cast<std::size_t>(n));
                n = collator->getSortKey(name, buffer.data(), n);
            }
            // The key ends with a zero byte; leave it out so that byte order is key order.
            e.collationKey.assign(reinterpret_cast<const char*>(buffer.data()),
                                  static_cast<std::size_t>(std::max(0, n - 1)));
        } else {
            // Only reached when no collator could be made; names then sort by their lower-cased
            // bytes, without language rules.
            e.collationKey = lower(app.name);
        }
        e.name = folded(app.name);
        e.id = folded(app.id);
        d_->entries.push_back(std::move(e));
    }
}

std::size_t AppIndex::size() const {
    return d_->entries.size();
}

// Works on positions only: first it collects the matching ones in inventory order, then sorts them
// by the key. The caller must pass the inventory the index was built from, because entries and
// records are paired by position alone.
std::vector<int> AppIndex::filterAndSort(const std::string& search, SortKey key, const std::vector<AppRecord>& apps,
                                         const SizeMap& cachedSizes) const {
    const auto& entries = d_->entries;
    // If the two lists differ in length, only the common part is used, which keeps every position
    // valid in both.
    const std::size_t n = std::min(entries.size(), apps.size());
    std::vector<int> out;
    out.reserve(n);
    if (search.empty()) {
        for (std::size_t i = 0; i < n; ++i)
            out.push_back(static_cast<int>(i));
    } else {
        // The search text is folded once, the same way as the stored names and identifiers, so the
        // test per record is a plain substring search.
        const auto needle = folded(search);
        for (std::size_t i = 0; i < n; ++i)
            if (entries[i].name.indexOf(needle) >= 0 || entries[i].id.indexOf(needle) >= 0)
                out.push_back(static_cast<int>(i));
    }
    switch (key) {
    case SortKey::name:
        // std::string compares its characters as unsigned bytes, which is the order ICU sort keys
        // are made for.
        std::stable_sort(out.begin(), out.end(),
                         [&](int a, int b) { return entries[size_t(a)].collationKey < entries[size_t(b)].collationKey; });
        break;
    case SortKey::size: {
        // Sizes are looked up once per kept record and not in every comparison. The vector is
        // indexed by inventory position, so it has n slots even when the filter kept fewer; the
        // unused ones stay 0.
        std::vector<std::int64_t> sizes(n);
        for (int i : out)
            sizes[size_t(i)] = displayedSize(apps[size_t(i)], cachedSizes);
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) { return sizes[size_t(a)] > sizes[size_t(b)]; });
        break;
    }
    case SortKey::lastUsed:
        std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
            const auto& x = apps[size_t(a)];
            const auto& y = apps[size_t(b)];
            // Three cases keep the order consistent: two dated records compare by date, a dated
            // one goes before an undated one, and two undated ones compare by name. Records with
            // the same date keep their inventory order.
            if (x.lastUsed && y.lastUsed) return *x.lastUsed > *y.lastUsed;
            if (x.lastUsed || y.lastUsed) return x.lastUsed.has_value();
            return x.name < y.name;
        });
        break;
    }
    return out;
}

// MARK: texts

std::string sizeText(std::int64_t bytes) {
    return bytes < 1 ? L10n::tr("sw.size.unknown") : Format::byteCounter().string(bytes);
}

std::string byteText(std::int64_t bytes) {
    return bytes < 1 ? std::string("0 KB") : Format::byteCounter().string(bytes);
}

AgeTone lastUsedTone(const std::optional<Date>& lastUsed, Date now) {
    if (!lastUsed) return AgeTone::tertiary;
    // The age is a fraction of 24-hour days, not a count of calendar days: 12 hours give 0.5 and
    // read as recent, and exactly 7 days are already tertiary. A future date gives a negative age
    // and so passes the first test.
    const double days = secondsBetween(now, *lastUsed) / 86400.0;
    if (days < 1) return AgeTone::recent;
    if (days < 7) return AgeTone::secondary;
    if (days <= 180) return AgeTone::tertiary;
    return AgeTone::stale;
}

std::string_view rawValue(AgeTone t) {
    switch (t) {
    case AgeTone::recent: return "recent";
    case AgeTone::secondary: return "secondary";
    case AgeTone::tertiary: return "tertiary";
    case AgeTone::stale: return "stale";
    }
    return "tertiary";
}

// Returns a key and not a text. An unknown source leaves the switch and shares the final return
// with values outside the enumeration.
std::string sourceKey(AppSource s) {
    switch (s) {
    case AppSource::appStore: return "sw.source.appstore";
    case AppSource::homebrew: return "sw.source.homebrew";
    case AppSource::sparkle: return "sw.source.sparkle";
    case AppSource::flatpak: return "sw.source.flatpak";
    case AppSource::systemPackage: return "sw.source.package";
    case AppSource::local: return "sw.source.local";
    case AppSource::unknown: break;
    }
    return "sw.source.unknown";
}

std::vector<PackageRow> packageRows(const AppRecord& app) {
    std::vector<PackageRow> rows;
    if (app.source != AppSource::systemPackage) return rows;
    // A package without a stated size gets the unknown text, while a stated size of 0 goes through
    // byteText and reads "0 KB".
    for (const InstalledPackage& p : app.packages)
        rows.push_back({p.name, p.size ? byteText(*p.size) : L10n::tr("sw.size.unknown")});
    return rows;
}

std::string packageNote(const AppRecord& app) {
    if (app.source != AppSource::systemPackage) return {};
    std::string names;
    for (const InstalledPackage& p : app.packages)
        names += (names.empty() ? "" : ", ") + p.name;
    // A record that lists no packages still names its owner through packageName.
    if (names.empty()) names = app.packageName;
    return formatText(L10n::tr("sw.packageManaged"), {names});
}

long long percent(double fraction) {
    // Halves move away from zero: 0.125 gives 12.5 and becomes 13, and -0.125 becomes -13.
    return std::llround(fraction * 100.0);
}

std::string entryListText(const std::vector<CleanResult::SkipEntry>& entries) {
    std::string out;
    for (const auto& e : entries) {
        if (!out.empty()) out += ", ";
        out += e.label + ": " + e.reason;
    }
    return out;
}

std::string uninstallFailedText(const std::string& name, const std::string& detail) {
    return formatText(L10n::tr("sw.uninstall.failed"), {name, detail});
}

// Checks real failures first, then whether the application itself stayed. Leftover files that were
// skipped do not spoil a success: with three items removed and one cache folder skipped, the run
// still succeeds. If the bundle is among the skipped entries, the run fails however many other
// items went.
UninstallOutcome uninstallOutcome(const UninstallPlan& plan, const CleanResult& result) {
    const auto& name = plan.app.name;
    if (!result.failed.empty()) {
        // One failed item is enough for a failure. The message names the failed entries first,
        // then the changed and the skipped ones, so that everything that stayed is listed.
        auto all = result.failed;
        all.insert(all.end(), result.changedBeforeExecution.begin(), result.changedBeforeExecution.end());
        all.insert(all.end(), result.skipped.begin(), result.skipped.end());
        return {false, uninstallFailedText(name, entryListText(all))};
    }
    // The application itself must have left its place: its bundle is the first item of the plan, and the
    // engine names it among the entries that were not moved when it is still there.
    const std::string bundleLabel = plan.app.bundleURL.empty() ? std::string()
                                                               : FSUtil::lastPathComponent(plan.app.bundleURL);
    // Entries carry labels and not paths, so the bundle is recognised by the last component of its
    // path.
    auto names = [&](const std::vector<CleanResult::SkipEntry>& list) {
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.label == bundleLabel; });
    };
    const bool appKept = names(result.skipped) || names(result.changedBeforeExecution);
    // The count guards against a run that moved nothing and reported no kept bundle either; that
    // must not read as a success.
    if (!appKept && result.removedCount > 0) return {true, {}};
    auto notMoved = result.skipped;
    notMoved.insert(notMoved.end(), result.changedBeforeExecution.begin(), result.changedBeforeExecution.end());
    return {false, formatText(L10n::tr("sw.uninstall.blocked"), {name, entryListText(notMoved)})};
}

// Each pass covers the whole list before a weaker test begins, so an identifier match late in the
// list beats a path or name match near its start. The result is a position in `running`, valid
// only while that list is unchanged.
std::optional<std::size_t> matchRunning(const std::vector<RunningApplication>& running, const AppRecord& app) {
    for (std::size_t i = 0; i < running.size(); ++i)
        if (running[i].bundleIdentifier && !app.id.empty() && *running[i].bundleIdentifier == app.id) return i;
    if (!app.bundleURL.empty()) {
        // The closing slash keeps the prefix test at a folder boundary: "/opt/foo" accepts
        // "/opt/foo/bin/run" but not "/opt/foobar/run".
        const std::string inside = app.bundleURL.back() == '/' ? app.bundleURL : app.bundleURL + "/";
        for (std::size_t i = 0; i < running.size(); ++i) {
            const auto& exe = running[i].executablePath;
            if (exe && (*exe == app.bundleURL || exe->starts_with(inside))) return i;
        }
    }
    // An empty name must not take part, and neither may a process without one, or two missing
    // names would count as equal.
    if (!app.name.empty()) {
        const auto name = folded(app.name);
        for (std::size_t i = 0; i < running.size(); ++i)
            if (!running[i].localizedName.empty() && folded(running[i].localizedName) == name) return i;
    }
    return std::nullopt;
}

// Each blank becomes its own hyphen, so "My App" gives "my-app" and two blanks in a row give two
// hyphens.
std::string caskKey(const std::string& name) {
    std::string key = lower(name);
    std::replace(key.begin(), key.end(), ' ', '-');
    return key;
}

std::vector<AppRecord> updateCandidates(const std::vector<AppRecord>& apps) {
    std::vector<AppRecord> out;
    for (const auto& a : apps)
        if (a.source != AppSource::appStore) out.push_back(a);
    return out;
}

// Sources are taken in order of precedence, and `listed` holds the identifiers that already have a
// row. Feed rows are copied as they are; a later source only adds identifiers that are not listed
// yet. If a feed and a desktop source both report the same identifier, the feed's row stays.
std::vector<UpdateInfo> mergeUpdates(const std::vector<AppRecord>& candidates,
                                     const HomebrewUpdateProvider::CaskMap& casks,
                                     const std::vector<UpdateInfo>& feeds, const std::vector<UpdateInfo>& desktop) {
    std::vector<UpdateInfo> results = feeds;
    std::set<std::string> listed;
    for (const auto& r : results)
        listed.insert(r.id);
    for (const auto& app : candidates) {
        if (app.source != AppSource::homebrew || listed.count(app.id)) continue;
        // The name-derived token is tried before the identifier; an application found under
        // neither has no Homebrew row.
        auto it = casks.find(caskKey(app.name));
        if (it == casks.end()) it = casks.find(app.id);
        if (it == casks.end()) continue;
        UpdateInfo info;
        info.id = app.id;
        // The installed version comes from the cask entry, and the record's own version fills in
        // when that is empty.
        info.currentVersion = it->second.first.empty() ? app.version : it->second.first;
        info.availableVersion = it->second.second;
        info.source = AppSource::homebrew;
        results.push_back(std::move(info));
        listed.insert(app.id);
    }
    for (const auto& d : desktop)
        if (listed.insert(d.id).second) results.push_back(d);
    std::stable_sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return results;
}

// The order of the tests matters: an unfinished check is reported as such before its sources are
// looked at, and only a check that consulted something may claim that all is up to date.
UpdatePanel updatePanel(bool checkDone, const UpdateSources& checked) {
    if (!checkDone) return {"sw.updates.notChecked", {}, {}};
    if (!checked.any()) return {"sw.updates.noSources", "sw.updates.noSources.detail", {}};
    UpdatePanel panel{"sw.upToDate", "sw.upToDate.detail", {}};
    if (checked.homebrew) panel.sources.push_back({"sw.upToDate.scopeHomebrew", "cup.and.saucer"});
    if (checked.feeds) panel.sources.push_back({"sw.upToDate.scopeSparkle", "sparkles"});
    if (checked.flatpak) panel.sources.push_back({"sw.source.flatpak", "shippingbox"});
    if (checked.apt) panel.sources.push_back({"sw.source.package", "square.grid.2x2"});
    return panel;
}

bool isConfirmed(double confidence) {
    return confidence >= confirmedConfidence; // false for not-a-number
}

// Returns positions and leaves the items where they are. Items of equal size keep their order in
// both directions, so the ascending result is not always the descending one reversed: sizes {5, 9,
// 5} give {1, 0, 2} descending and {0, 2, 1} ascending.
std::vector<int> leftoverOrder(const std::vector<ResidualItem>& items, bool descending) {
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return descending ? items[size_t(a)].size > items[size_t(b)].size
                          : items[size_t(a)].size < items[size_t(b)].size;
    });
    return order;
}

// Labels that pass through L10n follow the language, the plain literals do not, so the caller must
// not translate the label again.
KindDisplay kindDisplay(ResidualKind kind) {
    switch (kind) {
    case ResidualKind::application: return {"square.grid.2x2", "application"};
    case ResidualKind::appSupport: return {"folder", L10n::tr("sw.appData")};
    case ResidualKind::caches: return {"trash.slash", L10n::tr("sw.caches")};
    case ResidualKind::preferences: return {"gearshape", L10n::tr("sw.residual.kind.prefs")};
    case ResidualKind::logs: return {"doc.text", L10n::tr("sw.logs")};
    case ResidualKind::savedState: return {"clock.arrow.circlepath", "savedState"};
    case ResidualKind::webKit: return {"globe", "webKit"};
    case ResidualKind::containers: return {"shippingbox", L10n::tr("sw.containers")};
    case ResidualKind::groupContainers: return {"person.2", "groupContainers"};
    case ResidualKind::scripts: return {"doc.badge.gearshape", "scripts"};
    case ResidualKind::launchAgents: return {"play.circle", "launchAgents"};
    case ResidualKind::launchDaemons: return {"play.circle", "launchDaemons"};
    case ResidualKind::leftovers: return {"trash", "leftovers"};
    }
    return {"trash", "leftovers"};
}

// Caches and logs are rated lowest and preferences next; every other kind falls through to the
// medium rating, so a kind added later is rated medium until it gets its own case.
RiskDisplay riskDisplay(ResidualKind kind) {
    if (kind == ResidualKind::caches || kind == ResidualKind::logs)
        return {"sw.residual.impact.safe", "sw.residual.risk.safe", "safe"};
    if (kind == ResidualKind::preferences) return {"sw.residual.impact.prefs", "sw.residual.risk.low", "low"};
    return {"sw.residual.impact.data", "sw.residual.risk.medium", "medium"};
}

std::string leftoverFailureText(int failed) {
    return formatText(L10n::tr("sw.leftovers.failedCount"), {failed});
}

// Chooses between two forms. With 2 failed and 3 skipped items, the message is the failure text
// for 2, a middle dot and the skipped text for 3, and the title is left to the banner. With 3
// skipped and none failed, the skipped text becomes the title and the entries with their reasons
// the message.
std::optional<LeftoverRunNotice> leftoverRunNotice(const CleanResult& result) {
    if (result.verdict() == RemovalVerdict::completed) return std::nullopt;
    // Items that changed before the run reached them count as skipped, so both lists form one
    // number and one text.
    auto leftAlone = result.skipped;
    leftAlone.insert(leftAlone.end(), result.changedBeforeExecution.begin(),
                     result.changedBeforeExecution.end());
    const auto n = static_cast<std::int64_t>(leftAlone.size());
    const std::string skippedText =
        n > 0 ? Format::integer(n) + " " + Format::countLabel("clean.result.itemsSkipped", n) : std::string();
    if (!result.failed.empty()) {
        std::string message = leftoverFailureText(static_cast<int>(result.failed.size()));
        if (n > 0) message += " \u00b7 " + skippedText;
        return LeftoverRunNotice{std::nullopt, message};
    }
    return LeftoverRunNotice{skippedText, entryListText(leftAlone)};
}

std::string leftoversEmptyText(const std::vector<std::string>& places) {
    if (places.empty()) return {};
    std::string list;
    // A wrapped sentence breaks between the places, never inside one.
    for (const std::string& p : places)
        list += (list.empty() ? "" : ", ") + Format::unbrokenPath(p);
    return formatText(L10n::tr("sw.leftovers.empty.where"), {list});
}

std::string loginControl(const LoginItemRecord& item) {
    // The order sets the precedence: a system item stays read-only even when it is disabled, in
    // line with toggle(), which ignores system items. A background item is likewise read-only
    // before its disabled state is considered.
    if (item.origin == LoginItemOrigin::system) return "readonlySystem";
    if (item.kind == LoginItemKind::backgroundItem) return "readonlyBackground";
    if (item.disabled) return "restore";
    return "switch";
}

std::string loginOriginKey(LoginItemOrigin origin) {
    switch (origin) {
    case LoginItemOrigin::system: return "sw.login.system";
    case LoginItemOrigin::thirdParty: return "sw.login.thirdParty";
    case LoginItemOrigin::unknown: break;
    }
    return "sw.login.unknown";
}

std::string loginKindSymbol(LoginItemKind kind) {
    switch (kind) {
    case LoginItemKind::loginItem: return "person.crop.rectangle";
    case LoginItemKind::launchAgent: return "doc.badge.gearshape";
    case LoginItemKind::launchDaemon: return "gearshape.2";
    case LoginItemKind::backgroundItem: return "infinity.circle";
    }
    return "doc.badge.gearshape";
}

std::string bannerTitle(const std::optional<std::string>& appName) {
    // An empty name is treated like a missing one, so the title never has a gap where the name
    // belongs.
    if (appName && !appName->empty()) return formatText(L10n::tr("sw.uninstall.blockedTitle"), {*appName});
    // The generic title is the failure text without its detail placeholder.
    std::string title = formatText(L10n::tr("error.io"), {std::string()});
    // Filling the placeholder with nothing leaves punctuation at the end, possibly several
    // characters deep. The loop repeats until a pass removes nothing: "Failed: " loses its blank,
    // then its colon, and ends as "Failed". The full-width colon takes several bytes, so the whole
    // tail is erased by its size.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const std::string tail : {"：", ":", " "})
            if (title.ends_with(tail)) {
                title.erase(title.size() - tail.size());
                trimmed = true;
            }
    }
    return title;
}

std::string bannerMessage(const std::string& appName, std::optional<std::int32_t> runningPid,
                          const std::string& message) {
    // A known process id replaces the message entirely, so the original detail is not shown in
    // that case.
    if (!runningPid) return message;
    return formatText(L10n::tr("sw.uninstall.inUse"), {appName, *runningPid});
}

} // namespace nerul::SoftwarePageRules
