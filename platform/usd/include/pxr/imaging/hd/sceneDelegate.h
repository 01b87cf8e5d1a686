#ifndef PXR_IMAGING_HD_SCENE_DELEGATE_H
#define PXR_IMAGING_HD_SCENE_DELEGATE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/imaging/hd/api.h"
#include "pxr/imaging/hd/enums.h"
#include "pxr/imaging/hd/tokens.h"
#include "pxr/usd/sdf/path.h"

#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A primvar a scene delegate offers: its name, interpolation and role.
struct HdPrimvarDescriptor {
    HdPrimvarDescriptor() : interpolation(HdInterpolationConstant), role(HdPrimvarRoleTokens->none), indexed(false) {}
    HdPrimvarDescriptor(TfToken const &name_, HdInterpolation interp_, TfToken const &role_ = HdPrimvarRoleTokens->none,
                        bool indexed_ = false)
        : name(name_), interpolation(interp_), role(role_), indexed(indexed_) {}
    bool operator==(HdPrimvarDescriptor const &rhs) const {
        return name == rhs.name && role == rhs.role && interpolation == rhs.interpolation;
    }
    bool operator!=(HdPrimvarDescriptor const &rhs) const { return !(*this == rhs); }

    TfToken name;
    HdInterpolation interpolation;
    TfToken role;
    bool indexed;
};

typedef std::vector<HdPrimvarDescriptor> HdPrimvarDescriptorVector;

/// The instancers (and instance indices) above a picked prim, outermost first.
typedef std::vector<std::pair<SdfPath, int>> HdInstancerContext;

/// A field of a volume prim.
struct HdVolumeFieldDescriptor {
    HdVolumeFieldDescriptor() = default;
    HdVolumeFieldDescriptor(TfToken const &fieldName_, TfToken const &fieldPrimType_, SdfPath const &fieldId_)
        : fieldName(fieldName_), fieldPrimType(fieldPrimType_), fieldId(fieldId_) {}
    TfToken fieldName;
    TfToken fieldPrimType;
    SdfPath fieldId;
};
typedef std::vector<HdVolumeFieldDescriptor> HdVolumeFieldDescriptorVector;

/// An input of an ext computation: a scene value or another computation's output.
struct HdExtComputationInputDescriptor {
    TfToken name;
    SdfPath sourceComputationId;
    TfToken sourceComputationOutputName;
};
typedef std::vector<HdExtComputationInputDescriptor> HdExtComputationInputDescriptorVector;

/// An output of an ext computation.
struct HdExtComputationOutputDescriptor {
    TfToken name;
};
typedef std::vector<HdExtComputationOutputDescriptor> HdExtComputationOutputDescriptorVector;

/// A primvar an ext computation computes.
struct HdExtComputationPrimvarDescriptor : public HdPrimvarDescriptor {
    SdfPath sourceComputationId;
    TfToken sourceComputationOutputName;
};
typedef std::vector<HdExtComputationPrimvarDescriptor> HdExtComputationPrimvarDescriptorVector;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
