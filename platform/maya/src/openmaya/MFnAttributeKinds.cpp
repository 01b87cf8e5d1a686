// Creation and settings of each attribute kind.
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>

#include <algorithm>

#include "detail/Access.h"
#include "detail/DataAccess.h"
#include "detail/DataObject.h"
#include "detail/NodeRegistry.h"
#include "detail/PlugValue.h"
#include "detail/TupleAccessors.h"

using namespace MayaInternal;

namespace {

Attribute* attrOf(const MObject& object) {
    return attributeOf(object).get();
}

bool validNames(const MString& fullName) {
    return fullName.length() > 0;
}

void setDefaultNumber(LeafValue& v, Store store, int c, double x) {
    writeNumber(v, store, c, x);
    if (store == Store::Int64) v.l = static_cast<std::int64_t>(x);
}

const char* const kIndexSuffixes[8] = {"0", "1", "2", "3", "0", "1", "2", "3"};
const char* const kColourSuffixes[8] = {"R", "G", "B", "A", "r", "g", "b", "a"};
const char* const kPointSuffixes[8] = {"X", "Y", "Z", "W", "x", "y", "z", "w"};

int singleOf(int numericType) {
    switch (numericType) {
        case MFnNumericData::k2Short:
        case MFnNumericData::k3Short:
            return MFnNumericData::kShort;
        case MFnNumericData::k2Int:
        case MFnNumericData::k3Int:
            return MFnNumericData::kInt;
        case MFnNumericData::k2Float:
        case MFnNumericData::k3Float:
            return MFnNumericData::kFloat;
        default:
            return MFnNumericData::kDouble;
    }
}

}  // namespace

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName,
                                    MFnNumericData::Type unitType, double defaultValue, MStatus* status) {
    if (!validNames(fullName) || unitType <= MFnNumericData::kInvalid || unitType >= MFnNumericData::kLast) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    AttrPtr a;
    Attribute probe(AttrKind::Numeric, "", "");
    probe.numericType = unitType;
    if (probe.isNumericCompound()) {
        a = makeNumericCompound(fullName.asChar(), briefName.asChar(), unitType, kIndexSuffixes,
                                singleOf(unitType));
    } else {
        a = std::make_shared<Attribute>(AttrKind::Numeric, fullName.asChar(), briefName.asChar());
        a->numericType = unitType;
    }
    const double def = unitType == MFnNumericData::kBoolean ? (defaultValue != 0 ? 1 : 0) : defaultValue;
    for (int c = 0; c < a->componentCount(); ++c) setDefaultNumber(a->defaultValue, a->store(), c, def);
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnNumericAttribute::createColor(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    AttrPtr a = makeNumericCompound(fullName.asChar(), briefName.asChar(), MFnNumericData::k3Float,
                                    kColourSuffixes, MFnNumericData::kFloat);
    a->usedAsColor = true;
    a->colour = true;
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnNumericAttribute::createPoint(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    AttrPtr a = makeNumericCompound(fullName.asChar(), briefName.asChar(), MFnNumericData::k3Float,
                                    kPointSuffixes, MFnNumericData::kFloat);
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnNumericAttribute::createAddr(const MString& fullName, const MString& briefName, void* defaultValue,
                                        MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Numeric, fullName.asChar(), briefName.asChar());
    a->numericType = MFnNumericData::kAddr;
    a->defaultValue.l = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(defaultValue));
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnNumericAttribute::create(const MString& fullName, const MString& briefName, const MObject& child1,
                                    const MObject& child2, const MObject& child3, MStatus* status) {
    std::vector<AttrPtr> kids;
    for (const MObject* o : {&child1, &child2, &child3})
        if (!o->isNull()) kids.push_back(attributeOf(*o));
    for (const AttrPtr& k : kids)
        if (!k || k->kind != AttrKind::Numeric || k->isNumericCompound() || k->parent || k->added ||
            k->numericType != kids[0]->numericType) {
            if (status) *status = MStatus::kInvalidParameter;
            return MObject();
        }
    if (kids.size() < 2 || !validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Numeric, fullName.asChar(), briefName.asChar());
    const int base = kids[0]->numericType;
    const bool three = kids.size() == 3;
    switch (base) {
        case MFnNumericData::kShort:
            a->numericType = three ? MFnNumericData::k3Short : MFnNumericData::k2Short;
            break;
        case MFnNumericData::kInt:
            a->numericType = three ? MFnNumericData::k3Int : MFnNumericData::k2Int;
            break;
        case MFnNumericData::kFloat:
            a->numericType = three ? MFnNumericData::k3Float : MFnNumericData::k2Float;
            break;
        default:
            a->numericType = three ? MFnNumericData::k3Double : MFnNumericData::k2Double;
            break;
    }
    for (size_t i = 0; i < kids.size(); ++i) {
        kids[i]->parent = a.get();
        kids[i]->componentIndex = static_cast<int>(i);
        a->children.push_back(kids[i]);
        writeNumber(a->defaultValue, a->store(), static_cast<int>(i),
                    readNumber(kids[i]->defaultValue, kids[i]->store(), 0));
    }
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MFnNumericData::Type MFnNumericAttribute::unitType(MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return a ? static_cast<MFnNumericData::Type>(a->numericType) : MFnNumericData::kInvalid;
}

MObject MFnNumericAttribute::child(unsigned int index, MStatus* status) const {
    Attribute* a = attrOf(fObject);
    const bool ok = a && index < a->children.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok ? MayaInternal::ApiAccess::object(a->children[index]) : MObject();
}

// which: 0 min, 1 max, 2 soft min, 3 soft max.
MStatus MFnNumericAttribute::getLimit(int which, double* values, int count) const {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    const bool has = which == 0   ? a->hasMin[0]
                     : which == 1 ? a->hasMax[0]
                     : which == 2 ? a->hasMin[1]
                                  : a->hasMax[1];
    if (!has) return MStatus::kFailure;
    for (int c = 0; c < count; ++c)
        values[c] = which == 0   ? a->minValue[c]
                    : which == 1 ? a->maxValue[c]
                    : which == 2 ? a->softMin
                                 : a->softMax;
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setLimit(int which, const double* values, int count) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    if (which <= 1 && count != a->componentCount()) return MStatus::kInvalidParameter;
    for (int c = 0; c < count; ++c) {
        if (which == 0) a->minValue[c] = values[c];
        if (which == 1) a->maxValue[c] = values[c];
    }
    if (which == 2) a->softMin = values[0];
    if (which == 3) a->softMax = values[0];
    (which == 0 ? a->hasMin[0] : which == 1 ? a->hasMax[0] : which == 2 ? a->hasMin[1] : a->hasMax[1]) = true;
    return MStatus::kSuccess;
}

bool MFnNumericAttribute::hasMin() const {
    return attrOf(fObject) && attrOf(fObject)->hasMin[0];
}
bool MFnNumericAttribute::hasMax() const {
    return attrOf(fObject) && attrOf(fObject)->hasMax[0];
}
bool MFnNumericAttribute::hasSoftMin() const {
    return attrOf(fObject) && attrOf(fObject)->hasMin[1];
}
bool MFnNumericAttribute::hasSoftMax() const {
    return attrOf(fObject) && attrOf(fObject)->hasMax[1];
}
MStatus MFnNumericAttribute::getMin(double& m) const {
    return getLimit(0, &m, 1);
}
MStatus MFnNumericAttribute::getMin(double& m1, double& m2) const {
    double v[2];
    MStatus s = getLimit(0, v, 2);
    m1 = v[0], m2 = v[1];
    return s;
}
MStatus MFnNumericAttribute::getMin(double& m1, double& m2, double& m3) const {
    double v[3];
    MStatus s = getLimit(0, v, 3);
    m1 = v[0], m2 = v[1], m3 = v[2];
    return s;
}
MStatus MFnNumericAttribute::getMax(double& m) const {
    return getLimit(1, &m, 1);
}
MStatus MFnNumericAttribute::getMax(double& m1, double& m2) const {
    double v[2];
    MStatus s = getLimit(1, v, 2);
    m1 = v[0], m2 = v[1];
    return s;
}
MStatus MFnNumericAttribute::getMax(double& m1, double& m2, double& m3) const {
    double v[3];
    MStatus s = getLimit(1, v, 3);
    m1 = v[0], m2 = v[1], m3 = v[2];
    return s;
}
MStatus MFnNumericAttribute::getSoftMin(double& m) const {
    return getLimit(2, &m, 1);
}
MStatus MFnNumericAttribute::getSoftMax(double& m) const {
    return getLimit(3, &m, 1);
}
MStatus MFnNumericAttribute::setMin(double m) {
    return setLimit(0, &m, 1);
}
MStatus MFnNumericAttribute::setMin(double m1, double m2) {
    const double v[2] = {m1, m2};
    return setLimit(0, v, 2);
}
MStatus MFnNumericAttribute::setMin(double m1, double m2, double m3) {
    const double v[3] = {m1, m2, m3};
    return setLimit(0, v, 3);
}
MStatus MFnNumericAttribute::setMax(double m) {
    return setLimit(1, &m, 1);
}
MStatus MFnNumericAttribute::setMax(double m1, double m2) {
    const double v[2] = {m1, m2};
    return setLimit(1, v, 2);
}
MStatus MFnNumericAttribute::setMax(double m1, double m2, double m3) {
    const double v[3] = {m1, m2, m3};
    return setLimit(1, v, 3);
}
MStatus MFnNumericAttribute::setSoftMin(double m) {
    return setLimit(2, &m, 1);
}
MStatus MFnNumericAttribute::setSoftMax(double m) {
    return setLimit(3, &m, 1);
}

MStatus MFnNumericAttribute::getDefaultN(double* values, int count) const {
    Attribute* a = attrOf(fObject);
    if (!a || count > a->componentCount()) return MStatus::kInvalidParameter;
    for (int c = 0; c < count; ++c) values[c] = readNumber(a->defaultValue, a->store(), c);
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setDefaultN(const double* values, int count) {
    Attribute* a = attrOf(fObject);
    if (!a || count != a->componentCount()) return MStatus::kInvalidParameter;
    for (int c = 0; c < count; ++c) setDefaultNumber(a->defaultValue, a->store(), c, values[c]);
    return MStatus::kSuccess;
}

#define MAYA_DEFAULT_1(T)                               \
    MStatus MFnNumericAttribute::getDefault(T& value) { \
        double v;                                       \
        MStatus s = getDefaultN(&v, 1);                 \
        value = static_cast<T>(v);                      \
        return s;                                       \
    }                                                   \
    MStatus MFnNumericAttribute::setDefault(T value) {  \
        const double v = static_cast<double>(value);    \
        return setDefaultN(&v, 1);                      \
    }
MAYA_DEFAULT_1(char)
MAYA_DEFAULT_1(short)
MAYA_DEFAULT_1(int)
MAYA_DEFAULT_1(float)
MAYA_DEFAULT_1(double)
#undef MAYA_DEFAULT_1

MStatus MFnNumericAttribute::getDefault(bool& value) {
    double v;
    MStatus s = getDefaultN(&v, 1);
    value = v != 0;
    return s;
}

MStatus MFnNumericAttribute::setDefault(bool value) {
    const double v = value ? 1 : 0;
    return setDefaultN(&v, 1);
}

MStatus MFnNumericAttribute::getDefault(MInt64& value) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    value = readInt64(a->defaultValue, a->store(), 0);
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setDefault(MInt64 value) {
    Attribute* a = attrOf(fObject);
    if (!a || a->componentCount() != 1) return MStatus::kInvalidParameter;
    writeInt64(a->defaultValue, a->store(), 0, value);
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::getDefault(void*& value) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    value = reinterpret_cast<void*>(static_cast<std::intptr_t>(a->defaultValue.l));
    return MStatus::kSuccess;
}

MStatus MFnNumericAttribute::setDefault(void* value) {
    Attribute* a = attrOf(fObject);
    if (!a || a->numericType != MFnNumericData::kAddr) return MStatus::kInvalidParameter;
    a->defaultValue.l = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(value));
    return MStatus::kSuccess;
}

MAYA_TUPLE2_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, int)
MAYA_TUPLE2_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, float)
MAYA_TUPLE2_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, double)
MAYA_TUPLE3_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, short)
MAYA_TUPLE3_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, int)
MAYA_TUPLE3_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, float)
MAYA_TUPLE3_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN, double)
MAYA_TUPLE4_ACCESSORS(MFnNumericAttribute, getDefault, setDefault, getDefaultN, setDefaultN)

// Typed attributes.

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type dataType,
                                  MObject defaultData, MStatus* status) {
    DataPtr def = dataOf(defaultData);
    if (!validNames(fullName) || dataType <= MFnData::kInvalid || dataType >= MFnData::kLast ||
        (!defaultData.isNull() && (!def || (dataType != MFnData::kAny && def->dataType() != dataType)))) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Typed, fullName.asChar(), briefName.asChar());
    a->dataType = dataType;
    a->defaultValue.data = def ? def->clone() : nullptr;
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, MFnData::Type dataType,
                                  MStatus* status) {
    return create(fullName, briefName, dataType, MObject::kNullObj, status);
}

MObject MFnTypedAttribute::create(const MString& fullName, const MString& briefName, const MTypeId& id,
                                  MObject defaultData, MStatus* status) {
    auto def = std::dynamic_pointer_cast<PluginData>(dataOf(defaultData));
    if (!validNames(fullName) || !NodeRegistry::instance().findData(id) ||
        (!defaultData.isNull() && (!def || !def->data || def->data->typeId() != id))) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Typed, fullName.asChar(), briefName.asChar());
    a->dataType = MFnData::kPlugin;
    a->pluginDataId = id;
    a->defaultValue.data = def ? def->clone() : nullptr;
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MFnData::Type MFnTypedAttribute::attrType(MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return a ? static_cast<MFnData::Type>(a->dataType) : MFnData::kInvalid;
}

MStatus MFnTypedAttribute::getDefault(MObject& defaultData) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    defaultData =
        a->defaultValue.data ? MayaInternal::ApiAccess::object(a->defaultValue.data->clone()) : MObject();
    return MStatus::kSuccess;
}

MStatus MFnTypedAttribute::setDefault(const MObject& defaultData) {
    Attribute* a = attrOf(fObject);
    DataPtr def = dataOf(defaultData);
    if (!a || (!defaultData.isNull() && !def)) return MStatus::kInvalidParameter;
    if (def && a->dataType != MFnData::kAny && def->dataType() != a->dataType)
        return MStatus::kInvalidParameter;
    a->defaultValue.data = def ? def->clone() : nullptr;
    return MStatus::kSuccess;
}

// Enum attributes.

MObject MFnEnumAttribute::create(const MString& fullName, const MString& briefName, short defaultValue,
                                 MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Enum, fullName.asChar(), briefName.asChar());
    a->defaultValue.s[0] = defaultValue;
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MStatus MFnEnumAttribute::addField(const MString& fieldName, short value) {
    Attribute* a = attrOf(fObject);
    if (!a || fieldName.length() == 0) return MStatus::kInvalidParameter;
    for (const auto& f : a->enumFields)
        if (f.first == fieldName.asChar() || f.second == value) return MStatus::kInvalidParameter;
    a->enumFields.emplace_back(fieldName.asChar(), value);
    return MStatus::kSuccess;
}

MString MFnEnumAttribute::fieldName(short value, MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (a)
        for (const auto& f : a->enumFields)
            if (f.second == value) {
                if (status) *status = MStatus::kSuccess;
                return MString(f.first.c_str());
            }
    if (status) *status = MStatus::kInvalidParameter;
    return MString();
}

short MFnEnumAttribute::fieldIndex(const MString& name, MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (a)
        for (const auto& f : a->enumFields)
            if (f.first == name.asChar()) {
                if (status) *status = MStatus::kSuccess;
                return f.second;
            }
    if (status) *status = MStatus::kInvalidParameter;
    return 0;
}

MStatus MFnEnumAttribute::getMin(short& minValue) const {
    Attribute* a = attrOf(fObject);
    if (!a || a->enumFields.empty()) return MStatus::kFailure;
    minValue = a->enumFields[0].second;
    for (const auto& f : a->enumFields) minValue = std::min(minValue, f.second);
    return MStatus::kSuccess;
}

MStatus MFnEnumAttribute::getMax(short& maxValue) const {
    Attribute* a = attrOf(fObject);
    if (!a || a->enumFields.empty()) return MStatus::kFailure;
    maxValue = a->enumFields[0].second;
    for (const auto& f : a->enumFields) maxValue = std::max(maxValue, f.second);
    return MStatus::kSuccess;
}

MStatus MFnEnumAttribute::setDefault(short index) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->defaultValue.s[0] = index;
    return MStatus::kSuccess;
}

MStatus MFnEnumAttribute::setDefault(const MString& name) {
    MStatus s;
    const short v = fieldIndex(name, &s);
    return s ? setDefault(v) : s;
}

MStatus MFnEnumAttribute::getDefault(short& index) const {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    index = a->defaultValue.s[0];
    return MStatus::kSuccess;
}

MString MFnEnumAttribute::defaultValue(MStatus* status) const {
    short v = 0;
    MStatus s = getDefault(v);
    if (!s) {
        if (status) *status = s;
        return MString();
    }
    return fieldName(v, status);
}

// Unit attributes: time is kept in seconds, angles in radians, distances in centimetres.

MObject MFnUnitAttribute::create(const MString& fullName, const MString& briefName, Type unitType,
                                 double defaultValue, MStatus* status) {
    if (!validNames(fullName) || unitType <= kInvalid || unitType >= kLast) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Unit, fullName.asChar(), briefName.asChar());
    a->unitType = unitType;
    a->defaultValue.d[0] = unitType == kTime ? timeToStored(defaultValue) : defaultValue;
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MObject MFnUnitAttribute::create(const MString& fullName, const MString& briefName, const MTime& defaultValue,
                                 MStatus* status) {
    MObject o = create(fullName, briefName, kTime, 0.0, status);
    if (Attribute* a = attrOf(o)) a->defaultValue.d[0] = defaultValue.as(MTime::kSeconds);
    return o;
}

MObject MFnUnitAttribute::create(const MString& fullName, const MString& briefName,
                                 const MAngle& defaultValue, MStatus* status) {
    return create(fullName, briefName, kAngle, defaultValue.asRadians(), status);
}

MObject MFnUnitAttribute::create(const MString& fullName, const MString& briefName,
                                 const MDistance& defaultValue, MStatus* status) {
    return create(fullName, briefName, kDistance, defaultValue.asCentimeters(), status);
}

MFnUnitAttribute::Type MFnUnitAttribute::unitType(MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return a ? static_cast<Type>(a->unitType) : kInvalid;
}

MStatus MFnUnitAttribute::limit(int which, double* value, bool set) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    bool& has = which == 0   ? a->hasMin[0]
                : which == 1 ? a->hasMax[0]
                : which == 2 ? a->hasMin[1]
                             : a->hasMax[1];
    double& stored = which == 0   ? a->minValue[0]
                     : which == 1 ? a->maxValue[0]
                     : which == 2 ? a->softMin
                                  : a->softMax;
    if (set) {
        stored = *value;
        has = true;
        return MStatus::kSuccess;
    }
    if (!has) return MStatus::kFailure;
    *value = stored;
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::limit(int which, double* value) const {
    return const_cast<MFnUnitAttribute*>(this)->limit(which, value, false);
}

bool MFnUnitAttribute::hasMin() const {
    return attrOf(fObject) && attrOf(fObject)->hasMin[0];
}
bool MFnUnitAttribute::hasMax() const {
    return attrOf(fObject) && attrOf(fObject)->hasMax[0];
}
bool MFnUnitAttribute::hasSoftMin() const {
    return attrOf(fObject) && attrOf(fObject)->hasMin[1];
}
bool MFnUnitAttribute::hasSoftMax() const {
    return attrOf(fObject) && attrOf(fObject)->hasMax[1];
}
MStatus MFnUnitAttribute::getMin(double& v) const {
    return limit(0, &v);
}
MStatus MFnUnitAttribute::getMax(double& v) const {
    return limit(1, &v);
}
MStatus MFnUnitAttribute::getSoftMin(double& v) const {
    return limit(2, &v);
}
MStatus MFnUnitAttribute::getSoftMax(double& v) const {
    return limit(3, &v);
}
MStatus MFnUnitAttribute::setMin(double v) {
    return limit(0, &v, true);
}
MStatus MFnUnitAttribute::setMax(double v) {
    return limit(1, &v, true);
}
MStatus MFnUnitAttribute::setSoftMin(double v) {
    return limit(2, &v, true);
}
MStatus MFnUnitAttribute::setSoftMax(double v) {
    return limit(3, &v, true);
}

MStatus MFnUnitAttribute::setMin(const MTime& v) {
    double x = v.as(MTime::kSeconds);
    return limit(0, &x, true);
}

MStatus MFnUnitAttribute::setMax(const MTime& v) {
    double x = v.as(MTime::kSeconds);
    return limit(1, &x, true);
}

MStatus MFnUnitAttribute::getDefault(double& value) const {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    value = a->unitType == kTime ? storedToTime(a->defaultValue.d[0]) : a->defaultValue.d[0];
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MTime& value) const {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kTime) return MStatus::kInvalidParameter;
    value = MTime(a->defaultValue.d[0], MTime::kSeconds);
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MAngle& value) const {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kAngle) return MStatus::kInvalidParameter;
    value = MAngle(a->defaultValue.d[0], MAngle::kRadians);
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::getDefault(MDistance& value) const {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kDistance) return MStatus::kInvalidParameter;
    value = MDistance(a->defaultValue.d[0], MDistance::kCentimeters);
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(double value) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->defaultValue.d[0] = a->unitType == kTime ? timeToStored(value) : value;
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MTime& value) {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kTime) return MStatus::kInvalidParameter;
    a->defaultValue.d[0] = value.as(MTime::kSeconds);
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MAngle& value) {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kAngle) return MStatus::kInvalidParameter;
    a->defaultValue.d[0] = value.asRadians();
    return MStatus::kSuccess;
}

MStatus MFnUnitAttribute::setDefault(const MDistance& value) {
    Attribute* a = attrOf(fObject);
    if (!a || a->unitType != kDistance) return MStatus::kInvalidParameter;
    a->defaultValue.d[0] = value.asCentimeters();
    return MStatus::kSuccess;
}

// Matrix, message, compound and generic attributes.

MObject MFnMatrixAttribute::create(const MString& fullName, const MString& briefName, Type matrixType,
                                   MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    auto a = std::make_shared<Attribute>(AttrKind::Matrix, fullName.asChar(), briefName.asChar());
    a->floatMatrix = matrixType == kFloat;
    a->defaultValue.data = std::make_shared<MatrixData>();
    return adopt(MayaInternal::ApiAccess::object(a), status);
}

MStatus MFnMatrixAttribute::getDefault(MMatrix& value) {
    Attribute* a = attrOf(fObject);
    auto m = a ? std::dynamic_pointer_cast<MatrixData>(a->defaultValue.data) : nullptr;
    if (!m) return MStatus::kInvalidParameter;
    value = m->value;
    return MStatus::kSuccess;
}

MStatus MFnMatrixAttribute::getDefault(MFloatMatrix& value) {
    MMatrix m;
    MStatus s = getDefault(m);
    value = MFloatMatrix(m.matrix);
    return s;
}

MStatus MFnMatrixAttribute::setDefault(const MMatrix& value) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->defaultValue.data = std::make_shared<MatrixData>(value);
    return MStatus::kSuccess;
}

MStatus MFnMatrixAttribute::setDefault(const MFloatMatrix& value) {
    double m[4][4];
    value.get(m);
    return setDefault(MMatrix(m));
}

MObject MFnMessageAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return adopt(MayaInternal::ApiAccess::object(
                     std::make_shared<Attribute>(AttrKind::Message, fullName.asChar(), briefName.asChar())),
                 status);
}

MObject MFnCompoundAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return adopt(MayaInternal::ApiAccess::object(
                     std::make_shared<Attribute>(AttrKind::Compound, fullName.asChar(), briefName.asChar())),
                 status);
}

MStatus MFnCompoundAttribute::addChild(const MObject& child) {
    Attribute* a = attrOf(fObject);
    AttrPtr c = attributeOf(child);
    if (!a || !c || c->parent || c->added || c.get() == a || a->added) return MStatus::kInvalidParameter;
    for (const AttrPtr& existing : a->children)
        if (existing->longName == c->longName) return MStatus::kInvalidParameter;
    c->parent = a;
    a->children.push_back(c);
    return MStatus::kSuccess;
}

MStatus MFnCompoundAttribute::removeChild(const MObject& child) {
    Attribute* a = attrOf(fObject);
    AttrPtr c = attributeOf(child);
    if (!a || !c || c->parent != a || a->added) return MStatus::kInvalidParameter;
    a->children.erase(std::find(a->children.begin(), a->children.end(), c));
    c->parent = nullptr;
    return MStatus::kSuccess;
}

unsigned int MFnCompoundAttribute::numChildren(MStatus* status) const {
    Attribute* a = attrOf(fObject);
    if (status) *status = a ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return a ? static_cast<unsigned int>(a->children.size()) : 0;
}

MObject MFnCompoundAttribute::child(unsigned int index, MStatus* status) const {
    Attribute* a = attrOf(fObject);
    const bool ok = a && index < a->children.size();
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok ? MayaInternal::ApiAccess::object(a->children[index]) : MObject();
}

MObject MFnGenericAttribute::create(const MString& fullName, const MString& briefName, MStatus* status) {
    if (!validNames(fullName)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return adopt(MayaInternal::ApiAccess::object(
                     std::make_shared<Attribute>(AttrKind::Generic, fullName.asChar(), briefName.asChar())),
                 status);
}

MStatus MFnGenericAttribute::addNumericDataAccept(MFnNumericData::Type numericType) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedNumeric.push_back(numericType);
    return MStatus::kSuccess;
}

MStatus MFnGenericAttribute::addDataAccept(MFnData::Type dataType) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedData.push_back(dataType);
    return MStatus::kSuccess;
}

MStatus MFnGenericAttribute::addAccept(const MTypeId& id) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedPluginIds.push_back(id.id());
    return MStatus::kSuccess;
}

MStatus MFnGenericAttribute::removeNumericDataAccept(MFnNumericData::Type numericType) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedNumeric.erase(
        std::remove(a->acceptedNumeric.begin(), a->acceptedNumeric.end(), int(numericType)),
        a->acceptedNumeric.end());
    return MStatus::kSuccess;
}

MStatus MFnGenericAttribute::removeDataAccept(MFnData::Type dataType) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedData.erase(std::remove(a->acceptedData.begin(), a->acceptedData.end(), int(dataType)),
                          a->acceptedData.end());
    return MStatus::kSuccess;
}

MStatus MFnGenericAttribute::removeAccept(const MTypeId& id) {
    Attribute* a = attrOf(fObject);
    if (!a) return MStatus::kInvalidParameter;
    a->acceptedPluginIds.erase(std::remove(a->acceptedPluginIds.begin(), a->acceptedPluginIds.end(), id.id()),
                               a->acceptedPluginIds.end());
    return MStatus::kSuccess;
}
