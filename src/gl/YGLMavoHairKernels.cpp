#include "YGLMavoHairKernels.h"

#include <array>
#include <cmath>
#include <vector>

#include "YParallelTask.h"

const char* const kernelCodeStr = R"CLC(
#undef M_PI_F
#undef M_PI_2_F
#define M_PI_F 3.14159265f
#define M_PI_2_F 1.570796325f
#if VECSIZE != 1 && VECSIZE != 2 && VECSIZE != 4 && VECSIZE != 8
#error "INVALID VECSIZE"
#endif
#define CAT2(a, b) a##b
#define CAT(a, b) CAT2(a, b)
#if VECSIZE == 1
#define VLOADN(i, p) ((p)[i])
#define VSTOREN(v, i, p) ((p)[i] = (v))
#else
#define VLOADN(i, p) CAT(vload, VECSIZE)(i, p)
#define VSTOREN(v, i, p) CAT(vstore, VECSIZE)(v, i, p)
#endif

float fresnel1(float a, float eta) {
    float f0 = (eta - 1.0f) / (eta + 1.0f);
    f0 *= f0;
    float c = 1.0f - native_cos(a);
    return f0 + (1.0f - f0) * c * c * c * c * c;
}
float eta_prime(float eta, float theta) {
    float s = native_sin(theta);
    return native_sqrt(eta * eta - s * s) / max(native_cos(theta), 0.001f);
}
float gauss_detector(float inv2v, float cutoff, float d) {
    return d < cutoff ? native_exp(-d * d * inv2v) : 0.0f;
}
float gauss_detector_single(float r, float d, float lo, float hi) {
    return fabs(0.5f * (erf((d - lo) * r) - erf((d - hi) * r)));
}
float rough_exitance(float v, float phi, float phid) {
    const float inv2v = native_recip(2.0f * v);
    const float cutoff = 5.0f * native_sqrt(v);
    const float shifts[5] = {0.0f, 2.0f * M_PI_F, -2.0f * M_PI_F, 4.0f * M_PI_F, -4.0f * M_PI_F};
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k)
        sum += gauss_detector(inv2v, cutoff, fabs(phi + shifts[k] - phid)) +
               gauss_detector(inv2v, cutoff, fabs(phi + shifts[k] + phid));
    return sum * native_rsqrt(2.0f * M_PI_F * v);
}
float length_in_medulla1(float l, float R, float Rm) {
    return 2.0f * native_sqrt(max(Rm * Rm - (R * R - l * l * 0.25f), 0.0f));
}
FLOATN length_in_medulla(FLOATN l, float R, float Rm) {
    return 2.0f * native_sqrt(max((FLOATN)(Rm * Rm) - ((FLOATN)(R * R) - l * l * 0.25f), (FLOATN)(0.0f)));
}
float compute_absorption1(float theta, float eta, float etap, float R, float Rm, float gamma, float sigma) {
    float s = sigma / max(0.00001f, (etap / eta) * max(native_cos(theta), 0.001f));
    float gt = asin(native_sin(gamma) / etap);
    float l = 2.0f * R * native_cos(gt);
    return native_exp(-s * (l - length_in_medulla1(l, R, Rm)));
}
FLOATN compute_absorption(float theta, float eta, float etap, float R, float Rm, FLOATN gamma, float sigma) {
    float s = sigma / max(0.00001f, (etap / eta) * max(native_cos(theta), 0.001f));
    FLOATN gt = asin(native_sin(gamma) / etap);
    FLOATN l = 2.0f * R * native_cos(gt);
    return native_exp(-s * (l - length_in_medulla(l, R, Rm)));
}
float coord2SigmaA(int i, int N, float S) {
    const float ln001 = log(0.01f);
    float x = (float)i / (float)(N - 1);
    return S * (exp(-(x * ln001 - ln001)) - 0.01f) / 0.99f;
}

__kernel void kernelNR(__global half* o_bufferNR, float i_eta) {
    int x = get_global_id(0), y = get_global_id(1);
    int N0 = get_global_size(0), N1 = get_global_size(1);
    float c = 2.0f * x / (N0 - 1) - 1.0f;
    float phi = M_PI_F * y / (N1 - 1);
    float nr = 0.25f * fabs(native_cos(0.5f * phi)) * fresnel1(0.5f * acos(c), i_eta);
    vstore_half(nr, x + N0 * y, o_bufferNR);
}

__kernel __attribute__((reqd_work_group_size(64, 1, 1))) void kernelNTTTRT(
    __global half* o_bufferN_TT_TRT, __constant float2* i_gaussQuadrature, __constant float* i_asinGQPosition,
    __local float2* i_nonAbsorpTT_TRT, float i_varianceBlurTT, float i_varianceBlurTRT, float i_eta,
    float i_radius, float i_medullaRadius, float i_maxSigmaA) {
    int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);
    int N0 = get_global_size(0), N1 = get_global_size(1), N2 = get_global_size(2);
    int l = get_local_id(0);
    float theta = M_PI_F * y / (N1 - 1) - M_PI_2_F;
    float phi = M_PI_F * z / (N2 - 1);
    float etap = eta_prime(i_eta, theta);
    float sigma = coord2SigmaA(x, N0, i_maxSigmaA);
    if (l % VECSIZE == 0) {
        for (int q = l; q < l + VECSIZE; ++q) {
            float2 hw = i_gaussQuadrature[q];
            float gamma = i_asinGQPosition[q];
            float gt = asin(hw.x / etap);
            float fr = fresnel1(acos(native_cos(gamma) * native_cos(theta)), i_eta);
            float ft = 1.0f - fr;
            float phiTT = M_PI_F - 2.0f * gamma + 2.0f * gt;
            float phiTRT = 4.0f * gt - 2.0f * gamma;
            i_nonAbsorpTT_TRT[q] = (float2)(0.5f * hw.y * ft * ft * rough_exitance(i_varianceBlurTT, phi, phiTT),
                                            0.5f * hw.y * ft * ft * fr *
                                                rough_exitance(i_varianceBlurTRT, phi, phiTRT));
        }
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    float nTT = 0.0f, nTRT = 0.0f;
    float lanes[VECSIZE];
    for (int q = 0; q < 64; q += VECSIZE) {
        FLOATN g = fabs(VLOADN(q / VECSIZE, i_asinGQPosition));
        FLOATN a = compute_absorption(theta, i_eta, etap, i_radius, i_medullaRadius, g, sigma);
        VSTOREN(a, 0, lanes);
        for (int k = 0; k < VECSIZE; ++k) {
            float2 tu = i_nonAbsorpTT_TRT[q + k];
            nTT += lanes[k] * tu.x;
            nTRT += lanes[k] * lanes[k] * tu.y;
        }
    }
    int texel = x + N0 * y + N0 * N1 * z;
    vstore_half(nTT, 2 * texel, o_bufferN_TT_TRT);
    vstore_half(nTRT, 2 * texel + 1, o_bufferN_TT_TRT);
}

__kernel void kernelNG(__global half* o_bufferNG, float i_varianceBlurR, float i_varianceBlurTT,
                       float i_varianceBlurTRT, float i_eta, float i_radius, float i_medullaRadius,
                       float i_maxSigmaA) {
    int x = get_global_id(0), y = get_global_id(1), z = get_global_id(2);
    int N0 = get_global_size(0), N1 = get_global_size(1), N2 = get_global_size(2);
    float theta = M_PI_F * y / (N1 - 1) - M_PI_2_F;
    float phi = M_PI_F * z / (N2 - 1);
    float etap = eta_prime(i_eta, theta);
    float sigma = coord2SigmaA(x, N0, i_maxSigmaA);
    float rR = native_rsqrt(2.0f * i_varianceBlurR), rTT = native_rsqrt(2.0f * i_varianceBlurTT),
          rTRT = native_rsqrt(2.0f * i_varianceBlurTRT);
    float lo0 = -M_PI_2_F, hi0 = M_PI_2_F;
    float ngR = 0.0f, ngTT = 0.0f, ngTRT = 0.0f;
    for (int i = 0; i < 64; ++i) {
        float h = (2.0f * i - 63.0f) / 64.0f;
        float gamma = asin(h);
        float gt = asin(h / etap);
        float fr = fresnel1(acos(native_cos(gamma) * native_cos(theta)), i_eta);
        float ft = 1.0f - fr;
        float A = compute_absorption1(theta, i_eta, etap, i_radius, i_medullaRadius, fabs(gamma), sigma);
        float phiR = 2.0f * gamma, phiTT = M_PI_F - 2.0f * gamma + 2.0f * gt, phiTRT = 4.0f * gt - 2.0f * gamma;
        float aR = fr / 64.0f, aTT = ft * ft * A / 64.0f, aTRT = fr * A * aTT;
        ngR += aR * (gauss_detector_single(rR, phiR - phi, lo0, hi0) +
                     gauss_detector_single(rR, phiR - phi, lo0 - 2.0f * M_PI_F, hi0 - 2.0f * M_PI_F));
        ngTT += aTT * (gauss_detector_single(rTT, phiTT - phi, lo0, hi0) +
                       gauss_detector_single(rTT, phiTT - phi, lo0 + 2.0f * M_PI_F, hi0 + 2.0f * M_PI_F));
        ngTRT += aTRT * (gauss_detector_single(rTRT, phiTRT - phi, lo0, hi0) +
                         gauss_detector_single(rTRT, phiTRT - phi, lo0 - 2.0f * M_PI_F, hi0 - 2.0f * M_PI_F));
    }
    vstore_half4((float4)(ngR, ngTT, ngTRT, 0.0f), x + N0 * y + N0 * N1 * z, o_bufferNG);
}

float lerpf(float p, float q, float k) { return p + (q - p) * k; }

__kernel void kernelADS(__global half* o_bufferADS, float i_db, float i_alphaTT, float i_alphaTRT, float i_betaTT,
                        float i_betaTRT, float i_radius, float i_medullaRadius, float i_maxSigmaA) {
    int x = get_global_id(0), y = get_global_id(1);
    int N0 = get_global_size(0), N1 = get_global_size(1);
    float th = M_PI_2_F * x / (N0 - 1);
    float sigma = coord2SigmaA(y, N1, i_maxSigmaA);
    float m = native_log(1.0f + min(sigma * (i_radius - i_medullaRadius), 2.0f));
    float f0 = 1.0f + (-1.88596f + 0.891153f * m) * m;
    float f105 = -1.13549f * (m - 1.10154f) * (0.799486f + (m - 1.63409f) * m);
    float b0 = -0.592276f * (m - 1.10807f) * (1.52372f + (m - 2.24622f) * m);
    float b105 = 0.944518f * (m - 1.79260f) * (m - 1.09983f) * (0.537005f + (m - 1.30629f) * m);
    float t2 = th * th, t3 = t2 * th, t4 = t3 * th, t5 = t4 * th;
    float qf0 = 0.781160f + 0.0180368f * th - 0.144755f * t2 + 0.162225f * t3 - 0.125708f * t4;
    float qf2 = 0.0620434f - 0.0837184f * th + 0.325446f * t2 - 0.430706f * t3 + 0.210908f * t4;
    float qb0 = 0.215458f + 0.0263989f * th - 0.0374420f * t2 + 0.0872991f * t3 + 0.0162618f * t4;
    float qb2 = 0.0335505f + 0.144527f * th - 0.830547f * t2 + 1.82613f * t3 - 1.67333f * t4 + 0.577159f * t5;
    float t = (th / 1.27627f) * (th / 1.27627f);
    float af = lerpf(lerpf(qf2, qf0, f0), lerpf(qf2, qf0, f105), t);
    float ab = lerpf(lerpf(qb2, qb0, b0), lerpf(qb2, qb0, b105), t);
    float k = 1.0f - af * af;
    float ab3 = ab * ab * ab;
    float Ab = ab * af * af / k + ab3 * af * af / (k * k * k);
    float Db = i_alphaTRT * (1.0f - 2.0f * ab * ab / (k * k)) +
               i_alphaTT * (2.0f * k * k + 4.0f * af * af * ab * ab) / (k * k * k);
    float Sb = 2.0f * (1.0f + i_db * af * af) *
               (ab * native_sqrt(2.0f * i_betaTT * i_betaTT + i_betaTRT * i_betaTRT) +
                ab3 * native_sqrt(2.0f * i_betaTT * i_betaTT + 3.0f * i_betaTRT * i_betaTRT)) /
               (ab + ab3 * (2.0f * i_betaTT + 3.0f * i_betaTRT));
    vstore_half4((float4)(Ab, Db, Sb, af), x + N0 * y, o_bufferADS);
}
)CLC";

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.570796325f;

struct Quadrature {
    std::array<float, 128> pairs{};
    std::array<float, 64> asins{};
    Quadrature() {
        // Gauss-Legendre nodes on [-1, 1] by Newton's method on P64, in double; then moved to [0, 1].
        constexpr int n = 64;
        for (int i = 0; i < n; ++i) {
            double x = std::cos(3.14159265358979323846 * (i + 0.75) / (n + 0.5));
            double dp = 0.0;
            for (int iteration = 0; iteration < 100; ++iteration) {
                double p0 = 1.0, p1 = x;
                for (int k = 2; k <= n; ++k) {
                    const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                    p0 = p1;
                    p1 = p2;
                }
                dp = n * (x * p1 - p0) / (x * x - 1.0);
                const double step = p1 / dp;
                x -= step;
                if (std::fabs(step) < 1e-16) break;
            }
            const double weight = 2.0 / ((1.0 - x * x) * dp * dp);
            // Descending cosines give descending x: store from the top for ascending nodes.
            const int j = n - 1 - i;
            pairs[std::size_t(2 * j)] = float((1.0 + x) * 0.5);
            pairs[std::size_t(2 * j + 1)] = float(weight * 0.5);
            asins[std::size_t(j)] = float(std::asin((1.0 + x) * 0.5));
        }
    }
};

const Quadrature& quadrature() {
    static const Quadrature q;
    return q;
}

float fresnel1(float a, float eta) {
    float f0 = (eta - 1.0f) / (eta + 1.0f);
    f0 *= f0;
    const float c = 1.0f - std::cos(a);
    return f0 + (1.0f - f0) * c * c * c * c * c;
}
float etaPrime(float eta, float theta) {
    const float s = std::sin(theta);
    return std::sqrt(eta * eta - s * s) / std::max(std::cos(theta), 0.001f);
}
float gaussDetector(float inv2v, float cutoff, float d) { return d < cutoff ? std::exp(-d * d * inv2v) : 0.0f; }
float gaussDetectorSingle(float r, float d, float lo, float hi) {
    return std::fabs(0.5f * (std::erf((d - lo) * r) - std::erf((d - hi) * r)));
}
float roughExitance(float v, float phi, float phid) {
    const float inv2v = 1.0f / (2.0f * v), cutoff = 5.0f * std::sqrt(v);
    const float shifts[5] = {0.0f, 2.0f * kPi, -2.0f * kPi, 4.0f * kPi, -4.0f * kPi};
    float sum = 0.0f;
    for (float s : shifts)
        sum += gaussDetector(inv2v, cutoff, std::fabs(phi + s - phid)) +
               gaussDetector(inv2v, cutoff, std::fabs(phi + s + phid));
    return sum / std::sqrt(2.0f * kPi * v);
}
float absorption(float theta, float eta, float etap, float R, float Rm, float gamma, float sigma) {
    const float s = sigma / std::max(0.00001f, (etap / eta) * std::max(std::cos(theta), 0.001f));
    const float gt = std::asin(std::sin(gamma) / etap);
    const float l = 2.0f * R * std::cos(gt);
    const float medulla = 2.0f * std::sqrt(std::max(Rm * Rm - (R * R - l * l * 0.25f), 0.0f));
    return std::exp(-s * (l - medulla));
}
float coord2SigmaA(int i, int n, float S) {
    const float ln001 = std::log(0.01f);
    const float x = float(i) / float(n - 1);
    return S * (std::exp(-(x * ln001 - ln001)) - 0.01f) / 0.99f;
}
float lerpf(float p, float q, float k) { return p + (q - p) * k; }

// Rows of a 3-D table (one z slice each) on worker threads.
using SliceIt = std::vector<int>::const_iterator;

template <class Texel>
class SliceTask : public YParallelTask<SliceIt, int> {
public:
    explicit SliceTask(Texel texel) : m_texel(texel) {}
    int evaluate(SliceIt begin, SliceIt end) override {
        for (SliceIt z = begin; z != end; ++z)
            for (int y = 0; y < 64; ++y) m_texel(y, *z);
        return 0;
    }
    void combine(const int&) override {}

private:
    Texel m_texel;
};

template <class Texel>
void forSlices(Texel texel) {
    std::vector<int> slices(64);
    for (int z = 0; z < 64; ++z) slices[std::size_t(z)] = z;
    SliceTask<Texel> task(texel);
    task.execute(slices.cbegin(), slices.cend());
}

}  // namespace

const float* gaussQuadrature64() { return quadrature().pairs.data(); }
const float* asinGQPosition64() { return quadrature().asins.data(); }

void yMavoHairTableNR(const YGLMavoHairTableParameters& p, std::vector<float>& out) {
    out.assign(64 * 64, 0.0f);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float c = 2.0f * float(x) / 63.0f - 1.0f, phi = kPi * float(y) / 63.0f;
            out[std::size_t(x + 64 * y)] =
                0.25f * std::fabs(std::cos(0.5f * phi)) * fresnel1(0.5f * std::acos(c), p.eta);
        }
}

void yMavoHairTableNTTTRT(const YGLMavoHairTableParameters& p, std::vector<float>& out) {
    out.assign(64 * 64 * 64 * 2, 0.0f);
    const float* gq = gaussQuadrature64();
    const float* as = asinGQPosition64();
    forSlices([&](int y, int z) {
        const float theta = kPi * float(y) / 63.0f - kHalfPi, phi = kPi * float(z) / 63.0f;
        const float etap = etaPrime(p.eta, theta);
        float t[64], u[64];
        for (int q = 0; q < 64; ++q) {
            const float h = gq[2 * q], w = gq[2 * q + 1], gamma = as[q];
            const float gt = std::asin(h / etap);
            const float fr = fresnel1(std::acos(std::cos(gamma) * std::cos(theta)), p.eta), ft = 1.0f - fr;
            t[q] = 0.5f * w * ft * ft * roughExitance(p.varianceBlurTT, phi, kPi - 2.0f * gamma + 2.0f * gt);
            u[q] = 0.5f * w * ft * ft * fr * roughExitance(p.varianceBlurTRT, phi, 4.0f * gt - 2.0f * gamma);
        }
        for (int x = 0; x < 64; ++x) {
            const float sigma = coord2SigmaA(x, 64, p.maxSigmaA);
            float nTT = 0.0f, nTRT = 0.0f;
            for (int q = 0; q < 64; ++q) {
                const float a = absorption(theta, p.eta, etap, p.radius, p.medullaRadius, std::fabs(as[q]), sigma);
                nTT += a * t[q];
                nTRT += a * a * u[q];
            }
            const std::size_t texel = std::size_t(x + 64 * y + 4096 * z);
            out[2 * texel] = nTT;
            out[2 * texel + 1] = nTRT;
        }
    });
}

void yMavoHairTableNG(const YGLMavoHairTableParameters& p, std::vector<float>& out) {
    out.assign(64 * 64 * 64 * 4, 0.0f);
    const float rR = 1.0f / std::sqrt(2.0f * p.varianceBlurR), rTT = 1.0f / std::sqrt(2.0f * p.ngVarianceTT),
                rTRT = 1.0f / std::sqrt(2.0f * p.ngVarianceTRT);
    forSlices([&](int y, int z) {
        const float theta = kPi * float(y) / 63.0f - kHalfPi, phi = kPi * float(z) / 63.0f;
        const float etap = etaPrime(p.eta, theta);
        for (int x = 0; x < 64; ++x) {
            const float sigma = coord2SigmaA(x, 64, p.maxSigmaA);
            float ngR = 0.0f, ngTT = 0.0f, ngTRT = 0.0f;
            for (int i = 0; i < 64; ++i) {
                const float h = (2.0f * float(i) - 63.0f) / 64.0f;
                const float gamma = std::asin(h), gt = std::asin(h / etap);
                const float fr = fresnel1(std::acos(std::cos(gamma) * std::cos(theta)), p.eta), ft = 1.0f - fr;
                const float A = absorption(theta, p.eta, etap, p.radius, p.medullaRadius, std::fabs(gamma), sigma);
                const float phiR = 2.0f * gamma, phiTT = kPi - 2.0f * gamma + 2.0f * gt;
                const float phiTRT = 4.0f * gt - 2.0f * gamma;
                const float aR = fr / 64.0f, aTT = ft * ft * A / 64.0f, aTRT = fr * A * aTT;
                ngR += aR * (gaussDetectorSingle(rR, phiR - phi, -kHalfPi, kHalfPi) +
                             gaussDetectorSingle(rR, phiR - phi, -kHalfPi - 2.0f * kPi, kHalfPi - 2.0f * kPi));
                ngTT += aTT * (gaussDetectorSingle(rTT, phiTT - phi, -kHalfPi, kHalfPi) +
                               gaussDetectorSingle(rTT, phiTT - phi, -kHalfPi + 2.0f * kPi, kHalfPi + 2.0f * kPi));
                ngTRT += aTRT * (gaussDetectorSingle(rTRT, phiTRT - phi, -kHalfPi, kHalfPi) +
                                 gaussDetectorSingle(rTRT, phiTRT - phi, -kHalfPi - 2.0f * kPi, kHalfPi - 2.0f * kPi));
            }
            const std::size_t texel = std::size_t(x + 64 * y + 4096 * z);
            out[4 * texel] = ngR;
            out[4 * texel + 1] = ngTT;
            out[4 * texel + 2] = ngTRT;
            out[4 * texel + 3] = 0.0f;
        }
    });
}

void yMavoHairTableADS(const YGLMavoHairTableParameters& p, std::vector<float>& out) {
    out.assign(64 * 64 * 4, 0.0f);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const float th = kHalfPi * float(x) / 63.0f;
            const float sigma = coord2SigmaA(y, 64, p.maxSigmaA);
            const float m = std::log(1.0f + std::min(sigma * (p.radius - p.medullaRadius), 2.0f));
            const float f0 = 1.0f + (-1.88596f + 0.891153f * m) * m;
            const float f105 = -1.13549f * (m - 1.10154f) * (0.799486f + (m - 1.63409f) * m);
            const float b0 = -0.592276f * (m - 1.10807f) * (1.52372f + (m - 2.24622f) * m);
            const float b105 = 0.944518f * (m - 1.79260f) * (m - 1.09983f) * (0.537005f + (m - 1.30629f) * m);
            const float t2 = th * th, t3 = t2 * th, t4 = t3 * th, t5 = t4 * th;
            const float qf0 = 0.781160f + 0.0180368f * th - 0.144755f * t2 + 0.162225f * t3 - 0.125708f * t4;
            const float qf2 = 0.0620434f - 0.0837184f * th + 0.325446f * t2 - 0.430706f * t3 + 0.210908f * t4;
            const float qb0 = 0.215458f + 0.0263989f * th - 0.0374420f * t2 + 0.0872991f * t3 + 0.0162618f * t4;
            const float qb2 =
                0.0335505f + 0.144527f * th - 0.830547f * t2 + 1.82613f * t3 - 1.67333f * t4 + 0.577159f * t5;
            const float t = (th / 1.27627f) * (th / 1.27627f);
            const float af = lerpf(lerpf(qf2, qf0, f0), lerpf(qf2, qf0, f105), t);
            const float ab = lerpf(lerpf(qb2, qb0, b0), lerpf(qb2, qb0, b105), t);
            const float k = 1.0f - af * af, ab3 = ab * ab * ab;
            const float bf = p.betaTT, bb = p.betaTRT;
            const std::size_t texel = std::size_t(x + 64 * y);
            out[4 * texel] = ab * af * af / k + ab3 * af * af / (k * k * k);
            out[4 * texel + 1] = p.alphaTRT * (1.0f - 2.0f * ab * ab / (k * k)) +
                                 p.alphaTT * (2.0f * k * k + 4.0f * af * af * ab * ab) / (k * k * k);
            out[4 * texel + 2] = 2.0f * (1.0f + p.db * af * af) *
                                 (ab * std::sqrt(2.0f * bf * bf + bb * bb) + ab3 * std::sqrt(2.0f * bf * bf + 3.0f * bb * bb)) /
                                 (ab + ab3 * (2.0f * bf + 3.0f * bb));
            out[4 * texel + 3] = af;
        }
}
