#pragma once
// Components indexed by two integers: NURBS surface CVs.
#include <maya/MApiNamespace.h>
#include <maya/MFnComponent.h>
#include <maya/MIntArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnDoubleIndexedComponent : public MFnComponent {
public:
    MFnDoubleIndexedComponent() = default;
    MFnDoubleIndexedComponent(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnDoubleIndexedComponent(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kDoubleIndexedComponent; }

    MObject create(MFn::Type componentType, MStatus* status = nullptr);
    MStatus addElement(int u, int v);
    MStatus addElements(const MIntArray& u, const MIntArray& v);
    MStatus getElement(int index, int& u, int& v) const;
    MStatus getElements(MIntArray& u, MIntArray& v) const;
};

OPENMAYA_NAMESPACE_CLOSE
