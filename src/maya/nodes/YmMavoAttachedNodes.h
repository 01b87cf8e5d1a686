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

class YmMavoFurNode;

/// The debris node: it places debris along the strands of the fur node its `toFurNode` output feeds.
class YmMavoDebrisNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoDebrisNode"
    static const MTypeId id;        ///< 0x115711

    /// Moves the node's debris object to the groom of furNode; false for a null fur node or when the
    /// groom made no debris object.
    virtual bool linkToFurNode(YmMavoFurNode* furNode) = 0;
    /// Removes the node's debris object from its fur node's groom and forgets the fur node.
    virtual bool unlinkFromFurNode() = 0;
    /// The fur node the debris node is linked to, or null.
    virtual YmMavoFurNode* linkedFurNode() const = 0;
    /// One strand index per debris instance (a strand with n instances is listed n times), after the
    /// node is brought up to date.
    virtual std::vector<int> allStrandIndices() = 0;
    /// Whether manual debris edits apply to the node.
    virtual bool manualEditsOK() const = 0;
};

/// Function set over a debris node: attaches only to a node of the debris node's type.
class YmMavoFnDebrisNode {
public:
    YmMavoFnDebrisNode(MObject& node, MStatus* status = nullptr);
    /// The attached debris node, or null.
    YmMavoDebrisNode* userNode() const { return m_node; }

private:
    YmMavoDebrisNode* m_node = nullptr;
};

/// The strand-select node: its selection masks the strands of the fur node its `update` output feeds.
class YmMavoStrandSelectNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoStrandSelectNode"
    static const MTypeId id;        ///< 0x115702
};

/// The fur skinning node, which publishes its controller record on `skinningNode`; the fur node and
/// the render archive read it through its attributes only.
struct YmMavoFurSkinningNodeType {
    static const MString typeName;  ///< "ymMavoFurSkinningNode"
    static const MTypeId id;        ///< 0x12CF9B
};
