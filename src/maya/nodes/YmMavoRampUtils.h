#pragma once

// Control points of Maya curve-ramp attributes as plain data for strand computations.

#include <maya/MDataBlock.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "MavoRamp.h"

#include <vector>

/// Orders ramp points by position.
template <class T>
bool CompareRampSamples(const MavoRamp::CV<T>& a, const MavoRamp::CV<T>& b) {
    return a.position < b.position;
}

namespace YmMavoRampUtils {

/// The ramp's points in the data block, ordered by position; points read in non-decreasing order stay
/// exactly as read. Host failures on the way are reported and the reading goes on; always success.
MStatus GetCurveRampSamples(std::vector<MavoRamp::CV<float>>& samples, MDataBlock& data, const MObject& ramp);

}  // namespace YmMavoRampUtils
