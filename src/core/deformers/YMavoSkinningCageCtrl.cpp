/*
 * Keeps a set of triangle cages and turns their movement into bones for the strands bound to them.
 * Topology comes first, since it sets how many points each cage reads; points then go into the
 * current pose, and binding maps that pose into the rest pose, derives skeleton, node weights and
 * neighbours from it, and has the influences computed. Per pose, updateBones compares rest and
 * current points and writes the bones cage by cage, vertex bones before skeleton bones, the
 * numbering that the influences use. The bindings buffer leaves out node weights and neighbours,
 * and loading rebuilds them.
 */
#include "YMavoSkinningCageCtrl.h"

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "detail/YMavoSkinningWords.h"
#include "skeleton/YMeshSkeleton.h"

namespace YMavoSkinning {

namespace {

const std::uint32_t kCageTag = YMavoSkinningDetail::TagWord("Cage");
constexpr std::uint32_t kNoEdge = 0xFFFFFFFFu;

// Reads exactly out.size() points, so the cage's vertex count must be set before and the caller's
// array must reach that far. The stride counts values of T, not bytes. The transform runs in T and
// only its result is narrowed to float, so with double input a large offset that the matrix
// removes does not cost precision.
template <class T>
void ReadCagePoints(std::vector<Yvec3<float>>& out, const T* points, std::size_t stride,
                    const YMavoAffineMatrix<T>* xform) {
    for (std::size_t k = 0; k < out.size(); ++k) {
        const T* p = points + k * stride;
        const Yvec3<T> v(p[0], p[1], p[2]);
        out[k] = Yvec3<float>(xform ? ApplyAffine(*xform, v) : v);
    }
}

// The rest pose from the current pose mapped by m, then skeleton, weights and neighbours. False
// when a triangle names a vertex the cage does not have.
bool RebuildCage(CageController::CageData& cage, bool recomputeSkeleton, const YMavoAffineMatrix<float>& m) {
    const std::size_t numVertices = cage.currentVertices.size();
    const std::size_t numTris = cage.triangles.size() / 3;
    // Checked before anything is indexed by a triangle corner. The rest pose is emptied on failure
    // because its size is what updateBones and computeSkinningWeights compare with the vertex
    // count: a mismatch makes them refuse or pass over the cage.
    for (std::uint32_t v : cage.triangles)
        if (v >= numVertices) {
            cage.restVertices.clear();
            return false;
        }
    cage.restVertices.resize(numVertices);
    for (std::size_t k = 0; k < numVertices; ++k)
        cage.restVertices[k] = ApplyAffine(m, cage.currentVertices[k]);
    // Without this step the existing skeleton and projections stay as they are, and the code below
    // derives the node weights from them; deserializeBindings relies on that to keep the loaded
    // skeleton.
    if (recomputeSkeleton) {
        cage.vertexProjections.assign(numVertices, CageController::Projection(kNoEdge, 3.4028235e38f));
        cage.skeletonVertices.clear();
        cage.skeletonEdges.clear();
        if (numTris != 0) {
            std::vector<std::uint32_t> nodes(numVertices);
            std::vector<Yvec3<float>> contracted(numVertices);
            // The skeleton comes from the rest pose, in the space of the bind-pose strands.
            YMavoMesh::ComputeSkeleton(cage.skeletonVertices, cage.skeletonEdges, 20,
                                       cage.restVertices.data(), numVertices, cage.triangles.data(), numTris,
                                       false, nodes.data(), contracted.data());
            std::vector<YMavoMesh::SkeletonAttachment> attachments(numVertices, {kNoEdge, 3.4028235e38f});
            std::vector<std::uint32_t> offsets, edgeList;
            YMavoMesh::BuildSkeletonGraph(offsets, edgeList, cage.skeletonVertices, cage.skeletonEdges,
                                          attachments.data(), nodes.data(), contracted.data(), numVertices);
            for (std::size_t k = 0; k < numVertices; ++k)
                cage.vertexProjections[k] = CageController::Projection(attachments[k].edge, attachments[k].t);
        }
    }
    // Skeleton weights: every vertex adds to the nodes of its edge by its parameter.
    const std::size_t numNodes = cage.skeletonVertices.size();
    const std::size_t numEdges = cage.skeletonEdges.size() / 2;
    // Visits the one or two nodes a vertex adds to: t = 0.25 gives 0.75 to the edge's first node
    // and 0.25 to its second, while t = 0 or t = 1 reaches one node only. It runs twice below,
    // once to count and once to fill, and both passes must visit the same pairs for the offsets to
    // fit.
    auto forEachAttachment = [&](auto&& fn) {
        for (std::size_t i = 0; i < cage.vertexProjections.size() && i < numVertices; ++i) {
            const auto [e, t] = cage.vertexProjections[i];
            if (e >= numEdges) continue;
            if (t < 1.0f) fn(cage.skeletonEdges[2 * e], static_cast<std::uint32_t>(i), 1.0f - t);
            if (t > 0.0f) fn(cage.skeletonEdges[2 * e + 1], static_cast<std::uint32_t>(i), t);
        }
    };
    // Counts go in one place to the right, so the running sum turns them into start offsets: nodes
    // with 2, 0 and 3 entries give 0, 2, 2, 5. The list of node k is then [offset k, offset k +
    // 1), and the last value is the total.
    cage.skeletonWeightOffsets.assign(numNodes + 1, 0);
    forEachAttachment(
        [&](std::uint32_t node, std::uint32_t, float) { ++cage.skeletonWeightOffsets[node + 1]; });
    for (std::size_t k = 0; k < numNodes; ++k)
        cage.skeletonWeightOffsets[k + 1] += cage.skeletonWeightOffsets[k];
    cage.skeletonWeights.resize(cage.skeletonWeightOffsets[numNodes]);
    std::vector<std::uint32_t> fill(cage.skeletonWeightOffsets.begin(), cage.skeletonWeightOffsets.end() - 1);
    forEachAttachment([&](std::uint32_t node, std::uint32_t vertex, float w) {
        cage.skeletonWeights[fill[node]++] = CageController::NodeWeight(vertex, w);
    });
    // Scales each node's weights to sum to 1: 0.75, 0.25 and 0.5 become 0.5, 0.167 and 0.333.
    // Entries are stored only when positive, so a node that has some gets a sum above zero; a node
    // without entries is skipped to avoid a division by zero.
    for (std::size_t k = 0; k < numNodes; ++k) {
        const std::uint32_t first = cage.skeletonWeightOffsets[k], end = cage.skeletonWeightOffsets[k + 1];
        if (first == end) continue;
        double sum = 0.0;
        for (std::uint32_t i = first; i < end; ++i) sum += cage.skeletonWeights[i].second;
        const float inv = static_cast<float>(1.0 / sum);
        for (std::uint32_t i = first; i < end; ++i) cage.skeletonWeights[i].second *= inv;
    }
    // One-ring neighbours from the triangle edges.
    std::vector<std::uint64_t> keys(3 * numTris);
    const long tris = static_cast<long>(numTris);
    const std::uint32_t* t = cage.triangles.data();
#pragma omp parallel for schedule(static) if (tris >= YMavoSkinningDetail::kParallelItems)
    for (long k = 0; k < tris; ++k) {
        keys[3 * k] = EdgeKey(t[3 * k], t[3 * k + 1]);
        keys[3 * k + 1] = EdgeKey(t[3 * k + 1], t[3 * k + 2]);
        keys[3 * k + 2] = EdgeKey(t[3 * k], t[3 * k + 2]);
    }
    SortUniqueEdges(keys);
    ComputeBoneNgbs(cage.vertexNgbOffsets, cage.vertexNgbs, numVertices, keys);
    return true;
}

}  // namespace

CageController::CageController() = default;

CageController::~CageController() = default;

// ---- Layout and vertices ----

void CageController::initializeNumCages(std::size_t n) {
    const std::size_t old = m_cages.size();
    m_cages.resize(n);
    // resize leaves null pointers in the new slots, and the other methods dereference every slot
    // below the cage count without a check. Cages kept by the resize hold on to their data.
    for (std::size_t i = old; i < n; ++i) m_cages[i].reset(new CageData);
}

void CageController::resetCageTopo(std::size_t cage, const std::uint32_t* tris, std::size_t numTris) {
    if (cage >= m_cages.size()) return;
    CageData& c = *m_cages[cage];
    c.triangles.assign(tris, tris + 3 * numTris);
    // The count follows from the highest index used, so triangles 0 1 2 and 2 1 3 give 4 vertices
    // and an empty list gives none. Rest pose, skeleton and neighbours still describe the old
    // topology until the next rebuild.
    const std::size_t count =
        numTris ? std::size_t(*std::max_element(c.triangles.begin(), c.triangles.end())) + 1 : 0;
    c.currentVertices.resize(count, Yvec3<float>(0.0f, 0.0f, 0.0f));
}

// If the first cage's highest index is 3, it has 4 vertices, and indices 4 to 7 in the second cage
// become 0 to 3. This needs the cages' index ranges to follow each other without gaps, since the
// offset grows by highest index + 1. A cage without triangles takes up no indices.
void CageController::resetPackedCages(const std::size_t* trisPerCage, std::uint32_t* tris,
                                      std::size_t numCages) {
    initializeNumCages(0);
    initializeNumCages(numCages);
    std::uint32_t offset = 0;
    for (std::size_t c = 0; c < numCages; ++c) {
        const std::size_t n = 3 * trisPerCage[c];
        for (std::size_t k = 0; k < n; ++k) tris[k] -= offset;
        resetCageTopo(c, tris, trisPerCage[c]);
        offset += static_cast<std::uint32_t>(getCageNumVertices(c));
        tris += n;
    }
}

std::size_t CageController::getCageNumVertices(std::size_t cage) const {
    return cage < m_cages.size() ? m_cages[cage]->currentVertices.size() : 0;
}

// This is the distance between the first bones of two neighbouring cages, so updateBones and
// computeSkinningWeights must both use it to agree on bone numbers. For 8 vertices and 3 skeleton
// nodes it is 11: vertex bones 0 to 7, node bones 8 to 10.
std::size_t CageController::numBonesForClump(std::size_t cage) const {
    if (cage >= m_cages.size()) return 0;
    return m_cages[cage]->currentVertices.size() + m_cages[cage]->skeletonVertices.size();
}

void CageController::updateCageVertices(std::size_t cage, const float* points, std::size_t stride,
                                        const YMavoAffineMatrix<float>* xform) {
    if (cage < m_cages.size()) ReadCagePoints(m_cages[cage]->currentVertices, points, stride, xform);
}

void CageController::updateCageVertices(std::size_t cage, const double* points, std::size_t stride,
                                        const YMavoAffineMatrix<double>* xform) {
    if (cage < m_cages.size()) ReadCagePoints(m_cages[cage]->currentVertices, points, stride, xform);
}

void CageController::updateAllControlCVs(const float* points, std::size_t stride,
                                         const YMavoAffineMatrix<float>* xform) {
    for (std::size_t c = 0; c < m_cages.size(); ++c) {
        updateCageVertices(c, points, stride, xform);
        points += getCageNumVertices(c) * stride;
    }
}

void CageController::updateAllControlCVs(const double* points, std::size_t stride,
                                         const YMavoAffineMatrix<double>* xform) {
    for (std::size_t c = 0; c < m_cages.size(); ++c) {
        updateCageVertices(c, points, stride, xform);
        points += getCageNumVertices(c) * stride;
    }
}

const Yvec3<float>* CageController::getBindPoseControlCVs(std::size_t cage, std::size_t* count) const {
    const bool in = cage < m_cages.size();
    if (count) *count = in ? m_cages[cage]->restVertices.size() : 0;
    return in ? m_cages[cage]->restVertices.data() : nullptr;
}

const Yvec3<float>* CageController::getCurrentControlCVs(std::size_t cage, std::size_t* count) const {
    const bool in = cage < m_cages.size();
    if (count) *count = in ? m_cages[cage]->currentVertices.size() : 0;
    return in ? m_cages[cage]->currentVertices.data() : nullptr;
}

const std::uint32_t* CageController::getFaceIndices(std::size_t cage,
                                                    std::vector<std::uint32_t>* faceCounts) const {
    if (faceCounts) faceCounts->clear();
    if (cage >= m_cages.size()) return nullptr;
    if (faceCounts) faceCounts->assign(m_cages[cage]->triangles.size() / 3, 3);
    return m_cages[cage]->triangles.data();
}

// ---- Rest pose, binding and bones ----

bool CageController::updateRestPoseFromCurrentPose(bool recomputeSkeleton) {
    const YMavoAffineMatrix<float> identity = YMavoAffineMatrix<float>::identity();
    const long numCages = static_cast<long>(m_cages.size());
    bool ok = true;
#pragma omp parallel for schedule(static) reduction(&& : ok) if (numCages >= 2)
    // RebuildCage stands left of &&, so it runs for every cage even after one has failed. Each
    // call changes only its own cage, which is what allows the parallel loop.
    for (long c = 0; c < numCages; ++c) ok = RebuildCage(*m_cages[c], recomputeSkeleton, identity) && ok;
    return ok;
}

bool CageController::updateBindings(YMavoFur& fur) {
    // The rest pose is captured in fur space, where the bind-pose strands are, so that the
    // weights, the skeleton and the bone fit all see the strands and the cage in one space.
    const YMavoAffineMatrix<float> m = getBonesLocalToFurMtx(fur);
    const long numCages = static_cast<long>(m_cages.size());
    bool ok = true;
#pragma omp parallel for schedule(static) reduction(&& : ok) if (numCages >= 2)
    for (long c = 0; c < numCages; ++c) ok = RebuildCage(*m_cages[c], true, m) && ok;
    if (!ok) {
        yMavoMsg << yMavoError
                 << "YMavoSkinning::CageController::updateBindings() - a cage triangle names a vertex "
                 << "the cage does not have" << std::endl;
        return false;
    }
    std::vector<std::uint32_t> strandsPerCage;
    if (!initControlledStrandsFromClumps(strandsPerCage, m_cages.size(), fur)) return false;
    computeSkinningWeights(strandsPerCage.data());
    m_bones.clear();
    return true;
}

bool CageController::updateBones(const YMavoFur& fur, float scale) {
    if (!m_bound) return false;
    // All cages are checked before any bone is written, so a refusal here leaves the previous
    // bones untouched. A cage whose vertex count changed after binding fails this test. The offset
    // arrays need one entry more than there are vertices or nodes.
    for (std::size_t c = 0; c < m_cages.size(); ++c) {
        const CageData& cage = *m_cages[c];
        const std::size_t v = cage.currentVertices.size();
        if (cage.restVertices.size() != v || cage.vertexNgbOffsets.size() != v + 1 ||
            cage.skeletonWeightOffsets.size() != cage.skeletonVertices.size() + 1) {
            yMavoMsg << yMavoError << "YMavoSkinning::CageController::updateBones() - cage " << c << " has "
                     << v << " vertices, its rest pose " << cage.restVertices.size() << std::endl;
            return false;
        }
    }
    m_bones.resize(totalNumBones());
    std::size_t base = 0;
    for (const std::unique_ptr<CageData>& cp : m_cages) {
        const CageData& cage = *cp;
        const std::size_t v = cage.currentVertices.size();
        YMavoAffineMatrix<float>* bones = m_bones.data() + base;
        EstimateBoneXFormsFromPose(bones, cage.restVertices.data(), cage.currentVertices.data(), v,
                                   cage.vertexNgbOffsets.data(), cage.vertexNgbs.data(), scale);
        const long numNodes = static_cast<long>(cage.skeletonVertices.size());
#pragma omp parallel for schedule(static) if (numNodes >= YMavoSkinningDetail::kParallelItems)
        for (long k = 0; k < numNodes; ++k) {
            // Blends the 12 matrix values entry by entry from the vertex bones, which must
            // therefore be finished first. The loop reads bones below v and writes only at v + k,
            // so the iterations do not depend on each other.
            float sum[12] = {};
            for (std::uint32_t i = cage.skeletonWeightOffsets[k]; i < cage.skeletonWeightOffsets[k + 1];
                 ++i) {
                const float* b = bones[cage.skeletonWeights[i].first].data();
                const float w = cage.skeletonWeights[i].second;
                for (int e = 0; e < 12; ++e) sum[e] += w * b[e];
            }
            std::copy_n(sum, 12, bones[v + k].data());
        }
        // cp is a reference into m_cages, so its address minus the start of the array is the cage
        // index.
        base += numBonesForClump(static_cast<std::size_t>(&cp - m_cages.data()));
    }
    // updateBindings takes the rest points into fur space, but the current points stay as they
    // were given, so the bones need this last step.
    transformBonesLocalToFur(fur);
    return true;
}

// ---- Bindings buffer ----

std::size_t CageController::serializedBindingsBufferSize() const {
    // Counted in 32-bit words, and it must match serializeBindings word for word. The 4 stands for
    // the three header words and the cage count repeated before the strand counts, of which there
    // is one per cage. A cage with 4 triangles, 4 vertices, 1 skeleton edge and 2 nodes takes 4 +
    // 12 + 12 + 2 + 6 + 8 = 44 words.
    std::size_t size = serializedStrandsInfoBufferSize() + 4 + m_cages.size();
    for (const std::unique_ptr<CageData>& c : m_cages)
        size += 4 + c->triangles.size() + 3 * c->restVertices.size() + c->skeletonEdges.size() +
                3 * c->skeletonVertices.size() + 2 * c->restVertices.size();
    return size;
}

void CageController::serializeBindings(std::uint32_t*& cursor) const {
    using YMavoSkinningDetail::PutReal;
    using YMavoSkinningDetail::PutWord;
    PutWord(cursor, kCageTag);
    PutWord(cursor, 0);
    PutWord(cursor, static_cast<std::uint32_t>(m_cages.size()));
    for (const std::unique_ptr<CageData>& cp : m_cages) {
        const CageData& c = *cp;
        const std::size_t v = c.restVertices.size();
        PutWord(cursor, static_cast<std::uint32_t>(c.triangles.size() / 3));
        PutWord(cursor, static_cast<std::uint32_t>(v));
        for (std::uint32_t t : c.triangles) PutWord(cursor, t);
        for (const Yvec3<float>& p : c.restVertices)
            for (int a = 0; a < 3; ++a) PutReal(cursor, p[a]);
        PutWord(cursor, static_cast<std::uint32_t>(c.skeletonEdges.size() / 2));
        PutWord(cursor, static_cast<std::uint32_t>(c.skeletonVertices.size()));
        for (std::uint32_t e : c.skeletonEdges) PutWord(cursor, e);
        for (const Yvec3<float>& p : c.skeletonVertices)
            for (int a = 0; a < 3; ++a) PutReal(cursor, p[a]);
        for (std::size_t k = 0; k < v; ++k) {
            // A missing projection is written as no edge, so every vertex has its two words and
            // the reader can rely on the vertex count alone.
            const Projection p =
                k < c.vertexProjections.size() ? c.vertexProjections[k] : Projection(kNoEdge, 0.0f);
            PutWord(cursor, p.first);
            PutReal(cursor, p.second);
        }
    }
    serializeStrandsInfo(cursor);
    PutWord(cursor, static_cast<std::uint32_t>(m_cages.size()));
    std::vector<std::uint32_t> counts(m_cages.size());
    getNumStrandsPerClump(counts.data());
    for (std::uint32_t n : counts) PutWord(cursor, n);
}

bool CageController::deserializeBindings(const std::uint32_t*& cursor, std::size_t numWords) {
    static const char* who = "YMavoSkinning::CageController::deserializeBindings()";
    YMavoSkinningDetail::WordReader in(cursor, numWords);
    std::uint32_t numCages = 0;
    readBindingsHeader(in, kCageTag, "cage binding", numCages);
    // Every cage takes its four counts and its strand count at the end.
    in.need(5 * std::uint64_t(numCages), "the cages");
    // Everything is read into locals, and the controller changes only after the tail has been
    // accepted, so a refused buffer leaves the present cages in place.
    std::vector<std::unique_ptr<CageData>> cages;
    for (std::uint32_t i = 0; i < numCages && in.ok(); ++i) {
        std::unique_ptr<CageData> c(new CageData);
        std::uint32_t t = 0, v = 0, e = 0, s = 0;
        in.word(t, "a triangle count");
        in.word(v, "a vertex count");
        // The products are formed in 64 bits because 1431655766 triangles times 3 would wrap to 2
        // in 32 bits. The length is checked before the resize, so that a wrong count is caught
        // before memory is requested for it.
        if (!in.need(3 * std::uint64_t(t) + 3 * std::uint64_t(v), "a cage")) break;
        c->triangles.resize(3 * std::size_t(t));
        in.words(c->triangles.data(), 3 * std::uint64_t(t), "the triangles");
        for (std::uint32_t k : c->triangles)
            if (k >= v) {
                in.fail("a triangle names a vertex the cage does not have");
                break;
            }
        // The stored rest pose goes into the current pose, because the rebuild further down makes
        // the rest pose from it with the identity matrix. Until new points arrive the cage thus
        // stands in its rest pose.
        c->currentVertices.resize(v);
        in.reals(reinterpret_cast<float*>(c->currentVertices.data()), 3 * std::uint64_t(v),
                 "the rest vertices");
        in.word(e, "a skeleton edge count");
        in.word(s, "a skeleton vertex count");
        if (!in.need(2 * std::uint64_t(e) + 3 * std::uint64_t(s) + 2 * std::uint64_t(v), "a skeleton")) break;
        c->skeletonEdges.resize(2 * std::size_t(e));
        in.words(c->skeletonEdges.data(), 2 * std::uint64_t(e), "the skeleton edges");
        for (std::uint32_t k : c->skeletonEdges)
            if (k >= s) {
                in.fail("a skeleton edge names a node the skeleton does not have");
                break;
            }
        c->skeletonVertices.resize(s);
        in.reals(reinterpret_cast<float*>(c->skeletonVertices.data()), 3 * std::uint64_t(s), "the skeleton");
        c->vertexProjections.resize(v);
        for (std::uint32_t k = 0; k < v && in.ok(); ++k) {
            std::uint32_t edge = 0;
            float param = 0.0f;
            in.word(edge, "the projections");
            in.reals(&param, 1, "the projections");
            if (edge != kNoEdge && edge >= e)
                in.fail("a projection names an edge the skeleton does not have");
            c->vertexProjections[k] = Projection(edge, param);
        }
        cages.push_back(std::move(c));
    }
    std::vector<std::uint32_t> strands, strandsPerCage;
    std::vector<Yvec3<float>> bindPose;
    if (!readBindingsTail(in, numCages, strands, bindPose, strandsPerCage)) return refuseBuffer(in, who);
    m_cages.swap(cages);
    acceptStrandsInfo(strands, bindPose);
    // Order matters: cages and strands must be in place first, the rebuild then recreates node
    // weights and neighbours, and the influences are computed from the result. The triangle
    // indices were checked during reading, so the return value tells nothing new here.
    updateRestPoseFromCurrentPose(false);
    computeSkinningWeights(strandsPerCage.data());
    m_bones.clear();
    m_bound = true;
    cursor = in.position();
    return true;
}

}  // namespace YMavoSkinning
