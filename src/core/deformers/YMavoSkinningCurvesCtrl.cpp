/*
 * Keeps guide curves in one flat point array with running offsets and turns their motion since the
 * bind pose into one bone matrix per segment. A layout comes first, then point updates overwrite
 * the current points; a binding or a restored buffer supplies the bind points and roots, and
 * updateBones compares the two sets once m_bound is set. Moving points alone changes no matrix, so
 * updateBones has to run again afterwards. The bindings buffer is a run of 32-bit words whose
 * writer, reader and size computation share one layout and must change together.
 */
#include "YMavoSkinningCurvesCtrl.h"

#include <cmath>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "YMavoSubdPatchEval.h"
#include "detail/YMavoSkinningWords.h"

namespace YMavoSkinning {

using YMavoSkinningDetail::Normalized;
using YMavoSkinningDetail::SmallestRotation;

namespace {

const std::uint32_t kCurvTag = YMavoSkinningDetail::TagWord("Curv");

// Reads three consecutive components. A null xform means the point is taken as it is; otherwise
// the transform runs in T and its result is narrowed to float again.
template <class T>
Yvec3<float> CurvePoint(const T* p, const YMavoAffineMatrix<T>* xform) {
    const Yvec3<float> v(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]));
    if (!xform) return v;
    return Yvec3<float>(ApplyAffine(*xform, Yvec3<T>(T(v.x), T(v.y), T(v.z))));
}

}  // namespace

CurvesController::CurvesController() : m_data(new CurvesData) {}

CurvesController::~CurvesController() = default;

// ---- Layout and input ----

void CurvesController::initializeNumCurves(const std::size_t* counts, std::size_t numCurves) {
    // Counts {3, 4} give offsets {0, 3, 7}: curve i owns the points from offset i up to offset i +
    // 1, and the last entry is the total. m_bound is left alone although the root arrays are
    // emptied, and updateBones indexes those per curve, hence the rule to change the layout only
    // while unbound.
    CurvesData& d = *m_data;
    d.rootFaceIndices.clear();
    d.rootFaceParams.clear();
    d.rootReferenceDirections.clear();
    d.controlPointOffsets.assign(numCurves + 1, 0);
    for (std::size_t i = 0; i < numCurves; ++i)
        d.controlPointOffsets[i + 1] = d.controlPointOffsets[i] + counts[i];
    const std::size_t total = d.controlPointOffsets.back();
    d.bindControlPoints.assign(total, Yvec3<float>(0.0f, 0.0f, 0.0f));
    d.currentControlPoints.assign(total, Yvec3<float>(0.0f, 0.0f, 0.0f));
}

std::size_t CurvesController::getNumGuidePrims() const {
    // The offsets hold one entry more than there are curves, and none at all before the first
    // layout.
    return m_data->controlPointOffsets.empty() ? 0 : m_data->controlPointOffsets.size() - 1;
}

std::size_t CurvesController::getCurveNumCVs(std::size_t curve) const {
    // An index past the end counts as an empty curve, which the methods built on this rely on.
    if (curve >= getNumGuidePrims()) return 0;
    return m_data->controlPointOffsets[curve + 1] - m_data->controlPointOffsets[curve];
}

std::size_t CurvesController::numBonesForClump(std::size_t curve) const {
    const std::size_t n = getCurveNumCVs(curve);
    return n > 0 ? n - 1 : 0;
}

void CurvesController::updateCurve(std::size_t curve, const float* points, std::size_t stride,
                                   const YMavoAffineMatrix<float>* xform) {
    const std::size_t n = getCurveNumCVs(curve);
    // With n at 0 the index may be out of range, so the offset is not read; the loop then writes
    // nothing.
    Yvec3<float>* out = m_data->currentControlPoints.data() + (n ? m_data->controlPointOffsets[curve] : 0);
    for (std::size_t k = 0; k < n; ++k) out[k] = CurvePoint(points + k * stride, xform);
}

void CurvesController::updateCurve(std::size_t curve, const double* points, std::size_t stride,
                                   const YMavoAffineMatrix<double>* xform) {
    const std::size_t n = getCurveNumCVs(curve);
    Yvec3<float>* out = m_data->currentControlPoints.data() + (n ? m_data->controlPointOffsets[curve] : 0);
    for (std::size_t k = 0; k < n; ++k) out[k] = CurvePoint(points + k * stride, xform);
}

void CurvesController::updateAllControlCVs(const float* points, std::size_t stride,
                                           const YMavoAffineMatrix<float>* xform) {
    for (std::size_t i = 0, c = getNumGuidePrims(); i < c; ++i) {
        updateCurve(i, points, stride, xform);
        // The curves lie back to back in the input, and stride counts elements, not bytes: a
        // 3-point curve at stride 4 advances by 12.
        points += getCurveNumCVs(i) * stride;
    }
}

void CurvesController::updateAllControlCVs(const double* points, std::size_t stride,
                                           const YMavoAffineMatrix<double>* xform) {
    for (std::size_t i = 0, c = getNumGuidePrims(); i < c; ++i) {
        updateCurve(i, points, stride, xform);
        points += getCurveNumCVs(i) * stride;
    }
}

const Yvec3<float>* CurvesController::getBindPoseControlCVs(std::size_t curve, std::size_t* count) const {
    const bool in = curve < getNumGuidePrims();
    if (count) *count = in ? getCurveNumCVs(curve) : 0;
    // Points into the controller's own array, so the pointer is good only until the next layout or
    // restore.
    return in ? m_data->bindControlPoints.data() + m_data->controlPointOffsets[curve] : nullptr;
}

const Yvec3<float>* CurvesController::getCurrentControlCVs(std::size_t curve, std::size_t* count) const {
    const bool in = curve < getNumGuidePrims();
    if (count) *count = in ? getCurveNumCVs(curve) : 0;
    return in ? m_data->currentControlPoints.data() + m_data->controlPointOffsets[curve] : nullptr;
}

const std::uint32_t* CurvesController::getFaceIndices(std::size_t,
                                                      std::vector<std::uint32_t>* faceCounts) const {
    if (faceCounts) faceCounts->clear();
    return nullptr;
}

// ---- Bindings buffer ----

std::size_t CurvesController::serializedBindingsBufferSize() const {
    const std::size_t c = getNumGuidePrims();
    // Four single words (tag, zero, and the curve count twice), then 8 per curve: point count,
    // root face, 2 parameters, 3 direction components, strand count. Curves of 3 and 4 points take
    // 4 + 16 + 21 = 41 words plus the strands info.
    return 4 + 8 * c + 3 * m_data->bindControlPoints.size() + serializedStrandsInfoBufferSize();
}

void CurvesController::serializeBindings(std::uint32_t*& cursor) const {
    using YMavoSkinningDetail::PutReal;
    using YMavoSkinningDetail::PutWord;
    const CurvesData& d = *m_data;
    const std::size_t c = getNumGuidePrims();
    PutWord(cursor, kCurvTag);
    PutWord(cursor, 0);
    PutWord(cursor, static_cast<std::uint32_t>(c));
    for (std::size_t i = 0; i < c; ++i) PutWord(cursor, static_cast<std::uint32_t>(getCurveNumCVs(i)));
    // A controller laid out but never bound has no root bindings yet: they travel as zeros.
    const bool rooted = d.rootFaceIndices.size() == c;
    for (std::size_t i = 0; i < c; ++i) PutWord(cursor, rooted ? d.rootFaceIndices[i].value : 0u);
    for (std::size_t i = 0; i < c; ++i) {
        PutReal(cursor, rooted ? d.rootFaceParams[i].x : 0.0f);
        PutReal(cursor, rooted ? d.rootFaceParams[i].y : 0.0f);
    }
    for (std::size_t i = 0; i < c; ++i)
        for (int a = 0; a < 3; ++a) PutReal(cursor, rooted ? d.rootReferenceDirections[i][a] : 0.0f);
    // No total precedes the points; the reader gets it by summing the point counts.
    for (const Yvec3<float>& p : d.bindControlPoints)
        for (int a = 0; a < 3; ++a) PutReal(cursor, p[a]);
    serializeStrandsInfo(cursor);
    PutWord(cursor, static_cast<std::uint32_t>(c));
    std::vector<std::uint32_t> counts(c);
    getNumStrandsPerClump(counts.data());
    for (std::uint32_t n : counts) PutWord(cursor, n);
}

bool CurvesController::deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) {
    static const char* who = "YMavoSkinning::CurvesController::deserializeBindings()";
    YMavoSkinningDetail::WordReader in(cursor, numWords);
    std::uint32_t c = 0;
    readBindingsHeader(in, kCurvTag, "curves binding", c);
    CurvesData d;
    // Without this the move into m_data below would put the degree back to its default.
    d.degreeForBindings = m_data->degreeForBindings;
    std::vector<std::uint32_t> counts;
    // Each curve takes at least 8 words of root data and two points: a count past that is a lie.
    if (in.need(std::uint64_t(c) * 14, "the curves")) {
        // The 14 words checked are the 8 per curve plus 6 for two points. Checking before the
        // resize keeps a false count from causing a huge allocation, and the 64-bit product cannot
        // wrap as a 32-bit one would.
        counts.resize(c);
        in.words(counts.data(), c, "the point counts");
        d.controlPointOffsets.assign(c + 1, 0);
        for (std::uint32_t i = 0; i < c; ++i) {
            // updateBones takes its first direction from points 0 and 1, and its bone offsets
            // assume that each curve gives up exactly one point.
            if (counts[i] < 2) {
                in.fail("a curve has fewer than 2 points");
                break;
            }
            d.controlPointOffsets[i + 1] = d.controlPointOffsets[i] + counts[i];
        }
    }
    if (in.ok()) {
        d.rootFaceIndices.resize(c);
        // The casts here and below need the element types to be tightly packed: one word per face
        // index, two floats per parameter pair, three per direction.
        in.words(reinterpret_cast<std::uint32_t*>(d.rootFaceIndices.data()), c, "the root faces");
        d.rootFaceParams.resize(c);
        in.reals(reinterpret_cast<float*>(d.rootFaceParams.data()), 2 * std::uint64_t(c),
                 "the root parameters");
        d.rootReferenceDirections.resize(c);
        in.reals(reinterpret_cast<float*>(d.rootReferenceDirections.data()), 3 * std::uint64_t(c),
                 "the root directions");
    }
    const std::uint64_t numPoints = d.controlPointOffsets.empty() ? 0 : d.controlPointOffsets.back();
    if (in.need(3 * numPoints, "the bind points")) {
        d.bindControlPoints.resize(numPoints);
        in.reals(reinterpret_cast<float*>(d.bindControlPoints.data()), 3 * numPoints, "the bind points");
    }
    std::vector<std::uint32_t> strands, strandsPerClump;
    std::vector<Yvec3<float>> bindPose;
    if (!readBindingsTail(in, c, strands, bindPose, strandsPerClump)) return refuseBuffer(in, who);
    // The restored guides stand in their bind pose until new points arrive. The copy has to
    // precede the move of d.
    d.currentControlPoints = d.bindControlPoints;
    *m_data = std::move(d);
    acceptStrandsInfo(strands, bindPose);
    computeSkinningWeights(strandsPerClump.data());
    // The old matrices belong to the previous curves; updateBones sizes the array anew.
    m_bones.clear();
    m_bound = true;
    cursor = in.position();
    return true;
}

// ---- Bones ----

namespace {

bool IsSurfaceFace(const YMavoSubd& subd, YSubdF1Index index) {
    // The face is tested first because the corner count is looked up by it.
    return index.face() < subd.numFaces() && index.subFace() < subd.faceCornerCount(index.face());
}

}  // namespace

bool CurvesController::updateBones(const YMavoFur& fur, float scale) {
    if (!m_bound) return false;
    const CurvesData& d = *m_data;
    const std::size_t c = getNumGuidePrims();
    const YMavoSubd& subd = fur.subd();
    // Root faces may come from a buffer written for another surface.
    for (std::size_t i = 0; i < c; ++i)
        if (!subd.hasPositions() || !IsSurfaceFace(subd, d.rootFaceIndices[i])) {
            yMavoMsg << yMavoError << "YMavoSkinning::CurvesController::updateBones() - the root of curve "
                     << i << " is not on the groom's surface" << std::endl;
            return false;
        }
    updateRadialCompression(fur);
    // A curve of n points has n - 1 bones, so curve i starts at its point offset minus i. With 3
    // and 4 points there are 7 - 2 = 5 bones, and curve 1 starts at bone 3 - 1 = 2.
    m_bones.resize(d.currentControlPoints.size() - c);
    const YMavoAffineMatrix<float> m = getBonesLocalToFurMtx(fur);
    const YMavoAffineMatrix<float> inv = InverseAffine(m);
    YMavoAffineMatrix<float> invLinear = inv;
    // Tangents are directions, so they must not pick up the translation.
    invLinear.translation = Yvec3<float>(0.0f, 0.0f, 0.0f);
    const float p = m_clingPower;
    const float ratio = m_guidesRerootRatio;
    // Each iteration writes only its own curve's range of bones, so the loop needs no locking.
    const long numCurves = static_cast<long>(c);
#pragma omp parallel for schedule(static) if (numCurves >= YMavoSkinningDetail::kParallelStrands)
    for (long i = 0; i < numCurves; ++i) {
        const std::size_t first = d.controlPointOffsets[i];
        const std::size_t n = d.controlPointOffsets[i + 1] - first;
        const Yvec3<float>* cur = d.currentControlPoints.data() + first;
        const Yvec3<float>* bind = d.bindControlPoints.data() + first;
        const YSubdF1Index face = d.rootFaceIndices[i];
        const YMavoSubdPatchEval patch(subd, face.face(), face.subFace());
        Yvec3<float> du, dv;
        // The surface point in fur space, the local origin included.
        const Yvec3<float> root = ApplyAffine(inv, patch.computePoint(du, dv, d.rootFaceParams[i]));
        du = ApplyAffine(invLinear, du);
        dv = ApplyAffine(invLinear, dv);
        // One shift for the whole curve: ratio 0 leaves it where it is, ratio 1 puts its first
        // point on the surface.
        const Yvec3<float> offset = (root - cur[0]) * ratio;
        const Yvec3<float> normal = Normalized(y_cross(du, dv));
        Yvec3<float> dc = Normalized(cur[1] - cur[0]);
        Yvec3<float> db = Normalized(bind[1] - bind[0]);
        // du is perpendicular to the normal, so turning the normal onto the first segment leaves
        // the reference perpendicular to that segment.
        Yvec3<float> tc = Normalized(SmallestRotation(normal, dc, du));
        Yvec3<float> tb = d.rootReferenceDirections[i];
        const float compression = m_radialCompression.size() > std::size_t(i) ? m_radialCompression[i] : 0.0f;
        YMavoAffineMatrix<float>* bones = m_bones.data() + first - i;
        for (std::size_t j = 1; j < n; ++j) {
            if (j >= 2) {
                const Yvec3<float> ndc = Normalized(cur[j] - cur[j - 1]);
                const Yvec3<float> ndb = Normalized(bind[j] - bind[j - 1]);
                // Both references are carried along by the smallest turn between neighbouring
                // segments, which adds no twist of its own. The previous directions are needed
                // here, so dc and db are replaced only afterwards.
                tc = SmallestRotation(dc, ndc, tc);
                tb = SmallestRotation(db, ndb, tb);
                dc = ndc;
                db = ndb;
            }
            const float x = (static_cast<float>(j) - 0.5f) * (1.0f / static_cast<float>(n)) * compression;
            // Narrows the cross-section more towards the tip. With n = 5, j = 4 and compression
            // 0.5, x is 0.7 * 0.5 = 0.35; p = 2 gives 0.65 squared, about 0.42, and p = 0.5 gives
            // 0.825. The branches agree at p = 1, and zero compression gives 1.
            const float k = p > 1.0f ? std::pow(1.0f - x, p) : 1.0f - x * p;
            const Yvec3<float> t = tc * k;
            // bc inherits the factor k from t, so both side axes shrink alike while the axis along
            // the segment keeps its length.
            const Yvec3<float> bc = y_cross(dc, t), bb = y_cross(db, tb);
            float* o = bones[j - 1].data();
            // Points multiply as row vectors: the bind axes db, tb and bb go to dc, t and bc,
            // times scale. The nine linear terms come first and the translation follows from index
            // 9.
            for (int r = 0; r < 3; ++r)
                for (int col = 0; col < 3; ++col)
                    o[3 * r + col] = scale * (db[r] * dc[col] + tb[r] * t[col] + bb[r] * bc[col]);
            const Yvec3<float> curMid = (cur[j - 1] + cur[j]) * 0.5f + offset;
            const Yvec3<float> bindMid = (bind[j - 1] + bind[j]) * 0.5f;
            // The translation is chosen so that the middle of the bind segment lands exactly on
            // the shifted middle of the current one, whatever the scale and narrowing.
            for (int col = 0; col < 3; ++col)
                o[9 + col] =
                    curMid[col] - (bindMid.x * o[col] + bindMid.y * o[3 + col] + bindMid.z * o[6 + col]);
        }
    }
    // Up to here the matrices lead into the local space of the current points; this last step
    // takes them to fur space.
    transformBonesLocalToFur(fur);
    return true;
}

}  // namespace YMavoSkinning
