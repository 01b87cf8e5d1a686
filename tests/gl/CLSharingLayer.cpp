/*
 * Puts five OpenCL entry points in front of the driver's own and emulates OpenGL texture sharing
 * by copying. While an Offer is alive, devices list cl_khr_gl_sharing and clCreateContext accepts
 * a GL context. A texture of such a context is paired with an ordinary OpenCL image; acquiring
 * copies the texels from texture to image, releasing copies them back. The calls must come in that
 * order, with the GL context current on the calling thread. One State, guarded by its mutex,
 * records contexts, images and counts.
 */
#include "CLSharingLayer.h"

// Must stand before cl.h, which reads it to choose the API level. clCreateImage and
// clEnqueueMarkerWithWaitList, used below, arrived with OpenCL 1.2.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>
#include <CL/cl_gl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace clsharing {
namespace {

// Ties an OpenCL image to the texture it stands for, by name and without owning either. The size
// is read once, when the image is made, and later copies rely on it. `acquired` flips to true on
// acquire and back on release.
struct SharedImage {
    GLenum target = 0;
    GLuint texture = 0;
    int channels = 0;
    std::size_t width = 0, height = 0, depth = 0;
    bool acquired = false;
};

// The mutex guards all the other fields. Map entries keep their address while others are added or
// removed, which the pointers handed out by sharedImages depend on.
struct State {
    std::mutex mutex;
    // A count rather than a flag, so offers can overlap: with two alive, the end of one leaves 1
    // and sharing stays on offer.
    int offers = 0;
    std::set<cl_context> sharingContexts;
    std::map<cl_mem, SharedImage> images;
    Counts counts;
};

State& state() {
    static State* s = new State;  // outlives every OpenCL object the program releases at exit
    return *s;
}

// Takes the lock itself, and std::mutex is not recursive, so it must be called without holding it.
bool offering() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().offers > 0;
}

// RTLD_NEXT searches the libraries after this one, so the lookup finds the next definition of the
// same name. A plain call would come straight back into this layer.
template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Anything but a 3-D target counts as 2-D, which holds because clCreateFromGLTexture admits just
// these two.
GLenum bindingOf(GLenum target) { return target == GL_TEXTURE_3D ? GL_TEXTURE_BINDING_3D : GL_TEXTURE_BINDING_2D; }
// Matches the channel counts 1, 2 and 4 that clCreateFromGLTexture assigns.
GLenum formatOf(int channels) { return channels == 1 ? GL_LUMINANCE : channels == 2 ? GL_LUMINANCE_ALPHA : GL_RGBA; }

// The texture bound to its target while alive, the earlier binding back after.
class Bound {
public:
    Bound(GLenum target, GLuint texture) : m_target(target) {
        // The old binding has to be read before the new one replaces it.
        glGetIntegerv(bindingOf(target), &m_previous);
        glBindTexture(target, texture);
    }
    ~Bound() { glBindTexture(m_target, GLuint(m_previous)); }

private:
    GLenum m_target;
    GLint m_previous = 0;
};

// Returns the status it was given, so a caller can count and report in one expression.
cl_int refuse(cl_int status) {
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().counts.refused;
    return status;
}

// Runs when the driver destroys the image. A later image may get the same handle value, so the old
// entry must not stay behind.
void CL_CALLBACK forgetImage(cl_mem image, void*) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().images.erase(image);
}

cl_int marker(cl_command_queue queue, cl_event* event) {
    // Without an event to fill there is nothing to do, since the copies block and are finished by
    // now.
    if (event == nullptr) return CL_SUCCESS;
    static const auto enqueueMarker = real<decltype(&clEnqueueMarkerWithWaitList)>("clEnqueueMarkerWithWaitList");
    return enqueueMarker(queue, 0, nullptr, event);
}

// Looks up every object as a shared image in the wanted acquisition state.
cl_int sharedImages(cl_uint count, const cl_mem* objects, bool acquired, std::vector<SharedImage*>& out) {
    // Checks the whole list before a single texel moves: if the third of three objects is unknown,
    // the first two are not copied either. On failure `out` may be partly filled, and both callers
    // then leave it unused.
    if (count == 0 || objects == nullptr) return CL_INVALID_VALUE;
    std::lock_guard<std::mutex> lock(state().mutex);
    for (cl_uint i = 0; i < count; ++i) {
        auto found = state().images.find(objects[i]);
        if (found == state().images.end()) return CL_INVALID_GL_OBJECT;
        // Catches a second acquire without a release between, and a release without an acquire.
        if (found->second.acquired != acquired) return CL_INVALID_OPERATION;
        out.push_back(&found->second);
    }
    return CL_SUCCESS;
}

}  // namespace

Offer::Offer() {
    std::lock_guard<std::mutex> lock(state().mutex);
    ++state().offers;
}

// Contexts already recorded stay known, so their textures can still be shared after the last offer
// has ended.
Offer::~Offer() {
    std::lock_guard<std::mutex> lock(state().mutex);
    --state().offers;
}

Counts counts() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // The copy is made under the lock, so the caller gets numbers that belong together.
    return state().counts;
}

}  // namespace clsharing

using namespace clsharing;

extern "C" {

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id device, cl_device_info name, size_t size, void* value,
                                                size_t* sizeRet) {
    static const auto forward = real<decltype(&clGetDeviceInfo)>("clGetDeviceInfo");
    // Other queries go to the driver untouched, as does the extension list while no offer is
    // alive.
    if (name != CL_DEVICE_EXTENSIONS || !offering()) return forward(device, name, size, value, sizeRet);
    size_t length = 0;
    cl_int status = forward(device, name, 0, nullptr, &length);
    if (status != CL_SUCCESS) return status;
    // The extra zero byte ends the text whatever the driver writes into the first `length` bytes.
    std::vector<char> text(length + 1, '\0');
    status = forward(device, name, length, text.data(), nullptr);
    if (status != CL_SUCCESS) return status;
    std::string extensions(text.data());
    // Added at most once, with a blank only where one is needed: "cl_khr_fp64" becomes
    // "cl_khr_fp64 cl_khr_gl_sharing".
    if (extensions.find("cl_khr_gl_sharing") == std::string::npos)
        extensions += extensions.empty() || extensions.back() == ' ' ? "cl_khr_gl_sharing" : " cl_khr_gl_sharing";
    // Reports the lengthened text with its null, 30 for the example above. It is set before the
    // buffer test, so a caller that asks for the size first allocates enough.
    if (sizeRet) *sizeRet = extensions.size() + 1;
    if (value != nullptr) {
        if (size < extensions.size() + 1) return CL_INVALID_VALUE;
        std::memcpy(value, extensions.c_str(), extensions.size() + 1);
    }
    return CL_SUCCESS;
}

CL_API_ENTRY cl_context CL_API_CALL clCreateContext(const cl_context_properties* properties, cl_uint numDevices,
                                                    const cl_device_id* devices,
                                                    void(CL_CALLBACK* notify)(const char*, const void*, size_t, void*),
                                                    void* userData, cl_int* error) {
    static const auto forward = real<decltype(&clCreateContext)>("clCreateContext");
    std::vector<cl_context_properties> kept;
    const void* glContext = nullptr;
    bool onGL = false;
    // Properties are key and value pairs ended by a zero key; a null list is allowed and skips the
    // loop.
    for (const cl_context_properties* p = properties; p && *p != 0; p += 2) {
        switch (p[0]) {
            case CL_GL_CONTEXT_KHR:
                glContext = reinterpret_cast<const void*>(p[1]);
                // Kept apart from the pointer, so that a GL key with a null context can be told
                // from no GL key at all.
                onGL = true;
                break;
            case CL_GLX_DISPLAY_KHR:
            case CL_EGL_DISPLAY_KHR:
                break;
            default:
                kept.push_back(p[0]);
                kept.push_back(p[1]);
        }
    }
    // The driver gets the caller's own list here, GL keys included; the filtered one is used just
    // for sharing contexts.
    if (!onGL || !offering()) return forward(properties, numDevices, devices, notify, userData, error);
    if (glContext == nullptr) {
        if (error) *error = refuse(CL_INVALID_GL_SHAREGROUP_REFERENCE_KHR);
        return nullptr;
    }
    // Pushed even when nothing else was kept, so the driver reads a proper empty list.
    kept.push_back(0);
    cl_context context = forward(kept.data(), numDevices, devices, notify, userData, error);
    if (context != nullptr) {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().sharingContexts.insert(context);
        ++state().counts.sharingContexts;
        state().counts.lastGLContext = glContext;
    }
    return context;
}

// Measures the texture and makes a plain image of the same shape. No texels are copied yet: the
// image has the texture's contents only after an acquire.
CL_API_ENTRY cl_mem CL_API_CALL clCreateFromGLTexture(cl_context context, cl_mem_flags flags, cl_GLenum target,
                                                      cl_GLint level, cl_GLuint texture, cl_int* error) {
    const auto fail = [error](cl_int status) -> cl_mem {
        if (error) *error = refuse(status);
        return nullptr;
    };
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().sharingContexts.count(context) == 0) return fail(CL_INVALID_CONTEXT);
    }
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_3D) return fail(CL_INVALID_VALUE);
    // Clears the three access flags and refuses whatever bit is left, such as
    // CL_MEM_COPY_HOST_PTR.
    if ((flags & ~cl_mem_flags(CL_MEM_READ_WRITE | CL_MEM_WRITE_ONLY | CL_MEM_READ_ONLY)) != 0)
        return fail(CL_INVALID_VALUE);
    // The copies in acquire and release work on level 0.
    if (level != 0) return fail(CL_INVALID_MIP_LEVEL);
    if (glIsTexture(texture) != GL_TRUE) return fail(CL_INVALID_GL_OBJECT);
    SharedImage image;
    image.target = target;
    image.texture = texture;
    // Depth starts at 1, so a 2-D texture passes the size check and the texel count is simply
    // width times height.
    GLint width = 0, height = 0, depth = 1, internal = 0;
    {
        Bound bound(target, texture);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
        if (target == GL_TEXTURE_3D) glGetTexLevelParameteriv(target, 0, GL_TEXTURE_DEPTH, &depth);
        glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    }
    // Just these three half-float formats are taken, because the copies move GL_HALF_FLOAT values;
    // a GL_RGBA8 texture, for one, is refused.
    switch (internal) {
        case GL_LUMINANCE16F_ARB:
            image.channels = 1;
            break;
        case GL_LUMINANCE_ALPHA16F_ARB:
            image.channels = 2;
            break;
        case GL_RGBA16F:
            image.channels = 4;
            break;
        default:
            return fail(CL_INVALID_IMAGE_FORMAT_DESCRIPTOR);
    }
    // Tested while still signed: a negative value cast to size_t would turn into a huge size.
    if (width <= 0 || height <= 0 || depth <= 0) return fail(CL_INVALID_GL_OBJECT);
    image.width = std::size_t(width);
    image.height = std::size_t(height);
    image.depth = std::size_t(depth);
    static const auto createImage = real<decltype(&clCreateImage)>("clCreateImage");
    // Zeroed throughout, because the row and slice pitches must be 0 when no host pointer is
    // given.
    cl_image_desc desc{};
    desc.image_type = target == GL_TEXTURE_3D ? CL_MEM_OBJECT_IMAGE3D : CL_MEM_OBJECT_IMAGE2D;
    desc.image_width = image.width;
    desc.image_height = image.height;
    desc.image_depth = target == GL_TEXTURE_3D ? image.depth : 1;
    // A shared 16-bit float texture is a half-float image. Where the device has no image of that layout
    // (pocl has no two-channel images), one of the same texel size serves: only whole texels are copied.
    std::vector<cl_image_format> candidates;
    // Tried in order, the true half-float layout first. Both layouts of a pair take 2, 4 or 8
    // bytes a texel for 1, 2 or 4 channels; one 32-bit integer thus carries two half floats.
    if (image.channels == 1) candidates = {{CL_R, CL_HALF_FLOAT}, {CL_R, CL_UNSIGNED_INT16}};
    if (image.channels == 2) candidates = {{CL_RG, CL_HALF_FLOAT}, {CL_R, CL_UNSIGNED_INT32}};
    if (image.channels == 4) candidates = {{CL_RGBA, CL_HALF_FLOAT}, {CL_RGBA, CL_UNSIGNED_INT16}};
    cl_mem made = nullptr;
    cl_int status = CL_SUCCESS;
    for (const cl_image_format& format : candidates) {
        // The image is only copied into and read back here, never written by a kernel, so it is made
        // for reading and writing: pocl refuses write-only 3-D images without 3-D image writes.
        made = createImage(context, CL_MEM_READ_WRITE, &format, &desc, nullptr, &status);
        if (made != nullptr) break;
    }
    // The status is that of the last layout tried.
    if (made == nullptr) return fail(status);
    static const auto onDestroy =
        real<decltype(&clSetMemObjectDestructorCallback)>("clSetMemObjectDestructorCallback");
    onDestroy(made, forgetImage, nullptr);
    std::lock_guard<std::mutex> lock(state().mutex);
    state().images[made] = image;
    ++state().counts.images;
    if (error) *error = CL_SUCCESS;
    return made;
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueAcquireGLObjects(cl_command_queue queue, cl_uint count, const cl_mem* objects,
                                                          cl_uint numWait, const cl_event* waitList, cl_event* event) {
    std::vector<SharedImage*> images;
    // Each image must be free at this point; release asks for the opposite.
    const cl_int status = sharedImages(count, objects, false, images);
    if (status != CL_SUCCESS) return refuse(status);
    static const auto writeImage = real<decltype(&clEnqueueWriteImage)>("clEnqueueWriteImage");
    for (cl_uint i = 0; i < count; ++i) {
        SharedImage& image = *images[i];
        // One 16-bit value a channel: a 4 by 2 texture with 4 channels needs 32 values.
        std::vector<std::uint16_t> texels(image.width * image.height * image.depth * std::size_t(image.channels));
        {
            // The inner scope restores the earlier binding before OpenCL is called.
            Bound bound(image.target, image.texture);
            glGetTexImage(image.target, 0, formatOf(image.channels), GL_HALF_FLOAT, texels.data());
        }
        const size_t origin[3] = {0, 0, 0}, region[3] = {image.width, image.height, image.depth};
        // The write blocks, so `texels` may go at the end of the round. The caller's wait list
        // goes with the first copy only; later ones start after it has finished and need no
        // waiting of their own.
        const cl_int written = writeImage(queue, objects[i], CL_TRUE, origin, region, 0, 0, texels.data(),
                                          i == 0 ? numWait : 0, i == 0 ? waitList : nullptr, nullptr);
        if (written != CL_SUCCESS) return written;
        std::lock_guard<std::mutex> lock(state().mutex);
        // Marked only after the copy has succeeded, so a failed write leaves this image free.
        image.acquired = true;
        ++state().counts.acquisitions;
    }
    return marker(queue, event);
}

CL_API_ENTRY cl_int CL_API_CALL clEnqueueReleaseGLObjects(cl_command_queue queue, cl_uint count, const cl_mem* objects,
                                                          cl_uint numWait, const cl_event* waitList, cl_event* event) {
    std::vector<SharedImage*> images;
    // Only acquired images pass, so a texture is not overwritten from an image that was never
    // filled from it.
    const cl_int status = sharedImages(count, objects, true, images);
    if (status != CL_SUCCESS) return refuse(status);
    static const auto readImage = real<decltype(&clEnqueueReadImage)>("clEnqueueReadImage");
    for (cl_uint i = 0; i < count; ++i) {
        SharedImage& image = *images[i];
        std::vector<std::uint16_t> texels(image.width * image.height * image.depth * std::size_t(image.channels));
        const size_t origin[3] = {0, 0, 0}, region[3] = {image.width, image.height, image.depth};
        // Blocking on the in-order queue: every command before the release has finished.
        const cl_int read = readImage(queue, objects[i], CL_TRUE, origin, region, 0, 0, texels.data(),
                                      i == 0 ? numWait : 0, i == 0 ? waitList : nullptr, nullptr);
        if (read != CL_SUCCESS) return read;
        {
            // The sub-image calls write into the storage the texture already has, so its size and
            // internal format stay as they are.
            Bound bound(image.target, image.texture);
            if (image.target == GL_TEXTURE_3D)
                glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                                GLsizei(image.depth), formatOf(image.channels), GL_HALF_FLOAT, texels.data());
            else
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(image.width), GLsizei(image.height),
                                formatOf(image.channels), GL_HALF_FLOAT, texels.data());
        }
        std::lock_guard<std::mutex> lock(state().mutex);
        image.acquired = false;
        ++state().counts.releases;
    }
    // The texels are back in the textures by now; the marker just gives the caller an event to
    // wait on.
    return marker(queue, event);
}

}  // extern "C"
