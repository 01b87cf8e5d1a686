#pragma once
// Handle that tells whether the object is still in the scene and whether it still exists.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MObjectHandle {
public:
    MObjectHandle() = default;
    MObjectHandle(const MObject& object) : fObject(object) {}
    MObjectHandle& operator=(const MObject& object) {
        fObject = object;
        return *this;
    }

    MObject object() const { return fObject; }
    const MObject& objectRef() const { return fObject; }
    // In the scene: not deleted.
    bool isValid() const;
    // Still exists: in the scene or kept by the undo queue.
    bool isAlive() const;
    unsigned int hashCode() const;
    bool operator==(const MObject& o) const { return fObject == o; }
    bool operator==(const MObjectHandle& o) const { return fObject == o.fObject; }
    bool operator!=(const MObjectHandle& o) const { return !(fObject == o.fObject); }

private:
    MObject fObject;
};

OPENMAYA_NAMESPACE_CLOSE
