#include "detail/DataObject.h"

#include <maya/MFnNumericData.h>

#include "detail/Access.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

MFn::Type NumericData::apiType() const {
    switch (numericType) {
        case MFnNumericData::k2Double:
            return MFn::kData2Double;
        case MFnNumericData::k2Float:
            return MFn::kData2Float;
        case MFnNumericData::k2Int:
            return MFn::kData2Int;
        case MFnNumericData::k2Short:
            return MFn::kData2Short;
        case MFnNumericData::k3Double:
            return MFn::kData3Double;
        case MFnNumericData::k3Float:
            return MFn::kData3Float;
        case MFnNumericData::k3Int:
            return MFn::kData3Int;
        case MFnNumericData::k3Short:
            return MFn::kData3Short;
        case MFnNumericData::k4Double:
            return MFn::kData4Double;
        default:
            return MFn::kNumericData;
    }
}

std::shared_ptr<PluginData> makePluginData(const MTypeId& id) {
    const DataType* type = NodeRegistry::instance().findData(id);
    if (!type || !type->creator) return nullptr;
    auto* user = static_cast<MPxData*>(type->creator());
    if (!user) return nullptr;
    return std::make_shared<PluginData>(user);
}

DataPtr PluginData::clone() const {
    if (!data) return nullptr;
    auto copy = makePluginData(data->typeId());
    if (!copy) return nullptr;
    copy->data->copy(*data);
    copy->geometryMatrix = geometryMatrix;
    return copy;
}

DataPtr dataOf(const MObject& object) {
    if (object.isNull()) return nullptr;
    return std::dynamic_pointer_cast<DataObject>(MayaInternal::ApiAccess::impl(object));
}

}  // namespace MayaInternal
