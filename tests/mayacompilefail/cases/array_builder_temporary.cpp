// An array handle takes its builder by non-const reference: a temporary builder is refused.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>

MStatus control(MArrayDataHandle& handle) {
    MArrayDataBuilder builder = handle.builder();
    builder.addLast();
    return handle.set(builder);
}

#ifdef MAVO_EXPECT_REJECT
MStatus rejected(MArrayDataHandle& handle) {
    return handle.set(handle.builder());
}
#endif
