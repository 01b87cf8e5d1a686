#pragma once
// Stand-ins for the braid debris and braid deformer nodes, which ymMavo does not register yet:
// registered under the real type names and ids with the attributes the braid writers read. The
// deformer's output set "DeformerParams" is computed from inputs the tests set, and its current
// guide points move by (0, 1, 0) from the frame in "inMovesAt" on, so that an export sees them change.
// When ymMavo registers the real nodes, registration here fails and the tests move onto them.
#include <maya/MStatus.h>

namespace braidstandin {

MStatus registerDebrisNode();
MStatus registerDeformerNode();

}  // namespace braidstandin
