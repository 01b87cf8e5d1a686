// Data blocks, array handles and builders come from the host; code can't make empty ones.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>

unsigned int control(MDataBlock& block, const MObject& attribute) {
    MArrayDataHandle handle = block.inputArrayValue(attribute);
    MArrayDataHandle copy(handle);
    return copy.elementCount();
}

#ifdef MAVO_EXPECT_REJECT
unsigned int rejected() {
    MArrayDataHandle handle;
    return handle.elementCount();
}
#endif
