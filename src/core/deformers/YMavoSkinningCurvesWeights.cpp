/*
 * Binds strands to guide curves: a strand vertex gets up to four weighted bones, a bone being one
 * segment between neighbouring control points of its curve. updateBindings freezes the control
 * points in fur space, has the strands chosen and calls computeSkinningWeights. That samples the
 * B-spline of each curve that has strands into a polyline with a box tree, finds the nearest place
 * on it for each strand vertex, and turns that place into weights with CurveSkinningWeights. The
 * sampled curves are complete before the parallel search starts, which only reads them. Last,
 * updateBindings records where each curve's root sits on the fur's surface.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoSubdPatchEval.h"
#include "detail/YMavoSkinningWords.h"

namespace YMavoSkinning {

using YMavoSkinningDetail::Normalized;

// Fills 2 * count - 1 boxes, each a minimum and a maximum corner, over the count segments between
// count + 1 points. The caller provides both arrays, and count must be at least 1, since a run
// only ends when it is down to one segment.
void InitCurveBVH(Yvec3<float> (*boxes)[2], const Yvec3<float>* points, std::size_t count) {
    struct Run {
        std::size_t node, first, count;
    };
    // Children are filled before their parent's union: a post-order walk with an explicit stack.
    std::vector<std::pair<Run, bool>> stack;
    stack.push_back({Run{0, 0, count}, false});
    while (!stack.empty()) {
        const auto [run, childrenDone] = stack.back();
        stack.pop_back();
        if (run.count == 1) {
            boxes[run.node][0] = y_min(points[run.first], points[run.first + 1]);
            boxes[run.node][1] = y_max(points[run.first], points[run.first + 1]);
            continue;
        }
        const std::size_t half = run.count / 2;
        // Nodes lie in pre-order: the left subtree over half segments takes 2 * half - 1 nodes
        // straight after its parent, so the right one begins at node + 2 * half. For 5 segments,
        // half is 2, the left subtree is nodes 1 to 3 and the right one nodes 4 to 8.
        // NearestOnCurve repeats this arithmetic, so the two must change together.
        const std::size_t left = run.node + 1, right = run.node + 2 * half;
        if (childrenDone) {
            boxes[run.node][0] = y_min(boxes[left][0], boxes[right][0]);
            boxes[run.node][1] = y_max(boxes[left][1], boxes[right][1]);
            continue;
        }
        stack.push_back({run, true});
        stack.push_back({Run{left, run.first, half}, false});
        stack.push_back({Run{right, run.first + half, run.count - half}, false});
    }
}

namespace {

// The sampled B-spline of one curve with its box hierarchy, built once per clump.
struct SampledCurve {
    // Index of this curve's first bone in the numbering that runs over the bones of all curves.
    std::size_t firstBone = 0;
    unsigned degree = 1;    // m
    std::size_t spans = 0;  // S
    unsigned perSpan = 1;   // K
    std::vector<Yvec3<float>> samples;
    std::vector<std::array<Yvec3<float>, 2>> boxes;
};

// Squared distance from p to the box, 0 when p is inside. It is a lower bound for whatever the box
// encloses, which is what lets the search drop whole subtrees. On one axis, a box from 0 to 2 and
// p at 5 add 3 * 3 = 9.
float BoxDistance2(const Yvec3<float> (&box)[2], const Yvec3<float>& p) {
    float d = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float c = std::min(std::max(p[a], box[0][a]), box[1][a]);
        d += (p[a] - c) * (p[a] - c);
    }
    return d;
}

// Needs n of at least 2. The control points are copied to q because the end points are moved
// there, while the bind points must stay as they are.
void BuildSampledCurve(SampledCurve& out, const Yvec3<float>* bind, std::size_t n, std::size_t firstBone,
                       unsigned degreeForBindings) {
    unsigned m = std::min(std::max(degreeForBindings, 1u), 4u);
    // Two points only allow a straight segment. Otherwise the degree stays at or below n - 2, so a
    // curve of degree 2 or more has at least two spans: 4 points asked for degree 3 get degree 2
    // and 2 spans.
    if (n == 2)
        m = 1;
    else
        m = static_cast<unsigned>(std::min<std::size_t>(m, n - 2));
    out.firstBone = firstBone;
    out.degree = m;
    out.spans = n - m;
    out.perSpan = m >= 2 ? 16 : 1;
    std::vector<Yvec3<float>> q(bind, bind + n);
    // The spans are evaluated with uniform knots, which alone would start the curve short of its
    // first point, so the end points are pushed outwards. For 0, 1, 2, 3 at degree 2, q[0] becomes
    // -1 and the curve starts at (-1 + 1) / 2 = 0. The blocks for higher degrees build on the
    // values left by the lower ones, and inside a block the inner point moves before the outer one
    // that reads it, so the order matters.
    if (m >= 2) {
        q[0] = q[0] + (q[0] - q[1]);
        q[n - 1] = q[n - 1] + (q[n - 1] - q[n - 2]);
    }
    if (m >= 3) {
        q[1] = q[1] + (q[1] - q[2]) * 0.5f;
        q[0] = q[0] + (q[0] - q[1]) * 2.0f;
        q[n - 2] = q[n - 2] + (q[n - 2] - q[n - 3]) * 0.5f;
        q[n - 1] = q[n - 1] + (q[n - 1] - q[n - 2]) * 2.0f;
    }
    if (m == 4) {
        q[2] = q[2] + (q[2] - q[3]) * (1.0f / 3.0f);
        q[1] = q[1] + (q[1] - q[2]);
        q[0] = q[0] + (q[0] - q[1]) * 3.0f;
        q[n - 3] = q[n - 3] + (q[n - 3] - q[n - 4]) * (1.0f / 3.0f);
        q[n - 2] = q[n - 2] + (q[n - 2] - q[n - 3]);
        q[n - 1] = q[n - 1] + (q[n - 1] - q[n - 2]) * 3.0f;
    }
    const std::size_t total = out.perSpan * out.spans;
    out.samples.resize(total + 1);
    Yvec3<float> level[5];
    // De Boor evaluation of span j at u from 0 to 1. Each round blends neighbours in place; i
    // ascends, so level[i + 1] still holds the value of the previous round when it is read.
    auto span = [&](std::size_t j, float u) {
        for (unsigned i = 0; i <= m; ++i) level[i] = q[j + i];
        for (unsigned r = 1; r <= m; ++r)
            for (unsigned i = 0; i + r <= m; ++i)
                level[i] =
                    level[i] + (level[i + 1] - level[i]) * ((u + float(m - r) - float(i)) / float(m - r + 1));
        return level[0];
    };
    // The end of one span is the start of the next, so only the very first sample is taken at u =
    // 0. With 3 spans of 16 steps this gives 49 samples, 48 segments and 95 boxes.
    out.samples[0] = span(0, 0.0f);
    for (std::size_t j = 0; j < out.spans; ++j)
        for (unsigned k = 1; k <= out.perSpan; ++k)
            out.samples[j * out.perSpan + k] = span(j, float(k) / float(out.perSpan));
    out.boxes.resize(2 * total - 1);
    InitCurveBVH(reinterpret_cast<Yvec3<float>(*)[2]>(out.boxes.data()), out.samples.data(), total);
}

// Nearest point on the sampled polyline: segment and parameter.
void NearestOnCurve(const SampledCurve& curve, const Yvec3<float>& p, std::size_t& segment, float& param) {
    struct Entry {
        std::size_t node, first, count;
    };
    // A run halves at every level, so the pending entries stay below two per level of 64.
    Entry stack[128];
    int top = 0;
    stack[top++] = Entry{0, 0, curve.samples.size() - 1};
    float best = std::numeric_limits<float>::max();
    segment = 0;
    param = 0.0f;
    const Yvec3<float>(*boxes)[2] = reinterpret_cast<const Yvec3<float>(*)[2]>(curve.boxes.data());
    while (top > 0) {
        const Entry e = stack[--top];
        if (e.count == 1) {
            const Yvec3<float>& a = curve.samples[e.first];
            const Yvec3<float> d = curve.samples[e.first + 1] - a;
            const Yvec3<float> q = p - a;
            const float dq = y_dot(d, q), dd = y_dot(d, d);
            // A zero-length segment gives 0 / 0 here. The resulting NaN distance fails the
            // comparison below, so the segment is passed over and segment and param keep their
            // last values, or 0 and 0 if nothing was found yet.
            const float f = dq < 0.0f ? 0.0f : (dq > dd ? 1.0f : dq / dd);
            const float dist = (p - (a + d * f)).length2();
            if (dist < best) {
                best = dist;
                segment = e.first;
                param = f;
            }
            continue;
        }
        const std::size_t half = e.count / 2;
        const Entry left{e.node + 1, e.first, half}, right{e.node + 2 * half, e.first + half, e.count - half};
        const float dl = BoxDistance2(boxes[left.node], p), dr = BoxDistance2(boxes[right.node], p);
        const bool rightNearer = dr <= dl;
        const Entry& nearer = rightNearer ? right : left;
        const Entry& farther = rightNearer ? left : right;
        const float dn = rightNearer ? dr : dl, df = rightNearer ? dl : dr;
        // The farther child goes on the stack first, so the nearer one is searched first and
        // shrinks best early. The test is made when pushing; an entry that has become too far by
        // the time it is popped is still opened, but its children are tested against the newer
        // best.
        if (df < best) stack[top++] = farther;
        if (dn < best) stack[top++] = nearer;
    }
}

}  // namespace

// Weights of the bones s to s + m - 1 at curve parameter t, counted in spans from 0 to S. They add
// up to 1 apart from rounding, and entries of b from m on stay 0. S must be at least 1.
void CurveSkinningWeights(unsigned m, std::size_t S, float t, std::size_t& s, float b[4]) {
    const float fl = std::floor(t);
    // The clamp keeps t = S in the last span with x = 1 instead of opening a span past the end.
    s = std::min(fl > 0.0f ? static_cast<std::size_t>(fl) : std::size_t(0), S - 1);
    const float x = t - static_cast<float>(s);
    b[0] = 1.0f;
    b[1] = b[2] = b[3] = 0.0f;
    if (m >= 2) {
        b[0] = 1.0f - x;
        b[1] = x;
    }
    if (m >= 3) {
        // a and J are the knots around the span, relative to its start, and h is 1 - a. They stop
        // at the ends of the curve, so there a single bone takes the full weight. In an inner span
        // with x = 0.5, L is 0.375 and b becomes 0.125, 0.75, 0.125.
        const float a = s == 0 ? 0.0f : -1.0f, h = s == 0 ? 1.0f : 2.0f, J = s == S - 1 ? 1.0f : 2.0f;
        b[2] = x * x / J;
        const float L = ((x - a) / h) * b[0];
        b[0] = b[0] - L;
        b[1] = x - (b[2] - L);
        if (m == 4) {
            // The next knots outwards, again held at the curve's ends: e goes no lower than -2 and
            // F no higher than 3.
            const float e = -static_cast<float>(std::min<std::size_t>(s, 2));
            const float F = s + 2 < S ? 3.0f : static_cast<float>(S - s);
            b[3] = (x / F) * b[2];
            const float G = ((x - a) / (J - a)) * b[1];
            b[2] = b[2] - (b[3] - G);
            const float H = ((x - e) / (1.0f - e)) * b[0];
            b[0] = b[0] - H;
            b[1] = b[1] - (G - H);
        }
    }
}

// Expects one count per clump, with the controlled strands stored clump after clump. The counts
// must cover all strands, because clumpOf starts out as 0 for each of them.
void CurvesController::computeSkinningWeights(const std::uint32_t* strandsPerClump) {
    const CurvesData& d = *m_data;
    const std::size_t numClumps = getNumGuidePrims();
    const std::size_t numStrands = m_controlledStrands.size();
    const std::size_t n = verticesPerStrand();
    clearInfluences();
    // Clump of each controlled strand, and the sampled curve of each clump that has strands.
    std::vector<std::uint32_t> clumpOf(numStrands);
    std::vector<SampledCurve> curves(numClumps);
    for (std::size_t c = 0, s = 0; c < numClumps && s < numStrands; ++c) {
        const std::size_t end = std::min<std::size_t>(numStrands, s + strandsPerClump[c]);
        if (end == s) continue;
        const std::size_t first = d.controlPointOffsets[c];
        // A curve has one bone fewer than it has points, so first - c counts the bones before
        // curve c. After a curve of 4 points, the next has first = 4 and begins at bone 3.
        BuildSampledCurve(curves[c], d.bindControlPoints.data() + first, d.controlPointOffsets[c + 1] - first,
                          first - c, d.degreeForBindings);
        for (; s < end; ++s) clumpOf[s] = static_cast<std::uint32_t>(c);
    }
    // Four slots per vertex filled in parallel, then compacted in vertex order, so that the
    // result is that of a walk over the vertices one by one.
    const std::size_t numVertices = numStrands * n;
    std::vector<Influence> slots(4 * numVertices);
    std::vector<std::uint8_t> used(numVertices);
    const long count = static_cast<long>(numStrands);
#pragma omp parallel for schedule(static) if (count >= YMavoSkinningDetail::kParallelSearches)
    for (long s = 0; s < count; ++s) {
        const SampledCurve& curve = curves[clumpOf[s]];
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = static_cast<std::size_t>(s) * n + k;
            std::size_t segment;
            float f;
            NearestOnCurve(curve, m_bindPoseStrandCVs[j], segment, f);
            // Converts from sample segments to spans: segment 37 with f = 0.5 at 16 steps per span
            // is t = 2.34375, thus span 2.
            const float t = (static_cast<float>(segment) + f) / static_cast<float>(curve.perSpan);
            std::size_t span;
            float b[4];
            CurveSkinningWeights(curve.degree, curve.spans, t, span, b);
            std::uint8_t u = 0;
            // Skipping zero weights also keeps out bones past the curve's end, since the slots
            // above the degree are zero.
            for (int i = 0; i < 4; ++i)
                if (b[i] != 0.0f)
                    slots[4 * j + u++] =
                        Influence(static_cast<std::uint32_t>(curve.firstBone + span + i), b[i]);
            used[j] = u;
        }
    }
    setInfluencesFromSlots(slots, used, 4);
}

bool CurvesController::updateBindings(YMavoFur& fur) {
    static const char* who = "YMavoSkinning::CurvesController::updateBindings()";
    CurvesData& d = *m_data;
    const std::size_t c = getNumGuidePrims();
    // Two points are the minimum for a bone, for the degree choice in BuildSampledCurve and for
    // the root direction below. These checks run before anything is written, so a refusal here
    // leaves the previous bind points alone.
    for (std::size_t i = 0; i < c; ++i)
        if (getCurveNumCVs(i) < 2) {
            yMavoMsg << yMavoError << who << " - curve " << i << " has fewer than 2 points" << std::endl;
            return false;
        }
    const YMavoSubd& subd = fur.subd();
    if (c != 0 && (subd.numFaces() == 0 || !subd.hasPositions())) {
        yMavoMsg << yMavoError << who << " - the groom has no surface to root the curves on" << std::endl;
        return false;
    }
    const YMavoAffineMatrix<float> m = getBonesLocalToFurMtx(fur);
    d.bindControlPoints.resize(d.currentControlPoints.size());
    for (std::size_t k = 0; k < d.currentControlPoints.size(); ++k)
        d.bindControlPoints[k] = ApplyAffine(m, d.currentControlPoints[k]);
    std::vector<std::uint32_t> strandsPerClump;
    if (!initControlledStrandsFromClumps(strandsPerClump, c, fur)) return false;
    computeSkinningWeights(strandsPerClump.data());
    m_bones.clear();
    d.rootFaceIndices.resize(c);
    d.rootFaceParams.resize(c);
    d.rootReferenceDirections.resize(c);
    YMavoSubdPartition& partition = fur.subdPartition();
    // Brought up to date once before the loop, whose threads then only query it.
    partition.update();
    const long numCurves = static_cast<long>(c);
#pragma omp parallel for schedule(static) if (numCurves >= YMavoSkinningDetail::kParallelSearches)
    for (long i = 0; i < numCurves; ++i) {
        const Yvec3<float>& r = d.bindControlPoints[d.controlPointOffsets[i]];
        const Yvec3<float> dir = Normalized(d.bindControlPoints[d.controlPointOffsets[i] + 1] - r);
        Yvec3<float> point;
        YSubdF1Index face;
        Yvec2<float> uv(0.0f, 0.0f);
        partition.nearestPoint(point, face, uv, r);
        const YMavoSubdPatchEval patch(subd, face.face(), face.subFace());
        // The two surface tangents at the root give the normal; du, the normal and the curve's
        // first segment together determine the stored reference direction.
        Yvec3<float> du, dv;
        patch.computePointLocal(du, dv, uv);
        const Yvec3<float> normal = Normalized(y_cross(du, dv));
        d.rootFaceIndices[i] = face;
        d.rootFaceParams[i] = uv;
        d.rootReferenceDirections[i] = Normalized(YMavoSkinningDetail::SmallestRotation(normal, dir, du));
    }
    return true;
}

}  // namespace YMavoSkinning
