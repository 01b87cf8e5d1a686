#pragma once
// Grooms, guide curves and bindings for the guide-curve deformer tests.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"

namespace gcdtest {

/// Collects the text of the error and warning levels of the message stream while it lives.
using MessageCapture = furtest::MessageCapture;

/// A groom on a flat nx x nz grid of unit quads at y = 0: `perSide` x `perSide` strands per quad
/// of `vertices` vertices rising along +y and bending a little towards +x, flags 0x13. The strand
/// numbered `offPlace`, if any, is appended after `vertices` entries of the buffer no strand owns.
std::unique_ptr<YMavoFur> makeGroom(unsigned nx, unsigned nz, unsigned perSide, std::size_t vertices = 12,
                                    long offPlace = -1);

/// Control points of a curve rooted at (x, 0, z) rising 2 units along +y with a bend towards +x
/// in the plane z = const.
std::vector<Yvec3<float>> curvePoints(float x, float z, unsigned count);

/// A deformer on the groom with one curve per entry of `roots` (as (x, z)), each of `cvs` control
/// points, its current pose set; every strand bound to the curve whose root is nearest to its own.
/// Returns false when the binding failed.
bool bind(YMavoGuideCurveDeformer& deformer, YMavoFur& fur, const std::vector<Yvec2<float>>& roots,
          unsigned cvs);

/// The curve roots of the bound test grooms: four curves over a 3 x 3 grid.
extern const std::vector<Yvec2<float>> kRoots;

/// A 3 x 3 groom of 4 strands per quad bound to the four curves of kRoots (of `cvs` control
/// points each), with smoothing off.
struct Bound {
    std::unique_ptr<YMavoFur> fur = makeGroom(3, 3, 2);
    YMavoGuideCurveDeformer deformer;
    explicit Bound(unsigned cvs = 6);
};

/// Sets the current pose of every curve to its bind pose (in world space, the groom's space
/// here) mapped by p -> p R + t, and marks the curves as not yet in the groom's space.
void moveCurves(YMavoGuideCurveDeformer& deformer, const Ymat3<float>& r, const Yvec3<float>& t);

/// A rotation about +z by `angle` radians, for row vectors.
Ymat3<float> rotationZ(float angle);

/// The groom's vertex positions.
std::vector<Yvec3<float>> positions(const YMavoFur& fur);

/// The folder of the test sources (for the Python writer).
std::string sourceDir();

}  // namespace gcdtest
