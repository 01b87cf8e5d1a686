#pragma once
// Working storage of one guide-curve deformation pass.

#include <vector>

#include "YMavoGuideCurveDeformer.h"
#include "detail/YMavoGuideCurveKernel.h"

/// Every curve's frames and kernel arrays. The deformer keeps them from pass to pass, so that a
/// frame reuses their allocations: making and freeing thousands of small arrays per frame cost
/// milliseconds, the freeing on one thread after the parallel work.
struct YMavoGuideCurveDeformer::PassStorage {
    std::vector<CurvePoseData> curveData;
    std::vector<YMavoGuideCurveInternal::CurveKernel> kernels;
};
