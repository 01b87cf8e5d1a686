#pragma once
// The node types that attach to a fur node by connecting into one of its connection arrays, as far as
// the fur node and the render archive rely on them: their type names and ids, and the few operations
// called on them directly. The plug-ins that build these nodes derive them from the classes here, so
// that a fur node can list, link and read them without depending on their code.
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <vector>

// The GC deformer node, which hands its deformer to the fur node as `ymMavoDeformerData`.
#include "YmMavoGCDeformerNode.h"
// The older guide-curve deformer node, which the fur node asks to deform through computeUpdate.
#include "YmMavoGuideCurveDeformerNode.h"

// The debris node, which places debris on the strands of the fur node it is linked to, and its
// function set.
#include "YmMavoDebrisNode.h"
#include "YmMavoFnDebrisNode.h"

// The strand-select node: its selection masks the strands of the fur node its `update` output feeds.
#include "YmMavoStrandSelectNode.h"

/// The fur skinning node, which publishes its controller record on `skinningNode`; the fur node and
/// the render archive read it through its attributes only.
struct YmMavoFurSkinningNodeType {
    static const MString typeName;  ///< "ymMavoFurSkinningNode"
    static const MTypeId id;        ///< 0x12CF9B
};
