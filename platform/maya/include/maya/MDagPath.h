#pragma once
// One instance path through the DAG, from the world down to a node.
#include <maya/MApiNamespace.h>
#include <maya/MFn.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MString.h>

#include <memory>
#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MDagPathArray;

// The drawing overrides in effect along a path.
class MDAGDrawOverrideInfo {
public:
    enum DisplayType { kDisplayTypeNormal = 0, kDisplayTypeReference = 1, kDisplayTypeTemplate = 2 };
    enum LODType { kLODFull = 0, kLODBoundingBox = 1 };

    DisplayType fDisplayType = kDisplayTypeNormal;
    LODType fLOD = kLODFull;
    bool fEnableShading = true;
    bool fEnableTexturing = true;
    bool fEnableVisible = true;
    bool fOverrideEnabled = false;
    bool fPlaybackVisible = true;
};

class MDagPath {
public:
    MDagPath() = default;
    MDagPath(const MDagPath&) = default;
    MDagPath& operator=(const MDagPath&) = default;
    virtual ~MDagPath() = default;

    static MStatus getAPathTo(const MObject& node, MDagPath& path);
    static MDagPath getAPathTo(const MObject& node, MStatus* status = nullptr);
    static MStatus getAllPathsTo(const MObject& node, MDagPathArray& paths);

    bool hasFn(MFn::Type type, MStatus* status = nullptr) const;
    MFn::Type apiType(MStatus* status = nullptr) const;
    bool isValid(MStatus* status = nullptr) const;
    MObject node(MStatus* status = nullptr) const;
    // The lowest transform of the path (the node itself when it is one).
    MObject transform(MStatus* status = nullptr) const;
    unsigned int length(MStatus* status = nullptr) const;
    // Moves down to the shape: the path's node when it is a shape, or the only shape below a transform.
    MStatus extendToShape();
    MStatus extendToShapeDirectlyBelow(unsigned int index);
    MStatus numberOfShapesDirectlyBelow(unsigned int& count) const;
    unsigned int childCount(MStatus* status = nullptr) const;
    MObject child(unsigned int index, MStatus* status = nullptr) const;
    MStatus push(const MObject& child);
    MStatus pop(unsigned int count = 1);
    unsigned int pathCount(MStatus* status = nullptr) const;
    MStatus getPath(MDagPath& path, unsigned int index = 0) const;
    MMatrix inclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix exclusiveMatrix(MStatus* status = nullptr) const;
    MMatrix inclusiveMatrixInverse(MStatus* status = nullptr) const;
    MMatrix exclusiveMatrixInverse(MStatus* status = nullptr) const;
    unsigned int instanceNumber(MStatus* status = nullptr) const;
    bool isInstanced(MStatus* status = nullptr) const;
    MString fullPathName(MStatus* status = nullptr) const;
    MString partialPathName(MStatus* status = nullptr) const;
    bool isVisible(MStatus* status = nullptr) const;
    bool isTemplated(MStatus* status = nullptr) const;
    MDAGDrawOverrideInfo getDrawOverrideInfo() const;
    MStatus set(const MDagPath& source);

    bool operator==(const MDagPath& other) const;

private:
    friend struct MayaInternal::ApiAccess;
    static MDagPath fromNodes(std::vector<std::shared_ptr<MayaInternal::ObjectImpl>> nodes);
    std::vector<std::shared_ptr<MayaInternal::ObjectImpl>> fNodes;
    bool fSet = false;
};

OPENMAYA_NAMESPACE_CLOSE
