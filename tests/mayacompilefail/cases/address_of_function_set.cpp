// A function set's address can't be taken.
#include <maya/MFnMesh.h>

int control(MObject& object) {
    MFnMesh fn(object);
    return fn.numVertices();
}

#ifdef MAVO_EXPECT_REJECT
void rejected(MObject& object) {
    MFnMesh fn(object);
    auto* pointer = &fn;
    (void)pointer;
}
#endif
