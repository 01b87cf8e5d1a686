#pragma once
// The hair shading tables: the OpenCL program that tabulates them, the quadrature it integrates with, and
// the same tables computed on the host for machines without an OpenCL device. Every table has 64 samples
// per axis and is stored texel x + 64 y (+ 4096 z).
#include <vector>

/// The OpenCL C program with kernelNR, kernelNTTTRT, kernelNG and kernelADS; built with -DVECSIZE=n and
/// -DFLOATN=floatn (n = 1, 2, 4 or 8; any other n stops the build with "INVALID VECSIZE").
extern const char* const kernelCodeStr;

/// The 64-point Gauss-Legendre rule moved to [0, 1]: (node, weight) pairs, nodes ascending.
const float* gaussQuadrature64();
/// The arcsine of each node.
const float* asinGQPosition64();

/// The inputs of the four tables.
struct YGLMavoHairTableParameters {
    float eta = 1.55f;
    float varianceBlurR = 0.0f;    ///< (beta R)^2
    float varianceBlurTT = 0.0f;   ///< (beta TT x azimuthal blur)^2
    float varianceBlurTRT = 0.0f;  ///< (beta TRT x azimuthal blur)^2
    float radius = 10.0f;          ///< 10 x the strand radius
    float medullaRadius = 0.0f;
    float maxSigmaA = 1.0f;
    float db = 0.7f;
    float alphaTT = 0.0f, alphaTRT = 0.0f, betaTT = 0.0f, betaTRT = 0.0f;
    /// For the NG table the TT and TRT widths are the plain squared widths, not the blurred ones.
    float ngVarianceTT = 0.0f, ngVarianceTRT = 0.0f;
};

/// The tables as the kernels define them, in single precision on the host: 1, 2, 4 and 4 floats per texel.
void yMavoHairTableNR(const YGLMavoHairTableParameters& p, std::vector<float>& out);
void yMavoHairTableNTTTRT(const YGLMavoHairTableParameters& p, std::vector<float>& out);
void yMavoHairTableNG(const YGLMavoHairTableParameters& p, std::vector<float>& out);
void yMavoHairTableADS(const YGLMavoHairTableParameters& p, std::vector<float>& out);
