// A function set can't be assigned from another.
#include <maya/MFnDagNode.h>

void control(MObject& object) {
    MFnDagNode fn;
    fn.setObject(object);
}

#ifdef MAVO_EXPECT_REJECT
void rejected(MObject& object) {
    MFnDagNode a(object);
    MFnDagNode b;
    b = a;
}
#endif
