#pragma once
// The deformer the bind-pose fuzzer reads into: four guide curves of three control points over
// the file fuzzers' small groom (two straight strands of 12 vertices on a 2 x 2 grid).

#include "FuzzGroom.h"
#include "YMavoGuideCurveDeformer.h"

namespace fuzzbindpose {

inline void makeCurves(YMavoGuideCurveDeformer& deformer) {
    for (int c = 0; c < 4; ++c) {
        YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
        curve.index() = c;
        curve.numCVs(3);
        for (unsigned long j = 0; j < 3; ++j)
            curve.cv(YMavoGCD::kPose_Bind, j) = curve.cv(YMavoGCD::kPose_Current, j) =
                Yvec3<float>(0.5f + float(c % 2), float(j), 0.5f + float(c / 2));
    }
}

}  // namespace fuzzbindpose
