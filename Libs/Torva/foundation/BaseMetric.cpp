#include "foundation/BaseMetric.h"

#include <utility>

namespace DebugMetrics {

BaseMetric::BaseMetric(std::string name_, std::uint32_t colour_, std::uint32_t kindFlags)
    : name(std::move(name_)), flags(kindFlags), colour(colour_) {}

BaseMetric::~BaseMetric() = default;

void BaseMetric::Tick() { ++frameCount; }

}  // namespace DebugMetrics
