#ifndef MAVOUSD_PYTHON_WRAP_SKINNING_H
#define MAVOUSD_PYTHON_WRAP_SKINNING_H

// The eight accessor pairs every skinning schema shares, in their order.
#include "schemaBinding.h"

#define MAVOUSD_PY_SKINNING_ATTRS(CLS)                                                            \
    MAVOUSD_PY_ATTR(CLS, BindPosePoints, Point3fArray)                                            \
        .MAVOUSD_PY_ATTR(CLS, GuidePrimClumpIds, IntArray)                                        \
        .MAVOUSD_PY_ATTR(CLS, ClumpRegion, Token)                                                 \
        .MAVOUSD_PY_ATTR(CLS, Envelope, Float)                                                    \
        .MAVOUSD_PY_ATTR(CLS, Profile, Float3Array)                                               \
        .MAVOUSD_PY_ATTR(CLS, ClingPower, Float)                                                  \
        .MAVOUSD_PY_ATTR(CLS, WetnessBias, Float)                                                 \
        .MAVOUSD_PY_ATTR(CLS, GuidesRerootRatio, Float)

/// The registration function of one skinning schema: its result class of CanApply, then the
/// class with FIRST (the accessor pairs before the shared ones, possibly none) and the shared
/// accessors.
#define MAVOUSD_PY_WRAP_SKINNING(CLS, PYNAME, FIRST)                                              \
    namespace {                                                                                   \
    MAVOUSD_PY_CAN_APPLY_RESULT(CLS##_CanApplyResult);                                            \
    }                                                                                             \
    void wrap##CLS() {                                                                            \
        CLS##_CanApplyResult::Wrap<CLS##_CanApplyResult>("_CanApplyResult", "whyNot");            \
        auto cls = mavoUsdPython::DefineSchemaClass<jentra::CLS, PXR_NS::UsdAPISchemaBase>(PYNAME); \
        mavoUsdPython::AddSingleApplyStatics<jentra::CLS, CLS##_CanApplyResult>(cls);             \
        cls FIRST.MAVOUSD_PY_SKINNING_ATTRS(jentra::CLS)                                          \
            .MAVOUSD_PY_REPR(jentra::CLS, "MavoUsd." PYNAME "(%s)");                              \
    }

#endif
