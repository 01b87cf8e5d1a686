#include "YCoilCurve.h"

#include <cmath>
#include <map>

#include "YElasticRods.h"

namespace {

bool allFinite(const std::vector<Yvec3<double>>& v) {
    for (const auto& p : v)
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return false;
    return true;
}

// The coil relaxed as a rod: centimetres and grams of the coil settings become SI units.
void relaxAsRod(YCoilCurve& c) {
    const std::size_t n = c.coilVertices.size();
    std::vector<Yvec3<float>> pts(n);
    for (std::size_t i = 0; i < n; ++i)
        pts[i] = Yvec3<float>(float(c.coilVertices[i].x), float(c.coilVertices[i].y), float(c.coilVertices[i].z));
    YElasticRods::RodStateVars rod;
    const double len = YElasticRods::InitRodFromPoints(rod, 100, pts.data(), int(n));
    const YDiscreteCoils::CoilProperties& q = c.properties;
    const double r = q.NaturalRadius, p = q.NaturalPitch / 6.283185307179586, D = r * r + p * p;
    YElasticRods::RodProperties rp;
    rp.mass = q.LinearMassDensity * len * 1e-6;
    rp.length = 0.01 * len;
    rp.bendStiffness11 = q.BendingStiffness * 1e-9;
    rp.bendStiffness12 = 0.0;
    rp.bendStiffness22 = q.BendingStiffness * 1e-9;
    rp.twistStiffness = q.TwistingStiffness * 1e-9;
    rp.naturalCurvature1 = 0.0;
    // A natural helix of no size has no rest curvature or twist.
    rp.naturalCurvature2 = D > 0 ? 100.0 * r / D : 0.0;
    rp.naturalTwist = D > 0 ? -100.0 * p / D : 0.0;
    rp.rootFrame = rod.segments[0];
    YElasticRods::FindEquilibrium(rod, rp, 2000);
    YElasticRods::SampleRod(pts.data(), int(n), rod, len);
    for (std::size_t i = 0; i < n; ++i)
        c.coilVertices[i] = Yvec3<double>(pts[i].x, pts[i].y, pts[i].z);
}

}  // namespace

bool yCoilSolveCurve(YCoilCurve& c, bool relax, std::string& why) {
    using namespace YDiscreteCoils;
    auto refuse = [&](const std::string& text) {
        c.coilVertices.clear();
        c.vertexSampleParams.clear();
        c.materialAngles.clear();
        why = text;
        return false;
    };
    // A helix that does not advance along its centreline winds ever more turns into each segment:
    // the count of vertices then follows the solver's limits, not the hair.
    const double pitch = c.properties.NaturalPitch;
    if (!std::isfinite(pitch) || pitch == 0.0)
        return refuse("NaturalPitch " + std::to_string(pitch) +
                      " is no advance per turn: a coil needs a finite pitch above 0 (right-handed) or below 0 "
                      "(left-handed)");
    const std::uint32_t count = c.properties.NumSamples;
    if (count < 3 || count > kMaxPoints)
        return refuse("NumSamples " + std::to_string(count) + " is not between 3 and " + std::to_string(kMaxPoints));
    c.centerline.resize(count);
    c.sampleScales.resize(count);
    if (!SampleNURBSCurve(c.centerline.data(), nullptr, count, c.curve) ||
        !ExtrapolatePropScaleSamples(c.sampleScales.data(), nullptr, count, c.curve, c.scalingSamples))
        return refuse("the input curve's degree, CVs and knots do not fit together");
    FindCoilState(c.state, c.properties, c.sampleScales.data(), c.centerline.data(), count);
    const double length = ComputeCoilCurveLength(c.state, c.properties, c.centerline.data(), count);
    std::uint32_t n = 0;
    if (!OutputVertexCount(length, c.properties.OutputCVDensity, n))
        return refuse("the coil length " + std::to_string(length) + " at " + std::to_string(c.properties.OutputCVDensity) +
                      " vertices per unit gives no vertex count up to " + std::to_string(kMaxPoints));
    c.coilVertices.resize(n);
    c.vertexSampleParams.resize(n);
    c.materialAngles.resize(n);
    if (!MakeCoilVertices(c.coilVertices.data(), c.vertexSampleParams.data(), n, c.state, c.properties,
                          c.centerline.data(), count, c.rootFrame, c.materialAngles.data()))
        return refuse("the solved coil has no finite number of turns");
    if (relax)
        relaxAsRod(c);
    if (!allFinite(c.coilVertices))
        return refuse("the coil's vertices are not finite");
    return true;
}

void yCoilOutputKnots(std::vector<double>& knots, std::size_t n) {
    knots.assign(n + 2, 0.0);
    for (std::size_t i = 3; i + 2 <= n; ++i)
        knots[i] = double(i - 2) / double(n - 1);
    for (std::size_t k = 0; k < 3 && k < knots.size(); ++k)
        knots[knots.size() - 1 - k] = 1.0;
}

const char* const kCoilPropertyNames[kCoilPropertyCount] = {
    "NaturalRadius",      "NaturalPitch",  "LinearMassDensity", "BendingStiffness", "TwistingStiffness", "RootPhase",
    "RootBlendingLength", "Heterogeneity", "PerversionDensity", "Seed",             "NumSamples",        "OutputCVDensity"};

bool yCoilPropertyIsInt(std::size_t k) { return k == 9 || k == 10; }

bool yCoilPropertiesCurrent(const std::vector<YCoilPropertyChild>& children, const std::vector<bool>& numeric) {
    if (children.size() != kCoilPropertyCount || numeric.size() != kCoilPropertyCount) return false;
    for (std::size_t k = 0; k < kCoilPropertyCount; ++k) {
        if (!numeric[k] || children[k].name != kCoilPropertyNames[k]) return false;
        const auto want = yCoilPropertyIsInt(k) ? YCoilPropertyChild::Int : YCoilPropertyChild::Double;
        if (children[k].kind != want) return false;
    }
    return true;
}

bool yCoilIntFromDouble(double value, int& out) {
    if (std::isnan(value)) return false;
    const double t = std::trunc(value);
    if (t >= 2147483647.0)
        out = 2147483647;
    else if (t <= -2147483648.0)
        out = -2147483647 - 1;
    else
        out = int(t);
    return true;
}

YCoilPropertyMigration yCoilMigrateProperties(const std::vector<YCoilPropertyChild>& children) {
    // By name, the later child of one name winning, as the scene's order gives them.
    std::map<std::string, YCoilPropertyChild> byName;
    for (const YCoilPropertyChild& c : children)
        byName[c.name] = c;
    YCoilPropertyMigration out;
    for (std::size_t k = 0; k < kCoilPropertyCount; ++k) {
        auto found = byName.find(kCoilPropertyNames[k]);
        if (found == byName.end()) continue;
        const double v = found->second.value;
        byName.erase(found);
        if (yCoilPropertyIsInt(k)) {
            int i = 0;
            if (!yCoilIntFromDouble(v, i)) continue;
            out.value[k] = double(i);
        } else {
            out.value[k] = v;
        }
        out.has[k] = true;
    }
    for (auto& [name, child] : byName)
        if (!name.empty()) out.leftovers.push_back(child);
    return out;
}
