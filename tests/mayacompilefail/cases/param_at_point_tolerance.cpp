// getParamAtPoint takes the tolerance before the space: a space in the tolerance's place picks the overload
// without one, and a tolerance after the space has no overload.
#include <maya/MFnNurbsCurve.h>

MStatus control(const MFnNurbsCurve& fn, const MPoint& p, double& t) {
    MStatus s = fn.getParamAtPoint(p, t, MSpace::kWorld);
    if (!s) return s;
    return fn.getParamAtPoint(p, t, 0.01, MSpace::kWorld);
}

#ifdef MAVO_EXPECT_REJECT
MStatus rejected(const MFnNurbsCurve& fn, const MPoint& p, double& t) {
    return fn.getParamAtPoint(p, t, MSpace::kWorld, 0.01);
}
#endif
