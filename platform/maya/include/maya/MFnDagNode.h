#pragma once
// Function set for DAG nodes: hierarchy, paths, instancing, the node's transformation.
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMatrix.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnDagNode : public MFnDependencyNode {
public:
    static const unsigned int kNextPos = 0xff;

    MFnDagNode() = default;
    MFnDagNode(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDagNode(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDagNode(const MDagPath& path, MStatus* status = nullptr) { setObject(path, status); }
    MFn::Type type() const override { return MFn::kDagNode; }
    using MFnDependencyNode::setObject;
    MStatus setObject(const MDagPath& path) { return setObject(path, nullptr); }

    // Creates a DAG node under `parent`; without one a transform goes under the world and a shape gets a
    // new transform, which is then what is returned.
    MObject create(const MTypeId& typeId, MObject& parent = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(const MTypeId& typeId, const MString& name, MObject& parent = MObject::kNullObj,
                   MStatus* status = nullptr);
    MObject create(const MString& type, MObject& parent = MObject::kNullObj, MStatus* status = nullptr);
    MObject create(const MString& type, const MString& name, MObject& parent = MObject::kNullObj,
                   MStatus* status = nullptr);

    unsigned int parentCount(MStatus* status = nullptr) const;
    MObject parent(unsigned int index, MStatus* status = nullptr) const;
    MStatus addChild(MObject& child, unsigned int index = kNextPos, bool keepExistingParents = false);
    MStatus removeChild(MObject& child);
    MStatus removeChildAt(unsigned int index);
    unsigned int childCount(MStatus* status = nullptr) const;
    MObject child(unsigned int index, MStatus* status = nullptr) const;
    MObject dagRoot(MStatus* status = nullptr);
    bool hasParent(const MObject& node, MStatus* status = nullptr) const;
    bool hasChild(const MObject& node, MStatus* status = nullptr) const;
    bool isChildOf(const MObject& node, MStatus* status = nullptr) const;
    bool isParentOf(const MObject& node, MStatus* status = nullptr) const;
    bool inModel(MStatus* status = nullptr) const;
    bool inUnderWorld(MStatus* status = nullptr) const { return (void)status, false; }
    bool isInstanced(bool indirect = true, MStatus* status = nullptr) const;
    unsigned int instanceCount(bool total, MStatus* status = nullptr) const;
    bool isInstanceable(MStatus* status = nullptr) const { return (void)status, true; }

    // The path the function set was given, or the node's first path.
    MStatus getPath(MDagPath& path) const;
    MStatus getAllPaths(MDagPathArray& paths) const;
    MDagPath dagPath(MStatus* status = nullptr) const;
    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;
    // The node's own transformation (identity for anything but a transform).
    MMatrix transformationMatrix(MStatus* status = nullptr) const;
    bool isIntermediateObject(MStatus* status = nullptr) const;
    MStatus setIntermediateObject(bool isIntermediate);
    int objectColor(MStatus* status = nullptr) const;
    MBoundingBox boundingBox(MStatus* status = nullptr) const;

protected:
    MStatus setObject(const MDagPath& path, MStatus* status);
    MDagPath fPath;
};

OPENMAYA_NAMESPACE_CLOSE
