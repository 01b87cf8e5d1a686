// Feeds curves and stored sample arrays of any sizes and values (as a scene could hold them) to the
// braid curve rebuild and manipulator-frame code: sampling, arc lengths both ways, twist angles and
// back, straightening, and the frame cache with its queries. Whatever comes in, every output has
// the size its inputs announce and nothing reads out of bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzBytes.h"
#include "core/CurveFrameCache.h"
#include "core/CurveMath.h"
#include "core/CurveReparam.h"
#include "FuzzSeeds.h"

namespace {

struct Reader : fuzzbytes::Bytes {
    using Bytes::Bytes;
    /// Mostly small ordinary values, sometimes any bit pattern (NaN and infinities included).
    double value() {
        const std::uint8_t kind = byte();
        if (kind < 224) return (static_cast<int>(byte()) - 128) / 16.0;
        return raw<double>();
    }
    std::vector<double> values(std::size_t limit) {
        std::vector<double> out(byte() % (limit + 1));
        for (double& v : out) v = value();
        return out;
    }
};

void check(bool ok) {
    if (!ok) std::abort();
}

/// The curve as the frame cache reads it: points from the braid library's evaluator, tangents by
/// central differences.
class Evaluator : public orvo::trelix::CurveEvaluator {
public:
    explicit Evaluator(const orvo::trelix::ReparamCurve& c) : m_c(c) {}
    void pointAt(double u, double out[3]) const override {
        orvo::trelix::SampleNURBSCurve(reinterpret_cast<double(*)[3]>(out), &u, 1,
                                       reinterpret_cast<const double(*)[4]>(m_c.cvs.data()), m_c.numCVs(),
                                       m_c.knots.data(), m_c.degree);
    }
    void tangentAt(double u, double out[3]) const override {
        double a[3], b[3];
        pointAt(u - 1e-6, a);
        pointAt(u + 1e-6, b);
        for (int c = 0; c < 3; ++c) out[c] = (b[c] - a[c]) / 2e-6;
    }

private:
    const orvo::trelix::ReparamCurve& m_c;
};

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    Reader in{data, size};
    orvo::trelix::ReparamCurve curve;
    curve.degree = 1 + in.byte() % 4;
    const unsigned numCVs = curve.degree + 1 + in.byte() % 12;
    for (unsigned k = 0; k < numCVs; ++k)
        for (int c = 0; c < 4; ++c) curve.cvs.push_back(c == 3 ? 1.0 + std::fabs(in.value()) : in.value());
    // Knots that never decrease, unless the input asks for raw ones.
    const bool raw = in.byte() & 1;
    double knot = 0.0;
    for (unsigned k = 0; k < numCVs + curve.degree - 1; ++k) {
        const double v = in.value();
        knot = raw ? v : knot + (std::isfinite(v) ? std::fabs(v) : 0.0);
        curve.knots.push_back(knot);
    }
    curve.spans = numCVs - curve.degree;

    orvo::trelix::SampledCurve sampled;
    const bool sampledOk = orvo::trelix::SampleCurveForReparam(sampled, curve, 1 + in.byte() % 5);
    check(sampledOk == (sampled.numSamples > 0));
    const std::vector<double> params = in.values(32);
    const std::vector<double> normals = in.values(96);
    const std::vector<double> lengths = orvo::trelix::ArcLengthsFromParams(sampled, params.data(), params.size());
    check(lengths.size() == params.size());
    std::vector<double> back = orvo::trelix::ParamsFromArcLengths(sampled, lengths.data(), lengths.size());
    check(back.size() == lengths.size());
    const std::vector<double> twisting =
        orvo::trelix::TwistingFromNormals(sampled, normals.data(), normals.size() / 3, params.data(), params.size());
    check(twisting.size() == 6 + std::min(normals.size() / 3, params.size()));
    std::vector<double> stored = in.byte() & 1 ? twisting : in.values(40);
    std::vector<double> newNormals;
    const std::size_t askedParams = back.size();
    orvo::trelix::NormalsFromTwisting(newNormals, back, sampled, stored, in.byte() & 1);
    check(newNormals.size() % 3 == 0);
    check(back.size() <= std::max<std::size_t>(askedParams, 1));
    check(newNormals.size() / 3 <= std::max<std::size_t>(back.size(), 1));

    const double start[3] = {in.value(), in.value(), in.value()};
    const double tangent[3] = {in.value(), in.value(), in.value()};
    // The curve length refines every piece deeply: measured on one input in eight, so that the
    // rest of the code gets the runs.
    std::vector<double> straight;
    if ((in.byte() & 7) == 7 && orvo::trelix::StraightenedControlPoints(straight, curve, start, tangent))
        check(straight.size() == 3 * numCVs);

    orvo::trelix::CurveFrameCache cache;
    const Evaluator evaluator(curve);
    if (cache.computeCurveNormals(evaluator, curve.knots, curve.degree, curve.spans, 1 + in.byte() % 4)) {
        check(cache.sampleNormals.size() == 3 * cache.sampleParams.size());
        double t[3], r[3], b[3], p[3];
        for (double u : params) {
            cache.frameAtParam(evaluator, u, t, r, b);
            cache.positionAtParam(evaluator, u, p);
            cache.tangentAtParam(evaluator, u, t);
        }
    }
    std::vector<double> offset;
    orvo::trelix::RibbonOffsetRow(offset, normals.data(), normals.size() / 3);
    check(offset.size() == 3 * (normals.size() / 3));
    std::vector<bool> toggles(params.size());
    for (std::size_t k = 0; k < toggles.size(); ++k) toggles[k] = in.byte() & 1;
    const std::vector<double> radii = in.values(32), angles = in.values(32);
    const auto samples = orvo::trelix::SwitchedOnSamples(cache, evaluator, params, toggles, radii, angles);
    check(samples.size() <= params.size());
    return sampledOk;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
