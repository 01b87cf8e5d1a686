// Skinning prims of a fur node: the skinning cache and the three kinds of skinning-node query.
#include "procedural/MavoSkinningQuery.h"

#include <YMavoAffineMatrix.h>
#include <YMavoFur.h>
#include <YMavoSkinning.h>
#include <YMavoSkinningCageCtrl.h>
#include <YMavoSkinningCurvesCtrl.h>
#include <YMavoSkinningSurfaceCtrl.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "schema/furNode.h"
#include "schema/skinningCages.h"
#include "schema/skinningCurves.h"
#include "schema/skinningSurfaces.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

template <class T>
bool readDefault(const UsdAttribute& a, T& v) {
    return a && a.Get(&v, UsdTimeCode::Default());
}

bool fail(const char* message) {
    std::fprintf(stderr, "%s\n", message);
    return false;
}

// Control points the controller's guide primitives hold, over all of them.
std::size_t controlPointCount(const YMavoSkinning::ControllerInterface& c) {
    std::size_t total = 0;
    for (std::size_t prim = 0; prim < c.getNumGuidePrims(); ++prim) {
        std::size_t count = 0;
        c.getCurrentControlCVs(prim, &count);
        total += count;
    }
    return total;
}

// The bind pose and clump ids every kind starts from: the ids start at 0 or more and increase.
bool readCommon(const MavoSkinningNodeQuery& q, VtArray<GfVec3f>& bindPose, VtArray<int>& ids) {
    if (!readDefault(q.bindPosePointsAttr, bindPose) || !readDefault(q.guidePrimClumpIdsAttr, ids))
        return false;
    if (ids.empty() || bindPose.empty() || ids[0] < 0) return false;
    for (std::size_t i = 1; i < ids.size(); ++i)
        if (ids[i] <= ids[i - 1]) return false;
    return true;
}

// Slot c holds the per-guide count of the guide whose clump id is c; other slots stay empty.
std::vector<std::size_t> slots(const VtArray<int>& ids, const std::vector<std::size_t>& perGuide) {
    std::vector<std::size_t> s(std::size_t(ids[ids.size() - 1]) + 1, 0);
    for (std::size_t i = 0; i < ids.size() && i < perGuide.size(); ++i) s[std::size_t(ids[i])] = perGuide[i];
    return s;
}

// The packed faces of the used guides: counts of each face, their indices, all checked against
// each other and against the bind-pose points.
bool readFaces(const MavoSkinningSurfacesQuery& q, const VtArray<GfVec3f>& bindPose,
               std::vector<std::size_t>& facesPerGuide, std::vector<std::uint32_t>& faceSizes,
               std::vector<std::uint32_t>& indices) {
    VtArray<int> counts, idx, guideFaces;
    if (!readDefault(q.faceVertexCountsAttr, counts) || !readDefault(q.faceVertexIndicesAttr, idx) ||
        !readDefault(q.guidePrimFaceCountsAttr, guideFaces))
        return false;
    if (counts.empty() || idx.empty() || guideFaces.empty()) return false;
    std::size_t faces = 0;
    for (int g : guideFaces) {
        if (g < 0) return false;
        faces += std::size_t(g);
        facesPerGuide.push_back(std::size_t(g));
    }
    if (faces > counts.size()) return false;
    std::size_t corners = 0;
    for (std::size_t f = 0; f < faces; ++f) {
        if (counts[f] < 3) return false;
        corners += std::size_t(counts[f]);
        faceSizes.push_back(std::uint32_t(counts[f]));
    }
    if (corners > idx.size()) return false;
    for (std::size_t k = 0; k < corners; ++k) {
        if (idx[k] < 0 || std::size_t(idx[k]) >= bindPose.size()) return false;
        indices.push_back(std::uint32_t(idx[k]));
    }
    return true;
}

// Hands the bind pose to a controller whose topology is set and binds the strands.
bool bindFromPose(YMavoSkinning::ControllerInterface& c, const VtArray<GfVec3f>& bindPose, YMavoFur& fur,
                  const char* message) {
    if (controlPointCount(c) > bindPose.size()) return fail(message);
    c.updateAllControlCVs(reinterpret_cast<const float*>(bindPose.cdata()), 3, nullptr);
    return c.bindStrands(fur);
}

const char* const kCurvesMessage = "MavoSkinningCurvesQuery: could not fetch binding attributes";
const char* const kSurfacesMessage = "MavoSkinningSurfacesQuery: could not fetch binding attributes";
const char* const kCagesMessage = "MavoSkinningCagesQuery: could not fetch binding attributes";

}  // namespace

template <class Schema>
MavoSkinningNodeQuery::MavoSkinningNodeQuery(const Schema& s)
    : bindPosePointsAttr(s.GetBindPosePointsAttr()),
      guidePrimClumpIdsAttr(s.GetGuidePrimClumpIdsAttr()),
      clumpRegionAttr(s.GetClumpRegionAttr()),
      envelopeAttr(s.GetEnvelopeAttr()),
      clingPowerAttr(s.GetClingPowerAttr()),
      wetnessBiasAttr(s.GetWetnessBiasAttr()),
      guidesRerootRatioAttr(s.GetGuidesRerootRatioAttr()),
      profileAttr(s.GetProfileAttr()),
      pointsQuery(s.GetPointsAttr()),
      xformStack(s.GetPrim()) {}

MavoSkinningNodeQuery::~MavoSkinningNodeQuery() = default;

bool MavoSkinningNodeQuery::updateBindings(YMavoSkinning::ControllerInterface&, YMavoFur&) const {
    return false;
}

bool MavoSkinningNodeQuery::updatePose(YMavoSkinning::ControllerInterface& controller, UsdTimeCode time,
                                       const GfMatrix4d& reference, std::string* why) const {
    const auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    if (!controller.isBound()) return fail("the guides are not bound to the groom");
    VtArray<GfVec3f> points;
    if (!pointsQuery.Get(&points, time)) return fail("the guides' points do not read");
    // The controller reads one point per control point it holds: never past the array's end.
    const std::size_t needed = controlPointCount(controller);
    if (points.size() < needed)
        return fail("the guides hold " + std::to_string(points.size()) + " points where their binding has " +
                    std::to_string(needed));
    // A point that is not finite would carry into every strand it deforms.
    for (std::size_t i = 0; i < needed; ++i)
        if (!std::isfinite(points[i][0]) || !std::isfinite(points[i][1]) || !std::isfinite(points[i][2]))
            return fail("the guides' point " + std::to_string(i) + " is not finite");
    GfMatrix4d world;
    if (!xformStack.getWorldXform(world, time)) return fail("the guides' transform does not read");
    const GfMatrix4d m = world * reference.GetInverse(nullptr, 0.0);
    auto row = [&](int r) { return Yvec3<float>(float(m[r][0]), float(m[r][1]), float(m[r][2])); };
    const YMavoAffineMatrix<float> affine(row(0), row(1), row(2), row(3));
    controller.updateAllControlCVs(reinterpret_cast<const float*>(points.cdata()), 3, &affine);
    return true;
}

bool MavoSkinningNodeQuery::updateControls(YMavoSkinning::ControllerInterface& controller,
                                           UsdTimeCode time) const {
    float v = 0;
    if (envelopeAttr && envelopeAttr.Get(&v, time)) controller.setEnvelope(v);
    VtArray<GfVec3f> profile;
    if (profileAttr && profileAttr.Get(&profile, time))
        controller.setDeformationProfile(reinterpret_cast<const Yvec3<float>*>(profile.cdata()),
                                         profile.size());
    float cling = 0, wetness = 0, reroot = 0;
    if (!clingPowerAttr || !clingPowerAttr.Get(&cling, time)) cling = 0;
    if (!wetnessBiasAttr || !wetnessBiasAttr.Get(&wetness, time)) wetness = 0;
    controller.setRadialCompressionParams(cling, wetness);
    if (!guidesRerootRatioAttr || !guidesRerootRatioAttr.Get(&reroot, time)) reroot = 0;
    controller.setGuidesRerootRatio(reroot);
    return true;
}

MavoSkinningCurvesQuery::MavoSkinningCurvesQuery(const jentra::MavoUsdSkinningCurves& s)
    : MavoSkinningNodeQuery(s),
      curveVertexCountsAttr(s.GetCurveVertexCountsAttr()),
      degreeAttr(s.GetDegreeAttr()) {}

bool MavoSkinningCurvesQuery::updateBindings(YMavoSkinning::ControllerInterface& controller,
                                             YMavoFur& fur) const {
    VtArray<GfVec3f> bindPose;
    VtArray<int> ids, counts;
    int degree = 0;
    if (!readCommon(*this, bindPose, ids) || !readDefault(curveVertexCountsAttr, counts) ||
        !readDefault(degreeAttr, degree) || degree <= 0 || counts.empty())
        return fail(kCurvesMessage);
    std::vector<std::size_t> perGuide;
    for (int c : counts) {
        if (c < 0) return fail(kCurvesMessage);
        perGuide.push_back(std::size_t(c));
    }
    const std::vector<std::size_t> s = slots(ids, perGuide);
    std::size_t total = 0;
    for (std::size_t c : s) total += c;
    if (total > bindPose.size()) return fail(kCurvesMessage);
    auto& curves = static_cast<YMavoSkinning::CurvesController&>(controller);
    curves.initializeNumCurves(s.data(), s.size());
    curves.setDegreeForBindings(unsigned(degree));
    return bindFromPose(controller, bindPose, fur, kCurvesMessage);
}

MavoSkinningSurfacesQuery::MavoSkinningSurfacesQuery(const jentra::MavoUsdSkinningSurfaces& s)
    : MavoSkinningNodeQuery(s),
      faceVertexCountsAttr(s.GetFaceVertexCountsAttr()),
      faceVertexIndicesAttr(s.GetFaceVertexIndicesAttr()),
      guidePrimFaceCountsAttr(s.GetGuidePrimFaceCountsAttr()) {}

MavoSkinningSurfacesQuery::MavoSkinningSurfacesQuery(const jentra::MavoUsdSkinningCages& s)
    : MavoSkinningNodeQuery(s),
      faceVertexCountsAttr(s.GetFaceVertexCountsAttr()),
      faceVertexIndicesAttr(s.GetFaceVertexIndicesAttr()),
      guidePrimFaceCountsAttr(s.GetGuidePrimFaceCountsAttr()) {}

bool MavoSkinningSurfacesQuery::updateBindings(YMavoSkinning::ControllerInterface& controller,
                                               YMavoFur& fur) const {
    VtArray<GfVec3f> bindPose;
    VtArray<int> ids;
    std::vector<std::size_t> facesPerGuide;
    std::vector<std::uint32_t> faceSizes, indices;
    if (!readCommon(*this, bindPose, ids) || !readFaces(*this, bindPose, facesPerGuide, faceSizes, indices))
        return fail(kSurfacesMessage);
    std::vector<std::size_t> s = slots(ids, facesPerGuide);
    auto& surfaces = static_cast<YMavoSkinning::SurfaceController&>(controller);
    if (!surfaces.resetPackedSurfaces(s.data(), faceSizes.data(), indices.data(), s.size()))
        return fail(kSurfacesMessage);
    return bindFromPose(controller, bindPose, fur, kSurfacesMessage);
}

MavoSkinningCagesQuery::MavoSkinningCagesQuery(const jentra::MavoUsdSkinningCages& s)
    : MavoSkinningSurfacesQuery(s) {}

bool MavoSkinningCagesQuery::updateBindings(YMavoSkinning::ControllerInterface& controller,
                                            YMavoFur& fur) const {
    VtArray<GfVec3f> bindPose;
    VtArray<int> ids;
    std::vector<std::size_t> facesPerGuide;
    std::vector<std::uint32_t> faceSizes, indices;
    if (!readCommon(*this, bindPose, ids) || !readFaces(*this, bindPose, facesPerGuide, faceSizes, indices))
        return fail(kCagesMessage);
    // Each face becomes its fan of triangles, guide after guide.
    std::vector<std::size_t> trianglesPerGuide;
    std::vector<std::uint32_t> tris;
    std::size_t face = 0, corner = 0;
    for (std::size_t g : facesPerGuide) {
        std::size_t t = 0;
        for (std::size_t k = 0; k < g; ++k, ++face) {
            const std::uint32_t* q = indices.data() + corner;
            for (std::uint32_t j = 0; j + 2 < faceSizes[face]; ++j, ++t)
                tris.insert(tris.end(), {q[0], q[j + 1], q[j + 2]});
            corner += faceSizes[face];
        }
        trianglesPerGuide.push_back(t);
    }
    std::vector<std::size_t> s = slots(ids, trianglesPerGuide);
    static_cast<YMavoSkinning::CageController&>(controller).resetPackedCages(s.data(), tris.data(), s.size());
    return bindFromPose(controller, bindPose, fur, kCagesMessage);
}

MavoSkinningCacheEntry::MavoSkinningCacheEntry(MavoSkinningNodeQuery* q,
                                               YMavoSkinning::ControllerInterface* c, const SdfPath& p)
    : query(q), controller(c), primPath(p) {}

MavoSkinningCacheEntry::MavoSkinningCacheEntry(MavoSkinningCacheEntry&& o) noexcept
    : query(o.query), controller(o.controller), primPath(o.primPath) {
    o.query = nullptr;
    o.controller = nullptr;
}

MavoSkinningCacheEntry::~MavoSkinningCacheEntry() {
    primPath = SdfPath();
    delete controller;
    delete query;
}

void InitializeSkinningCache(std::vector<MavoSkinningCacheEntry>& cache,
                             const jentra::MavoUsdFurNode& furNode) {
    cache.clear();
    const UsdRelationship rel = furNode.GetSkinningNodesRel();
    SdfPathVector targets;
    if (!rel || !rel.GetForwardedTargets(&targets) || targets.empty()) return;
    cache.reserve(targets.size());
    const UsdStageWeakPtr stage = rel.GetStage();
    for (const SdfPath& path : targets) {
        const UsdPrim prim = stage->GetPrimAtPath(path);
        // A target with no prim on the stage takes no part.
        if (!prim.IsValid() || !prim.IsActive()) continue;
        std::unique_ptr<MavoSkinningNodeQuery> query;
        std::unique_ptr<YMavoSkinning::ControllerInterface> controller;
        if (prim.HasAPI<jentra::MavoUsdSkinningCurves>()) {
            query.reset(new MavoSkinningCurvesQuery(jentra::MavoUsdSkinningCurves(prim)));
            controller.reset(new YMavoSkinning::CurvesController());
        } else if (prim.HasAPI<jentra::MavoUsdSkinningCages>()) {
            query.reset(new MavoSkinningCagesQuery(jentra::MavoUsdSkinningCages(prim)));
            controller.reset(new YMavoSkinning::CageController());
        } else if (prim.HasAPI<jentra::MavoUsdSkinningSurfaces>()) {
            query.reset(new MavoSkinningSurfacesQuery(jentra::MavoUsdSkinningSurfaces(prim)));
            controller.reset(new YMavoSkinning::SurfaceController());
        } else {
            continue;
        }
        cache.emplace_back(query.release(), controller.release(), path);
    }
}
