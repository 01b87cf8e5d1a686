#ifndef MAVOUSD_MAVOATTACHDEFORMERCMD_H
#define MAVOUSD_MAVOATTACHDEFORMERCMD_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/stage.h>

#include "commands/MavoUsdCmd.h"

/// One binding of a skinning prim to a fur-node prim; built for one call of
/// MavoUsdCmd::AttachDeformer.
class MavoAttachDeformerCmd {
public:
    MavoAttachDeformerCmd(const PXR_NS::UsdPrim& furNodePrim, const PXR_NS::UsdPrim& skinningNodePrim,
                          const MavoUsdCmd::AttachDeformerParams& params)
        : furNodePrim(furNodePrim), skinningNodePrim(skinningNodePrim), params(params) {}

    /// World space at the bind-pose time into the groom pose's space: the affine least-squares fit
    /// of the groom posed at that time onto its stored pose, after the fur geometry's world
    /// transform is undone, into `xform`. False, with `xform` untouched, when the groom does not
    /// evaluate at that time. Raises Ygmath_singular when the enabled strands' vertices do not span
    /// space.
    bool computeWorldToBindSpaceXform(PXR_NS::GfMatrix4d& xform);

    PXR_NS::UsdPrim furNodePrim;
    PXR_NS::UsdPrim skinningNodePrim;
    MavoUsdCmd::AttachDeformerParams params;
};

#endif
