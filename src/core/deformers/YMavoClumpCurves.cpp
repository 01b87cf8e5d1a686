/*
 * Turns the strands of each clump into one centre curve and hands the physical values of that
 * curve's rod back to the strands. buildClumpCurves sorts enabled strands by clump id, averages
 * each group vertex by vertex, corrects the average towards a root on the surface and relaxes the
 * result as an elastic rod. Its ClumpCurve carries the points, the strand indices and the rod
 * values to writeRodValues, which converts the units back and uses rotateOnto to fit the rod's
 * normals to each strand. Members are stored as indices, so the groom must keep its strand
 * numbering between the two calls.
 */
#include "YMavoClumpCurves.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "YElasticRods.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandRootInterpolator.h"
#include "YMavoSubdPartition.h"

namespace YMavoClumpCurves {

namespace {

// Stiffness a strand stands for when the groom carries no stiffness property of its own.
constexpr double kDefaultBendingStiffness = 8e-5;
constexpr double kDefaultTwistingStiffness = 4e-5;
// The groom's lengths are centimetres; the rod works in metres and kilograms.
constexpr double kToMetres = 0.01;
constexpr double kMassPerMetre = 6.5e-6;
// Applied to the stiffnesses on the way into the rod; writeRodValues multiplies by 1e4 to undo it,
// so the two factors must change together.
constexpr double kStiffnessScale = 1e-4;

}  // namespace

std::vector<double> knots(unsigned int n) {
    std::vector<double> k;
    if (n < 2) return k;
    k.reserve(n + 2);
    k.push_back(0.0);
    k.push_back(0.0);
    // Five points give 0 0, then 0 1 2, then 2 2: seven values, n + 2.
    for (unsigned int i = 0; i + 2 < n; ++i) k.push_back(double(i));
    // Two points leave no interior value: the end values then both read 0.
    const double last = n >= 3 ? double(n - 3) : 0.0;
    k.push_back(last);
    k.push_back(last);
    return k;
}

Yvec3<double> rotateOnto(const Yvec3<double>& from, const Yvec3<double>& to, const Yvec3<double>& u) {
    const double d = y_dot(from, to);
    if (1.0 + d <= 1e-9) {
        // Opposite vectors: the Rodrigues form divides by 1 + d. Any half-turn about an axis
        // perpendicular to `from` carries it onto -from; take the axis farthest from the
        // coordinate axis nearest to `from` so it is well conditioned.
        const double ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
        const Yvec3<double> e = ax <= ay && ax <= az ? Yvec3<double>(1, 0, 0)
                                : ay <= az           ? Yvec3<double>(0, 1, 0)
                                                     : Yvec3<double>(0, 0, 1);
        Yvec3<double> a = y_cross(from, e);
        a /= a.length();
        // Half-turn of u about the unit axis a: the part along a stays and the rest changes sign,
        // so `from` itself, perpendicular to a, becomes -from.
        return a * (2.0 * y_dot(a, u)) - u;
    }
    const Yvec3<double> c = y_cross(from, to);
    const double y = 1.0 / (1.0 + d);
    // Rodrigues rotation without trigonometry, valid only for unit inputs. For from (1,0,0), to
    // (0,1,0) and u = from: c is (0,0,1), y is 1, and (1,0,0) + (0,1,0) + (-1,0,0) gives (0,1,0).
    return u + y_cross(c, u) + y_cross(c, y_cross(c, u)) * y;
}

std::vector<ClumpCurve> buildClumpCurves(YMavoFur& fur) {
    std::vector<ClumpCurve> clumps;
    YMavoStrandAttributes& table = fur.attributes();
    const auto* bending = table.findAttributeAs<float>("bendingStiffness");
    const auto* twisting = table.findAttributeAs<float>("twistingStiffness");
    fur.subdPartition().update();
    const unsigned int n = unsigned(fur.numVerticesPerStrand());
    YMavoStrandAttributes::Attribute<int>* ids = YMavoClump::GetAttrClumpId(fur, "");
    // Null means "ClumpID" holds another value type; the caller then gets an empty list.
    if (!ids) return clumps;
    // The table may have moved its entries when "ClumpID" went in.
    bending = table.findAttributeAs<float>("bendingStiffness");
    twisting = table.findAttributeAs<float>("twistingStiffness");
    const auto holds = [](const YMavoStrandAttributes::AttributeInterface* a, std::size_t s) {
        return a && s < a->numStrands();
    };

    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
    for (const YMavoStrand* s : fur.strands()) {
        // Strands with fewer than n vertices are left out because the averaging below reads
        // vertices 0 to n-1 of every member.
        if (!s->isEnabled() || !holds(ids, s->index()) || s->numVertices() < n) continue;
        order.emplace_back(std::uint32_t(ids->value(s->index())), std::uint32_t(s->index()));
    }
    // Sorting the pairs makes each clump one contiguous run with its strands in index order. Ids
    // 2, -1, 0, 2 on strands 0 to 3 become (0,2), (2,0), (2,3), (0xFFFFFFFF,1), so strands without
    // a clump form a last group of their own.
    std::sort(order.begin(), order.end());

    for (std::size_t begin = 0; begin < order.size();) {
        std::size_t end = begin;
        while (end < order.size() && order[end].first == order[begin].first) ++end;
        ClumpCurve clump;
        clump.id = std::int32_t(order[begin].first);
        std::vector<const YMavoStrand*> members;
        for (std::size_t i = begin; i < end; ++i) {
            clump.members.push_back(order[i].second);
            members.push_back(fur.strand(order[i].second));
        }
        // Advanced here, before the early `continue`s below, which would otherwise repeat the same
        // run for ever.
        begin = end;
        const std::size_t h = members.size();

        YMavoStrandRootInterpolator interpolator;
        // Half the member count, but at least 1: one member gives 1, five give 2. Built once per
        // clump and reused for every vertex level.
        interpolator.build(members.data(), h, std::max<unsigned long>(1, h / 2), false, 1.0f, 8);

        clump.points.assign(n, Yvec3<float>(0.0f, 0.0f, 0.0f));
        if (n == 0) {
            clumps.push_back(std::move(clump));
            continue;
        }
        // Sums run in double and are narrowed only after the division, which limits rounding in
        // large clumps.
        Yvec3<double> root(0.0, 0.0, 0.0);
        for (const YMavoStrand* s : members) {
            const Yvec3<float>& p = s->vertices()[0];
            root += Yvec3<double>(p.x, p.y, p.z);
        }
        root /= double(h);
        const Yvec3<float> average(float(root.x), float(root.y), float(root.z));
        Yvec3<float> p0 = average;
        YSubdF1Index face;
        Yvec2<float> uv;
        // When no surface point is found, the plain average of the roots stands in, whatever the
        // call left in p0.
        if (!fur.subdPartition().nearestPoint(p0, face, uv, average)) p0 = average;
        clump.points[0] = p0;

        std::vector<Yvec3<float>> offsets(h);
        std::vector<Yvec3<float>> weights;
        for (unsigned int k = 1; k < n; ++k) {
            Yvec3<double> sum(0.0, 0.0, 0.0);
            for (const YMavoStrand* s : members) {
                const Yvec3<float>& p = s->vertices()[k];
                sum += Yvec3<double>(p.x, p.y, p.z);
            }
            sum /= double(h);
            const Yvec3<float> m(float(sum.x), float(sum.y), float(sum.z));
            // Only the deviations from the mean are interpolated. The value at p0 then shifts the
            // mean to suit a root that is not exactly the average root.
            for (std::size_t j = 0; j < h; ++j) offsets[j] = members[j]->vertices()[k] - m;
            interpolator.computeWeightsFromSamples(weights, offsets.data());
            clump.points[k] = m + interpolator.interpolate(p0, weights);
        }

        double B = 0.0, T = 0.0;
        for (std::uint32_t s : clump.members) {
            // The default is chosen per member, so strands with and without a value can mix in one
            // mean. If none has one, B becomes 1e-4 * 8e-5 = 8e-9.
            B += holds(bending, s) ? double(bending->value(s)) : kDefaultBendingStiffness;
            T += holds(twisting, s) ? double(twisting->value(s)) : kDefaultTwistingStiffness;
        }
        B = kStiffnessScale * B / double(h);
        T = kStiffnessScale * T / double(h);

        YElasticRods::RodStateVars state;
        const double Lc = n >= 2 ? YElasticRods::InitRodFromPoints(state, int(n) - 1, clump.points.data(), int(n)) : 0.0;
        // Without segments there is nothing to relax: the clump keeps its averaged points and the
        // zero defaults of its RodValues.
        if (state.segments.empty()) {
            clumps.push_back(std::move(clump));
            continue;
        }
        YElasticRods::RodProperties properties;
        // Lc is in centimetres, so a curve of 10 weighs 6.5e-6 * 0.01 * 10 = 6.5e-7 kg.
        properties.mass = kMassPerMetre * kToMetres * Lc;
        properties.length = kToMetres * Lc;
        // Equal stiffness in both directions and no coupling term: the rod starts out bending
        // alike every way.
        properties.bendStiffness11 = B;
        properties.bendStiffness12 = 0.0;
        properties.bendStiffness22 = B;
        properties.twistStiffness = T;
        properties.rootFrame = state.segments[0];
        std::fprintf(stderr, "rod %d  len=%g  mass=%g\n", clump.id, kToMetres * Lc, properties.mass);
        YElasticRods::FindCurvature(properties, state, 10);
        YElasticRods::AlignMaterialFramesToNaturalCurvature(properties, &state);
        std::fprintf(stderr,
                     " *-> bend stiff. [%g %g %g]  twist stiff. [%g]  curv. [%g %g]  twist. [%g]\n",
                     properties.bendStiffness11, properties.bendStiffness12, properties.bendStiffness22,
                     properties.twistStiffness, properties.naturalCurvature1, properties.naturalCurvature2,
                     properties.naturalTwist);
        YElasticRods::FindEquilibrium(state, properties, 1000);
        // Takes Lc rather than properties.length, which is in metres, because the points are in
        // the groom's centimetres. The averaged points are overwritten here.
        YElasticRods::SampleRod(clump.points.data(), int(n), state, Lc);
        YElasticRods::GetMaterialFrame(clump.rod.t, clump.rod.m1, clump.rod.m2, state.segments[0]);
        clump.rod.naturalCurvature = properties.naturalCurvature1;
        clump.rod.naturalTwist = properties.naturalTwist;
        // Read back from the properties, not from B and T, so the values are those held after the
        // frame alignment.
        clump.rod.bendingStiffness = properties.bendStiffness11;
        clump.rod.twistingStiffness = properties.twistStiffness;
        clumps.push_back(std::move(clump));
    }
    return clumps;
}

void writeRodValues(YMavoFur& fur, const ClumpCurve& clump) {
    YMavoStrandAttributes& table = fur.attributes();
    auto* curvature = table.findAttributeAs<float>("naturalCurvature");
    auto* twist = table.findAttributeAs<float>("naturalTwisting");
    auto* bending = table.findAttributeAs<float>("bendingStiffness");
    auto* twisting = table.findAttributeAs<float>("twistingStiffness");
    const auto* t = table.findAttributeAs<Yvec3<float>>("rootFrame_t");
    auto* m1 = table.findAttributeAs<Yvec3<float>>("rootFrame_m1");
    auto* m2 = table.findAttributeAs<Yvec3<float>>("rootFrame_m2");
    const auto holds = [](const YMavoStrandAttributes::AttributeInterface* a, std::size_t s) {
        return a && s < a->numStrands();
    };
    const RodValues& rod = clump.rod;
    for (std::uint32_t s : clump.members) {
        // Per metre to per centimetre: a curvature of 50 is stored as 0.5.
        if (holds(curvature, s)) curvature->value(s) = float(kToMetres * rod.naturalCurvature);
        if (holds(twist, s)) twist->value(s) = float(kToMetres * rod.naturalTwist);
        if (holds(bending, s)) bending->value(s) = float(1e4 * rod.bendingStiffness);
        if (holds(twisting, s)) twisting->value(s) = float(1e4 * rod.twistingStiffness);
        // Without a tangent of its own a strand has no target for the rotation, so its normals
        // stay as they are.
        if (!holds(t, s)) continue;
        const Yvec3<float>& tf = t->value(s);
        const Yvec3<double> ts(tf.x, tf.y, tf.z);
        for (auto [out, u] : {std::pair{m1, rod.m1}, std::pair{m2, rod.m2}}) {
            if (!holds(out, s)) continue;
            // Both normals go through the same rotation, which preserves the angle between them
            // and their angle to the tangent.
            const Yvec3<double> r = rotateOnto(rod.t, ts, u);
            out->value(s) = Yvec3<float>(float(r.x), float(r.y), float(r.z));
        }
    }
}

}  // namespace YMavoClumpCurves
