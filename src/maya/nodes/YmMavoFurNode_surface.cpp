// The growth surface: the subdivision surface the strands grow on, made from the mesh on inputMesh, in
// world space while grooming and in a rigid frame that follows the mesh while playing or recording.
#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MStringArray.h>
#include <orvo/Ymat3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "YMavoMsg.h"
#include "YMavoSubd.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoFurNodeSieves.h"
#include "YmMavoHelpers.h"

namespace {

// The texture coordinates of the set the node asks for (the mesh's current set when it lacks that one),
// one index per face-vertex of a surface with `faceVertices` corners: faces without coordinates point at
// an appended (0, 0).
bool meshUVs(const MFnMesh& mesh, const MString& uvSetName, std::size_t faceVertices,
             std::vector<std::uint32_t>& indices, MFloatArray& u, MFloatArray& v) {
    MStringArray sets;
    mesh.getUVSetNames(sets);
    MString set = mesh.currentUVSetName();
    for (unsigned i = 0; i < sets.length(); ++i)
        if (uvSetName.length() > 0 && sets[i] == uvSetName) set = uvSetName;
    MIntArray counts, ids;
    mesh.getAssignedUVs(counts, ids, &set);
    mesh.getUVs(u, v, &set);
    indices.clear();
    indices.reserve(faceVertices);
    const unsigned numUVs = std::min(u.length(), v.length());
    for (unsigned i = 0; i < ids.length() && indices.size() < faceVertices; ++i) {
        // An index outside the coordinate list would be read past its end later: take the origin instead.
        indices.push_back(ids[i] >= 0 && unsigned(ids[i]) < numUVs ? std::uint32_t(ids[i]) : numUVs);
    }
    bool padded = false;
    for (std::size_t i = 0; i < indices.size(); ++i) padded = padded || indices[i] == numUVs;
    if (indices.size() < faceVertices) {
        MGlobal::displayWarning("Some faces of the FurGeo are missing UVs - defaulting to zero.\n");
        padded = true;
        indices.resize(faceVertices, numUVs);
    }
    u.setLength(numUVs);
    v.setLength(numUVs);
    if (padded) {
        u.append(0.0f);
        v.append(0.0f);
    }
    return true;
}

// Gives the surface the mesh's texture coordinates, one per corner of the surface's own topology.
void applyMeshUVs(YMavoSubd& subd, const MFnMesh& mesh, const MString& uvSetName) {
    std::vector<std::uint32_t> indices;
    MFloatArray u, v;
    meshUVs(mesh, uvSetName, subd.numCorners(), indices, u, v);
    std::vector<float> us(u.length()), vs(v.length());
    for (unsigned i = 0; i < u.length(); ++i) us[i] = u[i];
    for (unsigned i = 0; i < v.length(); ++i) vs[i] = v[i];
    subd.updateUVs(indices.data(), std::min(us.size(), vs.size()), us.data(), vs.data(), 1, 1);
}

// Meshes with fewer points than this are moved on the calling thread: waking the other threads costs
// more than the few microseconds the move takes, and far more on a busy machine.
constexpr long kParallelMovePoints = 1L << 16;

// The surface's hull vertices from the mesh's points p as p·m + t (row vectors), the same float
// arithmetic the surface's own transforming update uses. The moved points go through a buffer kept
// from frame to frame, and only large meshes wake other threads.
void moveHullVertices(YMavoSubd& subd, const float* points, const Ymat3<float>& m, const Yvec3<float>& t) {
    static thread_local std::vector<float> moved;
    const long count = static_cast<long>(subd.numHullVertices());
    const std::size_t size = 3 * static_cast<std::size_t>(count);
    // A buffer left by a far larger mesh is given back rather than kept.
    if (moved.size() / 4 > size) std::vector<float>().swap(moved);
    moved.resize(size);
    float* out = moved.data();
#pragma omp parallel for schedule(static) if (count >= kParallelMovePoints)
    for (long i = 0; i < count; ++i) {
        const float* p = points + 3 * std::size_t(i);
        const float x = p[0], y = p[1], z = p[2];
        float* q = out + 3 * std::size_t(i);
        q[0] = x * m.m[0] + y * m.m[3] + z * m.m[6] + t.x;
        q[1] = x * m.m[1] + y * m.m[4] + z * m.m[7] + t.y;
        q[2] = x * m.m[2] + y * m.m[5] + z * m.m[8] + t.z;
    }
    subd.updateVertices(out, 3, static_cast<const float*>(nullptr));
}

}  // namespace

MStatus YmMavoFurNode::compute_update_subdBuilding(MDataBlock& block) {
    traceStage("compute_update_subdBuilding");
    const std::string prefix = stageMessagePrefix();
    yMavoMsg << yMavoDebug << prefix << "Subd Build.." << std::endl;
    bool topologyRebuilt = false;
    std::int32_t decision = mSieves->mSubdBuildSieve.run();
    // Back in the groom phase without a groom file to come back from, the surface still returns to world
    // space, and the strands are carried with it from their root frames; otherwise they would stay in the
    // frame of the last pose played, and the next change of the mesh would find the groom locked.
    const bool carryStrands = mGroomIsReturning && decision == YmMavoFurNodeDecision::kGroomIsLocked;
    if (carryStrands) {
        yMavoMsg << yMavoDebug << prefix << "Subd Build.. back to grooming, the strands go back to world space"
                 << std::endl;
        decision = YmMavoFurNodeDecision::kBuildSubd;
    }
    switch (decision) {
        case YmMavoFurNodeDecision::kBuildSubd: {
            yMavoMsg << yMavoDebug << prefix << "Subd Build.. building" << std::endl;
            const YMavoFur::RebuildF1DataList rebuild = (!mSubdIsBuilt || mSurfaceHasChanged)
                                                            ? YMavoFur::DoRebuildF1DataList
                                                            : YMavoFur::DontRebuildF1DataList;
            const MString uvSetName = block.inputValue(ia_uvSetName).asString();
            BuildSubdFromPlug(*this, block, MPlug(thisMObject(), ia_inputMesh), uvSetName, rebuild,
                              topologyRebuilt);
            if (carryStrands) {
                mFur.rerootStrands(1.0f, false, false, false);
            } else if (mGroomIsJustLoaded && mPhaseIsGroom) {
                // The root frames of a groom just read were taken on the file's surface, whose hull is
                // kept relative to its first vertex: the same points as the mesh's, but its limit, and the
                // frames on it, round differently. The groom's vertices are in world space and stay; their
                // frames, and the root extensions built along them, are taken again on the mesh's surface,
                // as the session that saved the groom had them.
                mFur.rootExtensionsDirty() = true;
                mFur.updateRootExtensions(mRootExtensionLength, mRootExtensionMinSurfaceAngle,
                                          static_cast<unsigned long>(mRootExtensionNumSegments));
            }
            break;
        }
        case YmMavoFurNodeDecision::kIgnore:
            yMavoMsg << yMavoDebug << prefix << "Subd Build.. ignoring" << std::endl;
            break;
        case YmMavoFurNodeDecision::kImpossiblePhaseError:
            yMavoMsg << yMavoError << prefix << "Subd Build.. can't determine what phase you are in."
                     << std::endl;
            break;
        case YmMavoFurNodeDecision::kGroomIsLocked:
            yMavoMsg << yMavoError << prefix << "Subd Build.. you can't change surface while grooming. "
                     << "If you are trying to render a turn-table - make sure the 'ignore time' is on."
                     << std::endl;
            break;
        default:
            break;
    }
    if (topologyRebuilt) {
        yMavoMsg << yMavoDebug << prefix << "Subd Build.. reset strand UVs, since surface changed"
                 << std::endl;
        mFur.resetStrandUVs(true);
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::BuildSubdFromPlug(YmMavoFurNode& node, MDataBlock& block, const MPlug& meshPlug,
                                         const MString& uvSetName, YMavoFur::RebuildF1DataList rebuildF1Data,
                                         bool& topologyRebuilt) {
    topologyRebuilt = false;
    YMavoFur& fur = *node.fur(false);
    YMavoSubd& subd = fur.subd();
    MDataHandle handle = block.inputValue(meshPlug);
    MStatus status;
    MFnMesh mesh(handle.asMesh(), &status);

    if (status && subd.numFaces() == 0) {
        MIntArray counts, list;
        mesh.getVertices(counts, list);
        std::vector<std::uint32_t> faceCounts, faceIndices;
        bool usable = counts.length() > 0;
        for (unsigned i = 0; i < counts.length() && usable; ++i) {
            usable = counts[i] > 0;
            faceCounts.push_back(std::uint32_t(counts[i]));
        }
        for (unsigned i = 0; i < list.length() && usable; ++i) {
            usable = list[i] >= 0;
            faceIndices.push_back(std::uint32_t(list[i]));
        }
        if (usable && subd.rebuildTopology(faceCounts.data(), faceIndices.data(), faceCounts.size())) {
            applyMeshUVs(subd, mesh, uvSetName);
            topologyRebuilt = true;
        }
    }

    const MMatrix& m = handle.geometryTransformMatrix();
    const float* points = status ? mesh.getRawPoints(&status) : nullptr;
    const int numPoints = status ? mesh.numVertices() : 0;
    // A mesh with fewer points than the surface has hull vertices is another mesh now: its points are not
    // read past their end, and the surface keeps its vertices together with the transformation that places
    // them, so the groom stays where it was rather than jumping by the new mesh's transform.
    const bool fits = points && numPoints >= 0 && std::uint32_t(numPoints) >= subd.numHullVertices() &&
                      subd.numHullVertices() > 0;
    const bool tooShort = points && !fits && subd.numHullVertices() > 0;
    if (tooShort) {
        yMavoMsg << yMavoError << "YmMavoFurNode::BuildSubdFromPlug() - the mesh of fur node "
                 << node.name().asChar() << " has " << numPoints << " vertices, the surface "
                 << subd.numHullVertices() << "; the surface keeps its vertices." << std::endl;
    }
    Yhmat3<double>& surfaceMatrix = fur.surfaceMatrix();
    if (tooShort) {
        // Vertices and transformation stay as the last build left them.
    } else if (!fits) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) surfaceMatrix(r, c) = m(r, c);
    } else if (block.inputValue(ia_phase).asShort() == kPhaseGroom) {
        const Ymat3<float> a(float(m(0, 0)), float(m(0, 1)), float(m(0, 2)), float(m(1, 0)), float(m(1, 1)),
                             float(m(1, 2)), float(m(2, 0)), float(m(2, 1)), float(m(2, 2)));
        const Yvec3<float> t(float(m(3, 0) / m(3, 3)), float(m(3, 1) / m(3, 3)), float(m(3, 2) / m(3, 3)));
        moveHullVertices(subd, points, a, t);
        surfaceMatrix.setidentity();
    } else {
        double md[4][4];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) md[r][c] = m(r, c);
        const YmMavoFurNodeHelpers::RigidFrame frame = YmMavoFurNodeHelpers::rigidFrame(md, points);
        const auto& b = frame.vertexMatrix;
        moveHullVertices(
            subd, points,
            Ymat3<float>(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]),
            Yvec3<float>(frame.vertexOffset[0], frame.vertexOffset[1], frame.vertexOffset[2]));
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) surfaceMatrix(r, c) = frame.rotation[r][c];
            surfaceMatrix(r, 3) = 0.0;
            surfaceMatrix(3, r) = frame.origin[r];
        }
        surfaceMatrix(3, 3) = frame.h;
    }
    fur.setSurface(YMavoFur::DontRebuildSubd, rebuildF1Data);
    node.mSubdIsBuilt = true;
    return MStatus::kSuccess;
}

MStatus YmMavoFurNode::ForceUpdateSubdUVs(YmMavoFurNode& node, MDataBlock* block) {
    const MObject self = node.thisMObject();
    MPlug(self, ca_update).asBool();
    MString uvSetName;
    MObject meshData;
    if (block) {
        uvSetName = block->inputValue(ia_uvSetName).asString();
        meshData = block->inputValue(ia_inputMesh).asMesh();
    } else {
        uvSetName = MPlug(self, ia_uvSetName).asString();
        meshData = MPlug(self, ia_inputMesh).asMObject();
    }
    MStatus status;
    MFnMesh mesh(meshData, &status);
    if (!status) return MStatus::kFailure;
    applyMeshUVs(node.mFur.subd(), mesh, uvSetName);
    node.mFur.resetStrandUVs(true);
    return MStatus::kSuccess;
}

int YmMavoFurNode::updateMapUDim() {
    mFur.mapUDim() = -1;
    MObject self = thisMObject();
    MDagPath meshPath;
    if (YmMavoHelpers::findMeshNodeFromFurNode(self, meshPath)) {
        MStatus status;
        const MFnDependencyNode mesh(meshPath.node());
        const MPlug plug = mesh.findPlug(MString("rmanF__mapUDim"), true, &status);
        if (status && !plug.isNull()) mFur.mapUDim() = static_cast<int>(plug.asDouble());
    }
    if (mFur.mapUDim() < 2) {
        yMavoMsg << yMavoWarn << "YmMavoFurNode::updateMapUDim() - This is not an err0r - Do not email."
                 << " But please ask models to set the uDim value on "
                 << " " << meshPath.fullPathName().asChar() << " ."
                 << " Setting it to " << 10 << "." << std::endl;
        mFur.mapUDim() = 10;
    }
    return mFur.mapUDim();
}

MObject YmMavoFurNode::surfaceMeshShape() {
    MStatus status;
    const MPlug plug(thisMObject(), ia_inputMesh);
    if (!plug.isConnected(&status)) {
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_surface", __LINE__);
        return MObject::kNullObj;
    }
    MPlugArray sources;
    plug.connectedTo(sources, true, false, &status);
    if (!status || sources.length() == 0) {
        if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_surface", __LINE__);
        return MObject::kNullObj;
    }
    return sources[0].node();
}
