// MPlug is a handle: what it refers to is not reachable.
#include <maya/MPlug.h>

bool control(const MPlug& plug) {
    return plug.isNull() || plug.isArray();
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(const MPlug& plug) {
    return plug.ref() != nullptr;
}
#endif
