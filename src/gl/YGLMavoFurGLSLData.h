#pragma once
// What the hair shader of one groom needs besides geometry and lights: the reflectance parameters, the
// fibre's absorption, the display LUT and four look-up tables of the azimuthal and dual-scattering terms.
// The tables are computed by OpenCL kernels only when an input they depend on changed; without an OpenCL
// device the same formulas run on the host.
#include <orvo/Yvec3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "YgloObjects.h"

class YGLMavoLut;
class YMavoCLManager;
namespace cl {
class Buffer;
class ImageGL;
class Kernel;
class NDRange;
}  // namespace cl
struct YGLMavoHairTableParameters;

struct YGLMavoFurGLSLData {
    bool shadingEnabled = false;
    std::int32_t fragmentOutput = 0;
    float eta = 1.55f;
    float sigmaA[3] = {0.12f, 0.23f, 0.35f};
    float alpha[3] = {0.0f, 0.0f, 0.0f};  ///< R, TT, TRT, radians
    float beta[3] = {0.0f, 0.0f, 0.0f};   ///< R, TT, TRT, radians
    float azimuthalBlurScale = 1.0f;
    float strandRadius = 1.0f;
    float medullaRatio = 0.0f;
    float db = 0.7f;
    float df = 0.7f;
    bool useR = true, useTT = true, useTRT = true;
    bool useGR = true, useGTT = true, useGTRT = true;
    bool useFBackDirect = true;
    bool useFBackIndirect = true;
    bool useOsmBilinear = true;
    bool disableNonIdleActionOsmBilinear = false;
    bool useSphericalGaussian = true;
    std::uint64_t clDeviceType = 4;
    std::string cspLutPath;
    mutable std::uint64_t dirtyFlags = 0x1FF;
    mutable std::shared_ptr<YGLMavoLut> lut;
    mutable std::unique_ptr<Yglo::TextureObject> textureNR, textureNTTTRT, textureNG, textureADS;
    mutable std::shared_ptr<YMavoCLManager> clManager;
    /// The OpenCL memory objects: the tables' textures as images (imageNR ... imageADS, on a context that
    /// shares with GL only) and the kernels' output buffers (bufferNR ... bufferADS).
    struct CLMemObjects;
    mutable std::unique_ptr<CLMemObjects> clMemObjects;

    static const Yvec3<float> eumelanin;
    static const Yvec3<float> pheomelanin;
    static constexpr std::uint64_t allDirtyFlags = 0x1FF;
    static constexpr std::uint64_t allMDirtyFlags = 0x07;
    static constexpr std::uint64_t allNDirtyFlags = 0x38;
    static constexpr std::uint64_t allRDirtyFlags = 0x09;
    static constexpr std::uint64_t allTTDirtyFlags = 0x12;
    static constexpr std::uint64_t allTRTDirtyFlags = 0x24;

    YGLMavoFurGLSLData();
    ~YGLMavoFurGLSLData();
    YGLMavoFurGLSLData(const YGLMavoFurGLSLData&) = delete;
    YGLMavoFurGLSLData& operator=(const YGLMavoFurGLSLData&) = delete;

    /// Absorption per channel of a pigment mix: concentration x (f x eumelanin + (1 - f) x pheomelanin) / 10r.
    static Yvec3<float> computeSigmaAbsorption(float concentration, float eumelaninFraction, float radius);
    static Yvec3<float> computeSigmaAbsorption(const Yvec3<float>& absorption, float radius);
    /// The top of the tables' absorption axis: max(1, 0.2 / strandRadius) with the pigments above.
    float maxSigmaA() const;
    /// sigmaA as coordinates along the tables' logarithmic absorption axis (0 at 0, 1 at maxSigmaA()).
    Yvec3<float> sigmaACoords() const;
    /// Takes the display LUT of cspLutPath when it changed.
    void updateLut() const;
    /// Brings the four tables up to date; the drawing GL context must be current.
    void update() const;
    /// How the last update computed the tables: 0 not yet, 1 OpenCL through host memory, 2 on the host, 3
    /// OpenCL straight into the textures shared with GL.
    int lastPath() const { return m_lastPath; }

private:
    void createTextures() const;
    void clearCL() const;
    void createCLMemObjs() const;
    void executeKernelGPU(cl::Kernel& kernel, const cl::Buffer& buffer, const cl::ImageGL& image,
                          const cl::NDRange& offset, const cl::NDRange& global, const cl::NDRange& local,
                          const std::array<std::size_t, 3>& origin, const std::array<std::size_t, 3>& region) const;
    void executeKernelCPU(cl::Kernel& kernel, const cl::Buffer& buffer, const Yglo::TextureObject& texture,
                          const cl::NDRange& offset, const cl::NDRange& global, const cl::NDRange& local,
                          const std::array<std::size_t, 3>& origin, const std::array<std::size_t, 3>& region,
                          unsigned format, unsigned type) const;
    YGLMavoHairTableParameters tableParameters() const;
    bool runOpenCL(std::uint64_t d) const;
    void runHost(std::uint64_t d) const;

    mutable std::uint64_t m_askedType = 0;
    mutable bool m_hostOnly = false;
    mutable bool m_warned = false;
    mutable bool m_sharingWarned = false;
    mutable int m_lastPath = 0;
};
