/*
 * Turns cumulative byte counts per process into rates and running totals by comparing each pass
 * with the one before. A pass of sample() takes its counts from the socket counters, or else runs
 * the socket tool and folds its text into rows by pid; it then names each row, measures its growth
 * and sorts the records. What a pass leaves for the next is lastCounters_, replaced as a whole
 * near the end. Only the name cache has a mutex, so calls to sample() on one provider must not
 * overlap. The nettop reader fills the same rows but is not part of that path.
 */
#include "Monitor/ProcessNetworkProvider.h"

#include "Core/CheckedConvert.h"
#include "Core/FSUtil.h"
#include "Core/TextUtil.h"
#include "Core/Utf8.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

namespace nerul {

namespace {

/// A decimal unsigned 64-bit number, optionally with a leading "+".
std::optional<std::uint64_t> parseCounter(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return parseUnsigned(s);
}

// Accepts a whole positive decimal number and nothing else: "+42" gives 42, while "0", "12a" and
// "2147483648" (too large for 32 bits) give none. The digit test after the plus sign is needed
// because from_chars would itself accept a minus sign.
std::optional<std::int32_t> parsePid(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::int32_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v <= 0) return std::nullopt;
    return v;
}

void merge(ProcessNetworkProvider::Rows& rows, std::int32_t pid, std::string name, std::uint64_t in,
           std::uint64_t out) {
    // The first use of a pid creates a zeroed row, so merging 0 and 0 is enough to make an idle
    // process appear. Later calls add to the counts, which stop at the maximum instead of
    // wrapping, and the latest name replaces the earlier one.
    auto& row = rows[pid];
    row.pid = pid;
    row.name = std::move(name);
    row.inBytes = saturatingAdd(row.inBytes, in);
    row.outBytes = saturatingAdd(row.outBytes, out);
}

std::optional<std::uint64_t> valueAsUInt64(const nlohmann::json& v) {
    // Unsigned is tested first because the library also answers true to is_number_integer() for
    // unsigned values, and those above the signed range would not survive the signed read below.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i < 0) return std::nullopt;
        return static_cast<std::uint64_t>(i);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Written as a negation so that NaN is refused along with negative numbers.
        if (!(d >= 0)) return std::nullopt;
        return checkedCast<std::uint64_t>(d);
    }
    if (v.is_string()) return parseCounter(v.get_ref<const std::string&>());
    return std::nullopt;
}

/// The first of `keys` that the object has (present, whatever its value).
const nlohmann::json* firstMember(const nlohmann::json& object, std::initializer_list<const char*> keys) {
    // The order of the keys is their priority. A member that is present but unusable still wins,
    // so a null "bytes_in" hides a good "in". The pointer refers into the object and lives only as
    // long as it does.
    for (const char* k : keys)
        if (const auto it = object.find(k); it != object.end()) return &*it;
    return nullptr;
}

// Visits the JSON depth first, so the counters may sit at any level. An object yields a row only
// with both counters readable and a positive pid; the -1 default drops those without one.
void walk(const nlohmann::json& value, ProcessNetworkProvider::Rows& rows) {
    if (value.is_object()) {
        const auto* in = firstMember(value, {"bytes_in", "in", "rx_bytes"});
        const auto* out = firstMember(value, {"bytes_out", "out", "tx_bytes"});
        const auto inBytes = in ? valueAsUInt64(*in) : std::nullopt;
        const auto outBytes = out ? valueAsUInt64(*out) : std::nullopt;
        if (inBytes && outBytes) {
            std::int32_t pid = -1;
            if (const auto* p = firstMember(value, {"pid", "process_id"}))
                if (const auto v = valueAsUInt64(*p))
                    pid = static_cast<std::int32_t>(static_cast<std::uint32_t>(*v));
            std::string name;
            if (const auto it = value.find("process_name"); it != value.end() && it->is_string())
                name = *it;
            else if (const auto it2 = value.find("process"); it2 != value.end() && it2->is_string())
                name = *it2;
            if (pid > 0) merge(rows, pid, std::move(name), *inBytes, *outBytes);
        }
        // Members are searched even when this object gave a row, so nested objects with their own
        // pid and counters are added as well.
        for (const auto& [key, member] : value.items())
            walk(member, rows);
    } else if (value.is_array()) {
        for (const auto& element : value)
            walk(element, rows);
    }
}

/// The number after "key:" among the blank-separated fields of an ss information line.
std::optional<std::uint64_t> ssField(std::string_view line, std::string_view key) {
    std::size_t pos = 0;
    while ((pos = line.find(key, pos)) != std::string_view::npos) {
        // A match counts only as a whole field: it must start the line or follow a blank, and a
        // colon must come right after it. From " cubic bytes_sent:120 bytes_received:45" the key
        // "bytes_sent" gives 120. Other matches are stepped over and the search goes on.
        const bool atStart = pos == 0 || line[pos - 1] == ' ' || line[pos - 1] == '\t';
        const auto valueStart = pos + key.size();
        if (atStart && valueStart < line.size() && line[valueStart] == ':') {
            auto end = line.find_first_of(" \t", valueStart + 1);
            return parseCounter(
                line.substr(valueStart + 1, end == std::string_view::npos ? end : end - valueStart - 1));
        }
        pos = valueStart;
    }
    return std::nullopt;
}

/// The owners in "users:(("name",pid=12,fd=3),("other",pid=40,fd=7))".
std::vector<std::pair<std::int32_t, std::string>> ssOwners(std::string_view line) {
    std::vector<std::pair<std::int32_t, std::string>> owners;
    const auto users = line.find("users:((");
    if (users == std::string_view::npos) return owners;
    // Seven characters on is the second bracket, which opens the first owner; each turn of the
    // loop expects to stand on such a bracket.
    std::size_t pos = users + 7;
    while (pos < line.size() && line[pos] == '(') {
        // ("name",pid=N,fd=M)
        if (pos + 1 >= line.size() || line[pos + 1] != '"') break;
        // The name ends at the quote followed by ",pid=" and not at the first quote, so a quote
        // inside a name does not cut it short. The six characters of that mark are then skipped to
        // reach the digits.
        const auto nameEnd = line.find("\",pid=", pos + 2);
        if (nameEnd == std::string_view::npos) break;
        const auto pidStart = nameEnd + 6;
        const auto pidEnd = line.find_first_of(",)", pidStart);
        // Malformed text ends the loop but keeps the owners found so far; an unusable pid drops
        // just its own entry.
        if (pidEnd == std::string_view::npos) break;
        if (const auto pid = parsePid(line.substr(pidStart, pidEnd - pidStart)))
            owners.emplace_back(*pid, std::string(line.substr(pos + 2, nameEnd - pos - 2)));
        const auto close = line.find(')', pidEnd);
        if (close == std::string_view::npos) break;
        pos = close + 1;
        if (pos < line.size() && line[pos] == ',') ++pos;
    }
    return owners;
}

} // namespace

ProcessNameCache::ProcessNameCache(std::shared_ptr<ProcessTable> table) : table_(std::move(table)) {}

// The lock is released while the path is read, so a slow look-up does not hold up other threads.
// Two threads may therefore look up the same pid at once; both store a name, and the later one
// stays.
std::optional<std::string> ProcessNameCache::nameFor(std::int32_t pid) {
    {
        std::lock_guard lock(m_);
        if (const auto it = names_.find(pid); it != names_.end()) return it->second;
    }
    const auto path = table_->executablePath(pid);
    if (!path || path->empty()) return std::nullopt;
    std::string name = FSUtil::lastPathComponent(utf8Replacing(*path));
    std::lock_guard lock(m_);
    if (names_.size() > limit) names_.clear();
    names_[pid] = name;
    return name;
}

std::size_t ProcessNameCache::size() const {
    std::lock_guard lock(m_);
    return names_.size();
}

// The column order matters: parseNettop takes the second field as received and the third as sent.
const std::vector<std::string>& ProcessNetworkProvider::nettopArgs() {
    static const std::vector<std::string> args = {"-P", "-L", "1", "-J", "bytes_in,bytes_out"};
    return args;
}

// parseSocketStats depends on these: -i prints the indented line with the counters and -p the
// "users:" field. -t limits the list to TCP, -n skips name resolution and -H leaves out the
// heading.
const std::vector<std::string>& ProcessNetworkProvider::socketArgs() {
    static const std::vector<std::string> args = {"-tinpH"};
    return args;
}

ProcessNetworkProvider::ProcessNetworkProvider(std::shared_ptr<CommandRunner> runner,
                                               std::shared_ptr<ProcessTable> table,
                                               std::shared_ptr<ProcessNameCache> names,
                                               std::shared_ptr<Clock> clock,
                                               std::shared_ptr<SocketCounters> counters)
    : runner_(std::move(runner)), table_(std::move(table)), names_(std::move(names)),
      clock_(std::move(clock)), counters_(std::move(counters)) {
    // sample() uses the cache without a null test. table_ is passed here because the parameter has
    // already been moved from.
    if (!names_) names_ = std::make_shared<ProcessNameCache>(table_);
}

ProcessNetworkProvider::Rows ProcessNetworkProvider::parseNettop(std::string_view text) {
    Rows rows;
    forEachLine(text, [&](std::string_view raw) {
        const auto line = trim(raw, " \t\r\n\v\f");
        // Skips the heading, and also a line of JSON that has a "bytes_in" key; such text is left
        // to the JSON reader below.
        if (line.empty() || line.find("bytes_in") != std::string_view::npos) return;
        std::string_view fields[3];
        std::size_t count = 0, pos = 0;
        while (count < 3) {
            const auto comma = line.find(',', pos);
            fields[count++] =
                line.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
            if (comma == std::string_view::npos) break;
            pos = comma + 1;
        }
        // Columns after the third are ignored, and a line with fewer than three is no process
        // line.
        if (count < 3) return;
        const auto label = trim(fields[0], " \t");
        const auto in = parseCounter(trim(fields[1], " \t"));
        const auto out = parseCounter(trim(fields[2], " \t"));
        if (!in || !out) return;
        // The last dot separates the pid, since names may hold dots: "web.helper.512,1000,200,"
        // gives pid 512, name "web.helper", 1000 in and 200 out.
        const auto dot = label.rfind('.');
        if (dot == std::string_view::npos) return;
        const auto pid = parsePid(label.substr(dot + 1));
        if (!pid) return;
        merge(rows, *pid, std::string(label.substr(0, dot)), *in, *out);
    });
    if (!rows.empty()) return rows;

    // JSON is tried only when no line gave a row. With exceptions turned off, bad text comes back
    // as a discarded value and ends in an empty result.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !(json.is_object() || json.is_array())) return {};
    walk(json, rows);
    return rows;
}

ProcessNetworkProvider::Rows ProcessNetworkProvider::parseSocketStats(std::string_view text) {
    Rows rows;
    // Owners of the latest socket line, waiting for its counters. They carry over from one line to
    // the next, so the order of the listing matters.
    std::vector<std::pair<std::int32_t, std::string>> owners;
    auto add = [&](std::uint64_t in, std::uint64_t out) {
        for (const auto& [pid, name] : owners)
            merge(rows, pid, name, in, out);
    };
    forEachLine(text, [&](std::string_view line) {
        if (trim(line, " \t\r").empty()) return;
        if (line.front() != ' ' && line.front() != '\t') {
            // A socket: its owners; its counters follow on an indented line (none while it moved no data).
            add(0, 0);
            owners = ssOwners(line);
            return;
        }
        // ss leaves out a counter that is still 0.
        add(ssField(line, "bytes_received").value_or(0), ssField(line, "bytes_sent").value_or(0));
        // Cleared so that a further indented line cannot count for the same socket again, and so
        // that the next add(0, 0) does nothing for it.
        owners.clear();
    });
    // The last socket may have had no counter line; its owners still get their row.
    add(0, 0);
    return rows;
}

std::vector<ProcessSocketConnection> ProcessNetworkProvider::fetchConnections(std::int32_t pid,
                                                                              CommandRunner& runner) {
    return ProcessConnections::fetch(pid, runner);
}

std::vector<ProcessSocketConnection> ProcessNetworkProvider::parseLsofConnections(std::string_view text) {
    return ProcessConnections::parse(text);
}

Expected<std::vector<ProcessNetworkRecord>, AppError> ProcessNetworkProvider::sample() {
    Rows rows;
    if (auto counted = counters_ ? counters_->perProcess() : std::nullopt) {
        for (const auto& [pid, bytes] : *counted)
            rows[pid] = {pid, {}, bytes.received, bytes.sent};
    } else {
        const auto output = runner_->run(socketTool, socketArgs(), timeoutSeconds);
        // Returns before any member is changed, so the next good pass measures from the last good
        // reading.
        if (!output) return unexpected(output.error());
        rows = parseSocketStats(*output);
    }
    // One time for the whole pass, so every rate is taken over the same end point.
    const Date now = clock_->now();

    std::unordered_map<std::int32_t, Counters> counters;
    std::vector<ProcessNetworkRecord> records;
    records.reserve(rows.size());
    for (const auto& [pid, row] : rows) {
        ProcessNetworkRecord r;
        r.id = pid;
        const auto st = table_->stat(pid);
        // The socket counters come without names: the command name stands in for the listing's.
        r.name = names_->nameFor(pid).value_or(row.name.empty() && st ? st->comm : row.name);
        r.startTime = st ? st->startTime : 0;
        // A process without a usable earlier reading starts its totals at what its open sockets
        // have already carried.
        Counters next{row.inBytes, row.outBytes, now, r.startTime, row.inBytes, row.outBytes};
        // A previous reading counts only for the same process.
        if (const auto it = lastCounters_.find(pid);
            it != lastCounters_.end() && it->second.startTime == r.startTime) {
            // The counters are sums over the sockets open now: a socket that closed takes its bytes out
            // of the sum, so only growth is added to the session's total, which never goes down.
            const auto din = row.inBytes >= it->second.in ? row.inBytes - it->second.in : 0;
            const auto dout = row.outBytes >= it->second.out ? row.outBytes - it->second.out : 0;
            // With readings of 5000, 3000 and 3400 the growth is 0 and then 400, so the total goes
            // 5000, 5000, 5400. The lower reading becomes the new base.
            next.totalIn = it->second.totalIn + din;
            next.totalOut = it->second.totalOut + dout;
            const double elapsed = secondsBetween(now, it->second.at);
            // Over a very short interval a rate would be mostly noise, so it stays unknown; the
            // totals have moved on all the same.
            if (elapsed > 0.2) {
                r.downloadRate = static_cast<double>(din) / elapsed;
                r.uploadRate = static_cast<double>(dout) / elapsed;
                r.hasRates = true;
            }
        }
        r.cumulativeInBytes = next.totalIn;
        r.cumulativeOutBytes = next.totalOut;
        counters[pid] = next;
        records.push_back(std::move(r));
    }
    // A process whose sockets all closed keeps its total while it lives, so traffic on a socket it
    // opens later adds to it instead of starting over.
    for (const auto& [pid, last] : lastCounters_) {
        if (counters.contains(pid)) continue;
        const auto st = table_->stat(pid);
        // Drops processes that have ended and pids that now belong to another process, which also
        // keeps the map from growing without end.
        if (!st || st->startTime != last.startTime) continue;
        Counters kept = last;
        // With no socket open the base is 0, so everything a new socket carries counts as growth.
        kept.in = kept.out = 0;
        kept.at = now;
        counters[pid] = kept;
    }
    lastCounters_ = std::move(counters);
    // Rows come in ascending pid order and the sort is stable, so processes with equal traffic,
    // such as all of them on a first pass, stay ordered by pid.
    std::stable_sort(records.begin(), records.end(),
                     [](const ProcessNetworkRecord& a, const ProcessNetworkRecord& b) {
                         return a.downloadRate + a.uploadRate > b.downloadRate + b.uploadRate;
                     });
    cachedRecords_ = records;
    return records;
}

} // namespace nerul
