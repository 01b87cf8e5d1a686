// Paths compare with == only; there is no != to call.
#include <maya/MDagPath.h>

bool control(const MDagPath& a, const MDagPath& b) {
    return !(a == b);
}

#ifdef MAVO_EXPECT_REJECT
bool rejected(const MDagPath& a, const MDagPath& b) {
    return a != b;
}
#endif
