// MArgList is built with addArg and read with the as... calls only.
#include <maya/MArgList.h>

unsigned int control() {
    MArgList args;
    args.addArg(MString("x"));
    return args.length();
}

#ifdef MAVO_EXPECT_REJECT
unsigned int rejected(const MArgList& args) {
    return static_cast<unsigned int>(args.items().size());
}
#endif
