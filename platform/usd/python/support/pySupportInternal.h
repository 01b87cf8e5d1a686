#ifndef USDPYSUPPORT_INTERNAL_H
#define USDPYSUPPORT_INTERNAL_H

// What the layer's own extension modules (pxr.Tf, pxr.Vt ...) share with the Python support
// library; not part of USD's API.

#include "pxr/pxr.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/vt/value.h"

#include <boost/python/object.hpp>

PXR_NAMESPACE_OPEN_SCOPE

/// The Python class tied to the type, None when there is none.
boost::python::object Tf_PyGetPythonClass(TfType const &type);
/// Tf.ErrorException.
PyObject *Tf_PyErrorExceptionClass();
/// The Python form of a value (None for an empty value or a type without one).
boost::python::object Vt_PyValueToPython(VtValue const &value);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
