#ifndef PXR_IMAGING_HD_DRIVER_H
#define PXR_IMAGING_HD_DRIVER_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/imaging/hd/api.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A device or context an application hands to the render index.
class HdDriver {
public:
    TfToken name;
    VtValue driver;
};

typedef std::vector<HdDriver *> HdDriverVector;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
