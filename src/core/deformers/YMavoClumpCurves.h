#pragma once
// One centre curve per clump of a groom: the clump's strands averaged into a representative line,
// relaxed as an elastic rod whose rest shape becomes the curve, and the rod's properties handed back
// to the clump's strands as their intrinsic properties.
#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

class YMavoFur;

namespace YMavoClumpCurves {

/// What the relaxed rod of one clump gives its member strands.
struct RodValues {
    double naturalCurvature = 0;   ///< first natural curvature, 1/m
    double naturalTwist = 0;       ///< rad/m
    double bendingStiffness = 0;   ///< first bending stiffness, N·m²
    double twistingStiffness = 0;  ///< N·m²
    Yvec3<double> t, m1, m2;       ///< the rod's root frame
};

/// One clump: its id as stored in the clump-id attribute, its enabled members in strand order, the
/// curve's control points in the groom's own space (one per strand vertex, the first on the surface)
/// and the values of its rod.
struct ClumpCurve {
    std::int32_t id = -1;
    std::vector<std::uint32_t> members;
    std::vector<Yvec3<float>> points;
    RodValues rod;
};

/// The knots of a cubic curve through n control points, as the host's curves take them (n + 2
/// values, the end values repeated twice): 0 0 0 1 2 ... n-3 n-3 n-3. Empty below two points.
std::vector<double> knots(unsigned int n);

/// The clumps of the groom's "ClumpID" (made with every value -1 when missing), in ascending id
/// order read unsigned (no clump, -1, last), each over its enabled members. Writes nothing else to
/// the groom; every rod's length and properties are logged to standard error as it is relaxed.
std::vector<ClumpCurve> buildClumpCurves(YMavoFur& fur);

/// Writes a clump's rod values to each member's intrinsic properties that the groom holds as float
/// (curvature, twist, stiffnesses) or float three-vector properties (the material normals, carried
/// from the rod's root tangent onto the strand's own "rootFrame_t").
void writeRodValues(YMavoFur& fur, const ClumpCurve& clump);

/// u turned by the shortest rotation that carries the unit vector `from` onto the unit vector `to`;
/// for opposite vectors a half-turn about an axis perpendicular to `from`.
Yvec3<double> rotateOnto(const Yvec3<double>& from, const Yvec3<double>& to, const Yvec3<double>& u);

}  // namespace YMavoClumpCurves
