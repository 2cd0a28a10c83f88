#include "Safety/OperationRecord.h"

#include <array>
#include <utility>

namespace nerul {

namespace {
constexpr std::array<std::pair<OperationType, std::string_view>, 4> kTypes{{{OperationType::clean, "clean"},
                                                                            {OperationType::uninstall, "uninstall"},
                                                                            {OperationType::optimize, "optimize"},
                                                                            {OperationType::trash, "trash"}}};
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

} // namespace nerul
