#pragma once
// Typed handle to an object of the host: a node, an attribute, a data object.
#include <maya/MApiNamespace.h>
#include <maya/MFn.h>
#include <maya/MTypes.h>

#include <memory>

namespace MayaInternal {
class ObjectImpl;
struct ApiAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MObject {
public:
    MObject() = default;
    MObject(const MObject&) = default;
    MObject& operator=(const MObject&) = default;
    ~MObject() = default;

    // True for an empty handle and for a node that no longer exists anywhere (not even for undo).
    bool isNull() const;
    bool hasFn(MFn::Type fs) const;
    MFn::Type apiType() const;
    const char* apiTypeStr() const;

    bool operator==(const MObject& o) const { return fImpl == o.fImpl; }
    bool operator!=(const MObject& o) const { return fImpl != o.fImpl; }

    // Not const, as in the host: function sets take it as a default for MObject& parameters.
    static MObject kNullObj;

private:
    friend struct MayaInternal::ApiAccess;
    explicit MObject(std::shared_ptr<MayaInternal::ObjectImpl> impl) : fImpl(std::move(impl)) {}
    std::shared_ptr<MayaInternal::ObjectImpl> fImpl;
};

OPENMAYA_NAMESPACE_CLOSE
