// A base manipulator's visibility and scale queries take their status without a default, and the function
// set is a transform function set.
#include <maya/MFnDistanceManip.h>

float control(const MFnDistanceManip& fn, MStatus* status) {
    const MFnTransform& transform = fn;
    const MVector t = transform.getTranslation(MSpace::kTransform, status);
    return fn.isVisible(status) ? fn.manipScale(status) + static_cast<float>(t.x) : 0.0f;
}

#ifdef MAVO_EXPECT_REJECT
float rejected(const MFnDistanceManip& fn) {
    return fn.isVisible() ? fn.manipScale() : 0.0f;
}
#endif
