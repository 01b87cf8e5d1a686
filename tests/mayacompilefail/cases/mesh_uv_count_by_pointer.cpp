// MFnMesh::numUVs names the UV set by reference; the pointer forms belong to the other UV calls.
#include <maya/MFnMesh.h>

int control(const MFnMesh& fn, const MString& set) {
    return fn.numUVs() + fn.numUVs(set);
}

#ifdef MAVO_EXPECT_REJECT
int rejected(const MFnMesh& fn, const MString& set) {
    return fn.numUVs(&set);
}
#endif
