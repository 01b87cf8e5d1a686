// Values of plugs: typed reads and writes through the graph's evaluation.
#include <maya/MFnData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>

#include "detail/Access.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/PlugValue.h"
#include "detail/TimeUnits.h"

namespace MayaInternal {

double PlugReading::number(int c) const {
    return readNumber(data.value, store(), component >= 0 ? component : c);
}

double timeToStored(double uiValue) {
    return uiValue * MayaInternal::secondsPerTimeUnit(MTime::uiUnit());
}

double storedToTime(double stored) {
    return stored / MayaInternal::secondsPerTimeUnit(MTime::uiUnit());
}

PlugReading readPlug(const MPlug& plug) {
    PlugReading reading;
    const PlugRef* r = plugRef(plug);
    if (!r || !r->node || !r->node->exists() || r->path.empty()) {
        reading.status = MStatus::kInvalidParameter;
        return reading;
    }
    reading.attr = r->path.back().attr.get();
    const bool component = reading.attr->componentIndex >= 0 && reading.attr->parent &&
                           reading.attr->parent->isNumericCompound();
    reading.component = component ? reading.attr->componentIndex : -1;
    reading.storeAttr = component ? reading.attr->parent : reading.attr;
    reading.status = Graph::instance().read(*r, reading.data);
    return reading;
}

MStatus writePlugNumber(const MPlug& plug, double value, bool int64, std::int64_t whole) {
    const PlugRef* r = plugRef(plug);
    if (!r || !r->node) return MStatus::kInvalidParameter;
    return Graph::instance().setValue(*r, [&](LeafValue& v, const Attribute& a, int comp) -> MStatus {
        if (a.kind == AttrKind::Generic) {
            v.data = nullptr;
            v.genericStore = int64 ? Store::Int64 : Store::Double;
            v.genericNumericType = int64 ? MFnNumericData::kInt64 : MFnNumericData::kDouble;
            v.d[0] = value;
            v.l = whole;
            return MStatus::kSuccess;
        }
        const Store store = a.store();
        if (store == Store::Data || store == Store::None) return MStatus::kInvalidParameter;
        if (comp < 0 && a.componentCount() > 1) return MStatus::kInvalidParameter;
        const int c = comp < 0 ? 0 : comp;
        const bool stored =
            int64 ? writeInt64(v, store, c, whole)
                  : writeNumber(v, store, c, a.numericType == MFnNumericData::kBoolean ? (value != 0 ? 1 : 0) : value);
        return stored ? MStatus::kSuccess : MStatus::kInvalidParameter;
    });
}

MStatus writePlugData(const MPlug& plug, const MObject& object) {
    const PlugRef* r = plugRef(plug);
    if (!r || !r->node) return MStatus::kInvalidParameter;
    DataPtr data = dataOf(object);
    if (!object.isNull() && !data) return MStatus::kInvalidParameter;
    return Graph::instance().setValue(*r, [&](LeafValue& v, const Attribute& a, int comp) -> MStatus {
        if (a.isNumericCompound() && comp < 0) {
            auto numeric = std::dynamic_pointer_cast<NumericData>(data);
            if (!numeric) return MStatus::kInvalidParameter;
            // Every component is tried on a scratch value first, so a refused one changes nothing.
            LeafValue probe;
            for (int c = 0; c < a.componentCount(); ++c)
                if (!writeNumber(probe, a.store(), c, numeric->values[c])) return MStatus::kInvalidParameter;
            for (int c = 0; c < a.componentCount(); ++c) writeNumber(v, a.store(), c, numeric->values[c]);
            return MStatus::kSuccess;
        }
        if (a.kind == AttrKind::Typed) {
            if (data && a.dataType != MFnData::kAny && data->dataType() != a.dataType)
                return MStatus::kInvalidParameter;
            if (data && a.dataType == MFnData::kPlugin) {
                auto plugin = std::dynamic_pointer_cast<PluginData>(data);
                if (!plugin || !plugin->data || plugin->data->typeId() != a.pluginDataId)
                    return MStatus::kInvalidParameter;
            }
        } else if (a.kind == AttrKind::Matrix) {
            if (!data || data->dataType() != MFnData::kMatrix) return MStatus::kInvalidParameter;
        } else if (a.kind == AttrKind::Generic) {
            v.genericStore = Store::Data;
        } else {
            return MStatus::kInvalidParameter;
        }
        v.data = data ? data->clone() : nullptr;
        return MStatus::kSuccess;
    });
}

MStatus writePlugString(const MPlug& plug, const MString& value) {
    const PlugRef* r = plugRef(plug);
    if (!r || !r->node) return MStatus::kInvalidParameter;
    return Graph::instance().setValue(*r, [&](LeafValue& v, const Attribute& a, int) -> MStatus {
        if (!(a.kind == AttrKind::Typed && (a.dataType == MFnData::kString || a.dataType == MFnData::kAny)) &&
            a.kind != AttrKind::Generic)
            return MStatus::kInvalidParameter;
        v.data = std::make_shared<StringData>(value);
        if (a.kind == AttrKind::Generic) v.genericStore = Store::Data;
        return MStatus::kSuccess;
    });
}

}  // namespace MayaInternal

using namespace MayaInternal;

namespace {

bool isTime(const Attribute* a) {
    return a && a->kind == AttrKind::Unit && a->unitType == MFnUnitAttribute::kTime;
}

double numberOf(const PlugReading& reading) {
    const double x = reading.number();
    return isTime(reading.attr) ? storedToTime(x) : x;
}

template <class T>
T readAs(const MPlug& plug, MStatus* status) {
    PlugReading reading = readPlug(plug);
    if (reading.status && (reading.store() == Store::Data || reading.store() == Store::None))
        reading.status = MStatus::kInvalidParameter;
    if (status) *status = reading.status;
    if (!reading.attr) return T();
    if (reading.store() == Store::Int64) return static_cast<T>(reading.data.value.l);
    return static_cast<T>(numberOf(reading));
}

}  // namespace

bool MPlug::asBool(MStatus* status) const {
    return readAs<double>(*this, status) != 0;
}
char MPlug::asChar(MStatus* status) const {
    return readAs<char>(*this, status);
}
short MPlug::asShort(MStatus* status) const {
    return readAs<short>(*this, status);
}
int MPlug::asInt(MStatus* status) const {
    return readAs<int>(*this, status);
}
MInt64 MPlug::asInt64(MStatus* status) const {
    return readAs<MInt64>(*this, status);
}
float MPlug::asFloat(MStatus* status) const {
    return readAs<float>(*this, status);
}
double MPlug::asDouble(MStatus* status) const {
    return readAs<double>(*this, status);
}

MString MPlug::asString(MStatus* status) const {
    PlugReading reading = readPlug(*this);
    auto text = std::dynamic_pointer_cast<StringData>(reading.data.value.data);
    if (status) *status = reading.status && text ? reading.status : MStatus(MStatus::kInvalidParameter);
    return text ? text->value : MString();
}

MObject MPlug::asMObject(MStatus* status) const {
    PlugReading reading = readPlug(*this);
    if (status) *status = reading.status;
    if (!reading.attr) return MObject();
    if (reading.component < 0 && reading.storeAttr->isNumericCompound()) {
        auto numeric = std::make_shared<NumericData>(reading.storeAttr->numericType);
        for (int c = 0; c < reading.storeAttr->componentCount(); ++c) numeric->values[c] = reading.number(c);
        return MayaInternal::ApiAccess::object(numeric);
    }
    if (reading.store() != Store::Data) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return reading.data.value.data ? MayaInternal::ApiAccess::object(reading.data.value.data) : MObject();
}

MTime MPlug::asMTime(MStatus* status) const {
    PlugReading reading = readPlug(*this);
    if (status) *status = reading.status;
    return MTime(reading.attr ? numberOf(reading) : 0.0, MTime::uiUnit());
}

MAngle MPlug::asMAngle(MStatus* status) const {
    return MAngle(readAs<double>(*this, status), MAngle::kRadians);
}

MDistance MPlug::asMDistance(MStatus* status) const {
    return MDistance(readAs<double>(*this, status), MDistance::kCentimeters);
}

MStatus MPlug::getValue(bool& value) const {
    MStatus s;
    value = asBool(&s);
    return s;
}
MStatus MPlug::getValue(char& value) const {
    MStatus s;
    value = asChar(&s);
    return s;
}
MStatus MPlug::getValue(short& value) const {
    MStatus s;
    value = asShort(&s);
    return s;
}
MStatus MPlug::getValue(int& value) const {
    MStatus s;
    value = asInt(&s);
    return s;
}
MStatus MPlug::getValue(float& value) const {
    MStatus s;
    value = asFloat(&s);
    return s;
}
MStatus MPlug::getValue(double& value) const {
    MStatus s;
    value = asDouble(&s);
    return s;
}
MStatus MPlug::getValue(MString& value) const {
    MStatus s;
    value = asString(&s);
    return s;
}
MStatus MPlug::getValue(MObject& value) const {
    MStatus s;
    value = asMObject(&s);
    return s;
}
MStatus MPlug::getValue(MTime& value) const {
    MStatus s;
    value = asMTime(&s);
    return s;
}
MStatus MPlug::getValue(MAngle& value) const {
    MStatus s;
    value = asMAngle(&s);
    return s;
}
MStatus MPlug::getValue(MDistance& value) const {
    MStatus s;
    value = asMDistance(&s);
    return s;
}

MStatus MPlug::setValue(bool value) {
    return writePlugNumber(*this, value ? 1.0 : 0.0);
}
MStatus MPlug::setValue(char value) {
    return writePlugNumber(*this, value);
}
MStatus MPlug::setValue(short value) {
    return writePlugNumber(*this, value);
}
MStatus MPlug::setValue(int value) {
    return writePlugNumber(*this, value);
}
MStatus MPlug::setValue(MInt64 value) {
    return writePlugNumber(*this, static_cast<double>(value), true, value);
}
MStatus MPlug::setValue(float value) {
    return setValue(static_cast<double>(value));
}

MStatus MPlug::setValue(double value) {
    const PlugRef* r = plugRef(*this);
    const bool time = r && !r->path.empty() && isTime(r->path.back().attr.get());
    return writePlugNumber(*this, time ? timeToStored(value) : value);
}

MStatus MPlug::setValue(const MString& value) {
    return writePlugString(*this, value);
}
MStatus MPlug::setValue(const MObject& value) {
    return writePlugData(*this, value);
}
MStatus MPlug::setValue(const MTime& value) {
    return writePlugNumber(*this, value.as(MTime::kSeconds));
}
MStatus MPlug::setValue(const MAngle& value) {
    return writePlugNumber(*this, value.asRadians());
}
MStatus MPlug::setValue(const MDistance& value) {
    return writePlugNumber(*this, value.asCentimeters());
}

MStatus MPlug::getValue(bool& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(char& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(short& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(int& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(float& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(double& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(MString& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(MObject& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(MTime& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(MAngle& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::getValue(MDistance& value, MDGContext&) const {
    return getValue(value);
}

MStatus MPlug::setValue(const char* value) {
    return setValue(MString(value));
}
