#pragma once
// The host's time arithmetic: seconds per unit, and the tick every time rounds to.
#include <maya/MTime.h>

namespace MayaInternal {

constexpr long long kTicksPerSecond = 141120000;

// Seconds in one of `unit`; 0 for a unit that has no fixed length (invalid, user defined).
double secondsPerTimeUnit(MTime::Unit unit);
// The time in whole ticks.
long long ticksOf(const MTime& t);

}  // namespace MayaInternal
