// Function sets are attached to objects, never copied.
#include <maya/MFnDependencyNode.h>

void control(MObject& object) {
    MFnDependencyNode fn(object);
    (void)fn.name();
}

#ifdef MAVO_EXPECT_REJECT
void rejected(MObject& object) {
    MFnDependencyNode a(object);
    MFnDependencyNode b(a);
}
#endif
