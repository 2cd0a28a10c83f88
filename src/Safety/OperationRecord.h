#pragma once
// One entry of the operation journal: the audit trail of everything destructive the user ran.

#include "Core/Date.h"
#include "Core/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

/// The first four are the journal's original kinds; a scan, a removal of leftovers and a login-item switch
/// have kinds of their own, so the recent activity never shows one as another.
enum class OperationType { clean, uninstall, optimize, trash, scan, leftovers, loginItem };
enum class OperationOutcome { completed, partial, failed, cancelled };

std::string_view rawValue(OperationType v);
std::string_view rawValue(OperationOutcome v);
std::optional<OperationType> operationTypeFromRaw(std::string_view raw);
std::optional<OperationOutcome> operationOutcomeFromRaw(std::string_view raw);

struct OperationRecord {
    Uuid id;
    Date startTime;
    Date endTime;
    OperationType type = OperationType::clean;
    std::int64_t targetCount = 0;
    std::int64_t totalBytes = 0;
    OperationOutcome result = OperationOutcome::completed;
    std::string summary;
    std::optional<std::string> error;

    /// The journal's line for this record, without its line feed: one compact JSON object with the keys
    /// id, startTime, endTime, type, targetCount, totalBytes, result, summary and error in this order
    /// ("error" left out when absent), dates in UTC with whole seconds, and every "/" in the texts
    /// written as "\/". Every record has a line: a text that is not valid UTF-8 is written readable, with
    /// replacement characters, and its exact bytes follow it in Base64 under "summaryBytes" or
    /// "errorBytes".
    std::string journalLine() const;
    /// Reads one journal line. Keys may come in any order and unknown keys are ignored; an absent or null
    /// "error" is none. A text's exact bytes, where the line has them, are taken over its readable form.
    /// A missing key, a value of the wrong kind, an unknown type or result, or a date
    /// that is not an internet date-time with whole seconds makes the line unreadable.
    static std::optional<OperationRecord> fromJournalLine(std::string_view line);

    friend bool operator==(const OperationRecord&, const OperationRecord&) = default;
};

} // namespace nerul
