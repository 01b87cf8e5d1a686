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
#define USDPY_TRY(T, ARRAY)                                                                      \
    if (proto.IsHolding<T>())                                                                    \
        return convertTo<T>(obj, &out) ? out : VtValue();                                        \
    if (proto.IsHolding<VtArray<T>>())                                                           \
        return convertTo<VtArray<T>>(obj, &out) ? out : VtValue();
    USDPY_VALUE_TYPES(USDPY_TRY)
#undef USDPY_TRY
    if (PyErr_Occurred())
        PyErr_Clear();
    return VtValue();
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
