#pragma once
// Base of every function set: attaches to an object of a compatible kind.
#include <maya/MApiNamespace.h>
#include <maya/MFn.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MFnBase {
public:
    virtual ~MFnBase() = default;

    virtual MFn::Type type() const { return MFn::kBase; }
    bool hasObj(MFn::Type type) const;
    bool hasObj(const MObject& object) const;
    MObject object(MStatus* status = nullptr) const;
    virtual MStatus setObject(MObject& object);
    virtual MStatus setObject(const MObject& object);
    static bool isValid(MFn::Type type) { return type != MFn::kInvalid; }

protected:
    // Only the concrete function sets are made.
    MFnBase() = default;
    // Function sets are attached, never copied, assigned or pointed at (private in the SDK as well).
    MFnBase(const MFnBase&) = delete;
    MFnBase& operator=(const MFnBase&) = delete;

    // Attaches when the object has this set's kind, and reports the result.
    MStatus attach(const MObject& object, MStatus* status);
    MObject fObject;

private:
    MFnBase* operator&() const;
};

OPENMAYA_NAMESPACE_CLOSE
