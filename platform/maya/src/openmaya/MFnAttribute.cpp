#include <maya/MFnAttribute.h>
#include <maya/MFnData.h>

#include "detail/Access.h"
#include "detail/Attribute.h"

using namespace MayaInternal;

namespace {

Attribute* attrOf(const MObject& object, MStatus* status = nullptr) {
    AttrPtr a = attributeOf(object);
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return a.get();
}

MStatus setFlag(const MObject& object, bool Attribute::*flag, bool value) {
    Attribute* a = attrOf(object);
    if (!a) return MStatus::kInvalidParameter;
    a->*flag = value;
    return MStatus::kSuccess;
}

bool getFlag(const MObject& object, bool Attribute::*flag, MStatus* status) {
    Attribute* a = attrOf(object, status);
    return a && a->*flag;
}

}  // namespace

MObject MFnAttribute::adopt(const MObject& attribute, MStatus* status) {
    fObject = attribute;
    if (status) *status = attribute.isNull() ? MStatus::kFailure : MStatus::kSuccess;
    return attribute;
}

#define MAYA_ATTR_FLAG(getter, setter, member)               \
    bool MFnAttribute::getter(MStatus* status) const {       \
        return getFlag(fObject, &Attribute::member, status); \
    }                                                        \
    MStatus MFnAttribute::setter(bool state) {               \
        return setFlag(fObject, &Attribute::member, state);  \
    }

MAYA_ATTR_FLAG(isReadable, setReadable, readable)
MAYA_ATTR_FLAG(isWritable, setWritable, writable)
MAYA_ATTR_FLAG(isConnectable, setConnectable, connectable)
MAYA_ATTR_FLAG(isStorable, setStorable, storable)
MAYA_ATTR_FLAG(isCached, setCached, cached)
MAYA_ATTR_FLAG(indexMatters, setIndexMatters, indexMatters)
MAYA_ATTR_FLAG(isKeyable, setKeyable, keyable)
MAYA_ATTR_FLAG(isChannelBoxFlagSet, setChannelBox, channelBox)
MAYA_ATTR_FLAG(isHidden, setHidden, hidden)
MAYA_ATTR_FLAG(isUsedAsColor, setUsedAsColor, usedAsColor)
MAYA_ATTR_FLAG(isIndeterminant, setIndeterminant, indeterminant)
MAYA_ATTR_FLAG(isRenderSource, setRenderSource, renderSource)
MAYA_ATTR_FLAG(isWorldSpace, setWorldSpace, worldSpace)
MAYA_ATTR_FLAG(isAffectsWorldSpace, setAffectsWorldSpace, affectsWorldSpace)
MAYA_ATTR_FLAG(affectsAppearance, setAffectsAppearance, affectsAppearance)
MAYA_ATTR_FLAG(isUsedAsFilename, setUsedAsFilename, usedAsFilename)
MAYA_ATTR_FLAG(internal, setInternal, internal)
MAYA_ATTR_FLAG(usesArrayDataBuilder, setUsesArrayDataBuilder, usesArrayDataBuilder)
#undef MAYA_ATTR_FLAG

bool MFnAttribute::isArray(MStatus* status) const {
    return getFlag(fObject, &Attribute::array, status);
}

MStatus MFnAttribute::setArray(bool state) {
    Attribute* a = attrOf(fObject);
    // The shape of stored values depends on it: fixed once the attribute is in use.
    if (!a || a->added) return MStatus::kFailure;
    a->array = state;
    return MStatus::kSuccess;
}

bool MFnAttribute::isDynamic(MStatus* status) const {
    return getFlag(fObject, &Attribute::dynamic, status);
}
bool MFnAttribute::isExtension(MStatus* status) const {
    return getFlag(fObject, &Attribute::extension, status);
}

MFnAttribute::DisconnectBehavior MFnAttribute::disconnectBehavior(MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    return a ? static_cast<DisconnectBehavior>(a->disconnectBehavior) : kNothing;
}

MStatus MFnAttribute::setDisconnectBehavior(DisconnectBehavior behavior) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->disconnectBehavior = behavior;
    return MStatus::kSuccess;
}

MStatus MFnAttribute::setNiceNameOverride(const MString& name) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->niceName = name.asChar();
    return MStatus::kSuccess;
}

MString MFnAttribute::name(MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    return a ? MString(a->longName.c_str()) : MString();
}

MString MFnAttribute::shortName(MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    return a ? MString(a->shortName.c_str()) : MString();
}

MObject MFnAttribute::parent(MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    if (!a || !a->parent) return MObject();
    return MayaInternal::ApiAccess::object(a->parent->shared_from_this());
}

bool MFnAttribute::accepts(const MTypeId& id, MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    if (!a) return false;
    if (a->kind == AttrKind::Typed) return a->dataType == MFnData::kPlugin && a->pluginDataId == id;
    if (a->kind == AttrKind::Generic)
        for (unsigned int d : a->acceptedPluginIds)
            if (d == id.id()) return true;
    return false;
}

bool MFnAttribute::accepts(MFnData::Type dataType, MStatus* status) const {
    Attribute* a = attrOf(fObject, status);
    if (!a) return false;
    if (a->kind == AttrKind::Typed) return a->dataType == dataType || a->dataType == MFnData::kAny;
    if (a->kind == AttrKind::Generic)
        for (int d : a->acceptedData)
            if (d == dataType) return true;
    return false;
}
