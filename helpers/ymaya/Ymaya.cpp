#include "ymaya/Ymaya.h"

#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>

#include <cctype>
#include <cstring>
#include <string>

#include "ymaya/YmayaStreamBuf.h"

namespace {

bool sameName(const char* a, const char* b, bool caseSensitive) {
    if (caseSensitive) return std::strcmp(a, b) == 0;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool incoming(const MPlug& plug) {
    MPlugArray sources;
    plug.connectedTo(sources, true, false);
    return sources.length() > 0;
}

// True when a set's "pa" plug feeds a partition node.
bool partitioned(const MObject& set) {
    MPlug pa = MFnDependencyNode(set).findPlug("pa", true);
    MPlugArray dests;
    if (pa.isNull() || !pa.connectedTo(dests, false, true)) return false;
    for (const MPlug& d : dests)
        if (d.node().apiType() == MFn::kPartition) return true;
    return false;
}

bool boolPlug(const MFnDependencyNode& fn, const char* name) {
    return fn.findPlug(name, true).asBool();
}

}  // namespace

MStatus Ymaya::CreateDagNode(const char* name, const char* type, MObject& parent, MObject* transformOut,
                             MObject* shapeOut, MDagModifier* modifier) {
    MDagModifier local;
    MDagModifier& mod = modifier ? *modifier : local;
    MStatus status;
    MObject transform = mod.createNode(type, MObject::kNullObj, &status);
    if (!status) {
        merr << "Couldn't Create Transform Node \"" << name << "\"\n";
        return status;
    }
    status = mod.doIt();
    if (transform.isNull()) {
        merr << "Couldn't Create Node Of \"" << type << "\"\n";
        return MS::kFailure;
    }
    if (transformOut) *transformOut = transform;
    MString newName(name);
    if (std::strcmp(name, type) == 0) {
        // The transform takes the name the host gave its shape.
        MDagPath path;
        MFnDagNode(transform).getPath(path);
        path.extendToShape();
        newName = MFnDependencyNode(path.node()).name();
    }
    status = mod.renameNode(transform, newName);
    if (status) {
        status = mod.doIt();
        MDagPath path;
        MDagPath::getAPathTo(transform, path);
        const unsigned int children = MFnDagNode(transform).childCount();
        if (children == 1) {
            path.extendToShape();
            if (shapeOut) *shapeOut = path.node();
            // pelt12 gives peltShape12: "Shape" goes before the trailing digits.
            const std::string xform = MFnDependencyNode(transform).name().asChar();
            size_t digits = xform.size();
            while (digits > 0 && std::isdigit(static_cast<unsigned char>(xform[digits - 1]))) --digits;
            const MString shapeName((xform.substr(0, digits) + "Shape" + xform.substr(digits)).c_str());
            status = mod.renameNode(path.node(), shapeName);
            if (status)
                status = mod.doIt();
            else
                merr << "Couldn't Rename Shape To: \"" << shapeName.asChar() << "\"\n";
        } else {
            if (shapeOut) *shapeOut = MObject::kNullObj;
            if (children > 1) merr << "Unknown Child Count == " << children << "\n";
        }
    } else {
        merr << "Couldn't Rename Transform Node To \"" << name << "\"\n";
    }
    if (!parent.isNull()) {
        status = mod.reparentNode(transform, parent);
        if (status) status = mod.doIt();
        if (!status) merr << "Couldn't Reparent Node\n";
    }
    return status;
}

MStatus Ymaya::ApplyDefaultShader(MObject& node, MDagModifier* modifier) {
    if (node.isNull()) return MS::kFailure;
    MDagModifier local;
    MDagModifier& mod = modifier ? *modifier : local;
    MSelectionList list;
    MStatus status = list.add(":initialShadingGroup");
    if (!status) return status;
    MObject group;
    status = list.getDependNode(0, group);
    if (!status) return status;
    MFnDependencyNode nodeFn(node, &status);
    if (!status) return status;
    MObject members = nodeFn.attribute("instObjGroups", &status);
    if (!status) return status;
    MObject setMembers = MFnDependencyNode(group).attribute("dagSetMembers", &status);
    if (!status) return status;
    status = mod.connect(node, members, group, setMembers);
    if (!status) return status;
    return mod.doIt();
}

MPlug Ymaya::QuietFindPlug(const MFnDependencyNode& node, const char* name, bool caseSensitive) {
    // The first 161 attributes (indexes 0 to 160) are never examined.
    for (unsigned int i = node.attributeCount(); i-- > 161;) {
        MObject attr = node.attribute(i);
        MFnAttribute fn(attr);
        if (sameName(fn.name().asChar(), name, caseSensitive) ||
            sameName(fn.shortName().asChar(), name, caseSensitive))
            return node.findPlug(attr, true);
    }
    return MPlug();
}

bool Ymaya::NodeVisible(const MDagPath& path, bool checkTemplate, bool drivenCounts) {
    MFnDagNode fn(path);
    if (fn.isIntermediateObject()) return false;
    MPlug visibility = fn.findPlug("visibility", true);
    // A hidden node whose visibility is driven may still be shown, when driven plugs count.
    if (!visibility.asBool() && !(drivenCounts && incoming(visibility))) return false;
    if (checkTemplate && boolPlug(fn, "template")) return false;
    if (!boolPlug(fn, "overrideEnabled")) return true;
    if (!boolPlug(fn, "overrideVisibility")) return false;
    return !(checkTemplate && fn.findPlug("overrideDisplayType", true).asInt() == 1);
}

bool Ymaya::PathVisible(MDagPath path, bool checkTemplate, bool drivenCounts) {
    if (!NodeVisible(path, checkTemplate, drivenCounts)) return false;
    while (path.length() > 1) {
        path.pop();
        if (!NodeVisible(path, checkTemplate, drivenCounts)) return false;
    }
    return true;
}

MStatus Ymaya::Disconnect(const MPlug& plug, MDGModifier* modifier) {
    MDGModifier local;
    MDGModifier& mod = modifier ? *modifier : local;
    MPlugArray sources, dests;
    if (plug.connectedTo(sources, true, false) && sources.length() > 0) mod.disconnect(sources[0], plug);
    plug.connectedTo(dests, false, true);
    for (const MPlug& d : dests) mod.disconnect(plug, d);
    return mod.doIt();
}

MStatus Ymaya::ConnectNext(const MPlug& source, const MPlug& arrayPlug, int& index, MDGModifier* modifier) {
    MDGModifier local;
    MDGModifier& mod = modifier ? *modifier : local;
    unsigned int i = index < 0 ? 0u : static_cast<unsigned int>(index) + 1;
    MPlug element = arrayPlug.elementByLogicalIndex(i);
    while (incoming(element)) element = arrayPlug.elementByLogicalIndex(++i);
    index = static_cast<int>(i);
    MStatus status = mod.connect(source, element);
    if (!status) return status;
    return mod.doIt();
}

MStatus Ymaya::ConnectSet(const MDagPath& path, MObject& set, int& index, MDGModifier* modifier) {
    MDGModifier local;
    MDGModifier& mod = modifier ? *modifier : local;
    const bool isPartitioned = partitioned(set);
    MPlug element = MFnDependencyNode(path.transform())
                        .findPlug("iog", true)
                        .elementByLogicalIndex(path.instanceNumber());
    MPlugArray dests;
    element.connectedTo(dests, false, true);
    bool member = false;
    MStatus status = MS::kSuccess;
    for (const MPlug& d : dests) {
        const MObject other = d.node();
        if (other == set) {
            member = true;
        } else if (isPartitioned && other.hasFn(MFn::kSet) && partitioned(other)) {
            // An object stays in one set of a partition only.
            mod.disconnect(element, d);
            status = mod.doIt();
        }
    }
    if (member) return status;
    MPlug setMembers = MFnDependencyNode(set).findPlug("dsm", true);
    return ConnectNext(element, setMembers, index, &mod);
}

MPlug Ymaya::nextAvailable(MPlug& arrayPlug) {
    MIntArray used;
    arrayPlug.getExistingArrayAttributeIndices(used);
    // The lowest logical index no element has.
    unsigned int free = 0;
    for (bool taken = true; taken;) {
        taken = false;
        for (int u : used)
            if (u == static_cast<int>(free)) taken = true;
        if (taken) ++free;
    }
    return arrayPlug.elementByLogicalIndex(free);
}

MStatus Ymaya::AttachRibGen(MSelectionList&, const char*, const char*, MDGModifier*) {
    merr << "Ymaya::AttachRibGen Is Obsolete - Use Tarvo\n";
    return MS::kFailure;
}

MStatus ym_createDagNode(const char* name, const char* type, MObject& parent, MObject* transformOut,
                         MObject* shapeOut, MDagModifier* modifier) {
    return Ymaya::CreateDagNode(name, type, parent, transformOut, shapeOut, modifier);
}

MStatus ym_applyDefaultShader(MObject& node, MDagModifier* modifier) {
    return Ymaya::ApplyDefaultShader(node, modifier);
}
