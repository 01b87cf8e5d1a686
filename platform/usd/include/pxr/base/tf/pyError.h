#ifndef PXR_BASE_TF_PY_ERROR_H
#define PXR_BASE_TF_PY_ERROR_H

/// \file tf/pyError.h
/// Errors posted by C++ code called from Python reach the script as exceptions.

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/errorMark.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Turns the errors posted since the mark into a Python exception (Tf.ErrorException) and clears
/// them; returns whether there were any.
TF_API bool TfPyConvertTfErrorsToPythonException(TfErrorMark const &m);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
