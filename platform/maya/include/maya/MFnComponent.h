#pragma once
// Base function set of components: element counts and kind.
#include <maya/MApiNamespace.h>
#include <maya/MFnBase.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnComponent : public MFnBase {
public:
    MFnComponent() = default;
    MFnComponent(MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFnComponent(const MObject& object, MStatus* status = nullptr) { attach(object, status); }
    MFn::Type type() const override { return MFn::kComponent; }

    int elementCount(MStatus* status = nullptr) const;
    MFn::Type componentType(MStatus* status = nullptr) const;
    bool isEmpty(MStatus* status = nullptr) const;
    bool isEqual(MObject& other, MStatus* status = nullptr) const;
    bool isComplete(MStatus* status = nullptr) const;
    MStatus setComplete(bool complete);
};

OPENMAYA_NAMESPACE_CLOSE
