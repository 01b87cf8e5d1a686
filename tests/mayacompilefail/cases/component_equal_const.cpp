// A component compares with another through a non-const object, as the reference declares it.
#include <maya/MFnSingleIndexedComponent.h>

bool control(MObject& a, MObject& b) {
    MFnSingleIndexedComponent fn(a);
    return fn.isEqual(b);
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(MObject& a, const MObject& b) {
    MFnSingleIndexedComponent fn(a);
    return fn.isEqual(b);
}
#endif
