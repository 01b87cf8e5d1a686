// A single-precision matrix is made from a plain array of doubles, never from a double matrix.
#include <maya/MFloatMatrix.h>
#include <maya/MMatrix.h>

MFloatMatrix control(const MMatrix& m) {
    return MFloatMatrix(m.matrix);
}

#ifdef MAVO_EXPECT_REJECT
MFloatMatrix rejected(const MMatrix& m) {
    return MFloatMatrix(m);
}
#endif
