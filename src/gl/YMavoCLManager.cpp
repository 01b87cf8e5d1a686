#include "YMavoCLManager.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <string>
#include <vector>

#include "YGLMavoHairKernels.h"
#include "YMavoMsg.h"

std::map<std::uint64_t, std::weak_ptr<YMavoCLManager>> YMavoCLManager::m_instanceMap;

namespace {

struct GLContextHandles {
    void* context = nullptr;
    void* display = nullptr;
    bool egl = false;
};

// The GL context current on this thread and its display: GLX's in Maya, EGL's where the view runs on
// EGL (looked up in the process, which has loaded EGL then, rather than linked).
GLContextHandles currentGLContextHandles() {
    GLContextHandles handles;
    if (GLXContext glx = glXGetCurrentContext()) {
        handles.context = glx;
        handles.display = glXGetCurrentDisplay();
        return handles;
    }
    using Current = void* (*)();
    static const auto eglContext = reinterpret_cast<Current>(dlsym(RTLD_DEFAULT, "eglGetCurrentContext"));
    static const auto eglDisplay = reinterpret_cast<Current>(dlsym(RTLD_DEFAULT, "eglGetCurrentDisplay"));
    if (eglContext && eglDisplay && eglContext() != nullptr) {
        handles.context = eglContext();
        handles.display = eglDisplay();
        handles.egl = true;
    }
    return handles;
}

}  // namespace

int YMavoCLManager::VectorSizeFor(unsigned preferredWidth) {
    if (preferredWidth == 0) return 1;
    return preferredWidth > 7 ? 8 : int(preferredWidth);
}

std::string YMavoCLManager::BuildOptions(int vectorSize) {
    std::string options = " -DVECSIZE=" + std::to_string(vectorSize) + " -DFLOATN=float";
    if (vectorSize != 1) options += std::to_string(vectorSize);
    return options;
}

cl::Program YMavoCLManager::BuildProgram(const cl::Context& context, const cl::Device& device,
                                         const std::string& source, const std::string& options) {
    cl::Program program(context, source);
    try {
        program.build(std::vector<cl::Device>{device}, options.c_str());
    } catch (const cl::Error&) {
        yMavoMsg << yMavoDebug << program << std::endl;
        throw;
    }
    return program;
}

std::shared_ptr<YMavoCLManager> YMavoCLManager::get(std::uint64_t deviceType) {
    std::weak_ptr<YMavoCLManager>& entry = m_instanceMap[deviceType];
    if (auto live = entry.lock()) return live;
    try {
        std::vector<cl::Platform> platforms;
        try {
            cl::Platform::get(&platforms);
        } catch (const cl::Error& e) {
            // The ICD loader answers "no platform" with an error of its own.
            if (e.err() != CL_PLATFORM_NOT_FOUND_KHR) throw;
        }
        if (platforms.empty()) {
            yMavoMsg << yMavoError << "YMavoCLManager::get() : no OpenCL platform available" << std::endl;
            return {};
        }
        // A device that shares with GL is preferred (the last one listed wins); without one, the last device of
        // the type serves the host-upload path.
        cl::Platform chosenPlatform, anyPlatform;
        cl::Device chosenDevice, anyDevice;
        bool sharing = false, any = false;
        for (cl::Platform& platform : platforms) {
            std::vector<cl::Device> devices;
            try {
                platform.getDevices(cl_device_type(deviceType), &devices);
            } catch (const cl::Error& e) {
                if (e.err() != CL_DEVICE_NOT_FOUND) throw;
            }
            for (cl::Device& device : devices) {
                anyPlatform = platform;
                anyDevice = device;
                any = true;
                if (device.getInfo<CL_DEVICE_EXTENSIONS>().find("cl_khr_gl_sharing") != std::string::npos) {
                    chosenPlatform = platform;
                    chosenDevice = device;
                    sharing = true;
                }
            }
        }
        if (!any) {
            yMavoMsg << yMavoError << "YMavoCLManager::get() : No OpenCL platform available with "
                     << (deviceType == CL_DEVICE_TYPE_GPU ? "CL_DEVICE_TYPE_GPU" : "CL_DEVICE_TYPE_CPU")
                     << " device" << std::endl;
            return {};
        }
        if (!sharing) {
            chosenPlatform = anyPlatform;
            chosenDevice = anyDevice;
        }
        std::shared_ptr<YMavoCLManager> manager(new YMavoCLManager);
        manager->m_deviceType = deviceType;
        // A sharing device gets a context on the GL context current now, through which the tables go
        // straight into their textures; without a current GL context there is nothing to share with.
        const GLContextHandles gl = currentGLContextHandles();
        sharing = sharing && gl.context != nullptr;
        manager->m_glSharing = sharing;
        std::vector<cl_context_properties> properties = {CL_CONTEXT_PLATFORM,
                                                         cl_context_properties(chosenPlatform())};
        if (sharing) {
            properties.insert(properties.end(), {CL_GL_CONTEXT_KHR, cl_context_properties(gl.context),
                                                 gl.egl ? CL_EGL_DISPLAY_KHR : CL_GLX_DISPLAY_KHR,
                                                 cl_context_properties(gl.display)});
        }
        properties.push_back(0);
        manager->m_context = cl::Context(std::vector<cl::Device>{chosenDevice}, properties.data());
        manager->m_vectorSize = VectorSizeFor(chosenDevice.getInfo<CL_DEVICE_PREFERRED_VECTOR_WIDTH_FLOAT>());
        manager->m_program = BuildProgram(manager->m_context, chosenDevice, std::string(kernelCodeStr),
                                          BuildOptions(manager->m_vectorSize));
        manager->m_kernelNR = cl::Kernel(manager->m_program, "kernelNR");
        manager->m_kernelNTTTRT = cl::Kernel(manager->m_program, "kernelNTTTRT");
        manager->m_kernelNG = cl::Kernel(manager->m_program, "kernelNG");
        manager->m_kernelADS = cl::Kernel(manager->m_program, "kernelADS");
        try {
            manager->m_queue = cl::CommandQueue(manager->m_context, chosenDevice, CL_QUEUE_PROFILING_ENABLE);
            manager->m_profilingEnabled = true;
        } catch (const cl::Error& e) {
            if (e.err() != CL_INVALID_QUEUE_PROPERTIES) throw;
            manager->m_queue = cl::CommandQueue(manager->m_context, chosenDevice, 0);
        }
        manager->m_gaussQuadratureBuffer = cl::Buffer(manager->m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                                      std::size_t(512),
                                                      static_cast<void*>(const_cast<float*>(gaussQuadrature64())));
        manager->m_asinGQPositionBuffer = cl::Buffer(manager->m_context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR,
                                                     std::size_t(256),
                                                     static_cast<void*>(const_cast<float*>(asinGQPosition64())));
        entry = manager;
        return manager;
    } catch (const cl::Error& e) {
        yMavoMsg << yMavoError << "YMavoCLManager::get() : OpenCL error - " << (e.what() ? e.what() : "empty")
                 << " failed with status " << yMavoCLStatusString(e.err()) << std::endl;
        return {};
    }
}

const char* yMavoCLStatusString(int status) {
    static const char* const positive[] = {"CL_SUCCESS",
                                           "CL_DEVICE_NOT_FOUND",
                                           "CL_DEVICE_NOT_AVAILABLE",
                                           "CL_COMPILER_NOT_AVAILABLE",
                                           "CL_MEM_OBJECT_ALLOCATION_FAILURE",
                                           "CL_OUT_OF_RESOURCES",
                                           "CL_OUT_OF_HOST_MEMORY",
                                           "CL_PROFILING_INFO_NOT_AVAILABLE",
                                           "CL_MEM_COPY_OVERLAP",
                                           "CL_IMAGE_FORMAT_MISMATCH",
                                           "CL_IMAGE_FORMAT_NOT_SUPPORTED",
                                           "CL_BUILD_PROGRAM_FAILURE",
                                           "CL_MAP_FAILURE",
                                           "CL_MISALIGNED_SUB_BUFFER_OFFSET",
                                           "CL_EXEC_STATUS_ERROR_FOR_EVENTS_IN_WAIT_LIST"};
    static const char* const invalid[] = {"CL_INVALID_VALUE",
                                          "CL_INVALID_DEVICE_TYPE",
                                          "CL_INVALID_PLATFORM",
                                          "CL_INVALID_DEVICE",
                                          "CL_INVALID_CONTEXT",
                                          "CL_INVALID_QUEUE_PROPERTIES",
                                          "CL_INVALID_COMMAND_QUEUE",
                                          "CL_INVALID_HOST_PTR",
                                          "CL_INVALID_MEM_OBJECT",
                                          "CL_INVALID_IMAGE_FORMAT_DESCRIPTOR",
                                          "CL_INVALID_IMAGE_SIZE",
                                          "CL_INVALID_SAMPLER",
                                          "CL_INVALID_BINARY",
                                          "CL_INVALID_BUILD_OPTIONS",
                                          "CL_INVALID_PROGRAM",
                                          "CL_INVALID_PROGRAM_EXECUTABLE",
                                          "CL_INVALID_KERNEL_NAME",
                                          "CL_INVALID_KERNEL_DEFINITION",
                                          "CL_INVALID_KERNEL",
                                          "CL_INVALID_ARG_INDEX",
                                          "CL_INVALID_ARG_VALUE",
                                          "CL_INVALID_ARG_SIZE",
                                          "CL_INVALID_KERNEL_ARGS",
                                          "CL_INVALID_WORK_DIMENSION",
                                          "CL_INVALID_WORK_GROUP_SIZE",
                                          "CL_INVALID_WORK_ITEM_SIZE",
                                          "CL_INVALID_GLOBAL_OFFSET",
                                          "CL_INVALID_EVENT_WAIT_LIST",
                                          "CL_INVALID_EVENT",
                                          "CL_INVALID_OPERATION",
                                          "CL_INVALID_GL_OBJECT",
                                          "CL_INVALID_BUFFER_SIZE",
                                          "CL_INVALID_MIP_LEVEL",
                                          "CL_INVALID_GLOBAL_WORK_SIZE"};
    if (status <= 0 && status >= -14) return positive[-status];
    if (status <= -30 && status >= -63) return invalid[-30 - status];
    return "UNKNOWN STATUS";
}

const char* yMavoCLChannelTypeString(std::uint32_t code) {
    static const char* const names[] = {"CL_SNORM_INT8",      "CL_SNORM_INT16",     "CL_UNORM_INT8",
                                        "CL_UNORM_INT16",     "CL_UNORM_SHORT_565", "CL_UNORM_SHORT_555",
                                        "CL_UNORM_INT_101010", "CL_SIGNED_INT8",    "CL_SIGNED_INT16",
                                        "CL_SIGNED_INT32",    "CL_UNSIGNED_INT8",   "CL_UNSIGNED_INT16",
                                        "CL_UNSIGNED_INT32",  "CL_HALF_FLOAT",      "CL_FLOAT"};
    return code >= 0x10D0 && code <= 0x10DE ? names[code - 0x10D0] : "UNKNOWN CHANNEL TYPE";
}

const char* yMavoCLChannelOrderString(std::uint32_t code) {
    static const char* const names[] = {"CL_R",   "CL_A",    "CL_RG",        "CL_RA",        "CL_RGB",
                                        "CL_RGBA", "CL_BGRA", "CL_ARGB",     "CL_INTENSITY", "CL_LUMINANCE",
                                        "CL_Rx",  "CL_RGx",  "CL_RGBx"};
    return code >= 0x10B0 && code <= 0x10BC ? names[code - 0x10B0] : "UNKNOWN CHANNEL ORDER";
}
