#pragma once
// The object behind an MObject handle.
#include <maya/MFn.h>

#include <vector>

namespace MayaInternal {

class ObjectImpl {
public:
    virtual ~ObjectImpl() = default;
    virtual MFn::Type apiType() const = 0;
    // Kinds this object is compatible with, most general first; apiType() is the last.
    virtual std::vector<MFn::Type> fnChain() const = 0;
    bool hasFn(MFn::Type type) const;
    // False once the object no longer exists (a destroyed node).
    virtual bool exists() const { return true; }
    // Whether an MObject of it reads as null once it no longer exists. A node's does not: Maya's
    // handle to a deleted node is not null, and only MObjectHandle says it is gone.
    virtual bool nullOnceGone() const { return true; }
};

// Returns the host's spelling of a kind ("kMesh"), or "kInvalid".
const char* apiTypeName(MFn::Type type);

}  // namespace MayaInternal
