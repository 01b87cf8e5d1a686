#include "YElasticRodEquilibrium.h"

#include <ygmath/Ymath.h>

#include <cmath>

namespace YElasticRods {

void initRodProperties(RodProperties& properties, const RodParameters& parameters) {
    const double m = Ymath<double>::Min;
    const Yvec3<double> t = parameters.rootTangent / (parameters.rootTangent.length() + m);
    Yvec3<double> n = y_cross(t, parameters.rootCurvatureDirection);
    n = n / (n.length() + m);
    const Yvec3<double> u = y_cross(n, t);
    properties = RodProperties();
    properties.mass = parameters.linearMassDensity * parameters.length * 0.001;
    properties.length = parameters.length * 0.01;
    properties.bendStiffness11 = parameters.bendingStiffness * 1e-4;
    properties.bendStiffness12 = 0.0;
    properties.bendStiffness22 = parameters.bendingStiffness * 1e-4;
    properties.twistStiffness = parameters.twistingStiffness * 1e-4;
    properties.naturalCurvature1 = parameters.naturalCurvature * 100.0;
    properties.naturalCurvature2 = 0.0;
    properties.naturalTwist = 0.0;
    properties.rootFrame = GetEulerAngles(t, &u);
}

void ComputeRodInitialState(RodStateVars& state, const RodProperties& properties, int count) {
    Yvec3<double> d1, d2, d3;
    GetMaterialFrame(d1, d2, d3, properties.rootFrame);
    const int n = count > 0 ? count : 0;
    const double a = n > 0 ? properties.length * properties.naturalCurvature1 / double(n) : 0.0;
    state.segments.assign(std::size_t(n), properties.rootFrame);
    for (int i = 1; i < n; ++i) {
        const Yvec3<double> v = std::cos(double(i) * a) * d2 + std::sin(double(i) * a) * d3;
        // d1 turned by pi/8 toward d1 x v.
        const Yvec3<double> s = 0.9238795325112867 * d1 + 0.3826834323650898 * y_cross(d1, v);
        state.segments[std::size_t(i)] = GetEulerAngles(s, &v);
    }
}

bool FindRodEquilibrium(RodStateVars& state, const RodProperties& properties) {
    std::vector<EulerAngles>& s = state.segments;
    const std::size_t n = s.size();
    if (n == 0) return true;
    int levels = int(std::floor(std::log2(double(n)))) - 5;
    if (levels < 0) levels = 0;
    const std::size_t coarse = n >> levels;
    for (std::size_t j = 0; j < coarse; ++j) s[j] = s[j << levels];
    s.resize(coarse);
    bool ok = FindEquilibrium(state, properties, 2000);
    for (int l = levels - 1; l >= 0; --l) {
        const std::size_t fine = n >> l;
        const EulerAngles last = s.back();
        s.resize(fine, EulerAngles());
        for (std::size_t j = fine - 1; j >= 1; --j) s[j] = s[j / 2];
        s[fine - 1] = last;
        ok = FindEquilibrium(state, properties, 1000) && ok;
    }
    return ok;
}

}  // namespace YElasticRods
