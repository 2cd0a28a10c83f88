#pragma once
// One entry of the operation journal: the audit trail of everything destructive the user ran.

#include "Core/Date.h"
#include "Core/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nerul {

enum class OperationType { clean, uninstall, optimize, trash };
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
    int targetCount = 0;
    std::int64_t totalBytes = 0;
    OperationOutcome result = OperationOutcome::completed;
    std::string summary;
    std::optional<std::string> error;

    friend bool operator==(const OperationRecord&, const OperationRecord&) = default;
};

} // namespace nerul
