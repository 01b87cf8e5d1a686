// A coil curve as a scene gives it: a NURBS centreline of any degree and counts, scale samples of
// any length and order (finite or not), and coil settings. The chain the coil node runs must
// refuse what does not fit, never read past its arrays, and keep its vertex count bounded.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzBytes.h"
#include "FuzzQuiet.h"
#include "YDiscreteCoils.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    using namespace YDiscreteCoils;
    fuzzbytes::Bytes in{data, size};
    CurveData curve;
    curve.degree = in.byte() % 9;
    const unsigned cvs = in.byte() % 24, knots = in.byte() % 32;
    for (unsigned i = 0; i < cvs; ++i) {
        const double x = in.raw<double>(), y = in.raw<double>(), z = in.raw<double>(), w = in.raw<double>();
        curve.cvs.emplace_back(x, y, z, w);
    }
    for (unsigned i = 0; i < knots; ++i) curve.knots.push_back(in.raw<double>());
    PropScaleSamples samples;
    const unsigned nScales = in.byte() % 16, nParams = in.byte() % 16;
    for (unsigned i = 0; i < nScales; ++i) {
        const double r = in.raw<double>(), p = in.raw<double>();
        samples.scales.push_back({r, p});
    }
    for (unsigned i = 0; i < nParams; ++i)
        samples.params.push_back(in.raw<double>());
    CoilProperties prop;
    prop.NaturalRadius = in.raw<double>();
    prop.NaturalPitch = in.raw<double>();
    prop.LinearMassDensity = in.raw<double>();
    prop.BendingStiffness = in.raw<double>();
    prop.TwistingStiffness = in.raw<double>();
    prop.RootPhase = in.raw<double>();
    prop.RootBlendingLength = in.raw<double>();
    prop.Heterogeneity = in.raw<double>();
    prop.PerversionDensity = in.raw<double>();
    prop.Seed = std::int32_t(in.byte() | in.byte() << 8);
    prop.NumSamples = 3 + in.byte() % 64;
    prop.OutputCVDensity = in.raw<double>();

    const std::uint32_t count = prop.NumSamples;
    std::vector<Yvec3<double>> points(count);
    std::vector<PropScaleSample> scales(count);
    const bool valid = IsValidCurve(curve);
    check(SampleNURBSCurve(points.data(), nullptr, count, curve) == valid);
    check(ExtrapolatePropScaleSamples(scales.data(), nullptr, count, curve, samples) == valid);
    if (!valid)
        return false;
    CoilStateVars state;
    FindCoilState(state, prop, scales.data(), points.data(), count);
    check(state.radius.size() == count - 1 && state.pitch.size() == count - 1);
    const double length = ComputeCoilCurveLength(state, prop, points.data(), count);
    std::uint32_t vertexCount = 0;
    if (!OutputVertexCount(length, prop.OutputCVDensity, vertexCount)) {
        check(vertexCount == 0);
        return false;
    }
    check(vertexCount >= 2 && vertexCount <= kMaxPoints);
    // Big coils are valid but slow to fuzz; the count's bound is what matters here.
    if (vertexCount > 20000)
        return false;
    std::vector<Yvec3<double>> vertices(vertexCount);
    std::vector<double> params(vertexCount), angles(vertexCount);
    Yvec3<double> frame[3];
    MakeCoilVertices(vertices.data(), params.data(), vertexCount, state, prop, points.data(), count, frame, angles.data());
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
