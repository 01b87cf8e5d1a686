#include <algorithm>
#include <cmath>

#include "core/FibersGenerator.h"

namespace orvo::trelix {

// The density around a fiber, relative to a lone fiber, in a section of radius rho whose fibers
// spread evenly over the disk, seen through a fixed radially symmetric kernel. Rows 0, 1, 8 and 15
// are the known values; the other rows are those of the kernel (1 - t^2 / h^2)^k with h = 1.024359
// and k = 4.762630, fitted to the known rows (worst relative error 0.71 %, on row 15, whose values
// scatter about the kernel's by up to that much; rows 1 and 8 within 0.09 %), made and checked by
// scripts/fiber_density_table.py. The kernel does not reach the rim from the centre of a wide
// section, so the wide rows start flat.
const float FibersGenerator::s_localDensityLUT[16][16] = {
    // row 0, radius 0 (known)
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
    // row 1, radius 0.125 (known)
    {0.96548f, 0.965185f, 0.964299f, 0.962823f, 0.96076f, 0.958112f, 0.954884f, 0.951079f, 0.946704f,
     0.941764f, 0.936268f, 0.930222f, 0.923636f, 0.91652f, 0.908882f, 0.900735f},
    // row 2, radius 0.25 (kernel)
    {0.868331f, 0.867331f, 0.864336f, 0.859364f, 0.852444f, 0.843615f, 0.832928f, 0.820445f, 0.806237f,
     0.790386f, 0.77298f, 0.754117f, 0.733904f, 0.712453f, 0.68988f, 0.66631f},
    // row 3, radius 0.375 (kernel)
    {0.729772f, 0.728123f, 0.723196f, 0.71505f, 0.703785f, 0.689536f, 0.672474f, 0.652801f, 0.630746f,
     0.606564f, 0.580529f, 0.552929f, 0.524065f, 0.494238f, 0.463754f, 0.432911f},
    // row 4, radius 0.5 (kernel)
    {0.576557f, 0.574749f, 0.569355f, 0.560471f, 0.548253f, 0.532912f, 0.514707f, 0.493939f, 0.470942f,
     0.446072f, 0.4197f, 0.3922f, 0.363945f, 0.335295f, 0.306598f, 0.278177f},
    // row 5, radius 0.625 (kernel)
    {0.434293f, 0.432928f, 0.428847f, 0.422093f, 0.412741f, 0.400889f, 0.386669f, 0.370239f, 0.35179f,
     0.331548f, 0.309779f, 0.286787f, 0.262915f, 0.238533f, 0.214026f, 0.189781f},
    // row 6, radius 0.75 (kernel)
    {0.319841f, 0.319206f, 0.317261f, 0.313885f, 0.308903f, 0.30212f, 0.293359f, 0.282504f, 0.269527f,
     0.254499f, 0.237595f, 0.219089f, 0.199336f, 0.178759f, 0.157823f, 0.137009f},
    // row 7, radius 0.875 (kernel)
    {0.237704f, 0.237584f, 0.237147f, 0.23617f, 0.234342f, 0.231308f, 0.226713f, 0.220254f, 0.211715f,
     0.201003f, 0.188168f, 0.173408f, 0.157057f, 0.139566f, 0.12147f, 0.103342f},
    // row 8, radius 1 (known)
    {0.181924f, 0.181923f, 0.181902f, 0.181784f, 0.181378f, 0.180371f, 0.178363f, 0.174924f, 0.169666f,
     0.162307f, 0.152733f, 0.141018f, 0.127435f, 0.112432f, 0.096592f, 0.080571f},
    // row 9, radius 1.14286 (kernel)
    {0.139412f, 0.139412f, 0.139412f, 0.13941f, 0.139377f, 0.139186f, 0.138568f, 0.137112f, 0.134336f,
     0.129782f, 0.123121f, 0.114234f, 0.10326f, 0.0905941f, 0.0768441f, 0.0627531f},
    // row 10, radius 1.33333 (kernel)
    {0.102425f, 0.102425f, 0.102425f, 0.102425f, 0.102425f, 0.102422f, 0.102364f, 0.102053f, 0.101091f,
     0.0989363f, 0.0950403f, 0.0890142f, 0.0807624f, 0.0705463f, 0.0589623f, 0.0468424f},
    // row 11, radius 1.6 (kernel)
    {0.0711285f, 0.0711285f, 0.0711285f, 0.0711285f, 0.0711285f, 0.0711285f, 0.0711285f, 0.0711204f,
     0.0710051f, 0.0704442f, 0.068846f, 0.0655482f, 0.0600943f, 0.0524609f, 0.0431391f, 0.0330393f},
    // row 12, radius 2 (kernel)
    {0.0455223f, 0.0455223f, 0.0455223f, 0.0455223f, 0.0455223f, 0.0455223f, 0.0455223f, 0.0455223f,
     0.0455221f, 0.0455001f, 0.0452404f, 0.0441381f, 0.0413829f, 0.0364474f, 0.0295017f, 0.02147f},
    // row 13, radius 2.66667 (kernel)
    {0.0256063f, 0.0256063f, 0.0256063f, 0.0256063f, 0.0256063f, 0.0256063f, 0.0256063f, 0.0256063f,
     0.0256063f, 0.0256063f, 0.0256057f, 0.025533f, 0.0248652f, 0.0225985f, 0.0181679f, 0.012259f},
    // row 14, radius 4 (kernel)
    {0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f,
     0.0113806f, 0.0113806f, 0.0113806f, 0.0113806f, 0.0113758f, 0.0110659f, 0.00923398f, 0.00552917f},
    // row 15, radius 8 (known)
    {0.002853f, 0.002843f, 0.002851f, 0.002855f, 0.002845f, 0.002859f, 0.002856f, 0.002841f, 0.00284f,
     0.002864f, 0.002852f, 0.002834f, 0.002825f, 0.002844f, 0.002759f, 0.001402f},
};

float FibersGenerator::LocalDensity(float r, float rho) {
    const auto& T = s_localDensityLUT;
    // Positions outside [0, 1] are read at the nearest end (a NaN at the centre); the last column
    // pair is read with a fraction of 1 on the rim.
    const float d = r > 0 ? std::min(r, 1.0f) * 15 : 0.0f;
    const int j = std::min(static_cast<int>(d), 14);
    const float fc = d - static_cast<float>(j);
    const auto row = [&](int i) { return T[i][j] + (T[i][j + 1] - T[i][j]) * fc; };
    // A radius that is not a number has no density.
    if (!(rho >= 0)) return 0.0f;
    if (rho >= 8) return 64.0f / (rho * rho) * row(15);
    // Below 1 the row coordinate is 8 rho, from 1 on 16 - 8 / rho. Just below 8 the latter rounds
    // to 15; the row pair is then (14, 15) with a fraction of 1, so no row past the table is read.
    const float y = rho < 1 ? 8 * rho : 16 - 8 / rho;
    const int i = std::min(static_cast<int>(y), rho < 1 ? 7 : 14);
    const float fy = y - static_cast<float>(i);
    const float a = row(i);
    return a + (row(i + 1) - a) * fy;
}

}  // namespace orvo::trelix
