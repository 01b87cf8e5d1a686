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
