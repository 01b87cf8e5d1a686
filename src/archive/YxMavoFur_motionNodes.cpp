// The connected nodes in a motion pose of the render fur: skinning controllers, intersector cuts
// and the debris strands with the data captured of them at every sample.
#include <algorithm>
#include <cmath>

#include "YBuffer.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "YxMavoFur.h"

namespace {

// The control points of all a controller's primitives: what its update reads from one array.
std::size_t numControlPoints(const YMavoSkinning::ControllerInterface& controller) {
    // Sums the point counts of the bound primitives, so two primitives of 4 and 6 points give 10.
    // With no primitives the total is 0, and a non-empty list of any length then passes the size
    // test in motion_updateSkinningNode().
    std::size_t total = 0;
    for (std::size_t p = 0, n = controller.getNumGuidePrims(); p < n; ++p) {
        std::size_t count = 0;
        controller.getBindPoseControlCVs(p, &count);
        total += count;
    }
    return total;
}

}  // namespace

// Gathers the strand indices whose data step 9 records. A list that already has entries is kept,
// so later poses do not gather again. Negative indices and those past the strand count are dropped
// here.
void YxMavoFur::buildMotionPose_step1_identifyDebrisStrands() {
    if (!m_debrisStrandIndices.empty() || !furShowDebrisInPRMan) return;
    const std::size_t n = fur().numStrands();
    // A negative node count becomes 0 before the cast; cast directly, it would turn into a huge
    // unsigned number and the limit would be lost.
    const std::size_t nodes = std::min(debrisData.size(), static_cast<std::size_t>(std::max(0, numDebrisNodes)));
    for (std::size_t k = 0; k < nodes; ++k)
        for (int s : debrisData[k].strandIndices)
            if (s >= 0 && static_cast<std::size_t>(s) < n) m_debrisStrandIndices.insert(static_cast<std::uint64_t>(s));
}

// Brings one controller to the values recorded for the sample nearest to the current pose time.
// Each list is tested against its own length, so a record that lacks an entry leaves that setting
// of the controller unchanged. The result is true even when nothing was applied.
bool YxMavoFur::motion_updateSkinningNode(YMavoSkinning::ControllerInterface& controller, unsigned long nodeIndex) {
    if ((motionMode != 1 && motionMode != 2) || nodeIndex >= skinningData.size()) return true;
    const SkinningData& r = skinningData[nodeIndex];
    // Controllers live on in m_skinningControllers between samples, so the bindings are read only
    // while the controller is still unbound.
    if (!controller.isBound() && !r.bindings.empty()) {
        const std::uint32_t* cursor = r.bindings.data();
        controller.deserializeBindings(cursor, r.bindings.size());
    }
    if (!controller.isBound()) return true;
    const long long nearest = nearestMotionSampleIndexAtTime(m_currentPoseTime);
    if (nearest < 0) return true;
    const std::size_t i = static_cast<std::size_t>(nearest);
    if (i < r.envelopes.size()) controller.setEnvelope(r.envelopes[i]);
    // One call sets both parameters, so both lists must reach this sample.
    if (i < r.clingPower.size() && i < r.wetnessBias.size())
        controller.setRadialCompressionParams(r.clingPower[i], r.wetnessBias[i]);
    if (i < r.guidesRerootRatio.size()) controller.setGuidesRerootRatio(r.guidesRerootRatio[i]);
    if (i < r.worldXform.size()) {
        const Yhmat3<double>& m = r.worldXform[i];
        YMavoAffineMatrix<double> toWorld;
        // The twelve numbers are the 3x3 part row by row, then the translation: m(1, 2) lands in
        // e[5] and the bottom row in e[9] to e[11].
        double* e = toWorld.data();
        for (int row = 0; row < 3; ++row)
            for (int c = 0; c < 3; ++c) e[3 * row + c] = m(row, c);
        for (int c = 0; c < 3; ++c) e[9 + c] = m(3, c) / m(3, 3);
        controller.setControlsToWorld(toWorld);
    }
    if (i < r.controlCVs.size() && !r.controlCVs[i].empty()) {
        // The update reads as many points as the bound primitives hold, whatever the list has.
        const std::vector<float>& cvs = r.controlCVs[i];
        // Counted in whole points: for 10 needed points, 30 floats pass, while 29 give 29 / 3 = 9
        // and are refused.
        const std::size_t needed = numControlPoints(controller);
        if (cvs.size() / 3 >= needed)
            controller.updateAllControlCVs(cvs.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
        else
            yMavoMsg << yMavoError << "YxMavoFur::motion_updateSkinningNode() -- skinning node " << nodeIndex
                     << " has " << cvs.size() / 3 << " control points at sample " << i << " for " << needed
                     << " bound ones; its controls stay as they were" << std::endl;
    }
    if (i < r.defProfiles.size() && !r.defProfiles[i].empty())
        controller.setDeformationProfile(r.defProfiles[i].data(), r.defProfiles[i].size());
    return true;
}

// Runs the skinning nodes in index order, each working on the strands as the previous one left
// them. The controllers must already have this sample's controls when updateBones() runs, hence
// the update comes first.
void YxMavoFur::motion_skinStrands(float shapeResizingScale) {
    const std::size_t nodes = std::min(skinningData.size(), static_cast<std::size_t>(std::max(0, numSkinningNodes)));
    m_skinningControllers.resize(nodes);
    YMavoFur& f = fur();
    for (std::size_t i = 0; i < nodes; ++i) {
        std::unique_ptr<YMavoSkinning::ControllerInterface>& controller = m_skinningControllers[i];
        // An empty slot is filled on first use; if no controller could be made it stays empty, the
        // node is skipped, and the next pose tries again.
        if (!controller) controller.reset(skinningData[i].makeNewSkinningController());
        if (!controller) continue;
        motion_updateSkinningNode(*controller, i);
        f.startUpdatingStrands();
        // When updateBones() reports failure the strands are not skinned, but the update opened
        // above is still closed.
        if (controller->updateBones(f, shapeResizingScale)) controller->applySkinning(f);
        f.stopUpdatingStrands(YMavoFur::PositionsChanged);
    }
}

// Fills the kit from plain arrays in mode 2 and from serialized buffers in mode 1. In other modes
// it returns true with the kit untouched, which is why step 8 also asks for a face count above
// zero.
bool YxMavoFur::motion_getIntersectorSubdKit(unsigned long meshIndex, YMavoSubd& kit) {
    if (motionMode == 2) {
        if (meshIndex >= inMemoryIntersectorMeshes.size()) return false;
        const InMemoryIntersectorMesh& mesh = inMemoryIntersectorMeshes[meshIndex];
        if (mesh.vertices.empty() || mesh.faceVertexCounts.empty() || mesh.faceVertexIndices.empty()) return false;
        // The topology reads as many indices as the counts add up to, and the vertex update one
        // point per vertex the indices name: both are checked against what the record holds.
        std::uint64_t corners = 0;
        // Summed in 64 bits so that large counts cannot wrap round to a matching total. Two quads
        // and a triangle need 4 + 4 + 3 = 11 indices.
        for (std::uint32_t c : mesh.faceVertexCounts) corners += c;
        if (corners != mesh.faceVertexIndices.size()) return false;
        const std::uint64_t points = mesh.vertices.size() / 3;
        for (std::uint32_t v : mesh.faceVertexIndices)
            if (v >= points) return false;
        if (!kit.rebuildTopology(mesh.faceVertexCounts.data(), mesh.faceVertexIndices.data(),
                                 mesh.faceVertexCounts.size()))
            return false;
        kit.updateVertices(mesh.vertices.data(), 3, mesh.vertices.data());
        return true;
    }
    if (motionMode != 1) return true;
    if (meshIndex >= intersectorSubdTopoList.size() || meshIndex >= intersectorSubdVH0List.size()) return false;
    const YBuffer topology(intersectorSubdTopoList[meshIndex]);
    const YBuffer vertices(intersectorSubdVH0List[meshIndex]);
    if (topology.size() == 0 || vertices.size() == 0) return false;
    // The topology goes in first, and the vertices are not read if it fails.
    return YMavoSubdIO::TopoFromYSubdBuffer(kit, topology.data(), topology.size()) &&
           YMavoSubdIO::VH0FromYSubdBuffer(kit, vertices.data(), vertices.size());
}

// Every pose starts again from the groom pose, so the cuts are applied at each sample even though
// they are searched for only once.
void YxMavoFur::buildMotionPose_step8_intersectors() {
    if (!intersectorDoCut || furPhase != 1) return;
    YMavoFur& f = fur();
    const std::size_t n = f.numStrands();
    if (numIntersectorMeshes > 0) {
        // The cuts are found once, at the first sample built, and every later sample reuses them.
        std::vector<std::unique_ptr<YMavoSubd>> kits;
        for (int m = 0; m < numIntersectorMeshes; ++m) {
            auto kit = std::make_unique<YMavoSubd>();
            if (motion_getIntersectorSubdKit(static_cast<unsigned long>(m), *kit) && kit->numFaces() > 0)
                kits.push_back(std::move(kit));
        }
        std::vector<const YMavoSubd*> pointers;
        for (const auto& kit : kits) pointers.push_back(kit.get());
        const auto found = kits.empty() ? std::map<std::uint64_t, std::uint64_t>()
                                        : f.strandVertexIntersections(pointers.data(), pointers.size(), 0);
        // -1 marks a strand without a cut; entries already present keep their value.
        intersectorCachedStrandCuts.resize(n, -1);
        for (const auto& [strand, vertex] : found) {
            if (strand >= n) continue;
            int& cut = intersectorCachedStrandCuts[strand];
            // Limited to the largest int, since a negative result of the cast would read as "no
            // cut".
            const int at = static_cast<int>(std::min<std::uint64_t>(vertex, 0x7FFFFFFF));
            // The lowest vertex wins: 7 followed by 5 leaves 5, and -1 followed by 5 gives 5.
            cut = cut < 0 ? at : std::min(cut, at);
        }
        // Zero is the mark that the search is done; the cached cuts serve from here on.
        numIntersectorMeshes = 0;
    }
    std::vector<YMavoStrand*> cutStrands;
    f.startUpdatingStrands();
    const std::size_t count = std::min(n, intersectorCachedStrandCuts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int c = intersectorCachedStrandCuts[i];
        // Vertex 0 is a valid cut, so only negative values are skipped.
        if (c < 0) continue;
        f.strand(i)->cut(static_cast<std::size_t>(c));
        cutStrands.push_back(f.strand(i));
    }
    f.stopUpdatingStrands(cutStrands, YMavoFur::PositionsChanged | YMavoFur::VerifyStrands);
}

// Runs after the other steps, so it records the strands skinned and cut. Each call fills one
// sample's slot.
void YxMavoFur::buildMotionPose_step9_capture(unsigned long sampleIndex) {
    if (!furShowDebrisInPRMan || numDebrisNodes <= 0 || numMotionSamples <= 0) return;
    const std::size_t samples = static_cast<std::size_t>(numMotionSamples);
    if (sampleIndex >= samples) return;
    YMavoFur& f = fur();
    const std::size_t v = f.numVerticesPerStrand();
    YxMavoFurSamples& c = m_samples;
    for (std::uint64_t s : m_debrisStrandIndices) {
        if (s >= f.numStrands()) continue;
        const YMavoStrand& strand = *f.strand(s);
        auto& vertices = c.m_debrisStrandVertices[s];
        // Sized for all samples at once, so samples may arrive in any order: with 3 samples, a
        // first call for sample 1 leaves slots 0 and 2 empty, and later calls keep slot 1.
        vertices.resize(samples);
        vertices[sampleIndex].assign(strand.vertices(), strand.vertices() + v);
        auto& matrices = c.m_debrisRootMatrices[s];
        // Samples not captured yet hold the identity matrix.
        matrices.resize(samples, YMavoAffineMatrix<float>::identity());
        matrices[sampleIndex] = strand.rootSubdMatrix();
        auto& xVectors = c.m_debrisRootFrameXVectors[s];
        xVectors.resize(samples, Yvec3<float>(0.0f, 0.0f, 0.0f));
        xVectors[sampleIndex] = strand.calculateRootFrameXVectorFromSurfaceTextureUVs();
    }
}
