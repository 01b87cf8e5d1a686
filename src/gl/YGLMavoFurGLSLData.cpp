/*
 * Computes four 64-texel lookup tables for hair shading and keeps them in GL textures that the
 * shading can sample. A call to `update()` takes a copy of the dirty bits, makes the textures,
 * looks for an OpenCL manager and hands over to `runOpenCL()` or, when no device is found, to
 * `runHost()`. Both take their inputs from `tableParameters()` and compute a table only if it is
 * dirty and a lobe that uses it is switched on. Kernels write into buffers, whose contents reach
 * the textures through shared images or through mapped host memory. The lookup coordinates come
 * from `sigmaACoords()`, which uses the same absorption maximum as the tables.
 */
#include "YGLMavoFurGLSLData.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "YGLMavo.h"
#include "YGLMavoHairKernels.h"
#include "YGLMavoLut.h"
#include "YMavoCLManager.h"
#include "YMavoMsg.h"

// The kernels write the buffers on both OpenCL paths; the images wrap the GL textures and stay
// null when the device shares no objects with GL.
struct YGLMavoFurGLSLData::CLMemObjects {
    cl::ImageGL imageNR, imageNTTTRT, imageNG, imageADS;
    cl::Buffer bufferNR, bufferNTTTRT, bufferNG, bufferADS;
};

// Absorption per colour channel for a pure pigment: the lowest value is red and the highest blue,
// so more pigment gives browner hair.
const Yvec3<float> YGLMavoFurGLSLData::eumelanin(0.6f, 0.8f, 1.0f);
const Yvec3<float> YGLMavoFurGLSLData::pheomelanin(0.25f, 0.45f, 0.75f);

namespace {

// Which tables a run computes and what it clears.
enum Table { NR, NTTTRT, NG, ADS };

// Binds a texture for an upload and puts the previous binding back.
class TextureBinding {
public:
    // `glBindTexture` acts on the active texture unit, so the unit must not change during this
    // object's life, or the old binding returns to the wrong one.
    explicit TextureBinding(const Yglo::TextureObject& texture) : m_target(texture.target()) {
        m_previous = Yglo::TextureObject::currentTexBinding(m_target);
        glBindTexture(m_target, texture.id());
    }
    ~TextureBinding() { glBindTexture(m_target, m_previous); }
    TextureBinding(const TextureBinding&) = delete;
    TextureBinding& operator=(const TextureBinding&) = delete;

private:
    unsigned m_target;
    unsigned m_previous;
};

// Replaces the whole of level 0, so `data` must hold 64 x 64 or 64 x 64 x 64 texels of `format`
// and `type`. GL converts them to the texture's half-float storage. No pixel unpack buffer may be
// bound, since GL would then read the pointer as an offset into it.
void upload(const Yglo::TextureObject& texture, unsigned format, unsigned type, const void* data) {
    TextureBinding bind(texture);
    if (texture.target() == GL_TEXTURE_3D)
        glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, 64, 64, 64, format, type, data);
    else
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, format, type, data);
    YMAVO_GL_CHECK();
}

// Seconds between the start and the end of a profiled command.
double seconds(const cl::Event& event) {
    // OpenCL counts in nanoseconds, hence the division by 1e9. The times exist only for a
    // completed command on a queue with profiling enabled.
    return double(event.getProfilingInfo<CL_PROFILING_COMMAND_END>() -
                  event.getProfilingInfo<CL_PROFILING_COMMAND_START>()) /
           1e9;
}

void enqueueKernel(cl::CommandQueue& queue, cl::Kernel& kernel, const cl::NDRange& offset, const cl::NDRange& global,
                   const cl::NDRange& local, cl::Event* event) {
    queue.enqueueNDRangeKernel(kernel, offset, global, local, nullptr, event);
}

}  // namespace

YGLMavoFurGLSLData::YGLMavoFurGLSLData() = default;

YGLMavoFurGLSLData::~YGLMavoFurGLSLData() {
    // The OpenCL images refer to the GL textures, so they are released before the textures are.
    clearCL();
    textureNR.reset();
    textureNTTTRT.reset();
    textureNG.reset();
    textureADS.reset();
    lut.reset();
}

// Blends the two pigments linearly by `eumelaninFraction`, then scales by concentration over ten
// radii. With concentration 2, fraction 0 and radius 0.1 the scale is 2 / 1 = 2, giving (0.5, 0.9,
// 1.5). The radius must not be zero.
Yvec3<float> YGLMavoFurGLSLData::computeSigmaAbsorption(float concentration, float eumelaninFraction, float radius) {
    const float scale = concentration / (10.0f * radius);
    return Yvec3<float>((eumelaninFraction * eumelanin.x + (1.0f - eumelaninFraction) * pheomelanin.x) * scale,
                        (eumelaninFraction * eumelanin.y + (1.0f - eumelaninFraction) * pheomelanin.y) * scale,
                        (eumelaninFraction * eumelanin.z + (1.0f - eumelaninFraction) * pheomelanin.z) * scale);
}

// Applies the same division by ten radii to an absorption given directly, so both overloads give
// values on one scale.
Yvec3<float> YGLMavoFurGLSLData::computeSigmaAbsorption(const Yvec3<float>& absorption, float radius) {
    return absorption * (1.0f / (10.0f * radius));
}

float YGLMavoFurGLSLData::maxSigmaA() const {
    const Yvec3<float> a = computeSigmaAbsorption(2.0f, 0.0f, strandRadius);
    const Yvec3<float> b = computeSigmaAbsorption(2.0f, 1.0f, strandRadius);
    return std::max({1.0f, a.x, a.y, a.z, b.x, b.y, b.z});
}

Yvec3<float> YGLMavoFurGLSLData::sigmaACoords() const {
    const float S = maxSigmaA();
    // A logarithmic axis that gives small absorptions more of the table: 4.6051702 is -ln(0.01),
    // so sigma 0 maps to 0 and sigma S to 1, while S / 10 already lands near 0.52. The 0.01 keeps
    // the logarithm finite at zero. A sigma above S gives a coordinate above 1.
    const auto coord = [S](float sigma) { return (std::log(0.99f * sigma / S + 0.01f) + 4.6051702f) / 4.6051702f; };
    return Yvec3<float>(coord(sigmaA[0]), coord(sigmaA[1]), coord(sigmaA[2]));
}

void YGLMavoFurGLSLData::updateLut() const {
    // Bit 0x100 belongs to this lookup table alone; `update()` neither tests nor clears it, so the
    // two calls are independent.
    if (!(dirtyFlags & 0x100)) return;
    lut = YGLMavoLutManager::instance().get(cspLutPath);
    dirtyFlags &= ~std::uint64_t(0x100);
}

void YGLMavoFurGLSLData::clearCL() const {
    // The memory objects go before the manager whose context they were created in.
    clMemObjects.reset();
    clManager.reset();
}

void YGLMavoFurGLSLData::createCLMemObjs() const {
    if (!clMemObjects) clMemObjects = std::make_unique<CLMemObjects>();
    CLMemObjects& m = *clMemObjects;
    // A wrapper's call operator returns its raw handle, null until created. Only the sharing path
    // fills the images, so without sharing the buffers below are created anew on each call.
    if (m.imageNR() && m.imageNTTTRT() && m.imageNG() && m.imageADS()) return;
    cl::Context& context = clManager->context();
    const bool shared = clManager->glSharing();
    if (shared) {
        // A failed creation shows which formats the context could have written, then passes on.
        const auto make = [&](const Yglo::TextureObject& texture, cl_mem_object_type type) {
            try {
                return cl::ImageGL(context, CL_MEM_WRITE_ONLY, texture.target(), 0, texture.id());
            } catch (const cl::Error&) {
                std::vector<cl::ImageFormat> formats;
                context.getSupportedImageFormats(CL_MEM_WRITE_ONLY, type, &formats);
                for (const cl::ImageFormat& format : formats) yMavoMsg << yMavoDebug << format;
                yMavoMsg << yMavoDebug << std::endl;
                throw;
            }
        };
        // All four images are made as locals first: if one creation throws, the members stay null
        // and the next call tries the whole set again.
        cl::ImageGL nr = make(*textureNR, CL_MEM_OBJECT_IMAGE2D);
        cl::ImageGL ads = make(*textureADS, CL_MEM_OBJECT_IMAGE2D);
        cl::ImageGL ntt = make(*textureNTTTRT, CL_MEM_OBJECT_IMAGE3D);
        cl::ImageGL ng = make(*textureNG, CL_MEM_OBJECT_IMAGE3D);
        m.imageNR = nr;
        m.imageADS = ads;
        m.imageNTTTRT = ntt;
        m.imageNG = ng;
    }
    // 64 x 64 halves, 64^3 half pairs, 64^3 half quadruples, 64 x 64 half quadruples. The host path maps
    // its buffers for the upload.
    const cl_mem_flags flags = shared ? CL_MEM_WRITE_ONLY : CL_MEM_WRITE_ONLY | CL_MEM_ALLOC_HOST_PTR;
    // Texels times bytes per texel, at two bytes a half: 4096 x 2, 262144 x 4, 262144 x 8 and 4096
    // x 8. A change of table size or channel count must be made here, in the textures and in the
    // kernel ranges together.
    m.bufferNR = cl::Buffer(context, flags, 8192);
    m.bufferNTTTRT = cl::Buffer(context, flags, 1048576);
    m.bufferNG = cl::Buffer(context, flags, 2097152);
    m.bufferADS = cl::Buffer(context, flags, 32768);
}

// Runs the kernel into `buffer` and copies the result into the GL texture behind `image`, without
// passing through the host. OpenCL may touch the image only between the acquire and the release,
// so the copy has to stay between them. No wait lists are given: the sequence rests on the queue
// executing its commands in order.
void YGLMavoFurGLSLData::executeKernelGPU(cl::Kernel& kernel, const cl::Buffer& buffer, const cl::ImageGL& image,
                                          const cl::NDRange& offset, const cl::NDRange& global,
                                          const cl::NDRange& local, const std::array<std::size_t, 3>& origin,
                                          const std::array<std::size_t, 3>& region) const {
    cl::CommandQueue& queue = clManager->queue();
    const bool profiling = clManager->profilingEnabled();
    const std::vector<cl::Memory> objects{image};
    cl::Event acquired, ran, copied, released;
    queue.enqueueAcquireGLObjects(&objects, nullptr, profiling ? &acquired : nullptr);
    enqueueKernel(queue, kernel, offset, global, local, profiling ? &ran : nullptr);
    queue.enqueueCopyBufferToImage(buffer, image, 0, {origin[0], origin[1], origin[2]}, {region[0], region[1], region[2]},
                                   nullptr, profiling ? &copied : nullptr);
    queue.enqueueReleaseGLObjects(&objects, nullptr, profiling ? &released : nullptr);
    // Without profiling this returns with the commands merely queued; the `finish()` at the end of
    // `runOpenCL()` waits for them.
    if (!profiling) return;
    released.wait();
    yMavoMsg << yMavoDebug << "YGLMavoFurGLSLData::executeKernelGPU() : \"" << kernel.getInfo<CL_KERNEL_FUNCTION_NAME>()
             << "\"\n"
             << "\tacquire GL objects took\t" << seconds(acquired) << "\n"
             << "\tkernel execution took\t" << seconds(ran) << "\n"
             << "\tcopy buffer to image took\t" << seconds(copied) << "\n"
             << "\trelease GL objects took\t" << seconds(released) << "\n"
             << std::endl;
}

// The path for devices without GL sharing: runs the kernel, maps its buffer for reading and
// uploads from the mapped memory. `format` and `type` must describe the kernel's output, because
// GL reads the buffer by them.
void YGLMavoFurGLSLData::executeKernelCPU(cl::Kernel& kernel, const cl::Buffer& buffer,
                                          const Yglo::TextureObject& texture, const cl::NDRange& offset,
                                          const cl::NDRange& global, const cl::NDRange& local,
                                          const std::array<std::size_t, 3>& origin,
                                          const std::array<std::size_t, 3>& region, unsigned format,
                                          unsigned type) const {
    cl::CommandQueue& queue = clManager->queue();
    const bool profiling = clManager->profilingEnabled();
    cl::Event ran, mappedEvent, unmapped;
    enqueueKernel(queue, kernel, offset, global, local, profiling ? &ran : nullptr);
    const std::size_t size = buffer.getInfo<CL_MEM_SIZE>();
    // The map is blocking, so on an in-order queue the kernel has finished and its results are
    // readable when the pointer comes back.
    void* mapped = queue.enqueueMapBuffer(buffer, CL_TRUE, CL_MAP_READ, 0, size, nullptr,
                                          profiling ? &mappedEvent : nullptr);
    {
        TextureBinding bind(texture);
        if (texture.target() == GL_TEXTURE_3D)
            glTexSubImage3D(GL_TEXTURE_3D, 0, GLint(origin[0]), GLint(origin[1]), GLint(origin[2]), GLsizei(region[0]),
                            GLsizei(region[1]), GLsizei(region[2]), format, type, mapped);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, GLint(origin[0]), GLint(origin[1]), GLsizei(region[0]),
                            GLsizei(region[1]), format, type, mapped);
        YMAVO_GL_CHECK();
    }
    // `glTexSubImage` has taken its copy of client memory by the time it returns, so the mapping
    // can be given up here.
    queue.enqueueUnmapMemObject(buffer, mapped, nullptr, profiling ? &unmapped : nullptr);
    if (!profiling) return;
    unmapped.wait();
    yMavoMsg << yMavoDebug << "YGLMavoFurGLSLData::executeKernelCPU() : \"" << kernel.getInfo<CL_KERNEL_FUNCTION_NAME>()
             << "\"\n"
             << "\tkernel execution took\t" << seconds(ran) << "\n"
             << "\tmap buffer took\t" << seconds(mappedEvent) << "\n"
             << "\tunmap buffer took\t" << seconds(unmapped) << "\n"
             << std::endl;
}

void YGLMavoFurGLSLData::createTextures() const {
    // Returns early only when all four exist, which makes the call cheap on every later update.
    if (textureNR && textureNTTTRT && textureNG && textureADS) return;
    // Every texel starts at 1.0: a groom drawn before its tables exist is shaded as if nothing attenuated.
    const std::vector<unsigned char> ones(262144, 255);
    // One byte array serves all four: 262144 bytes are 64 x 64 x 64 luminance texels, and the 2D
    // textures read only the first 4096. GL expands luminance to red, green and blue with alpha 1,
    // so the wider formats are also 1.0 in every channel.
    const struct {
        std::unique_ptr<Yglo::TextureObject>* texture;
        unsigned target;
        int internalFormat;
    } specs[] = {{&textureNR, GL_TEXTURE_2D, GL_LUMINANCE16F_ARB},
                 {&textureNTTTRT, GL_TEXTURE_3D, GL_LUMINANCE_ALPHA16F_ARB},
                 {&textureNG, GL_TEXTURE_3D, GL_RGBA16F},
                 {&textureADS, GL_TEXTURE_2D, GL_RGBA16F}};
    for (const auto& spec : specs) {
        auto texture = std::make_unique<Yglo::TextureObject>(spec.target);
        TextureBinding bind(*texture);
        // The default minification filter needs mipmaps; only level 0 is supplied, so without this
        // line the texture would be incomplete and could not be sampled.
        glTexParameteri(spec.target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        if (spec.target == GL_TEXTURE_3D)
            glTexImage3D(GL_TEXTURE_3D, 0, spec.internalFormat, 64, 64, 64, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         ones.data());
        else
            glTexImage2D(GL_TEXTURE_2D, 0, spec.internalFormat, 64, 64, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE,
                         ones.data());
        *spec.texture = std::move(texture);
    }
    YMAVO_GL_CHECK();
}

YGLMavoHairTableParameters YGLMavoFurGLSLData::tableParameters() const {
    // A lobe of zero width has no Gaussian: the smallest width keeps the tables finite.
    const auto variance = [](float width) { return std::max(width * width, 1e-6f); };
    // Widths are squared into variances: 0.1 becomes 0.01, and 0 becomes 1e-6, the variance of a
    // width of 0.001. `azimuthalBlurScale` widens only the TT and TRT blur, while the two `ng`
    // variances use the plain widths.
    YGLMavoHairTableParameters p;
    p.eta = eta;
    p.varianceBlurR = variance(beta[0]);
    p.varianceBlurTT = variance(beta[1] * azimuthalBlurScale);
    p.varianceBlurTRT = variance(beta[2] * azimuthalBlurScale);
    p.ngVarianceTT = variance(beta[1]);
    p.ngVarianceTRT = variance(beta[2]);
    // The factor of ten matches the divisor in `computeSigmaAbsorption()`, so radius and
    // absorption stay in matching units. It must be set before `medullaRadius`, which is a
    // fraction of it.
    p.radius = 10.0f * strandRadius;
    p.medullaRadius = medullaRatio * p.radius;
    p.maxSigmaA = maxSigmaA();
    p.db = db;
    p.alphaTT = alpha[1];
    p.alphaTRT = alpha[2];
    p.betaTT = beta[1];
    p.betaTRT = beta[2];
    return p;
}

void YGLMavoFurGLSLData::update() const {
    // Tests use this copy while the runs clear bits in `dirtyFlags` itself.
    const std::uint64_t d = dirtyFlags;
    // A different device type drops everything tied to the old one and forgets the earlier
    // outcome, so the search for a device starts again and its warnings can appear once more.
    if (m_askedType != clDeviceType) {
        clearCL();
        m_askedType = clDeviceType;
        m_hostOnly = false;
        m_warned = false;
        m_sharingWarned = false;
    }
    // Must come before any OpenCL work, since the shared images are created from these textures.
    createTextures();
    // `m_hostOnly` remembers a search that found nothing, so it is not repeated on every update.
    if (!clManager && !m_hostOnly) {
        clManager = YMavoCLManager::get(clDeviceType);
        if (!clManager && clDeviceType != CL_DEVICE_TYPE_CPU) {
            clManager = YMavoCLManager::get(CL_DEVICE_TYPE_CPU);
            if (clManager && !m_warned) {
                yMavoMsg << yMavoWarn << "YGLMavoFurGLSLData::update() : no OpenCL device of the asked type, the "
                         << "hair shading tables are computed on an OpenCL CPU device" << std::endl;
                m_warned = true;
            }
        }
        if (!clManager) {
            m_hostOnly = true;
            if (!m_warned)
                yMavoMsg << yMavoWarn << "YGLMavoFurGLSLData::update() : no OpenCL device, the hair shading "
                         << "tables are computed on the host" << std::endl;
            m_warned = true;
        }
    }
    if (clManager) {
        // Records how the tables were last made: 3 through shared images, 1 through OpenCL and
        // host memory, 2 on the host. After an OpenCL error the old value stays, and the host is
        // not tried in its place.
        if (runOpenCL(d)) m_lastPath = clManager->glSharing() ? 3 : 1;
    } else {
        runHost(d);
        m_lastPath = 2;
    }
}

// Runs the kernels of the tables that are both dirty in `d` and in use. The bit of an unused table
// stays set, so switching its lobe on later still gets it computed. Returns false after reporting
// an OpenCL error; tables not reached by then keep their bits for the next update.
bool YGLMavoFurGLSLData::runOpenCL(std::uint64_t d) const {
    YMavoCLManager& cl = *clManager;
    cl::CommandQueue& queue = cl.queue();
    const YGLMavoHairTableParameters p = tableParameters();
    const bool shared = cl.glSharing();
    if (!shared && !m_sharingWarned) {
        yMavoMsg << yMavoWarn << "YGLMavoFurGLSLData::update() : the OpenCL device shares no objects with GL, "
                 << "the hair shading tables reach their textures through host memory" << std::endl;
        m_sharingWarned = true;
    }
    try {
        createCLMemObjs();
        const cl::NDRange plane(64, 64), volume(64, 64, 64);
        const std::array<std::size_t, 3> origin{{0, 0, 0}}, planeRegion{{64, 64, 1}}, volumeRegion{{64, 64, 64}};
        CLMemObjects& m = *clMemObjects;
        // One table: the kernel's result goes into the shared image, or through host memory into the texture.
        const auto run = [&](cl::Kernel& kernel, const cl::Buffer& buffer, const cl::ImageGL& image,
                             const Yglo::TextureObject& texture, const cl::NDRange& global, const cl::NDRange& local,
                             const std::array<std::size_t, 3>& region, unsigned format) {
            if (shared)
                executeKernelGPU(kernel, buffer, image, cl::NullRange, global, local, origin, region);
            else
                executeKernelCPU(kernel, buffer, texture, cl::NullRange, global, local, origin, region, format,
                                 GL_HALF_FLOAT);
        };
        if ((d & 0x08) && useR) {
            // GL must have finished with a shared texture before OpenCL acquires it, hence the
            // wait ahead of each table.
            glFinish();
            yMavoCLSetArgs(cl.kernelNR(), m.bufferNR, p.eta);
            // With sharing, each work-group is one row of 64 items; otherwise the null range
            // leaves the group size to the OpenCL implementation.
            run(cl.kernelNR(), m.bufferNR, m.imageNR, *textureNR, plane, shared ? cl::NDRange(64, 1) : cl::NullRange,
                planeRegion, GL_LUMINANCE);
            dirtyFlags &= ~std::uint64_t(0x08);
        }
        // TT and TRT share one two-channel table, so either lobe being dirty and in use recomputes
        // both, and both bits are cleared: 0x30 is 0x10 | 0x20.
        if (((d & 0x10) && useTT) || ((d & 0x20) && useTRT)) {
            glFinish();
            cl::Kernel& k = cl.kernelNTTTRT();
            // `cl::Local(512)` passes no data: it reserves 512 bytes of local memory for each
            // work-group.
            yMavoCLSetArgs(k, m.bufferNTTTRT, cl.gaussQuadratureBuffer(), cl.asinGQPositionBuffer(), cl::Local(512),
                           p.varianceBlurTT, p.varianceBlurTRT, p.eta, p.radius, p.medullaRadius, p.maxSigmaA);
            run(k, m.bufferNTTTRT, m.imageNTTTRT, *textureNTTTRT, volume, cl::NDRange(64, 1, 1), volumeRegion,
                GL_LUMINANCE_ALPHA);
            dirtyFlags &= ~std::uint64_t(0x30);
        }
        // One bit covers this table for all three lobes, so any one of them in use is enough to
        // compute it.
        if ((d & 0x40) && (useGR || useGTT || useGTRT)) {
            glFinish();
            cl::Kernel& k = cl.kernelNG();
            yMavoCLSetArgs(k, m.bufferNG, p.varianceBlurR, p.ngVarianceTT, p.ngVarianceTRT, p.eta, p.radius,
                           p.medullaRadius, p.maxSigmaA);
            run(k, m.bufferNG, m.imageNG, *textureNG, volume, cl::NDRange(64, 1, 1), volumeRegion, GL_RGBA);
            dirtyFlags &= ~std::uint64_t(0x40);
        }
        if ((d & 0x80) && useFBackDirect) {
            glFinish();
            cl::Kernel& k = cl.kernelADS();
            yMavoCLSetArgs(k, m.bufferADS, p.db, p.alphaTT, p.alphaTRT, p.betaTT, p.betaTRT, p.radius, p.medullaRadius,
                           p.maxSigmaA);
            run(k, m.bufferADS, m.imageADS, *textureADS, plane, cl::NDRange(64, 1), planeRegion, GL_RGBA);
            dirtyFlags &= ~std::uint64_t(0x80);
        }
        // Waits until the copies and releases are done, so the textures are back with GL before
        // the caller draws.
        queue.finish();
        return true;
    } catch (const cl::Error& e) {
        // Commands queued before the error are still waited for. A second error from that wait is
        // swallowed so that the first is the one reported.
        try {
            queue.finish();
        } catch (const cl::Error&) {
        }
        yMavoMsg << yMavoError << "YGLMavoFurGLSLData::update() : OpenCL error - " << e.what() << " failed with status "
                 << yMavoCLStatusString(e.err()) << std::endl;
        return false;
    }
}

// Follows the same conditions and bits as `runOpenCL()`, so a change to one must be made in the
// other. The tables are computed as floats into one reused vector, and each bit is cleared only
// after its upload.
void YGLMavoFurGLSLData::runHost(std::uint64_t d) const {
    const YGLMavoHairTableParameters p = tableParameters();
    std::vector<float> table;
    if ((d & 0x08) && useR) {
        yMavoHairTableNR(p, table);
        upload(*textureNR, GL_LUMINANCE, GL_FLOAT, table.data());
        dirtyFlags &= ~std::uint64_t(0x08);
    }
    if (((d & 0x10) && useTT) || ((d & 0x20) && useTRT)) {
        yMavoHairTableNTTTRT(p, table);
        upload(*textureNTTTRT, GL_LUMINANCE_ALPHA, GL_FLOAT, table.data());
        dirtyFlags &= ~std::uint64_t(0x30);
    }
    if ((d & 0x40) && (useGR || useGTT || useGTRT)) {
        yMavoHairTableNG(p, table);
        upload(*textureNG, GL_RGBA, GL_FLOAT, table.data());
        dirtyFlags &= ~std::uint64_t(0x40);
    }
    if ((d & 0x80) && useFBackDirect) {
        yMavoHairTableADS(p, table);
        upload(*textureADS, GL_RGBA, GL_FLOAT, table.data());
        dirtyFlags &= ~std::uint64_t(0x80);
    }
}
