#pragma once
// Function set for any dependency node: name, type, attributes, plugs, connections.
#include <maya/MApiNamespace.h>
#include <maya/MFnBase.h>
#include <maya/MObjectArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxNode;

class MFnDependencyNode : public MFnBase {
public:
    enum MAttrClass { kLocalDynamicAttr = 1, kNormalAttr, kExtensionAttr, kInvalidAttr };

    MFnDependencyNode() = default;
    MFnDependencyNode(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDependencyNode(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kDependencyNode; }

    // Creates a node of a registered type, named after the type unless a name is given.
    MObject create(const MTypeId& typeId, MStatus* status = nullptr);
    MObject create(const MTypeId& typeId, const MString& name, MStatus* status = nullptr);
    MObject create(const MString& type, MStatus* status = nullptr);
    MObject create(const MString& type, const MString& name, MStatus* status = nullptr);

    MTypeId typeId(MStatus* status = nullptr) const;
    MString typeName(MStatus* status = nullptr) const;
    MString name(MStatus* status = nullptr) const;
    MString absoluteName(MStatus* status = nullptr) const;
    MString setName(const MString& name, bool createNamespace = false, MStatus* status = nullptr);
    MPxNode* userNode(MStatus* status = nullptr) const;
    bool isLocked(MStatus* status = nullptr) const;
    MStatus setLocked(bool locked);
    bool isDefaultNode(MStatus* status = nullptr) const;
    bool isShared(MStatus* status = nullptr) const { return (void)status, false; }
    bool isFromReferencedFile(MStatus* status = nullptr) const;

    unsigned int attributeCount(MStatus* status = nullptr) const;
    MObject attribute(unsigned int index, MStatus* status = nullptr) const;
    MObject attribute(const MString& name, MStatus* status = nullptr) const;
    MAttrClass attributeClass(const MObject& attribute, MStatus* status = nullptr) const;
    bool hasAttribute(const MString& name, MStatus* status = nullptr) const;
    MStatus addAttribute(const MObject& attribute);
    MStatus removeAttribute(const MObject& attribute);

    MPlug findPlug(const MObject& attribute, bool wantNetworkedPlug, MStatus* status = nullptr) const;
    MPlug findPlug(const MString& name, bool wantNetworkedPlug, MStatus* status = nullptr) const;
    [[deprecated(
        "Use the MFnDependencyNode::findPlug( const MObject&, bool, MStatus* ) method instead.")]] MPlug
    findPlug(const MObject& attribute, MStatus* status = nullptr) const;
    [[deprecated(
        "Use the MFnDependencyNode::findPlug( const MString&, bool, MStatus* ) method instead.")]] MPlug
    findPlug(const MString& name, MStatus* status = nullptr) const;
    MStatus getConnections(MPlugArray& array) const;
    MStatus getAffectedAttributes(const MObject& attribute, MObjectArray& affected) const;
    MStatus getAffectedByAttributes(const MObject& attribute, MObjectArray& affectedBy) const;
};

OPENMAYA_NAMESPACE_CLOSE
