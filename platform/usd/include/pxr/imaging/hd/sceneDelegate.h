#ifndef PXR_IMAGING_HD_SCENE_DELEGATE_H
#define PXR_IMAGING_HD_SCENE_DELEGATE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/imaging/hd/api.h"
#include "pxr/imaging/hd/enums.h"
#include "pxr/imaging/hd/tokens.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A primvar a scene delegate offers: its name, interpolation and role.
struct HdPrimvarDescriptor {
    HdPrimvarDescriptor() : interpolation(HdInterpolationConstant), role(HdPrimvarRoleTokens->none) {}
    HdPrimvarDescriptor(TfToken const &name_, HdInterpolation interp_, TfToken const &role_ = HdPrimvarRoleTokens->none)
        : name(name_), interpolation(interp_), role(role_) {}
    bool operator==(HdPrimvarDescriptor const &rhs) const {
        return name == rhs.name && role == rhs.role && interpolation == rhs.interpolation;
    }
    bool operator!=(HdPrimvarDescriptor const &rhs) const { return !(*this == rhs); }

    TfToken name;
    HdInterpolation interpolation;
    TfToken role;
};

typedef std::vector<HdPrimvarDescriptor> HdPrimvarDescriptorVector;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
