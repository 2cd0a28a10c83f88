/*
 * Looks for newer application versions through brew, the applications' own feeds, flatpak and apt,
 * and turns each source's answer into maps or UpdateInfo records. The command-line providers test
 * that their tool is executable, run it and parse its text; a failed run ends as an empty result.
 * The feed provider goes from the address in the bundle through the fetched text to a version,
 * which it compares numerically. Parsing of brew, apt and feed text sits in static functions that
 * need neither a runner nor a client. No provider keeps changing state between calls.
 */
#include "Applications/UpdateProviders.h"

#include "Applications/AppBundle.h"
#include "Core/FSUtil.h"
#include "Core/TextUtil.h"
#include "Core/Utf8.h"

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nerul {

namespace {

/// The numeric pieces of a version: pieces between dots, each reduced to its numeric characters.
std::vector<std::int64_t> versionNumbers(const std::string& version) {
    // "v1.10" gives 1 and 10. A piece without a usable number adds nothing, so the pieces after it
    // move up one place: "1.x.3" gives 1 and 3.
    std::vector<std::int64_t> out;
    std::string_view rest(version);
    while (true) {
        const size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            std::string digits;
            bool asciiOnly = true;
            int32_t i = 0;
            const auto len = static_cast<int32_t>(piece.size());
            while (i < len) {
                const int32_t at = i;
                UChar32 c = 0;
                U8_NEXT(reinterpret_cast<const uint8_t*>(piece.data()), i, len, c);
                // U8_NEXT yields a negative value for malformed UTF-8 and still advances i, so the
                // loop skips the bad bytes and ends.
                if (c < 0) continue;
                if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) continue;
                // Numeric characters outside 0 to 9 are collected too, but they make the whole
                // piece count as no number instead of being dropped from it.
                if (c < '0' || c > '9') asciiOnly = false;
                digits.append(piece.substr(static_cast<size_t>(at), static_cast<size_t>(i - at)));
            }
            std::int64_t n = 0;
            // A number that parseNumber refuses is left out like an empty piece.
            if (!digits.empty() && asciiOnly && parseNumber(digits, n)) out.push_back(n);
        }
        // substr accepts npos as a length, so the last piece is read in full before the loop ends
        // here.
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return out;
}

/// The value of the first double-quoted `sparkle:<name>="…"` attribute with a non-empty value.
std::optional<std::string> attribute(std::string_view item, std::string_view name) {
    const std::string needle = "sparkle:" + std::string(name) + "=\"";
    size_t from = 0;
    while ((from = item.find(needle, from)) != std::string_view::npos) {
        const size_t start = from + needle.size();
        const size_t end = item.find('"', start);
        if (end == std::string_view::npos) return std::nullopt;
        if (end > start) return std::string(item.substr(start, end - start));
        // An empty value is passed over and the search goes on after its opening quote, so a later
        // attribute of the same name can still supply the version.
        from = start;
    }
    return std::nullopt;
}

bool looksLikeURL(const std::string& s) {
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = s[i];
        const bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                        (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return s.find_first_of(" \t\r\n") == std::string::npos;
}

} // namespace

// The providers get a null runner here, which is allowed because brewURL() and available() test
// files and do not touch the runner. The feed test opens bundles one after another and stops at
// the first application that has a feed address.
UpdateSources availableUpdateSources(const PlatformPaths& paths, const std::vector<AppRecord>& candidates) {
    // The tools are only looked at, never run.
    UpdateSources sources;
    sources.homebrew = HomebrewUpdateProvider(paths, nullptr).brewURL().has_value();
    sources.flatpak = FlatpakUpdateProvider(paths, nullptr).available();
    sources.apt = AptUpdateProvider(paths, nullptr).available();
    sources.feeds = std::any_of(candidates.begin(), candidates.end(), [](const AppRecord& a) {
        return SparkleUpdateProvider::feedURL(a).has_value();
    });
    return sources;
}

// Homebrew -------------------------------------------------------------------------------------------

HomebrewUpdateProvider::HomebrewUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner)
    : paths_(std::move(paths)), runner_(std::move(runner)) {}

// The order of the configured paths is the order of preference, and it is looked up again at each
// call, so a brew installed meanwhile is found.
std::optional<std::string> HomebrewUpdateProvider::brewURL() const {
    for (const std::string& p : paths_.brewPaths)
        if (FSUtil::isExecutableFile(p)) return p;
    return std::nullopt;
}

HomebrewUpdateProvider::CaskMap HomebrewUpdateProvider::outdatedCasks() const {
    const auto brew = brewURL();
    if (!brew) return {};
    auto out = runner_->run(*brew, {"outdated", "--json=v2"}, 30.0);
    // A failed run is parsed as empty text, which is not valid JSON and so gives an empty map.
    return parseOutdated(out ? *out : std::string());
}

HomebrewUpdateProvider::CaskMap HomebrewUpdateProvider::parseOutdated(const std::string& text) {
    CaskMap map;
    // With the last argument false the parser returns a discarded value on bad input instead of
    // throwing.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return map;
    const auto casks = json.find("casks");
    if (casks == json.end() || !casks->is_array()) return map;
    for (const auto& cask : *casks) {
        if (!cask.is_object()) continue;
        // A missing key and a value of another type both read as an empty string, so get() is not
        // called on a type it would throw for.
        auto str = [&](const char* key) {
            auto it = cask.find(key);
            return it != cask.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        const std::string token = str("token");
        // The token is the map's key; a cask without one cannot be matched to anything and is
        // dropped.
        if (token.empty()) continue;
        std::string installed;
        if (auto it = cask.find("installed_versions"); it != cask.end() && it->is_array()) {
            // One entry that is not a string leaves the whole installed text empty rather than
            // showing a partial list. Otherwise "1.0" and "1.1" become "1.0, 1.1".
            bool allStrings = true;
            for (const auto& v : *it) allStrings = allStrings && v.is_string();
            if (allStrings) {
                for (size_t i = 0; i < it->size(); ++i) {
                    if (i) installed += ", ";
                    installed += (*it)[i].get<std::string>();
                }
            }
        }
        // When a token occurs twice, the later cask replaces the earlier one.
        map[token] = {installed, str("current_version")};
    }
    return map;
}

// Update feeds ----------------------------------------------------------------------------------------

SparkleUpdateProvider::SparkleUpdateProvider(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}

// Searches the text for literal tags instead of parsing XML, and cuts out the first item before
// looking for attributes, so a version from a later item cannot be taken for the first one's. A
// feed without a complete item offers nothing.
std::optional<std::string> SparkleUpdateProvider::offeredVersion(std::string_view feed) {
    const size_t open = feed.find("<item>");
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = feed.find("</item>", open + 6);
    if (close == std::string_view::npos) return std::nullopt;
    // The search for the closing tag starts behind the 6 characters of the opening tag, and the 7
    // characters of the closing tag are included in the cut.
    const std::string_view item = feed.substr(open, close + 7 - open);
    if (auto v = attribute(item, "shortVersionString")) return v;
    return attribute(item, "version");
}

// The shorter version is filled up with zeros, so "1.2" and "1.2.0" are equal and neither is
// newer. "1.10" is newer than "1.9" because 10 and 9 are compared as numbers; the first differing
// piece decides.
bool SparkleUpdateProvider::isNewer(const std::string& candidate, const std::string& current) {
    const auto a = versionNumbers(candidate), b = versionNumbers(current);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

// A bundle that cannot be opened, one without an info dictionary, and an address that does not
// look like a URL all count as having no feed.
std::optional<std::string> SparkleUpdateProvider::feedURL(const AppRecord& app) {
    auto bundle = AppBundle::open(app.bundleURL);
    if (!bundle || !bundle->infoDictionary()) return std::nullopt;
    auto url = bundle->infoDictionary()->stringFor("SUFeedURL");
    if (!url || !looksLikeURL(*url)) return std::nullopt;
    return url;
}

Expected<std::optional<UpdateInfo>, AppError> SparkleUpdateProvider::check(const AppRecord& app) const {
    const std::optional<UpdateInfo> none;
    const auto feed = feedURL(app);
    if (!feed) return none;
    auto body = http_->get(*feed);
    if (!body) return unexpected(body.error());
    // Text that is not valid UTF-8 counts as no update, not as an error; only the failed fetch
    // above is reported to the caller.
    if (!isValidUtf8(*body)) return none;
    auto offered = offeredVersion(*body);
    // Identical texts need no numeric comparison. Differing texts with equal numbers, such as
    // "1.0" and "1.0.0", are turned away by isNewer() below.
    if (!offered || *offered == app.version) return none;
    if (!isNewer(*offered, app.version)) return none;
    return std::optional<UpdateInfo>(UpdateInfo{app.id, app.version, *offered, source, std::nullopt});
}

// Workers draw indexes from a shared counter until the list is used up, so a slow feed holds up
// one worker while the others go on. Since check() runs on several threads at once, the HTTP
// client must accept concurrent calls.
std::vector<UpdateInfo> SparkleUpdateProvider::checkAll(const std::vector<AppRecord>& apps) const {
    // One slot per application: the input order survives whatever order the checks finish in, and
    // no lock is needed because each index is handed to a single worker.
    std::vector<std::optional<UpdateInfo>> found(apps.size());
    std::atomic<size_t> next{0};
    {
        std::vector<std::jthread> pool;
        // Three applications get three threads, twenty get eight, and an empty list starts none.
        const size_t n = std::min<size_t>(maxConcurrentChecks, apps.size());
        for (size_t w = 0; w < n; ++w) {
            pool.emplace_back([&] {
                for (size_t i = next++; i < apps.size(); i = next++) {
                    auto r = check(apps[i]);
                    if (r) found[i] = *r;
                }
            });
        }
    }
    // The pool's scope has closed by now, and its jthreads joined there; reading the slots any
    // earlier would race with the workers.
    std::vector<UpdateInfo> out;
    for (auto& f : found)
        if (f) out.push_back(std::move(*f));
    return out;
}

// Flatpak ---------------------------------------------------------------------------------------------

FlatpakUpdateProvider::FlatpakUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner)
    : paths_(std::move(paths)), runner_(std::move(runner)) {}

bool FlatpakUpdateProvider::available() const {
    return FSUtil::isExecutableFile(paths_.flatpak);
}

std::map<std::string, std::string> FlatpakUpdateProvider::updates() const {
    std::map<std::string, std::string> out;
    if (!available()) return out;
    auto text = runner_->run(paths_.flatpak, {"remote-ls", "--updates", "--columns=application,version"}, 30.0);
    if (!text) return out;
    // The lines are views into the command's output, so the text must stay alive through the loop;
    // what goes into the map is copied.
    for (std::string_view line : splitLines(*text)) {
        const size_t tab = line.find('\t');
        // Without a tab the whole line is taken as the id.
        const std::string_view id = trim(line.substr(0, tab));
        if (id.empty() || id.find('.') == std::string_view::npos) continue; // a header or a message
        const std::string_view version = tab == std::string_view::npos ? "" : trim(line.substr(tab + 1));
        // A line "org.example.App", tab, "2.1" maps the id to "2.1". A repeated id keeps its last
        // line.
        out[std::string(id)] = version.empty() ? "-" : std::string(version);
    }
    return out;
}

// Asks flatpak once and joins its answer to the inventory by application id. Applications from
// other sources are passed over even when their id matches.
std::vector<UpdateInfo> FlatpakUpdateProvider::updates(const std::vector<AppRecord>& apps) const {
    std::vector<UpdateInfo> out;
    const auto offered = updates();
    for (const AppRecord& app : apps) {
        if (app.source != AppSource::flatpak) continue;
        if (auto it = offered.find(app.id); it != offered.end())
            out.push_back({app.id, app.version, it->second, AppSource::flatpak, std::nullopt});
    }
    return out;
}

// apt -------------------------------------------------------------------------------------------------

AptUpdateProvider::AptUpdateProvider(PlatformPaths paths, std::shared_ptr<CommandRunner> runner)
    : paths_(std::move(paths)), runner_(std::move(runner)) {}

std::map<std::string, std::pair<std::string, std::string>> AptUpdateProvider::parseUpgradable(const std::string& text) {
    // "name/suite[,suite] new-version arch [upgradable from: old-version]"
    std::map<std::string, std::pair<std::string, std::string>> out;
    // Traced on "foo/stable 2.0-1 amd64 [upgradable from: 1.9-1]": the name is "foo", the fields
    // between the slash and the bracket are "stable", "2.0-1" and "amd64", and the old version is
    // "1.9-1". Lines lacking the slash or the marker, such as a heading, are skipped.
    for (std::string_view line : splitLines(text)) {
        const size_t slash = line.find('/');
        const size_t from = line.find("[upgradable from: ");
        if (slash == std::string_view::npos || from == std::string_view::npos) continue;
        const auto fields = splitFields(line.substr(slash + 1, from - slash - 1));
        // The second field is the new version, so fewer than two fields leave nothing to offer.
        if (fields.size() < 2) continue;
        // 18 is the length of the marker searched for above, including its final blank; the two
        // must change together.
        std::string_view old = line.substr(from + 18);
        old = trim(old.substr(0, old.find(']')));
        out[std::string(line.substr(0, slash))] = {std::string(old), std::string(fields[1])};
    }
    return out;
}

bool AptUpdateProvider::available() const {
    return FSUtil::isExecutableFile(paths_.apt);
}

std::map<std::string, std::pair<std::string, std::string>> AptUpdateProvider::upgradable() const {
    if (!available()) return {};
    auto text = runner_->run(paths_.apt, {"list", "--upgradable"}, 30.0);
    return text ? parseUpgradable(*text) : decltype(upgradable()){};
}

// The current version comes from apt's own line, not from the application record, so both versions
// are in the package's numbering. Applications that share a package each get an entry.
std::vector<UpdateInfo> AptUpdateProvider::updates(const std::vector<AppRecord>& apps) const {
    std::vector<UpdateInfo> out;
    const auto offered = upgradable();
    for (const AppRecord& app : apps) {
        if (app.packageName.empty()) continue;
        if (auto it = offered.find(app.packageName); it != offered.end())
            out.push_back({app.id, it->second.first, it->second.second, AppSource::systemPackage, std::nullopt});
    }
    return out;
}

} // namespace nerul
