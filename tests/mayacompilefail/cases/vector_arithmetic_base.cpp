// The vector, point and matrix classes show their own members only: no base class can be reached.
#include <maya/MPoint.h>
#include <maya/MVector.h>

double control(const MVector& v, const MPoint& p) {
    return v.length() + p.distanceTo(MPoint::origin) + (p - MPoint::origin) * v;
}

#ifdef MAVO_EXPECT_REJECT
double rejected(const MVector& v) {
    const MayaInternal::VectorTemplate<double, MVector>& base = v;
    return base.length();
}
#endif
