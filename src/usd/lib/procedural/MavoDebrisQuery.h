#ifndef MAVOUSD_MAVODEBRISQUERY_H
#define MAVOUSD_MAVODEBRISQUERY_H

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstddef>
#include <memory>

class YMavoDebris;

namespace jentra {
class MavoUsdFurNode;
}

/// The debris of a fur-node prim: the debris-node prims its `mavoFur:debrisNodes` relationship
/// names and, per node, the geometric prims its `prototypes` relationship names (node 0's first).
/// Collected once; copies one node's instancing settings, seed and strand ids into a debris object.
class MavoDebrisQuery {
public:
    explicit MavoDebrisQuery(const jentra::MavoUsdFurNode& furNode);
    ~MavoDebrisQuery();
    MavoDebrisQuery(const MavoDebrisQuery&) = delete;
    MavoDebrisQuery& operator=(const MavoDebrisQuery&) = delete;

    std::size_t getNumDebrisNodes() const;
    std::size_t getNumPrototypes() const;
    const PXR_NS::UsdPrim* getAllDebrisPrims() const;
    const PXR_NS::UsdPrim* getAllPrototypesPrims() const;
    const unsigned* getNumPrototypesPerDebris() const;

    /// The instancing settings of node `index` at `time`; false for an index past the nodes.
    bool updateInputDebrisProperties(YMavoDebris& debris, std::size_t index, PXR_NS::UsdTimeCode time) const;
    /// The seed and one instance per listed strand id of node `index`, replacing every instance.
    /// Ids outside the groom or on disabled strands are skipped.
    bool updateInputStrandIDs(YMavoDebris& debris, std::size_t index) const;

private:
    struct Lists;
    std::unique_ptr<Lists> m_lists;
};

#endif
