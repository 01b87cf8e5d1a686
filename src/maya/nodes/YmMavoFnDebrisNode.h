#pragma once
// The light function set through which the fur node and the debris tool reach a debris node from an
// MObject. It attaches only to nodes of the debris node's type and never owns the node.
#include <maya/MApiNamespace.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

class YmMavoDebrisNode;
class YmMavoFurNode;

class YmMavoFnDebrisNode {
public:
    YmMavoFnDebrisNode() = default;
    YmMavoFnDebrisNode(MObject& node, MStatus* status = nullptr);

    /// Attaches to a debris node; a null object or a node of another type detaches, kFailure.
    MStatus setObject(MObject& node);
    /// Always kFailure: the set edits the node it is attached to.
    MStatus setObject(const MObject& node);
    MObject object(MStatus* status = nullptr) const;
    /// The attached debris node, or null.
    YmMavoDebrisNode* userNode() const { return m_node; }
    YmMavoFurNode* furNode() const;

    int numDebrisInstancesOnStrand(int strand) const;
    unsigned int numDebrisInstancesOnAllStrands() const;
    int numRenderableDebrisInstances() const;
    bool manualEditsOK() const;

    /// Asks the node for a new placement at its next evaluation.
    MStatus reset();
    /// Empties the stored manual edits and asks for a new placement.
    MStatus clearManualEdits();
    /// Empties the stored pelt-mesh strand UVs and asks for a new placement.
    MStatus clearPeltMeshStrandUVs();
    /// The mesh data on the node's pelt-mesh input, or the null object.
    MObject getPeltMesh() const;
    /// For each pelt polygon, the enabled strand whose root lies nearest to its centre.
    void getPeltStrandIds(MIntArray& ids) const;

private:
    MObject m_object;
    YmMavoDebrisNode* m_node = nullptr;
};
