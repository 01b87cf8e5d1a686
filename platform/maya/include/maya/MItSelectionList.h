#pragma once
// Walks a selection list, optionally only the items of one kind.
#include <maya/MApiNamespace.h>
#include <maya/MSelectionList.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MItSelectionList {
public:
    enum selItemType {
        kUnknownItem = -1,
        kDagSelectionItem,
        kAnimSelectionItem,
        kDNselectionItem,
        kPlugSelectionItem
    };

    MItSelectionList(const MSelectionList& list, MFn::Type filter = MFn::kInvalid, MStatus* status = nullptr);
    virtual ~MItSelectionList() = default;

    bool isDone(MStatus* status = nullptr) const;
    MStatus next();
    MStatus reset();
    MStatus getDependNode(MObject& node) const;
    MStatus getDagPath(MDagPath& path, MObject& component) const;
    MStatus getDagPath(MDagPath& path) const;
    MStatus getPlug(MPlug& plug) const;
    MStatus getStrings(MStringArray& strings) const;
    selItemType itemType(MStatus* status = nullptr) const;
    bool hasComponents(MStatus* status = nullptr) const;
    MStatus setFilter(MFn::Type filter);

private:
    bool accepted(unsigned int index) const;
    void skip();
    MSelectionList fList;
    MFn::Type fFilter;
    unsigned int fIndex = 0;
};

OPENMAYA_NAMESPACE_CLOSE
