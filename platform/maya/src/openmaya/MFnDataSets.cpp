// Function sets of data objects.
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnVectorArrayData.h>

#include "detail/Access.h"
#include "detail/DataObject.h"
#include "detail/TupleAccessors.h"

using namespace MayaInternal;

namespace {

template <class D>
std::shared_ptr<D> as(const MObject& object) {
    return std::dynamic_pointer_cast<D>(dataOf(object));
}

template <class D>
MObject adoptData(MObject& target, std::shared_ptr<D> data, MStatus* status) {
    target = MayaInternal::ApiAccess::object(std::move(data));
    if (status) *status = MStatus::kSuccess;
    return target;
}

}  // namespace

#define MAYA_ARRAY_DATA_FN(FN, DATA, ARRAY, ELEM)                                 \
    MObject FN::create(MStatus* status) {                                         \
        return adoptData(fObject, std::make_shared<DATA>(), status);              \
    }                                                                             \
    MObject FN::create(const ARRAY& array, MStatus* status) {                     \
        return adoptData(fObject, std::make_shared<DATA>(array), status);         \
    }                                                                             \
    ARRAY FN::array(MStatus* status) {                                            \
        auto d = as<DATA>(fObject);                                               \
        if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter; \
        return d ? d->value : ARRAY();                                            \
    }                                                                             \
    MStatus FN::set(const ARRAY& array) {                                         \
        auto d = as<DATA>(fObject);                                               \
        if (!d) return MStatus::kInvalidParameter;                                \
        d->value = array;                                                         \
        return MStatus::kSuccess;                                                 \
    }                                                                             \
    MStatus FN::copyTo(ARRAY& array) const {                                      \
        auto d = as<DATA>(fObject);                                               \
        if (!d) return MStatus::kInvalidParameter;                                \
        array = d->value;                                                         \
        return MStatus::kSuccess;                                                 \
    }                                                                             \
    unsigned int FN::length(MStatus* status) const {                              \
        auto d = as<DATA>(fObject);                                               \
        if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter; \
        return d ? d->value.length() : 0;                                         \
    }                                                                             \
    ELEM FN::operator[](unsigned int index) const {                               \
        auto d = as<DATA>(fObject);                                               \
        return d && index < d->value.length() ? d->value[index] : ELEM();         \
    }

MAYA_ARRAY_DATA_FN(MFnStringArrayData, StringArrayData, MStringArray, MString)
MAYA_ARRAY_DATA_FN(MFnDoubleArrayData, DoubleArrayData, MDoubleArray, double)
MAYA_ARRAY_DATA_FN(MFnIntArrayData, IntArrayData, MIntArray, int)
MAYA_ARRAY_DATA_FN(MFnFloatArrayData, FloatArrayData, MFloatArray, float)
MAYA_ARRAY_DATA_FN(MFnPointArrayData, PointArrayData, MPointArray, MPoint)
MAYA_ARRAY_DATA_FN(MFnVectorArrayData, VectorArrayData, MVectorArray, MVector)
#undef MAYA_ARRAY_DATA_FN

MObject MFnStringData::create(MStatus* status) {
    return adoptData(fObject, std::make_shared<StringData>(), status);
}

MObject MFnStringData::create(const MString& value, MStatus* status) {
    return adoptData(fObject, std::make_shared<StringData>(value), status);
}

MString MFnStringData::string(MStatus* status) const {
    auto d = as<StringData>(fObject);
    if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d ? d->value : MString();
}

MStatus MFnStringData::set(const MString& value) {
    auto d = as<StringData>(fObject);
    if (!d) return MStatus::kInvalidParameter;
    d->value = value;
    return MStatus::kSuccess;
}

MObject MFnMatrixData::create(MStatus* status) {
    return adoptData(fObject, std::make_shared<MatrixData>(), status);
}

MObject MFnMatrixData::create(const MMatrix& value, MStatus* status) {
    return adoptData(fObject, std::make_shared<MatrixData>(value), status);
}

const MMatrix& MFnMatrixData::matrix(MStatus* status) const {
    static const MMatrix identity;
    auto d = as<MatrixData>(fObject);
    if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d ? d->value : identity;
}

MStatus MFnMatrixData::set(const MMatrix& value) {
    auto d = as<MatrixData>(fObject);
    if (!d) return MStatus::kInvalidParameter;
    d->value = value;
    return MStatus::kSuccess;
}

MObject MFnNumericData::create(Type dataType, MStatus* status) {
    if (dataType <= kInvalid || dataType >= kLast) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return adoptData(fObject, std::make_shared<NumericData>(dataType), status);
}

MFnNumericData::Type MFnNumericData::numericType(MStatus* status) {
    auto d = as<NumericData>(fObject);
    if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d ? static_cast<Type>(d->numericType) : kInvalid;
}

MStatus MFnNumericData::getN(double* out, int count) {
    auto d = as<NumericData>(fObject);
    if (!d) return MStatus::kInvalidParameter;
    for (int c = 0; c < count; ++c) out[c] = d->values[c];
    return MStatus::kSuccess;
}

MStatus MFnNumericData::setN(const double* in, int count) {
    auto d = as<NumericData>(fObject);
    if (!d) return MStatus::kInvalidParameter;
    for (int c = 0; c < count; ++c) d->values[c] = in[c];
    return MStatus::kSuccess;
}

MAYA_TUPLE2_ACCESSORS(MFnNumericData, getData, setData, getN, setN, short)
MAYA_TUPLE2_ACCESSORS(MFnNumericData, getData, setData, getN, setN, int)
MAYA_TUPLE2_ACCESSORS(MFnNumericData, getData, setData, getN, setN, float)
MAYA_TUPLE2_ACCESSORS(MFnNumericData, getData, setData, getN, setN, double)
MAYA_TUPLE3_ACCESSORS(MFnNumericData, getData, setData, getN, setN, short)
MAYA_TUPLE3_ACCESSORS(MFnNumericData, getData, setData, getN, setN, int)
MAYA_TUPLE3_ACCESSORS(MFnNumericData, getData, setData, getN, setN, float)
MAYA_TUPLE3_ACCESSORS(MFnNumericData, getData, setData, getN, setN, double)
MAYA_TUPLE4_ACCESSORS(MFnNumericData, getData, setData, getN, setN)

MObject MFnPluginData::create(const MTypeId& id, MStatus* status) {
    auto d = makePluginData(id);
    if (!d) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return adoptData(fObject, d, status);
}

MTypeId MFnPluginData::typeId(MStatus* status) const {
    auto d = as<PluginData>(fObject);
    if (status) *status = d && d->data ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d && d->data ? d->data->typeId() : MTypeId();
}

MPxData* MFnPluginData::data(MStatus* status) {
    auto d = as<PluginData>(fObject);
    if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d ? d->data : nullptr;
}

const MPxData* MFnPluginData::constData(MStatus* status) const {
    auto d = as<PluginData>(fObject);
    if (status) *status = d ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return d ? d->data : nullptr;
}
