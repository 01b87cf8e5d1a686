#pragma once
// The OpenCL side of the hair tables that no groom owns: a context on one device of the asked type, its
// in-order queue, the built table program with its four kernels and the two quadrature buffers. One manager
// per device type lives while somebody holds it.
#define CL_HPP_TARGET_OPENCL_VERSION 120
#define CL_HPP_MINIMUM_OPENCL_VERSION 120
#define CL_HPP_ENABLE_EXCEPTIONS
#include <CL/opencl.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>

class YMavoCLManager {
public:
    /// The manager of `deviceType` (CL_DEVICE_TYPE_GPU or CL_DEVICE_TYPE_CPU); empty, with one line on the
    /// error stream, when there is no such device or the program does not build.
    static std::shared_ptr<YMavoCLManager> get(std::uint64_t deviceType);

    std::uint64_t deviceType() const { return m_deviceType; }
    /// Whether the context shares objects with the GL context current at its creation: the device offers
    /// cl_khr_gl_sharing and a GL context was current.
    bool glSharing() const { return m_glSharing; }
    cl::CommandQueue& queue() { return m_queue; }
    bool profilingEnabled() const { return m_profilingEnabled; }
    /// The VECSIZE the program was built with.
    int vectorSize() const { return m_vectorSize; }
    cl::Context& context() { return m_context; }
    cl::Kernel& kernelNR() { return m_kernelNR; }
    cl::Kernel& kernelNTTTRT() { return m_kernelNTTTRT; }
    cl::Kernel& kernelNG() { return m_kernelNG; }
    cl::Kernel& kernelADS() { return m_kernelADS; }
    cl::Buffer& gaussQuadratureBuffer() { return m_gaussQuadratureBuffer; }
    cl::Buffer& asinGQPositionBuffer() { return m_asinGQPositionBuffer; }

    /// The VECSIZE for a device's preferred float vector width: 0 gives 1, above 7 gives 8.
    static int VectorSizeFor(unsigned preferredWidth);
    /// The build options for a vector size, e.g. " -DVECSIZE=4 -DFLOATN=float4".
    static std::string BuildOptions(int vectorSize);
    /// Builds `source` for `device`; when the build fails the program dump, with the build log, goes to the
    /// debug stream before the error passes on.
    static cl::Program BuildProgram(const cl::Context& context, const cl::Device& device,
                                    const std::string& source, const std::string& options);

private:
    YMavoCLManager() = default;
    std::uint64_t m_deviceType = 0;
    bool m_glSharing = false;
    int m_vectorSize = 1;
    cl::Context m_context;
    cl::CommandQueue m_queue;
    bool m_profilingEnabled = false;
    cl::Program m_program;
    cl::Kernel m_kernelNR, m_kernelNTTTRT, m_kernelNG, m_kernelADS;
    cl::Buffer m_gaussQuadratureBuffer;
    cl::Buffer m_asinGQPositionBuffer;
    static std::map<std::uint64_t, std::weak_ptr<YMavoCLManager>> m_instanceMap;
};

/// Sets a kernel's arguments in order, from index 0.
template <class... Args>
void yMavoCLSetArgs(cl::Kernel& kernel, const Args&... args) {
    cl_uint index = 0;
    (kernel.setArg(index++, args), ...);
}

/// The symbolic name of an OpenCL status code; "UNKNOWN STATUS" for others.
const char* yMavoCLStatusString(int status);
const char* yMavoCLChannelTypeString(std::uint32_t code);
const char* yMavoCLChannelOrderString(std::uint32_t code);

// Text dumps for the failure paths: lines framed by rules, one line per query.
namespace cl {
std::ostream& operator<<(std::ostream& out, const ImageFormat& format);
std::ostream& operator<<(std::ostream& out, const Device& device);
std::ostream& operator<<(std::ostream& out, const Program& program);
}  // namespace cl
