#ifndef USDPY_MODULES_REF_PTR_POINTEE_H
#define USDPY_MODULES_REF_PTR_POINTEE_H

// Lets Boost.Python hold objects by TfRefPtr (Usd.Stage is held by its reference pointer).
#include "pxr/base/tf/refPtr.h"

#include <boost/python/pointee.hpp>

namespace boost {
namespace python {
template <class T>
struct pointee<PXR_NS::TfRefPtr<T>> {
    typedef T type;
};
}  // namespace python
}  // namespace boost

#endif
