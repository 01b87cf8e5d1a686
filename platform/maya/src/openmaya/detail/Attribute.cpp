#include "detail/Attribute.h"

#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>

#include "detail/Access.h"
#include "detail/DataObject.h"

namespace MayaInternal {

Attribute::Attribute(AttrKind k, std::string ln, std::string sn)
    : kind(k), longName(std::move(ln)), shortName(std::move(sn)) {}

bool Attribute::isNumericCompound() const {
    if (kind != AttrKind::Numeric && kind != AttrKind::Compound) return false;
    switch (numericType) {
        case MFnNumericData::k2Short:
        case MFnNumericData::k3Short:
        case MFnNumericData::k2Int:
        case MFnNumericData::k3Int:
        case MFnNumericData::k2Float:
        case MFnNumericData::k3Float:
        case MFnNumericData::k2Double:
        case MFnNumericData::k3Double:
        case MFnNumericData::k4Double:
            return true;
        default:
            return false;
    }
}

int Attribute::componentCount() const {
    switch (numericType) {
        case MFnNumericData::k2Short:
        case MFnNumericData::k2Int:
        case MFnNumericData::k2Float:
        case MFnNumericData::k2Double:
            return 2;
        case MFnNumericData::k3Short:
        case MFnNumericData::k3Int:
        case MFnNumericData::k3Float:
        case MFnNumericData::k3Double:
            return 3;
        case MFnNumericData::k4Double:
            return 4;
        default:
            return 1;
    }
}

Store Attribute::store() const {
    switch (kind) {
        case AttrKind::Numeric:
        case AttrKind::Compound:
            switch (numericType) {
                case MFnNumericData::kBoolean:
                case MFnNumericData::kByte:
                case MFnNumericData::kChar:
                case MFnNumericData::kShort:
                case MFnNumericData::k2Short:
                case MFnNumericData::k3Short:
                    return Store::Short;
                case MFnNumericData::kInt:
                case MFnNumericData::k2Int:
                case MFnNumericData::k3Int:
                    return Store::Int;
                case MFnNumericData::kInt64:
                case MFnNumericData::kAddr:
                    return Store::Int64;
                case MFnNumericData::kFloat:
                case MFnNumericData::k2Float:
                case MFnNumericData::k3Float:
                    return Store::Float;
                case MFnNumericData::kDouble:
                case MFnNumericData::k2Double:
                case MFnNumericData::k3Double:
                case MFnNumericData::k4Double:
                    return Store::Double;
                default:
                    return kind == AttrKind::Compound ? Store::None : Store::Double;
            }
        case AttrKind::Enum:
            return Store::Short;
        case AttrKind::Unit:
            return Store::Double;
        case AttrKind::Typed:
        case AttrKind::Matrix:
        case AttrKind::Generic:
            return Store::Data;
        case AttrKind::Message:
            return Store::None;
    }
    return Store::None;
}

MFn::Type Attribute::apiType() const {
    switch (kind) {
        case AttrKind::Numeric:
        case AttrKind::Compound:
            switch (numericType) {
                case MFnNumericData::k2Short:
                    return MFn::kAttribute2Short;
                case MFnNumericData::k3Short:
                    return MFn::kAttribute3Short;
                case MFnNumericData::k2Int:
                    return MFn::kAttribute2Int;
                case MFnNumericData::k3Int:
                    return MFn::kAttribute3Int;
                case MFnNumericData::k2Float:
                    return MFn::kAttribute2Float;
                case MFnNumericData::k3Float:
                    return MFn::kAttribute3Float;
                case MFnNumericData::k2Double:
                    return MFn::kAttribute2Double;
                case MFnNumericData::k3Double:
                    return MFn::kAttribute3Double;
                case MFnNumericData::k4Double:
                    return MFn::kAttribute4Double;
                default:
                    return kind == AttrKind::Compound ? MFn::kCompoundAttribute : MFn::kNumericAttribute;
            }
        case AttrKind::Typed:
            return MFn::kTypedAttribute;
        case AttrKind::Enum:
            return MFn::kEnumAttribute;
        case AttrKind::Unit:
            return unitType == MFnUnitAttribute::kTime
                       ? MFn::kTimeAttribute
                       : (unitType == MFnUnitAttribute::kAngle ? MFn::kDoubleAngleAttribute
                                                               : MFn::kDoubleLinearAttribute);
        case AttrKind::Matrix:
            return floatMatrix ? MFn::kFloatMatrixAttribute : MFn::kMatrixAttribute;
        case AttrKind::Message:
            return MFn::kMessageAttribute;
        case AttrKind::Generic:
            return MFn::kGenericAttribute;
    }
    return MFn::kAttribute;
}

std::vector<MFn::Type> Attribute::fnChain() const {
    std::vector<MFn::Type> chain{MFn::kBase, MFn::kAttribute};
    if (isNumericCompound()) {
        chain.push_back(MFn::kCompoundAttribute);
        chain.push_back(MFn::kNumericAttribute);
    } else if (kind == AttrKind::Matrix && floatMatrix) {
        chain.push_back(MFn::kMatrixAttribute);
    } else if (kind == AttrKind::Unit) {
        chain.push_back(MFn::kUnitAttribute);
    } else if (kind == AttrKind::Compound && apiType() != MFn::kCompoundAttribute) {
        chain.push_back(MFn::kCompoundAttribute);
    }
    chain.push_back(apiType());
    return chain;
}

int Attribute::childIndex(const Attribute* child) const {
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == child) return static_cast<int>(i);
    return -1;
}

std::string Attribute::pathName(bool longNames) const {
    const std::string& own = longNames || shortName.empty() ? longName : shortName;
    return parent ? parent->pathName(longNames) + "." + own : own;
}

const Attribute* Attribute::topLevel() const {
    return parent ? parent->topLevel() : this;
}

void Attribute::initialise(PlugData& data) const {
    noteLevelChange();
    data.initialised = true;
    if (isTrueCompound()) {
        data.children.resize(children.size());
        for (size_t i = 0; i < children.size(); ++i)
            if (!children[i]->array) children[i]->initialise(data.children[i]);
        return;
    }
    data.value = defaultValue;
    if (defaultValue.data) data.value.data = defaultValue.data->clone();
    if (kind == AttrKind::Matrix && !data.value.data) data.value.data = std::make_shared<MatrixData>();
}

bool ObjectImpl::hasFn(MFn::Type type) const {
    if (type == MFn::kInvalid) return false;
    for (MFn::Type t : fnChain())
        if (t == type) return true;
    return false;
}

AttrPtr attributeOf(const MObject& object) {
    if (object.isNull()) return nullptr;
    return std::dynamic_pointer_cast<Attribute>(MayaInternal::ApiAccess::impl(object));
}

AttrPtr makeNumericCompound(const std::string& longName, const std::string& shortName, int numericType,
                            const char* const* suffixes, int childNumericType) {
    auto parent = std::make_shared<Attribute>(AttrKind::Numeric, longName, shortName);
    parent->numericType = numericType;
    const int n = parent->componentCount();
    for (int i = 0; i < n; ++i) {
        auto child =
            std::make_shared<Attribute>(AttrKind::Numeric, longName + suffixes[i],
                                        shortName.empty() ? std::string() : shortName + suffixes[i + 4]);
        child->numericType = childNumericType;
        child->componentIndex = i;
        child->parent = parent.get();
        parent->children.push_back(child);
    }
    return parent;
}

}  // namespace MayaInternal
