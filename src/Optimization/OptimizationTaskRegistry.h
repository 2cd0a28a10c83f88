#pragma once
// The fixed catalogue of the twelve maintenance tasks, in display order, with their texts in the
// interface language of the moment the catalogue is built.

#include "Optimization/OptimizationTask.h"

#include <memory>
#include <vector>

namespace nerul {

class OptimizationTaskRegistry {
public:
    explicit OptimizationTaskRegistry(std::shared_ptr<const MaintenanceEnvironment> environment);

    const std::vector<std::shared_ptr<const OptimizationTask>>& tasks() const { return tasks_; }
    /// The task with this identifier; null when there is none.
    std::shared_ptr<const OptimizationTask> task(std::string_view id) const;

private:
    std::vector<std::shared_ptr<const OptimizationTask>> tasks_;
};

} // namespace nerul
