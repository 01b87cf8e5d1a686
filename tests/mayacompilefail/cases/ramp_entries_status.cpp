// Ramp edits report through their status argument and answer nothing.
#include <maya/MFloatArray.h>
#include <maya/MIntArray.h>
#include <maya/MRampAttribute.h>

bool control(MRampAttribute& ramp, MFloatArray& positions, MFloatArray& values, MIntArray& interps) {
    MStatus status;
    // The call yields no value, so the outcome is read from the status passed by address.
    ramp.addEntries(positions, values, interps, &status);
    return status == MStatus::kSuccess;
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(MRampAttribute& ramp, MFloatArray& positions, MFloatArray& values, MIntArray& interps) {
    // Leaving out the status is allowed; comparing a void result is what fails to compile.
    return ramp.addEntries(positions, values, interps) == MStatus::kSuccess;
}
#endif
