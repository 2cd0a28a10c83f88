/*
 * Turns an operation record into its journal line and back. Writing puts the line together by hand
 * and leaves only the free texts to the JSON library; reading parses the line without exceptions,
 * checks each required key and converts each value before it fills a record. So a line gives a
 * complete record or none. Both directions share the two name tables, which makes their strings
 * part of the file format: renaming one makes older lines that hold it unreadable.
 */
#include "Safety/OperationRecord.h"

#include "Core/ExactText.h"

#include <nlohmann/json.hpp>

#include <array>
#include <utility>

namespace nerul {

namespace {
// A new kind needs a row here and a larger array size. Without the row, rawValue gives an empty
// name, and the line written with it is refused on reading because no row matches.
constexpr std::array<std::pair<OperationType, std::string_view>, 7> kTypes{
    {{OperationType::clean, "clean"},
     {OperationType::uninstall, "uninstall"},
     {OperationType::optimize, "optimize"},
     {OperationType::trash, "trash"},
     {OperationType::scan, "scan"},
     {OperationType::leftovers, "leftovers"},
     {OperationType::loginItem, "loginItem"}}};
constexpr std::array<std::pair<OperationOutcome, std::string_view>, 4> kOutcomes{
    {{OperationOutcome::completed, "completed"},
     {OperationOutcome::partial, "partial"},
     {OperationOutcome::failed, "failed"},
     {OperationOutcome::cancelled, "cancelled"}}};
} // namespace

std::string_view rawValue(OperationType v) {
    for (auto& [e, s] : kTypes)
        if (e == v) return s;
    return {};
}
std::string_view rawValue(OperationOutcome v) {
    for (auto& [e, s] : kOutcomes)
        if (e == v) return s;
    return {};
}
std::optional<OperationType> operationTypeFromRaw(std::string_view raw) {
    for (auto& [e, s] : kTypes)
        if (s == raw) return e;
    return std::nullopt;
}
std::optional<OperationOutcome> operationOutcomeFromRaw(std::string_view raw) {
    for (auto& [e, s] : kOutcomes)
        if (s == raw) return e;
    return std::nullopt;
}

namespace {

// A JSON string with every "/" escaped, as the journal's writer always did.
std::string jsonText(const nlohmann::json& text) {
    // dump() adds the quotes and escapes but throws on text that is not valid UTF-8, so texts go
    // through putExactText first.
    const std::string dumped = text.dump();
    std::string out;
    out.reserve(dumped.size() + 8);
    for (char c : dumped) {
        // dump() leaves "/" bare. JSON reads "\/" and "/" alike, so a/b is written as a\/b and
        // still comes back as a/b.
        if (c == '/') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// "YYYY-MM-DDThh:mm:ss" followed by "Z" or "+hh:mm" / "-hh:mm": no fractions, no other forms.
std::optional<Date> internetDate(const nlohmann::json& j) {
    if (!j.is_string()) return std::nullopt;
    const auto& s = j.get_ref<const std::string&>();
    auto digitsAt = [&](std::initializer_list<std::size_t> positions) {
        for (auto i : positions)
            if (s[i] < '0' || s[i] > '9') return false;
        return true;
    };
    // The length is settled before any position is read: 19 characters of date and time plus "Z"
    // make 20, plus an offset such as "+02:00" make 25. A shorter text would be indexed past its
    // end.
    if (s.size() != 20 && s.size() != 25) return std::nullopt;
    if (!digitsAt({0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) || s[4] != '-' || s[7] != '-' ||
        s[10] != 'T' || s[13] != ':' || s[16] != ':')
        return std::nullopt;
    if (s.size() == 20 && s[19] != 'Z') return std::nullopt;
    if (s.size() == 25 && ((s[19] != '+' && s[19] != '-') || !digitsAt({20, 21, 23, 24}) || s[22] != ':'))
        return std::nullopt;
    // Only the shape is checked so far: a month of 13 has two digits and gets this far.
    return parseIso8601(s);
}

std::optional<std::int64_t> integer(const nlohmann::json& j) {
    if (j.is_number_integer()) return j.get<std::int64_t>();
    if (j.is_number_unsigned() && j.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
        return static_cast<std::int64_t>(j.get<std::uint64_t>());
    return std::nullopt;
}

} // namespace

std::string OperationRecord::journalLine() const {
    // The library's object sorts its keys, so it only holds the texts here and the line itself is
    // joined in the documented order.
    nlohmann::json texts = nlohmann::json::object();
    putExactText(texts, "summary", summary);
    if (error) putExactText(texts, "error", *error);
    std::string line = "{\"id\":\"" + id.toString() + "\",\"startTime\":\"" + iso8601(startTime) +
                       "\",\"endTime\":\"" + iso8601(endTime) + "\",\"type\":\"" +
                       std::string(rawValue(type)) + "\",\"targetCount\":" + std::to_string(targetCount) +
                       ",\"totalBytes\":" + std::to_string(totalBytes) + ",\"result\":\"" +
                       std::string(rawValue(result)) + "\"";
    // A key that putExactText did not set is passed over, which is how an absent error leaves no
    // trace in the line.
    for (const std::string key : {"summary", "summaryBytes", "error", "errorBytes"})
        if (const auto text = texts.find(key); text != texts.end())
            line += ",\"" + key + "\":" + jsonText(*text);
    line += "}";
    return line;
}

std::optional<OperationRecord> OperationRecord::fromJournalLine(std::string_view line) {
    // The last argument turns exceptions off: a line cut short comes back as a discarded value,
    // not as a throw.
    const auto j = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    // Null here means the key is absent, while a JSON null still gives a pointer. The pointers
    // reach into `j`, which must outlive them.
    auto field = [&](const char* key) -> const nlohmann::json* {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    const auto *id = field("id"), *start = field("startTime"), *end = field("endTime"), *type = field("type"),
               *count = field("targetCount"), *bytes = field("totalBytes"), *result = field("result"),
               *summary = field("summary"), *error = field("error");
    if (!id || !start || !end || !type || !count || !bytes || !result || !summary) return std::nullopt;
    // get<std::string>() below throws on any other kind of value, so these four are checked first.
    // The dates and numbers are checked by their own converters.
    if (!id->is_string() || !type->is_string() || !result->is_string() || !summary->is_string())
        return std::nullopt;
    if (error && !error->is_null() && !error->is_string()) return std::nullopt;

    OperationRecord r;
    const auto uuid = Uuid::parse(id->get<std::string>());
    const auto startDate = internetDate(*start);
    const auto endDate = internetDate(*end);
    const auto kind = operationTypeFromRaw(type->get<std::string>());
    const auto outcome = operationOutcomeFromRaw(result->get<std::string>());
    const auto targetCount = integer(*count);
    const auto totalBytes = integer(*bytes);
    if (!uuid || !startDate || !endDate || !kind || !outcome || !targetCount || !totalBytes)
        return std::nullopt;
    r.id = *uuid;
    r.startTime = *startDate;
    r.endTime = *endDate;
    r.type = *kind;
    r.targetCount = *targetCount;
    r.totalBytes = *totalBytes;
    r.result = *outcome;
    // The whole object is passed, not the field, because the exact bytes lie under a neighbouring
    // key.
    r.summary = exactText(j, "summary");
    if (error && error->is_string()) r.error = exactText(j, "error");
    return r;
}

} // namespace nerul
