/*
 * Binds strands to subdivision surfaces and moves them by bones placed at the level-1 points of
 * each surface. Vertices set from outside become a rest pose in fur space through
 * updateRestPoseFromCurrentPose; computeSkinningWeights searches that rest pose, and updateBones
 * later fits bone transforms from it to the current vertices. Bones are numbered surface after
 * surface, and the weights and the fitting both depend on that order. Topology has to be set
 * before vertices, and vertices before binding. A serialized binding holds topology, rest vertices
 * and strands but no weights: reading it back runs the same rest pose and weight steps again.
 */
#include "YMavoSkinningSurfaceCtrl.h"

#include <orvo/Ymat3.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoSubdPartition.h"
#include "detail/YMavoSkinningWords.h"

namespace YMavoSkinning {

namespace {

const std::uint32_t kSurfTag = YMavoSkinningDetail::TagWord("Surf");

// A surface without faces has no vertices, whatever its topology tables say.
std::size_t BaseVertexCount(const YMavoSubd& subd) {
    return subd.numFaces() == 0 ? 0 : subd.numHullVertices();
}

// The number of level-1 points, or 0 for a surface without faces, so that such a surface takes up
// no bone numbers.
std::size_t BoneCount(const YMavoSubd& subd) {
    return subd.numFaces() == 0 ? 0 : std::size_t(subd.numLevel1Points());
}

// Shared by the float and double overloads. Without topology there is nothing to receive the
// points, and the call does nothing.
template <class T>
void SetVertices(YMavoSubd& subd, const T* points, std::size_t stride, const YMavoAffineMatrix<T>* xform) {
    if (!subd.hasTopology()) return;
    if (!xform) {
        subd.updateVertices(points, stride, static_cast<const T*>(nullptr));
        return;
    }
    // The first nine values are the linear part and the last three the translation.
    const T* a = xform->data();
    const Ymat3<T> linear(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
    subd.updateVertices(points, stride, linear, Yvec3<T>(a[9], a[10], a[11]));
}

}  // namespace

SurfaceController::SurfaceController() = default;

SurfaceController::~SurfaceController() = default;

// ---- Topology and vertices ----

void SurfaceController::initializeNumSurfaces(std::size_t n) {
    const std::size_t old = m_surfaces.size();
    m_surfaces.resize(n);
    // Existing surfaces keep their data when the list grows. Each new entry is allocated at once,
    // since the other methods dereference the entries without a null check.
    for (std::size_t i = old; i < n; ++i) m_surfaces[i].reset(new SurfaceData);
}

bool SurfaceController::resetSurfaceTopo(std::size_t i, const std::uint32_t* faceSizes,
                                         const std::uint32_t* faceVertexIndices, std::size_t numFaces) {
    if (i >= m_surfaces.size()) return false;
    return m_surfaces[i]->subd.rebuildTopology(faceSizes, faceVertexIndices, numFaces);
}

bool SurfaceController::resetPackedSurfaces(const std::size_t* facesPerSurface,
                                            const std::uint32_t* faceSizes, std::uint32_t* faceVertexIndices,
                                            std::size_t numSurfaces) {
    // Going through zero discards the old surfaces, so none keeps its former vertices or rest
    // pose.
    initializeNumSurfaces(0);
    initializeNumSurfaces(numSurfaces);
    std::uint32_t vertexOffset = 0;
    bool ok = true;
    for (std::size_t i = 0; i < numSurfaces; ++i) {
        std::size_t corners = 0;
        for (std::size_t f = 0; f < facesPerSurface[i]; ++f) corners += faceSizes[f];
        // vertexOffset is the number of vertices in the surfaces before this one. If the first
        // surface has 4 vertices, the indices 4 to 7 of the second become 0 to 3. As the caller's
        // array is changed, it can't be passed a second time as it is.
        for (std::size_t k = 0; k < corners; ++k) faceVertexIndices[k] -= vertexOffset;
        // The call stands left of && so that the remaining surfaces are still built after one has
        // been refused.
        ok = resetSurfaceTopo(i, faceSizes, faceVertexIndices, facesPerSurface[i]) && ok;
        // The count comes from the topology just built, so the surfaces have to be handled in
        // order.
        vertexOffset += static_cast<std::uint32_t>(BaseVertexCount(m_surfaces[i]->subd));
        faceSizes += facesPerSurface[i];
        faceVertexIndices += corners;
    }
    return ok;
}

// Needs a valid index, unlike numBonesForClump, which answers 0 for one out of range.
std::size_t SurfaceController::getSurfaceNumVertices(std::size_t i) const {
    return BaseVertexCount(m_surfaces[i]->subd);
}

std::size_t SurfaceController::numBonesForClump(std::size_t i) const {
    return i < m_surfaces.size() ? BoneCount(m_surfaces[i]->subd) : 0;
}

void SurfaceController::updateSurfaceVertices(std::size_t i, const float* points, std::size_t stride,
                                              const YMavoAffineMatrix<float>* xform) {
    SetVertices(m_surfaces[i]->subd, points, stride, xform);
}

void SurfaceController::updateSurfaceVertices(std::size_t i, const double* points, std::size_t stride,
                                              const YMavoAffineMatrix<double>* xform) {
    SetVertices(m_surfaces[i]->subd, points, stride, xform);
}

// Points of all surfaces follow one another in one array. The stride counts values, not bytes:
// after a surface of 8 vertices at stride 3, the pointer moves on by 24 floats. A surface without
// faces uses up no points.
void SurfaceController::updateAllControlCVs(const float* points, std::size_t stride,
                                            const YMavoAffineMatrix<float>* xform) {
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        updateSurfaceVertices(i, points, stride, xform);
        points += getSurfaceNumVertices(i) * stride;
    }
}

void SurfaceController::updateAllControlCVs(const double* points, std::size_t stride,
                                            const YMavoAffineMatrix<double>* xform) {
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        updateSurfaceVertices(i, points, stride, xform);
        points += getSurfaceNumVertices(i) * stride;
    }
}

const Yvec3<float>* SurfaceController::getBindPoseControlCVs(std::size_t i, std::size_t* count) const {
    const SurfaceData* s = i < m_surfaces.size() ? m_surfaces[i].get() : nullptr;
    const std::size_t b = s ? BoneCount(s->subd) : 0, v = s ? BaseVertexCount(s->subd) : 0;
    // The rest pose only counts if its size still fits the topology. After a change that alters
    // the number of points the answer is null with a count of 0, until the rest pose is rebuilt.
    const bool valid = s && s->restPose.size() == b + v;
    if (count) *count = valid ? v : 0;
    return valid ? s->restPose.data() + b : nullptr;
}

const Yvec3<float>* SurfaceController::getCurrentControlCVs(std::size_t i, std::size_t* count) const {
    const SurfaceData* s = i < m_surfaces.size() ? m_surfaces[i].get() : nullptr;
    const bool valid = s && s->subd.hasPositions();
    if (count) *count = valid ? BaseVertexCount(s->subd) : 0;
    return valid ? s->subd.vh0() : nullptr;
}

const std::uint32_t* SurfaceController::getFaceIndices(std::size_t i,
                                                       std::vector<std::uint32_t>* faceSizes) const {
    // Cleared before the index check, so an index out of range returns null together with an empty
    // list.
    if (faceSizes) faceSizes->clear();
    if (i >= m_surfaces.size()) return nullptr;
    const YMavoSubd& subd = m_surfaces[i]->subd;
    if (faceSizes)
        for (std::uint32_t f = 0; f < subd.numFaces(); ++f) faceSizes->push_back(subd.faceCornerCount(f));
    return subd.faceVertices.data();
}

// ---- Rest pose, weights and bones ----

void SurfaceController::updateRestPoseFromCurrentPose(const YMavoFur* fur) {
    // Without a fur the points are taken as they are, which suits deserializeBindings, where they
    // are already in fur space.
    const YMavoAffineMatrix<float> m =
        fur ? getBonesLocalToFurMtx(*fur) : YMavoAffineMatrix<float>::identity();
    for (const std::unique_ptr<SurfaceData>& sp : m_surfaces) {
        SurfaceData& s = *sp;
        const YMavoSubd& subd = s.subd;
        const std::size_t b = BoneCount(subd), v = BaseVertexCount(subd);
        // A surface that can't be posed gets an empty rest pose and b + 1 zero offsets, which
        // means no neighbours for any of its bones.
        if (!subd.hasPositions() || b == 0) {
            s.restPose.clear();
            s.boneNgbOffsets.assign(b + 1, 0);
            s.boneNgbs.clear();
            continue;
        }
        s.restPose.resize(b + v);
        // Points are held relative to localOrigin, so it is added back before the transform. The
        // level-1 points come first because updateBones passes the start of restPose as the bones'
        // rest positions.
        for (std::size_t k = 0; k < b; ++k) s.restPose[k] = ApplyAffine(m, subd.vl1()[k] + subd.localOrigin);
        for (std::size_t k = 0; k < v; ++k)
            s.restPose[b + k] = ApplyAffine(m, subd.vh0()[k] + subd.localOrigin);
        // Each face corner owns one level-1 quad and so contributes four edges. A single
        // four-sided face gives 16 keys for a grid of 9 points with 12 distinct edges; the repeats
        // come from neighbouring quads and are removed by the sort below.
        std::vector<std::uint64_t> keys(4 * std::size_t(subd.numCorners()), 0);
        const long numFaces = static_cast<long>(subd.numFaces());
#pragma omp parallel for schedule(static) if (numFaces >= YMavoSkinningDetail::kParallelItems)
        for (long f = 0; f < numFaces; ++f) {
            const std::uint32_t o = subd.faceFirstCorner(static_cast<std::uint32_t>(f));
            for (std::uint32_t k = 0, n = subd.faceCornerCount(static_cast<std::uint32_t>(f)); k < n; ++k) {
                std::uint32_t q[4];
                subd.getF1Indices(q, static_cast<std::uint32_t>(f), k);
                // Each face writes only to the range that starts at its first corner, so the
                // threads never share an entry.
                std::uint64_t* out = keys.data() + 4 * (std::size_t(o) + k);
                for (int e = 0; e < 4; ++e) out[e] = EdgeKey(q[e], q[(e + 1) % 4]);
            }
        }
        SortUniqueEdges(keys);
        ComputeBoneNgbs(s.boneNgbOffsets, s.boneNgbs, b, keys);
    }
}

// Expects one strand count per surface, with the strands stored surface after surface. A strand
// vertex for which no surface point is found ends up with no influences.
void SurfaceController::computeSkinningWeights(const std::uint32_t* strandsPerClump) {
    const std::size_t numSurfaces = m_surfaces.size();
    const std::size_t numStrands = m_controlledStrands.size();
    const std::size_t n = verticesPerStrand();
    clearInfluences();
    // The search runs over each surface in its rest pose, the space of the bind-pose strands,
    // both when binding and when restoring.
    std::vector<std::unique_ptr<YMavoSubd>> rest(numSurfaces);
    std::vector<std::unique_ptr<YMavoSubdPartition>> partitions(numSurfaces);
    std::vector<std::uint32_t> surfaceOf(numStrands);
    std::vector<std::size_t> firstBone(numSurfaces);
    for (std::size_t j = 0, s = 0, bone = 0; j < numSurfaces; ++j) {
        // Counted before any continue, because surfaces without strands or without a usable rest
        // pose still own bones. updateBones lays out its bones by the same running sum.
        firstBone[j] = bone;
        bone += numBonesForClump(j);
        const std::size_t end = std::min<std::size_t>(numStrands, s + strandsPerClump[j]);
        if (end == s) continue;
        for (; s < end; ++s) surfaceOf[s] = static_cast<std::uint32_t>(j);
        const SurfaceData& data = *m_surfaces[j];
        const std::size_t b = BoneCount(data.subd), v = BaseVertexCount(data.subd);
        // Without a partition, the strands of this surface are skipped by the search below.
        if (data.restPose.size() != b + v || v == 0) continue;
        // A copy takes the rest vertices, so the surface's own current vertices stay untouched.
        // The rest vertices start after the b level-1 points. The partition refers to this copy,
        // so both are kept until the search is over.
        rest[j].reset(new YMavoSubd(data.subd));
        rest[j]->updateVertices(data.restPose[b].data(), 3, static_cast<const float*>(nullptr));
        partitions[j].reset(new YMavoSubdPartition(*rest[j]));
    }
    const long surfaces = static_cast<long>(numSurfaces);
#pragma omp parallel for schedule(static) if (surfaces >= 2)
    for (long j = 0; j < surfaces; ++j)
        if (partitions[j]) partitions[j]->update();
    const std::size_t numVertices = numStrands * n;
    std::vector<Influence> slots(4 * numVertices);
    std::vector<std::uint8_t> used(numVertices, 0);
    const long count = static_cast<long>(numStrands);
#pragma omp parallel for schedule(static) if (count >= YMavoSkinningDetail::kParallelSearches)
    for (long s = 0; s < count; ++s) {
        const std::uint32_t j = surfaceOf[s];
        const YMavoSubdPartition* partition = partitions[j].get();
        if (!partition) continue;
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t g = static_cast<std::size_t>(s) * n + k;
            Yvec3<float> point;
            std::uint32_t face = 0, corner = 0;
            Yvec2<float> uv(0.0f, 0.0f);
            if (!partition->nearestPoint(point, face, corner, uv, m_bindPoseStrandCVs[g])) continue;
            std::uint32_t q[4];
            rest[j]->getF1Indices(q, face, corner);
            const float u = uv.x, t = uv.y;
            const std::uint32_t base = static_cast<std::uint32_t>(firstBone[j]);
            Influence* out = slots.data() + 4 * g;
            // Bilinear weights, with q[0] at (0, 0), q[1] at (1, 0), q[2] at (1, 1) and q[3] at
            // (0, 1). For u = 0.25 and t = 0.5 they are 0.375, 0.125, 0.125 and 0.375, which add
            // up to 1. All four are stored, even those that are zero.
            out[0] = Influence(base + q[0], (1.0f - u) * (1.0f - t));
            out[1] = Influence(base + q[1], u * (1.0f - t));
            out[2] = Influence(base + q[2], u * t);
            out[3] = Influence(base + q[3], (1.0f - u) * t);
            used[g] = 4;
        }
    }
    setInfluencesFromSlots(slots, used, 4);
}

// Vertices are checked on all surfaces before anything changes. The rest pose has to be frozen
// before the weights, which are searched on it.
bool SurfaceController::updateBindings(YMavoFur& fur) {
    for (std::size_t i = 0; i < m_surfaces.size(); ++i)
        if (!m_surfaces[i]->subd.hasPositions()) {
            yMavoMsg << yMavoError << "YMavoSkinning::SurfaceController::updateBindings() - surface " << i
                     << " has no vertices" << std::endl;
            return false;
        }
    updateRestPoseFromCurrentPose(&fur);
    std::vector<std::uint32_t> strandsPerClump;
    if (!initControlledStrandsFromClumps(strandsPerClump, m_surfaces.size(), fur)) return false;
    computeSkinningWeights(strandsPerClump.data());
    // Bones fitted for the former binding don't belong to the new weights.
    m_bones.clear();
    return true;
}

bool SurfaceController::updateBones(const YMavoFur& fur, float scale) {
    if (!m_bound) return false;
    // All surfaces are checked before m_bones is touched, so a mismatch leaves the bones of the
    // last successful update in place.
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        const SurfaceData& s = *m_surfaces[i];
        const std::size_t b = BoneCount(s.subd);
        // The topology or vertices changed since binding: the fit has nothing consistent to read.
        if (b != 0 && (!s.subd.hasPositions() || s.restPose.size() != b + BaseVertexCount(s.subd) ||
                       s.boneNgbOffsets.size() != b + 1)) {
            yMavoMsg << yMavoError << "YMavoSkinning::SurfaceController::updateBones() - surface " << i
                     << " no longer matches its rest pose" << std::endl;
            return false;
        }
    }
    m_bones.resize(totalNumBones());
    std::size_t base = 0;
    std::vector<Yvec3<float>> current;
    for (const std::unique_ptr<SurfaceData>& sp : m_surfaces) {
        const SurfaceData& s = *sp;
        const std::size_t b = BoneCount(s.subd);
        if (b == 0) continue;
        current.resize(b);
        // Current points stay in local space while the rest points are in fur space. The fit
        // therefore leads from fur space to local space, and transformBonesLocalToFur completes
        // the way back once all surfaces are done.
        for (std::size_t k = 0; k < b; ++k) current[k] = s.subd.vl1()[k] + s.subd.localOrigin;
        EstimateBoneXFormsFromPose(m_bones.data() + base, s.restPose.data(), current.data(), b,
                                   s.boneNgbOffsets.data(), s.boneNgbs.data(), scale);
        base += b;
    }
    transformBonesLocalToFur(fur);
    return true;
}

// ---- Bindings buffer ----

std::size_t SurfaceController::serializedBindingsBufferSize() const {
    // Counted in words and must match serializeBindings exactly. The 4 are the tag, the zero word
    // and the surface count written twice; m_surfaces.size() stands for the strand counts at the
    // end. A surface of one four-sided face adds 2 + 1 + 4 + 12 = 19.
    std::size_t size = 4 + m_surfaces.size() + serializedStrandsInfoBufferSize();
    for (const std::unique_ptr<SurfaceData>& s : m_surfaces)
        size += 2 + s->subd.numFaces() + (s->subd.numFaces() ? s->subd.numCorners() : 0) +
                3 * BaseVertexCount(s->subd);
    return size;
}

// The caller provides at least serializedBindingsBufferSize() words, and cursor ends up behind the
// last one written. The order of the words is a format shared with deserializeBindings, so both
// must change together.
void SurfaceController::serializeBindings(std::uint32_t*& cursor) const {
    using YMavoSkinningDetail::PutReal;
    using YMavoSkinningDetail::PutWord;
    PutWord(cursor, kSurfTag);
    PutWord(cursor, 0);
    PutWord(cursor, static_cast<std::uint32_t>(m_surfaces.size()));
    for (std::size_t i = 0; i < m_surfaces.size(); ++i) {
        const YMavoSubd& subd = m_surfaces[i]->subd;
        // A surface without faces writes two zeros and nothing more, whatever its corner table
        // holds.
        const std::uint32_t f = subd.numFaces(), corners = f ? subd.numCorners() : 0;
        PutWord(cursor, f);
        PutWord(cursor, corners);
        for (std::uint32_t k = 0; k < f; ++k) PutWord(cursor, subd.faceCornerCount(k));
        for (std::uint32_t k = 0; k < corners; ++k) PutWord(cursor, subd.faceVertices[k]);
        std::size_t v = 0;
        const Yvec3<float>* rest = getBindPoseControlCVs(i, &v);
        const std::size_t numVertices = BaseVertexCount(subd);
        // Never bound: the current vertices stand in for the rest pose.
        if (!rest) rest = subd.hasPositions() ? subd.vh0() : nullptr;
        for (std::size_t k = 0; k < numVertices; ++k)
            for (int a = 0; a < 3; ++a) PutReal(cursor, rest ? rest[k][a] : 0.0f);
    }
    serializeStrandsInfo(cursor);
    PutWord(cursor, static_cast<std::uint32_t>(m_surfaces.size()));
    std::vector<std::uint32_t> counts(m_surfaces.size());
    getNumStrandsPerClump(counts.data());
    for (std::uint32_t c : counts) PutWord(cursor, c);
}

bool SurfaceController::deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) {
    static const char* who = "YMavoSkinning::SurfaceController::deserializeBindings()";
    // Everything is read into locals first, and the members are replaced only after the last word
    // has been accepted.
    YMavoSkinningDetail::WordReader in(cursor, numWords);
    std::uint32_t numSurfaces = 0;
    readBindingsHeader(in, kSurfTag, "surface binding", numSurfaces);
    // Each surface takes at least its two counts and its strand count at the end.
    in.need(3 * std::uint64_t(numSurfaces), "the surfaces");
    std::vector<std::unique_ptr<SurfaceData>> surfaces;
    std::vector<std::uint32_t> sizes, indices;
    std::vector<float> points;
    for (std::uint32_t i = 0; i < numSurfaces && in.ok(); ++i) {
        std::uint32_t f = 0, corners = 0;
        in.word(f, "a face count");
        in.word(corners, "a face-vertex count");
        // Checked before the vectors are resized, so a count larger than the remaining buffer
        // causes no allocation. The sum is formed in 64 bits and can't wrap.
        if (!in.need(std::uint64_t(f) + corners, "the faces")) break;
        sizes.resize(f);
        indices.resize(corners);
        in.words(sizes.data(), f, "the face sizes");
        in.words(indices.data(), corners, "the face vertices");
        // Also 64 bits wide, so that large face sizes can't wrap around to a matching total.
        std::uint64_t sum = 0;
        for (std::uint32_t k = 0; k < f; ++k) {
            if (sizes[k] < YMavoSubd::MinFaceCorners || sizes[k] > YMavoSubd::MaxFaceCorners)
                in.fail("a face has a corner count out of range");
            sum += sizes[k];
        }
        if (in.ok() && sum != corners) in.fail("the face sizes do not add up to the face vertices");
        if (in.ok() && f >= YMavoSubd::MaxFaces) in.fail("too many faces");
        for (std::uint32_t k = 0; k < corners && in.ok(); ++k)
            if (indices[k] >= YMavoSubd::MaxVertices) in.fail("a face vertex is out of range");
        if (!in.ok()) break;
        // Added even when it has no faces, because surface i must stay paired with clump i.
        surfaces.emplace_back(new SurfaceData);
        YMavoSubd& subd = surfaces.back()->subd;
        if (f == 0) continue;
        if (!subd.rebuildTopology(sizes.data(), indices.data(), f)) {
            in.fail("the surface topology is refused");
            break;
        }
        // The buffer holds no vertex count. It follows from the topology, which is why that is
        // rebuilt before the rest vertices are read.
        const std::size_t v = BaseVertexCount(subd);
        if (!in.need(3 * std::uint64_t(v), "the rest vertices")) break;
        points.resize(3 * v);
        if (!in.reals(points.data(), 3 * v, "the rest vertices")) break;
        // The rest vertices are set as current ones for now; updateRestPoseFromCurrentPose then
        // turns them into the rest pose below.
        subd.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    }
    std::vector<std::uint32_t> strands, strandsPerClump;
    std::vector<Yvec3<float>> bindPose;
    if (!readBindingsTail(in, numSurfaces, strands, bindPose, strandsPerClump)) return refuseBuffer(in, who);
    // From here on nothing is refused. The strands have to be in place before the weights, which
    // are computed per bind-pose strand vertex, and the rest pose has to be there for the search.
    m_surfaces.swap(surfaces);
    acceptStrandsInfo(strands, bindPose);
    updateRestPoseFromCurrentPose(nullptr);
    computeSkinningWeights(strandsPerClump.data());
    m_bones.clear();
    m_bound = true;
    // The caller's cursor moves only on success, to the position behind this binding.
    cursor = in.position();
    return true;
}

}  // namespace YMavoSkinning
