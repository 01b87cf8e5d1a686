// Python values to and from VtValue, by the value types USD's Python modules convert.
#include "pxr/usd/usd/pyConversions.h"

#include "pxr/base/tf/pyLock.h"

#include "pySupportInternal.h"
#include "valueTypes.h"

#include <boost/python.hpp>

PXR_NAMESPACE_OPEN_SCOPE

namespace bp = boost::python;

namespace {

template <class T>
bool convertTo(PyObject *obj, VtValue *out) {
    bp::extract<T> e(obj);
    if (!e.check())
        return false;
    *out = VtValue(T(e()));
    return true;
}

}  // namespace

VtValue UsdPythonToSdfType(TfPyObjWrapper pyVal, SdfValueTypeName const &targetType) {
    TfPyLock lock;
    PyObject *obj = pyVal.ptr();
    if (!obj || obj == Py_None || !targetType)
        return VtValue();
    // The target's C++ type is the type of its default value.
    const VtValue &proto = targetType.GetDefaultValue();
    VtValue out;
    bool converted = false;
#define USDPY_TRY(T, ARRAY)                                                                      \
    if (!converted && proto.IsHolding<T>())                                                      \
        converted = convertTo<T>(obj, &out);                                                     \
    if (!converted && proto.IsHolding<VtArray<T>>())                                             \
        converted = convertTo<VtArray<T>>(obj, &out);
    USDPY_VALUE_TYPES(USDPY_TRY)
#undef USDPY_TRY
    if (PyErr_Occurred())
        PyErr_Clear();
    // As in USD, a value that does not convert comes back as it is (here the Python object), so
    // that setting it fails with USD's type mismatch error rather than passing as no value.
    return converted ? out : VtValue(pyVal);
}

bp::object Vt_PyValueToPython(VtValue const &value) {
    TfPyLock lock;
#define USDPY_OUT(T, ARRAY)                                                                      \
    if (value.IsHolding<T>())                                                                    \
        return bp::object(value.UncheckedGet<T>());                                              \
    if (value.IsHolding<VtArray<T>>())                                                           \
        return bp::object(value.UncheckedGet<VtArray<T>>());
    USDPY_VALUE_TYPES(USDPY_OUT)
#undef USDPY_OUT
    return bp::object();
}

PXR_NAMESPACE_CLOSE_SCOPE
