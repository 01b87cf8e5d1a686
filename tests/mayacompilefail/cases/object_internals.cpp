// MObject is a handle: what it refers to is not reachable.
#include <maya/MObject.h>

bool control(const MObject& object) {
    return object.isNull() || object.hasFn(MFn::kMesh);
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(const MObject& object) {
    return object.impl() != nullptr;
}
#endif
