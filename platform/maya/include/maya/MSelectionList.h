#pragma once
// An ordered list of selected items: DG nodes, DAG paths (with components) and plugs.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include <vector>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MStringArray;

class MSelectionList {
public:
    enum MergeStrategy { kMergeNormal = 0, kXORWithList, kRemoveFromList };

    MSelectionList() = default;
    MSelectionList(const MSelectionList&) = default;
    MSelectionList& operator=(const MSelectionList&) = default;
    virtual ~MSelectionList() = default;

    MStatus clear();
    bool isEmpty(MStatus* status = nullptr) const;
    unsigned int length(MStatus* status = nullptr) const;

    MStatus getDependNode(unsigned int index, MObject& node) const;
    MStatus getDagPath(unsigned int index, MDagPath& path, MObject& component = MObject::kNullObj) const;
    MStatus getPlug(unsigned int index, MPlug& plug) const;

    // Adds the objects a name matches: "node", "a|b" (a path tail), "|a|b", "node.attr",
    // "node.vtx[0:3]"; * and ? match any text. Nothing matching, or a plain name that matches more than
    // one DAG path, is kInvalidParameter. A leading ':' (the root namespace) is ignored.
    MStatus add(const MString& matchString, bool searchChildNamespacesToo = false);
    MStatus add(const MObject& object, bool mergeWithExisting = false);
    MStatus add(const MDagPath& object, const MObject& component = MObject::kNullObj,
                bool mergeWithExisting = false);
    MStatus add(const MPlug& plug, bool mergeWithExisting = true);
    MStatus remove(unsigned int index);
    MStatus replace(unsigned int index, const MObject& item);
    MStatus replace(unsigned int index, const MDagPath& item, const MObject& component = MObject::kNullObj);
    MStatus replace(unsigned int index, const MPlug& plug);
    MStatus toggle(const MDagPath& object, const MObject& component);
    MStatus merge(const MSelectionList& other, MergeStrategy strategy = kMergeNormal);
    MStatus merge(const MDagPath& object, const MObject& component, MergeStrategy strategy = kMergeNormal);

    bool hasItem(const MObject& item, MStatus* status = nullptr) const;
    bool hasItem(const MDagPath& item, const MObject& component = MObject::kNullObj,
                 MStatus* status = nullptr) const;
    bool hasItem(const MPlug& plug, MStatus* status = nullptr) const;
    // True when the path is on the list with at least one of the component's elements.
    bool hasItemPartly(const MDagPath& item, const MObject& component, MStatus* status = nullptr) const;

    // The items as the host names them ("pCube1", "pCube1.vtx[0:3]", "node.attr"), one string per index
    // range of a component.
    MStatus getSelectionStrings(MStringArray& strings) const;
    MStatus getSelectionStrings(unsigned int index, MStringArray& strings) const;

private:
    struct Item {
        MDagPath path;
        MObject node;
        MObject component;
        MPlug plug;
    };
    int find(const Item& item) const;
    MStatus addItem(Item item, bool mergeWithExisting);
    std::vector<Item> fItems;
};

OPENMAYA_NAMESPACE_CLOSE
