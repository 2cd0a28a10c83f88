#pragma once
// Graphics load and memory from the accelerators' performance statistics. Never fails: without usable
// statistics the sample is marked unsupported.

#include "Core/Clock.h"
#include "Monitor/MetricSamples.h"
#include "Platform/GraphicsStats.h"

#include <memory>

namespace nerul {

class GPUProvider {
public:
    GPUProvider(std::shared_ptr<GraphicsStats> stats, std::shared_ptr<Clock> clock);
    GPUSample sample() const;

private:
    std::shared_ptr<GraphicsStats> stats_;
    std::shared_ptr<Clock> clock_;
};

} // namespace nerul
