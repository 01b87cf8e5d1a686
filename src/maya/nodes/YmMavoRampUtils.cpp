/*
 * Copies a curve ramp's elements from a data block into plain position, value and interpolation
 * records. The compound's three children are looked up once and then used to read each element,
 * and a flag raised during reading decides whether the points are sorted at the end.
 */
#include "YmMavoRampUtils.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>

#include <algorithm>

namespace {
const char* const kThisFile = "src/maya/nodes/YmMavoRampUtils";
}

namespace YmMavoRampUtils {

MStatus GetCurveRampSamples(std::vector<MavoRamp::CV<float>>& samples, MDataBlock& data, const MObject& ramp) {
    samples.clear();
    MStatus status;
    MFnCompoundAttribute compound(ramp, &status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    MObject children[3];
    for (unsigned c = 0; c < 3; ++c) {
        children[c] = compound.child(c, &status);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
    }
    MArrayDataHandle array = data.inputArrayValue(ramp, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MS::kSuccess;
    }
    const unsigned count = array.elementCount();
    samples.reserve(count);
    bool decreasing = false;
    for (unsigned i = 0; i < count; ++i) {
        // Steps by physical position, not logical index, so a ramp with gaps in its indices is
        // read without holes.
        if (!array.jumpToArrayElement(i)) {
            MStatus(MS::kFailure).pAPIerror(kThisFile, __LINE__);
            continue;
        }
        MDataHandle element = array.inputValue(&status);
        if (!status) {
            status.pAPIerror(kThisFile, __LINE__);
            continue;
        }
        MavoRamp::CV<float> point;
        point.value = element.child(children[1]).asFloat();
        point.position = element.child(children[0]).asFloat();
        point.interpolation = std::int32_t(element.child(children[2]).asShort());
        if (!samples.empty() && point.position < samples.back().position) decreasing = true;
        samples.push_back(point);
    }
    // std::sort may swap points of equal position, so it runs only when needed: 0, 0.5, 0.5, 1 is
    // left alone, while 0, 0.7, 0.3 raises the flag at 0.3.
    if (decreasing) std::sort(samples.begin(), samples.end(), CompareRampSamples<float>);
    return MS::kSuccess;
}

}  // namespace YmMavoRampUtils
