// Systems the rod solvers and fits cannot solve: each call reports failure, writes its one warning and
// leaves the shape or the material as it was, finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "RodFixtures.h"
#include "mavotest/MessageCapture.h"

using namespace YElasticRods;
using rodtest::generalMaterial;
using rodtest::randomShape;

namespace {

// No stiffness and no weight: every pivot of every system vanishes.
RodProperties limp() {
    RodProperties p = generalMaterial();
    p.mass = 0.0;
    p.bendStiffness11 = p.bendStiffness12 = p.bendStiffness22 = p.twistStiffness = 0.0;
    return p;
}

// The material frames of two shapes agree (conventions may switch, the frames must not).
bool sameFrames(const RodStateVars& a, const RodStateVars& b) {
    if (a.segments.size() != b.segments.size()) return false;
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        Yvec3<double> t0, m0, n0, t1, m1, n1;
        GetMaterialFrame(t0, m0, n0, a.segments[i]);
        GetMaterialFrame(t1, m1, n1, b.segments[i]);
        if (!((t0 - t1).length() + (m0 - m1).length() < 1e-12)) return false;
    }
    return true;
}

bool sameMaterial(const RodProperties& a, const RodProperties& b) {
    auto same = [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); };
    return same(a.bendStiffness11, b.bendStiffness11) && same(a.bendStiffness12, b.bendStiffness12) &&
           same(a.bendStiffness22, b.bendStiffness22) && same(a.twistStiffness, b.twistStiffness) &&
           same(a.naturalCurvature1, b.naturalCurvature1) && same(a.naturalCurvature2, b.naturalCurvature2) &&
           same(a.naturalTwist, b.naturalTwist);
}

struct RefusalCase {
    const char* name;
    // Runs the call; sets `kept` when the shape or material is as before, and returns its answer
    // (true for a call that answers nothing).
    std::function<bool(bool& kept)> run;
    bool answer;
    const char* warning;
};

}  // namespace

TEST(RodRefusals, UnsolvableSystemsKeepTheirInputsAndSaySo) {
    const RefusalCase cases[] = {
        {"equilibrium of a limp weightless rod",
         [](bool& kept) {
             const RodProperties p = limp();
             RodStateVars s = randomShape(6, 3, p, 0.3);
             s.segments[0] = p.rootFrame;
             const RodStateVars before = s;
             const bool ok = FindEquilibrium(s, p, 5);
             kept = sameFrames(before, s);
             return ok;
         },
         false, "YElasticRods::FindEquilibrium() - the damped system is singular; the solve stops\n"},
        {"equilibrium of a material whose energy is not finite",
         [](bool& kept) {
             RodProperties p = generalMaterial();
             p.naturalTwist = std::nan("");
             RodStateVars s = randomShape(6, 3, p, 0.3);
             s.segments[0] = p.rootFrame;
             const RodStateVars before = s;
             const bool ok = FindEquilibrium(s, p, 5);
             kept = sameFrames(before, s);
             return ok;
         },
         false, "YElasticRods::FindEquilibrium() - the rod's energy is not finite; the solve stops\n"},
        {"planar equilibrium of a limp weightless rod",
         [](bool& kept) {
             const RodProperties p = limp();
             std::vector<double> angles(5, 7.0);
             const bool ok = FindEquilibrium2D(angles, p, 3);
             // The first guess stays: the root angle, then every segment at -π/4.
             kept = angles[0] == p.rootFrame.roll;
             for (std::size_t i = 1; i < angles.size(); ++i) kept = kept && angles[i] == -0.7853981633974483;
             return ok;
         },
         false, "YElasticRods::FindEquilibrium2D() - the system is singular; the solve stops\n"},
        {"natural curvature of a limp rod",
         [](bool& kept) {
             RodProperties p = limp();
             const RodProperties before = p;
             const bool ok = FindCurvature(p, randomShape(5, 1, p), 2);
             kept = sameMaterial(before, p);
             return ok;
         },
         false,
         "YElasticRods::FindCurvature() - the curvature system is singular (det 0, twist 0); the natural "
         "curvature and twist are kept\n"},
        {"stiffness of a straight rod",
         [](bool& kept) {
             RodProperties p = generalMaterial();
             p.mass = 0.0;
             p.naturalCurvature1 = p.naturalCurvature2 = p.naturalTwist = 0.0;
             RodStateVars straight;
             straight.segments.assign(5, p.rootFrame);
             const RodProperties before = p;
             const bool ok = FindStiffness(p, straight, 1);
             kept = sameMaterial(before, p);
             return ok;
         },
         false,
         "YElasticRods::FindStiffness() - the stiffness system is singular (det 0); the stiffness is kept\n"},
        {"properties of a limp rod",
         [](bool& kept) {
             RodProperties p = limp();
             const RodProperties before = p;
             FindProperties(p, randomShape(5, 2, p, 0.3), 3);
             kept = sameMaterial(before, p);
             return true;
         },
         true, "YElasticRods::FindProperties() - the rod's Hessian is singular; the properties are kept\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        mavotest::MessageCapture messages;
        bool kept = false;
        EXPECT_EQ(c.answer, c.run(kept));
        EXPECT_TRUE(kept);
        EXPECT_EQ(c.warning, messages.warnings());
        EXPECT_EQ("", messages.errors());
    }
}
