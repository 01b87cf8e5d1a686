/*
 * Collects the debris nodes and prototype prims a fur node points to, then copies their authored
 * settings into debris objects. The constructor resolves the relationships once into flat lists,
 * and the update methods address a node by its position in those lists. Property updates read at a
 * given time, while the seed and strand ids are read at the default time.
 */
#include "procedural/MavoDebrisQuery.h"

#include <YMavoDebris.h>
#include <YMavoFur.h>
#include <YMavoStrand.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/gprim.h>

#include <cstdint>
#include <vector>

#include "schema/debrisNode.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

struct MavoDebrisQuery::Lists {
    std::vector<UsdPrim> debris;
    std::vector<UsdPrim> prototypes;
    // Runs parallel to debris and cuts the flat prototypes list into consecutive runs. With counts
    // 2 and 3, the second node owns prototypes 2 to 4.
    std::vector<unsigned> counts;
};

namespace {

template <class T>
bool read(const UsdAttribute& a, T& v, UsdTimeCode time) {
    return a && a.Get(&v, time);
}

// A limit is set when its attributes can be read; otherwise the debris object keeps the value it
// had. Ranges split into minimum and maximum attributes need both, so half a range is not applied.
bool FetchSingleDebrisProperties(YMavoDebris& debris, const UsdPrim& prim, UsdTimeCode time) {
    const jentra::MavoUsdDebrisNode node(prim);
    if (!node) return false;
    GfVec2f range;
    if (read(node.GetPositionRangeAttr(), range, time)) debris.yPositionLimits(range[0], range[1]);
    GfVec3f lo, hi;
    if (read(node.GetRotationRangeMinAttr(), lo, time) && read(node.GetRotationRangeMaxAttr(), hi, time)) {
        debris.xRotationLimits(lo[0], hi[0]);
        debris.yRotationLimits(lo[1], hi[1]);
        debris.zRotationLimits(lo[2], hi[2]);
    }
    if (read(node.GetUniformScaleRangeAttr(), range, time)) debris.scaleLimits(range[0], range[1]);
    if (read(node.GetScaleRangeMinAttr(), lo, time) && read(node.GetScaleRangeMaxAttr(), hi, time)) {
        debris.xScaleLimits(lo[0], hi[0]);
        debris.yScaleLimits(lo[1], hi[1]);
        debris.zScaleLimits(lo[2], hi[2]);
    }
    VtArray<GfVec3f> profile;
    if (read(node.GetScaleProfileAttr(), profile, time)) {
        std::vector<Yvec3<float>> points;
        points.reserve(profile.size());
        for (const GfVec3f& p : profile) points.emplace_back(p[0], p[1], p[2]);
        debris.scaleWeights(points.data(), points.size());
    }
    return true;
}

}  // namespace

MavoDebrisQuery::MavoDebrisQuery(const jentra::MavoUsdFurNode& furNode) : m_lists(new Lists) {
    const UsdRelationship rel = furNode.GetDebrisNodesRel();
    SdfPathVector targets;
    // On failure the lists stay empty and the query reports zero nodes.
    if (!rel || !rel.GetForwardedTargets(&targets)) return;
    const UsdStageWeakPtr stage = rel.GetStage();
    m_lists->debris.reserve(targets.size());
    for (const SdfPath& path : targets) {
        const UsdPrim prim = stage->GetPrimAtPath(path);
        const jentra::MavoUsdDebrisNode node(prim);
        if (!node) continue;
        SdfPathVector protos;
        const UsdRelationship protoRel = node.GetPrototypesRel();
        // A node whose prototype targets cannot be obtained is left out entirely, so an index
        // counts the nodes kept here and may differ from the position in the fur node's
        // relationship.
        if (!protoRel || !protoRel.GetForwardedTargets(&protos)) continue;
        const std::size_t before = m_lists->prototypes.size();
        for (const SdfPath& p : protos) {
            const UsdPrim proto = stage->GetPrimAtPath(p);
            // Targets that are not gprims are dropped. The count is taken from the growth of the
            // list, so a node can remain with a count of 0.
            if (UsdGeomGprim(proto)) m_lists->prototypes.push_back(proto);
        }
        m_lists->debris.push_back(prim);
        m_lists->counts.push_back(static_cast<unsigned>(m_lists->prototypes.size() - before));
    }
}

MavoDebrisQuery::~MavoDebrisQuery() = default;

std::size_t MavoDebrisQuery::getNumDebrisNodes() const {
    return m_lists->debris.size();
}
std::size_t MavoDebrisQuery::getNumPrototypes() const {
    return m_lists->prototypes.size();
}
// The pointer refers to the query's own storage, so it must not outlive the query, and its length
// comes from getNumDebrisNodes.
const UsdPrim* MavoDebrisQuery::getAllDebrisPrims() const {
    return m_lists->debris.data();
}
const UsdPrim* MavoDebrisQuery::getAllPrototypesPrims() const {
    return m_lists->prototypes.data();
}
const unsigned* MavoDebrisQuery::getNumPrototypesPerDebris() const {
    return m_lists->counts.data();
}

bool MavoDebrisQuery::updateInputDebrisProperties(YMavoDebris& debris, std::size_t index,
                                                  UsdTimeCode time) const {
    if (index >= m_lists->debris.size()) return false;
    return FetchSingleDebrisProperties(debris, m_lists->debris[index], time);
}

bool MavoDebrisQuery::updateInputStrandIDs(YMavoDebris& debris, std::size_t index) const {
    if (index >= m_lists->debris.size()) return false;
    const jentra::MavoUsdDebrisNode node(m_lists->debris[index]);
    if (!node) return false;
    int seed = 0;
    // If no seed can be read, the debris object keeps its current one.
    if (read(node.GetSeedAttr(), seed, UsdTimeCode::Default()))
        debris.seed() = static_cast<std::int64_t>(seed);
    // Old instances go before the ids are read, so a debris object without a fur or ids ends up
    // with no instances, and that still counts as success.
    debris.clearDebrisInstances();
    const YMavoFur* fur = debris.fur();
    VtArray<int> ids;
    if (!fur || !read(node.GetStrandIDsAttr(), ids, UsdTimeCode::Default())) return true;
    const std::uint64_t count = fur->numStrands();
    for (int id : ids) {
        // A negative id widens to a huge unsigned value and fails the same test.
        if (static_cast<std::uint64_t>(static_cast<std::int64_t>(id)) >= count) continue;
        YMavoStrand* strand = fur->strand(static_cast<std::size_t>(id));
        // Disabled strands receive no debris. Repeated ids are not filtered here: an id listed
        // twice is passed on twice.
        if (!strand->isEnabled()) continue;
        debris.addDebrisInstanceToStrand(id, *strand, false, nullptr);
    }
    return true;
}
