#ifndef MAVOUSD_MAVOXFORMQUERY_H
#define MAVOUSD_MAVOXFORMQUERY_H

#include <pxr/base/gf/interval.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <cstddef>
#include <vector>

/// The transform query stack of one prim: one transform query per transformable prim from the
/// root-most transformable ancestor (entry 0) down to the prim itself (last). Every reader walks
/// it the same way: from the last entry toward entry 0, stopping after an entry whose operations
/// reset the transform stack.
class MavoXformQuery {
public:
    using Stack = std::vector<PXR_NS::UsdGeomXformable::XformQuery>;

    MavoXformQuery() = default;
    explicit MavoXformQuery(const PXR_NS::UsdPrim& prim) { InitializeXformQueryStack(stack, prim, 0); }

    /// Appends the entries of `prim` and its transformable ancestors to `stack`, root-most first.
    /// `count` is the number of transformable prims already met below on the climb; callers pass 0.
    /// The stack is reserved once, to its final size, before the first entry is appended.
    static void InitializeXformQueryStack(Stack& stack, const PXR_NS::UsdPrim& prim, std::size_t count);

    /// Empties the stack and builds it again for `prim` (after a change of its transform ops).
    void rebuild(const PXR_NS::UsdPrim& prim);

    /// World transform at `time`: L(prim) × L(parent) × ... up to the resetting entry or entry 0
    /// (row vectors). False as soon as a local transformation cannot be read; `out` then holds the
    /// product so far. An empty stack gives the identity and true.
    bool getWorldXform(PXR_NS::GfMatrix4d& out, PXR_NS::UsdTimeCode time) const;

    /// Whether any entry of the walk may vary over time.
    bool mightBeTimeVarying() const;

    /// The union of the walked entries' samples inside the interval, ascending and each once.
    /// False (and `times` emptied) when an entry's samples cannot be read.
    bool getTimeSamplesInInterval(const PXR_NS::GfInterval& interval, std::vector<double>& times) const;

    /// Number of entries of the walk (from the last entry to the resetting one or entry 0).
    std::size_t walkLength() const;

    Stack stack;
};

#endif
