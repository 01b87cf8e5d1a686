#include "schemaBinding.h"

#include "schema/debrisNode.h"

#include "pxr/usd/usd/typed.h"

PXR_NAMESPACE_USING_DIRECTIVE

using jentra::MavoUsdDebrisNode;

void wrapMavoUsdDebrisNode() {
    auto cls = mavoUsdPython::DefineSchemaClass<MavoUsdDebrisNode, UsdTyped>("DebrisNode");
    mavoUsdPython::AddTypedStatics<MavoUsdDebrisNode>(cls);
    cls.MAVOUSD_PY_ATTR(MavoUsdDebrisNode, Seed, Int)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, PositionRange, Float2)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, RotationRangeMin, Float3)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, RotationRangeMax, Float3)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, UniformScaleRange, Float2)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, ScaleRangeMin, Float3)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, ScaleRangeMax, Float3)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, ScaleProfile, Float3Array)
        .MAVOUSD_PY_ATTR(MavoUsdDebrisNode, StrandIDs, IntArray)
        .MAVOUSD_PY_REL(MavoUsdDebrisNode, Prototypes)
        .MAVOUSD_PY_REPR(MavoUsdDebrisNode, "MavoUsd.DebrisNode(%s)");
}
