#pragma once
// One input curve of the coil node turned into its coil: the solver chain over the curve, its coil
// settings and scale samples, with the optional relaxation of the coil as an elastic rod. The node
// keeps one record per connected curve and runs this for the records whose inputs changed.

#include <string>
#include <vector>

#include "YDiscreteCoils.h"

struct YCoilCurve {
    YDiscreteCoils::CurveData curve;
    YDiscreteCoils::CoilProperties properties;
    YDiscreteCoils::PropScaleSamples scalingSamples;
    YDiscreteCoils::CoilStateVars state;
    std::vector<Yvec3<double>> centerline;
    std::vector<Yvec3<double>> coilVertices;
    std::vector<double> vertexSampleParams;
    std::vector<double> materialAngles;
    std::vector<YDiscreteCoils::PropScaleSample> sampleScales;
    Yvec3<double> rootFrame[3];  ///< t, m1, m2 at the root
};

/// Samples the centreline (NumSamples points), solves the coil and builds its vertices (vertex count
/// max(2, ceil(length × OutputCVDensity))); with `relax`, the coil is relaxed as an elastic rod of 100
/// segments for 2000 iterations (centimetres and grams converted to SI). False, with the coil
/// vertices emptied and the reason in `why`, when the curve is refused, NumSamples is below 3 or
/// above YDiscreteCoils::kMaxPoints, the vertex count is not finite or above that cap, or the coil
/// is not finite: the output then gets no curve rather than NaN CVs or millions of vertices.
bool yCoilSolveCurve(YCoilCurve& c, bool relax, std::string& why);

/// The knots of the output curve of n coil vertices (degree 3, Maya's n + 2 knots): 0, 0, 0, then
/// (i - 2) / (n - 1) for i = 3 ... n - 2, then 1, 1, 1 (for n < 4 the ones overwrite earlier zeros).
void yCoilOutputKnots(std::vector<double>& knots, std::size_t n);

/// The twelve children of a curve's coil settings compound, in their order.
constexpr std::size_t kCoilPropertyCount = 12;
extern const char* const kCoilPropertyNames[kCoilPropertyCount];
/// Whether child k of the current compound is an integer (Seed and NumSamples); the rest are doubles.
bool yCoilPropertyIsInt(std::size_t k);

/// One numeric, non-array child of a curve's coil settings compound as a scene holds it: its name,
/// whether it is a double, an int or another numeric type (with the host's type code kept for its
/// re-creation), and its value read as a double.
struct YCoilPropertyChild {
    enum Kind { Double, Int, OtherNumeric };
    std::string name;
    Kind kind = Double;
    int hostType = 0;
    double value = 0;
};

/// Whether the children (all of them, numeric or not: `numeric` false marks one that is not) are the
/// current layout: exactly the twelve names in order, doubles and ints where they belong.
bool yCoilPropertiesCurrent(const std::vector<YCoilPropertyChild>& children, const std::vector<bool>& numeric);

/// What an older compound becomes: a value for each current child it had a child of the same name
/// for (a later child of one name replacing an earlier one), and the children whose names are no
/// longer used, in name order, to come back as attributes of their own with their values. An int
/// child gets the value truncated towards zero and limited to the int range; a value that is not a
/// number leaves that child at its default (`has` false), as no int holds it.
struct YCoilPropertyMigration {
    bool has[kCoilPropertyCount] = {};
    double value[kCoilPropertyCount] = {};
    std::vector<YCoilPropertyChild> leftovers;
};
YCoilPropertyMigration yCoilMigrateProperties(const std::vector<YCoilPropertyChild>& children);

/// An int setting read as a double, truncated towards zero and held inside the int range; false for
/// a value that is not a number.
bool yCoilIntFromDouble(double value, int& out);
