/*
 * Builds and reads a component either as a list of indices or as a complete range, starting from
 * create or from an attached component.
 */
#pragma once
// Components indexed by one integer: mesh vertices, edges and faces, curve CVs and edit points.
#include <maya/MApiNamespace.h>
#include <maya/MFnComponent.h>
#include <maya/MIntArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnSingleIndexedComponent : public MFnComponent {
public:
    MFnSingleIndexedComponent() = default;
    MFnSingleIndexedComponent(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnSingleIndexedComponent(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kSingleIndexedComponent; }

    MObject create(MFn::Type componentType, MStatus* status = nullptr);
    MStatus addElement(int element);
    MStatus addElements(MIntArray& elements);
    // The argument is a position in the list, not an element number: with elements 4, 7 and 9,
    // element(1) is 7.
    int element(int index, MStatus* status = nullptr) const;
    MStatus getElements(MIntArray& elements) const;
    // Stands for 0 to numElements - 1 without listing them.
    MStatus setCompleteData(int numElements);
    MStatus getCompleteData(int& numElements) const;
};

OPENMAYA_NAMESPACE_CLOSE
