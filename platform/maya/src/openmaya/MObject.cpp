/*
 * Answers questions about an object through the implementation it points to, and attaches function
 * sets to objects. An implementation can outlast the thing it stands for, so hasFn() and apiType()
 * ask exists() before relying on it. Function sets build on this: attach() takes an object only if
 * its hasFn() accepts the set's own type(). The printable kind names come from the single table in
 * apiTypeName().
 */
#include <maya/MFnBase.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>

#include <functional>

#include "detail/Access.h"
#include "detail/NodeImpl.h"
#include "detail/ObjectImpl.h"

MObject MObject::kNullObj;

// An object can be non-null and still have no kind: when its implementation no longer exists but
// nullOnceGone() is false, this returns false while apiType() gives kInvalid.
bool MObject::isNull() const {
    return !fImpl || (!fImpl->exists() && fImpl->nullOnceGone());
}

// A destroyed node's object is no longer of any kind: no function set attaches to it.
bool MObject::hasFn(MFn::Type fs) const {
    return fImpl && fImpl->exists() && fImpl->hasFn(fs);
}

MFn::Type MObject::apiType() const {
    return fImpl && fImpl->exists() ? fImpl->apiType() : MFn::kInvalid;
}

const char* MObject::apiTypeStr() const {
    return MayaInternal::apiTypeName(apiType());
}

// Stricter than isAlive() for nodes, which must also be in the Alive state. For an object that is
// not a node, existing is enough.
bool MObjectHandle::isValid() const {
    if (!isAlive()) return false;
    auto node = MayaInternal::nodeOf(fObject);
    return !node || node->state == MayaInternal::NodeImpl::State::Alive;
}

bool MObjectHandle::isAlive() const {
    auto impl = MayaInternal::ApiAccess::impl(fObject);
    return impl && impl->exists();
}

// Hashes the implementation's address, so handles to the same implementation agree. Narrowing to
// unsigned int can make different objects collide, so equal codes do not prove equal objects.
unsigned int MObjectHandle::hashCode() const {
    return static_cast<unsigned int>(std::hash<const void*>()(MayaInternal::ApiAccess::impl(fObject).get()));
}

bool MFnBase::hasObj(MFn::Type type) const {
    return fObject.hasFn(type);
}

bool MFnBase::hasObj(const MObject& object) const {
    return object.hasFn(type());
}

MObject MFnBase::object(MStatus* status) const {
    if (status) *status = fObject.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return fObject;
}

MStatus MFnBase::setObject(MObject& object) {
    return attach(object, nullptr);
}

MStatus MFnBase::setObject(const MObject& object) {
    return attach(object, nullptr);
}

// A refused object also clears fObject, so after a failed attach the set does not go on working on
// its former object.
MStatus MFnBase::attach(const MObject& object, MStatus* status) {
    MStatus result = MStatus::kSuccess;
    if (object.isNull() || !object.hasFn(type())) {
        fObject = MObject();
        result = object.isNull() ? MStatus::kInvalidParameter : MStatus::kInvalidParameter;
    } else {
        fObject = object;
    }
    if (status) *status = result;
    return result;
}

namespace MayaInternal {

const char* apiTypeName(MFn::Type type) {
    switch (type) {
// #k turns the enumerator into its own text, and kinds missing from the list fall through to
// "kInvalid", so a new kind needs a line here to be named. The results are string literals, which
// callers must not free.
#define MAYA_FN_NAME(k) \
    case MFn::k:        \
        return #k;
        MAYA_FN_NAME(kBase)
        MAYA_FN_NAME(kNamedObject)
        MAYA_FN_NAME(kDependencyNode)
        MAYA_FN_NAME(kDagNode)
        MAYA_FN_NAME(kTransform)
        MAYA_FN_NAME(kShape)
        MAYA_FN_NAME(kGeometric)
        MAYA_FN_NAME(kCurve)
        MAYA_FN_NAME(kNurbsCurve)
        MAYA_FN_NAME(kLocator)
        MAYA_FN_NAME(kSurface)
        MAYA_FN_NAME(kNurbsSurface)
        MAYA_FN_NAME(kMesh)
        MAYA_FN_NAME(kCamera)
        MAYA_FN_NAME(kLight)
        MAYA_FN_NAME(kPartition)
        MAYA_FN_NAME(kPluginDependNode)
        MAYA_FN_NAME(kPluginLocatorNode)
        MAYA_FN_NAME(kSet)
        MAYA_FN_NAME(kTime)
        MAYA_FN_NAME(kAttribute)
        MAYA_FN_NAME(kNumericAttribute)
        MAYA_FN_NAME(kDoubleAngleAttribute)
        MAYA_FN_NAME(kDoubleLinearAttribute)
        MAYA_FN_NAME(kTimeAttribute)
        MAYA_FN_NAME(kEnumAttribute)
        MAYA_FN_NAME(kUnitAttribute)
        MAYA_FN_NAME(kTypedAttribute)
        MAYA_FN_NAME(kCompoundAttribute)
        MAYA_FN_NAME(kGenericAttribute)
        MAYA_FN_NAME(kMatrixAttribute)
        MAYA_FN_NAME(kFloatMatrixAttribute)
        MAYA_FN_NAME(kMessageAttribute)
        MAYA_FN_NAME(kData)
        MAYA_FN_NAME(kDoubleArrayData)
        MAYA_FN_NAME(kIntArrayData)
        MAYA_FN_NAME(kMatrixData)
        MAYA_FN_NAME(kMeshData)
        MAYA_FN_NAME(kNurbsSurfaceData)
        MAYA_FN_NAME(kNurbsCurveData)
        MAYA_FN_NAME(kNumericData)
        MAYA_FN_NAME(kPluginData)
        MAYA_FN_NAME(kPointArrayData)
        MAYA_FN_NAME(kStringData)
        MAYA_FN_NAME(kStringArrayData)
        MAYA_FN_NAME(kVectorArrayData)
        MAYA_FN_NAME(kFloatArrayData)
        MAYA_FN_NAME(kAttribute3Double)
        MAYA_FN_NAME(kAttribute3Float)
#undef MAYA_FN_NAME
        default:
            return "kInvalid";
    }
}

}  // namespace MayaInternal
