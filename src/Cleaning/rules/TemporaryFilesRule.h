#pragma once
// The user's temporary folder: one item per entry in which nothing has been modified for more than the
// stale interval (seven days). An entry is judged by the newest file inside it, not by its own date, so a
// folder an application still writes to is left alone. Items in use stay in the result.

#include "Cleaning/CleanRule.h"

namespace nerul {

class TemporaryFilesRule final : public CleanRule {
public:
    /// `staleInterval` in seconds; the catalogue's value by default.
    explicit TemporaryFilesRule(double staleInterval);
    TemporaryFilesRule();

    /// The owner shown for every item: the operating system (a product name, not translated).
    static constexpr const char* systemOwner = "System";

    double staleInterval() const { return staleInterval_; }

    RuleItems scan(const ScanContext& context) const override;

private:
    double staleInterval_;
};

} // namespace nerul
