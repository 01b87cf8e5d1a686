#include "YMavoStrandCurves.h"

#include <cmath>
#include <limits>

#include "YMavoFur.h"

double yMavoCurveShare(YMavoCurveRequest request, double value, float growthDensity, std::uint64_t numStrands,
                       bool& exceeds) {
    double share = value;
    if (request == YMavoCurveRequest::kDensity) share = value / double(growthDensity);
    if (request == YMavoCurveRequest::kCount) share = value / double(numStrands);
    // 0 / 0 asks for nothing; a NaN share would otherwise be truncated to an arbitrary count.
    if (std::isnan(share) && value == 0.0) share = 0.0;
    exceeds = share > 1.0;
    return share;
}

bool yMavoStrandInCurveShare(std::uint64_t index, std::uint64_t numStrands, double share, float densityScale,
                             const double* weight) {
    if (std::isnan(share)) return false;
    // Without a map the test is the viewport's display-density thinning.
    if (!weight) return YMavoFur::StrandIsInDensityScaleDisplayRange(float(share), index, numStrands);
    const float limit = float(double(densityScale * float(share)) * *weight) * float(numStrands);
    if (!(limit > 0.0f)) return false;
    return index < static_cast<std::uint64_t>(limit);
}

std::vector<double> yMavoClampedCubicKnots(std::size_t m) {
    std::vector<double> knots;
    if (m < 4) return knots;
    knots.reserve(m + 2);
    for (std::size_t i = 0; i < m + 2; ++i) {
        if (i < 3)
            knots.push_back(0.0);
        else if (i < m - 1)
            knots.push_back(double(i - 2));
        else
            knots.push_back(double(m - 3));
    }
    return knots;
}
