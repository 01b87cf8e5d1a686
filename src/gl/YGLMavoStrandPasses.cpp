/*
 * Runs two compute passes over strand vertex buffers, one deriving packed tangents from positions,
 * the other scattering staged strands into the main buffer, and keeps the GL objects they need per
 * context. Objects are found by the current context's address and confirmed by a unique label,
 * since a new context can turn up at an old address. Both passes cut their work into ranges that
 * fit one storage block and start at aligned offsets, dispatch them in turn and end with a
 * barrier.
 */
#include "YGLMavoStrandPasses.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "YGL4.h"
#include "YGLMavo.h"
#include "YGLMavoStrandsLayout.h"

const void* yMavoGLCurrentContext() {
    if (const void* glx = glXGetCurrentContext()) return glx;
    // EGL is looked up in the process rather than linked: a viewport on EGL has loaded it already, and a
    // plug-in in a GLX host pulls in no second window-system library.
    using CurrentContext = void* (*)();
    // Looked up once, at the first call that finds no GLX context, and kept from then on, null
    // included. A null return from this function is taken by the callers as no current context.
    static const auto egl = reinterpret_cast<CurrentContext>(dlsym(RTLD_DEFAULT, "eglGetCurrentContext"));
    return egl ? egl() : nullptr;
}

// The holders in use below are function statics, so this runs at process exit, when their contexts
// need not be current; hence abandon() and not destroy().
YGLMavoComputePrograms::~YGLMavoComputePrograms() {
    for (Entry& entry : m_entries)
        if (entry.program) entry.program->abandon();
}

// A name the context does not know raises no GL error, as it is asked whether it is one first.
bool yMavoGLLabelled(unsigned kind, unsigned name, const std::string& label) {
    if (name == 0) return false;
    const GLboolean known = kind == GL_PROGRAM        ? glIsProgram(name)
                            : kind == GL_DISPLAY_LIST ? glIsList(name)
                                                      : glIsBuffer(name);
    if (known != GL_TRUE) return false;
    // That the number is in use is not enough, as a later context may have given it to something
    // else; the label decides. GL cuts a label to the 63 characters that fit before the
    // terminator, so a longer one could not match: "yMavo compute program 1" takes 23.
    char text[64] = {0};
    GLsizei length = 0;
    glGetObjectLabel(kind, name, GLsizei(sizeof text), &length, text);
    return label == std::string(text, std::size_t(std::max(length, 0)));
}

std::string yMavoGLNewLabel(const char* what) {
    static std::atomic<unsigned long> serial{0};
    return std::string("yMavo ") + what + " " + std::to_string(++serial);
}

// A program that failed to build counts as still in place, so get() answers null for it on later
// calls without compiling again.
bool YGLMavoComputePrograms::stillInItsContext(const Entry& entry) const {
    return entry.failed || (entry.program && yMavoGLLabelled(GL_PROGRAM, entry.program->shaderProgramID(), entry.label));
}

unsigned YGLMavoContextBuffer::get() {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return 0;
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.context == context; });
    if (found != m_entries.end() && yMavoGLLabelled(GL_BUFFER, found->name, found->label)) return found->name;
    // A new context, or a new one in the place of the context the buffer was made in.
    if (found != m_entries.end()) m_entries.erase(found);
    Entry entry;
    entry.context = context;
    entry.label = yMavoGLNewLabel("buffer");
    glGenBuffers(1, &entry.name);
    // The name becomes a buffer object, which a label needs, once it is bound.
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, entry.name);
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(previous));
    glObjectLabel(GL_BUFFER, entry.name, GLsizei(entry.label.size()), entry.label.data());
    m_entries.push_back(entry);
    return entry.name;
}

// Gives null without a context or after a failed build. `source` is read when building and takes
// no part in the lookup, so a holder must serve a single source. The returned pointer survives
// growth of m_entries, because the entry owns its program through a unique_ptr.
YGL4::ShadersBase* YGLMavoComputePrograms::get(const char* source) {
    const void* context = yMavoGLCurrentContext();
    if (context == nullptr) return nullptr;
    auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.context == context; });
    if (found != m_entries.end() && !stillInItsContext(*found)) {
        // A new context in the place of the one this program was built in.
        found->program->abandon();
        m_entries.erase(found);
        found = m_entries.end();
    }
    if (found == m_entries.end()) {
        Entry entry;
        entry.context = context;
        entry.program = std::make_unique<YGL4::ShadersBase>("YGL4::ShadersBase");
        entry.label = yMavoGLNewLabel("compute program");
        const bool ok = entry.program->startAddingShaders() && entry.program->addShader(GL_COMPUTE_SHADER, source) &&
                        entry.program->stopAddingShaders();
        if (ok) {
            glObjectLabel(GL_PROGRAM, entry.program->shaderProgramID(), GLsizei(entry.label.size()), entry.label.data());
        } else {
            entry.program->destroy();
            entry.failed = true;
        }
        m_entries.push_back(std::move(entry));
        found = m_entries.end() - 1;
    }
    return found->failed ? nullptr : found->program.get();
}

YGL4::ShadersBase* yMavoGLComputeProgram(YGLMavoComputePrograms& holder, const char* source) {
    return holder.get(source);
}

namespace {

// A group of 512 invocations loads its 1536 floats at offset 3, plus one vertex before and one
// after, and barrier() waits for that; group 1 starts at float 1536 and finds its previous vertex
// at 1533. A tangent sums the segments to both neighbours, or takes the one segment at a strand's
// end. Ends are found by i % NumVerticesPerStrand, so a bound range must begin at a strand's first
// vertex. Components pack into 10 bits: -1 gives 0, 0 gives 511 and 1 gives 1023.
const char* kTangentSource = R"(#version 430 core
#define NUM_VERTICES_PER_BLOCK 512
layout(local_size_x = NUM_VERTICES_PER_BLOCK) in;
layout(location = 0) uniform uint TotalNumVertices;
layout(location = 1) uniform uint NumVerticesPerStrand;
layout(std430, binding = 0) readonly buffer AllPositionsBlock { float data[]; } AllPositions;
layout(std430, binding = 1) writeonly buffer AllTangentsBlock { uint data[]; } AllTangents;
shared float batchPos[(NUM_VERTICES_PER_BLOCK + 2) * 3];
void main() {
    uint g = gl_WorkGroupID.x;
    uint t = gl_LocalInvocationID.x;
    uint last = 3u * TotalNumVertices - 1u;
    uint base = g * NUM_VERTICES_PER_BLOCK * 3u;
    batchPos[t + 3u] = AllPositions.data[min(last, base + t)];
    batchPos[t + 515u] = AllPositions.data[min(last, base + t + 512u)];
    batchPos[t + 1027u] = AllPositions.data[min(last, base + t + 1024u)];
    if (t < 3u) {
        batchPos[t] = AllPositions.data[max(base, 3u) - 3u + t];
        batchPos[1539u + t] = AllPositions.data[min(last, base + 1536u + t)];
    }
    barrier();
    uint i = g * NUM_VERTICES_PER_BLOCK + t;
    vec3 p = vec3(batchPos[3u * t + 3u], batchPos[3u * t + 4u], batchPos[3u * t + 5u]);
    vec3 prev = vec3(batchPos[3u * t], batchPos[3u * t + 1u], batchPos[3u * t + 2u]);
    vec3 next = vec3(batchPos[3u * t + 6u], batchPos[3u * t + 7u], batchPos[3u * t + 8u]);
    uint j = i % NumVerticesPerStrand;
    vec3 tangent = vec3(0.0);
    if (j > 0u) tangent += p - prev;
    if (j < NumVerticesPerStrand - 1u) tangent += next - p;
    if (i < TotalNumVertices) {
        uvec3 q = uvec3((normalize(tangent) + 1.0) * 511.5);
        AllTangents.data[i] = q.x | (q.y << 10) | (q.z << 20);
    }
}
)";

// An invocation copies one staged strand to the slot its id names in the bound window. With
// FirstStrand 1000 and 8 vertices per strand, id 1003 lands at vertices 24 to 31. Position is
// three floats because a vec3 array would take 16 bytes per element. Invocations run in no set
// order, so if an id occurs twice, which copy wins is undefined.
const char* kCopySource = R"(#version 430 core
layout(local_size_x = 32) in;
struct Position { float x, y, z; };
layout(location = 0) uniform uint NumStrands;
layout(location = 1) uniform uint NumVerticesPerStrand;
layout(location = 2) uniform uint NumUpdates;
layout(location = 3) uniform uint FirstStrand;
layout(location = 4) uniform uint WindowStrands;
layout(std430, binding = 0) buffer AllPositionsBlock { Position pos[]; } AllPositions;
layout(std430, binding = 1) buffer AllTangentsBlock { uint tangent[]; } AllTangents;
layout(std430, binding = 2) buffer AllColoursBlock { uint colour[]; } AllColours;
layout(std430, binding = 3) readonly buffer UpdatePositionsBlock { Position pos[]; } UpdatePositions;
layout(std430, binding = 4) readonly buffer UpdateTangentsBlock { uint tangent[]; } UpdateTangents;
layout(std430, binding = 5) readonly buffer UpdateColoursBlock { uint colour[]; } UpdateColours;
layout(std430, binding = 6) readonly buffer UpdateStrandIdsBlock { uint strandIds[]; } UpdateStrandIds;
void main() {
    uint u = gl_GlobalInvocationID.x;
    if (u >= NumUpdates) return;
    uint s = UpdateStrandIds.strandIds[u];
    if (s >= NumStrands || s < FirstStrand || s - FirstStrand >= WindowStrands) return;
    for (uint i = 0u; i < NumVerticesPerStrand; ++i) {
        uint from = u * NumVerticesPerStrand + i;
        uint to = (s - FirstStrand) * NumVerticesPerStrand + i;
        AllPositions.pos[to] = UpdatePositions.pos[from];
        AllTangents.tangent[to] = UpdateTangents.tangent[from];
        AllColours.colour[to] = UpdateColours.colour[from];
    }
}
)";

YGL4::ShadersBase* GetOrCreateVertexTangentUpdateShader() {
    static YGLMavoComputePrograms programs;
    return yMavoGLComputeProgram(programs, kTangentSource);
}

YGL4::ShadersBase* GetOrCreateStrandUpdateVBOShader() {
    static YGLMavoComputePrograms programs;
    return yMavoGLComputeProgram(programs, kCopySource);
}

}  // namespace

// The locals start at 0 and replace the defaults of YGLMavoDispatchLimits when positive, so a
// query the context does not answer leaves the default in place.
YGLMavoDispatchLimits yMavoGLDispatchLimits() {
    YGLMavoDispatchLimits limits;
    GLint groups = 0, alignment = 0;
    GLint64 block = 0;
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, 0, &groups);
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &block);
    glGetIntegerv(GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, &alignment);
    if (groups > 0) limits.groups = std::uint64_t(groups);
    if (block > 0) limits.blockBytes = std::uint64_t(block);
    if (alignment > 0) limits.alignment = std::uint64_t(alignment);
    return limits;
}

// Items are bound by the group count and by the storage block size. A total that fits is returned
// unrounded, as it starts at offset 0; otherwise the result is rounded down so that later ranges
// start aligned. With a block of 134217728 bytes, 12 bytes per item and granularity 768, 11184810
// becomes 11184384. Zero means that not even one granule fits, which callers must check before
// stepping by it.
std::uint64_t yMavoGLItemsPerDispatch(const YGLMavoDispatchLimits& limits, std::uint64_t perGroup,
                                      std::uint64_t bytesPerItem, std::uint64_t granularity,
                                      std::uint64_t total) {
    const std::uint64_t most = std::min(limits.groups * perGroup, limits.blockBytes / bytesPerItem);
    if (total <= most) return total;
    return most / granularity * granularity;
}

namespace {

// Euclid's algorithm, used below to form least common multiples: (12, 256) goes to (256, 12), (12,
// 4) and (4, 0), giving 4.
std::uint64_t gcd(std::uint64_t a, std::uint64_t b) {
    while (b) {
        const std::uint64_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

}  // namespace

bool yMavoGLUpdateVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand) {
    if (vertices == 0 || verticesPerStrand == 0) return true;
    YGL4::ShadersBase* shader = GetOrCreateVertexTangentUpdateShader();
    if (!shader) return false;
    // Errors left by earlier calls are said here, so that the check after the dispatches is this pass's.
    YMAVO_GL_CHECK();
    const auto layout = YGLMavoStrandsLayout::forVertices(vertices);
    // A dispatch takes whole strands (a tangent reads its strand's neighbours only) from a vertex whose
    // position and tangent offsets are both aligned: a multiple of the strand and of the alignment.
    const YGLMavoDispatchLimits limits = yMavoGLDispatchLimits();
    // The least common multiple of strand length and alignment: 12 vertices and an alignment of
    // 256 give 12 / 4 * 256 = 768, or 64 whole strands. Vertex 768 then lies 9216 bytes into the
    // positions and 3072 into the tangents, both multiples of 256.
    const std::uint64_t granularity =
        std::uint64_t(verticesPerStrand) / gcd(verticesPerStrand, limits.alignment) * limits.alignment;
    const std::uint64_t step = yMavoGLItemsPerDispatch(limits, 512, 12, granularity, vertices);
    if (step == 0) {
        std::fprintf(stderr,
                     "ERROR: yMavoGLUpdateVertexTangents() -- strands of %u vertices pass what one "
                     "compute dispatch of this context takes: no tangents computed\n",
                     verticesPerStrand);
        return false;
    }
    glUseProgram(shader->shaderProgramID());
    glUniform1ui(1, verticesPerStrand);
    // The shader treats a range as a whole buffer: both bindings start at `first`, and `count` is
    // its total. The written ranges do not overlap, so no barrier is needed between dispatches.
    for (std::uint64_t first = 0; first < vertices; first += step) {
        const std::uint64_t count = std::min(step, vertices - first);
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, buffer, GLintptr(12 * first), GLsizeiptr(12 * count));
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, buffer, GLintptr(layout.tangentOffset + 4 * first),
                          GLsizeiptr(4 * count));
        glUniform1ui(0, GLuint(count));
        // Rounded up to whole groups: 1300 vertices take 3 groups, and the 236 surplus invocations
        // write nothing.
        glDispatchCompute(GLuint((count + 511) / 512), 1, 1);
    }
    glUseProgram(0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // Later copy passes read these tangents as storage, drawing reads them as vertex attributes.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
    if (YMAVO_GL_CHECK() != 0) {
        std::fprintf(stderr,
                     "ERROR: yMavoGLUpdateVertexTangents() -- the context refused the pass over %llu "
                     "vertices: its tangents are not written\n",
                     static_cast<unsigned long long>(vertices));
        return false;
    }
    return true;
}

// Staged strand u goes to the main buffer's slot ids[u], and having nothing to copy counts as
// success. After a GL error some strands may already have been copied.
bool yMavoGLCopyStagedStrands(unsigned main, std::uint64_t mainVertices, unsigned staging,
                              std::uint64_t stagedVertices, unsigned ids, unsigned updates, unsigned strands,
                              unsigned verticesPerStrand) {
    if (updates == 0 || mainVertices == 0 || stagedVertices == 0) return true;
    YGL4::ShadersBase* shader = GetOrCreateStrandUpdateVBOShader();
    if (!shader) return false;
    const auto n = YGLMavoStrandsLayout::forVertices(mainVertices);
    const auto m = YGLMavoStrandsLayout::forVertices(stagedVertices);
    // The main buffer is written through windows of whole strands from aligned offsets, each within one
    // storage block; every window takes the updates in dispatches of whole staged strands, and a strand
    // outside the window is left to the window that holds it.
    const YGLMavoDispatchLimits limits = yMavoGLDispatchLimits();
    // Items here are whole strands, 32 to a group. Stepping by a multiple of the alignment,
    // counted in strands, aligns the ids as well as the vertex ranges: with 256, the second
    // batch's ids start at byte 1024.
    const std::uint64_t step =
        yMavoGLItemsPerDispatch(limits, 32, 12 * std::uint64_t(verticesPerStrand), limits.alignment, updates);
    const std::uint64_t granularity =
        std::uint64_t(verticesPerStrand) / gcd(verticesPerStrand, limits.alignment) * limits.alignment;
    // A main buffer within one block is one window from offset 0, which needs no aligned multiple.
    const std::uint64_t windowVertices = 12 * mainVertices <= limits.blockBytes
                                             ? mainVertices
                                             : limits.blockBytes / 12 / granularity * granularity;
    // A zero step or window would keep the loops below from advancing. The last test keeps the
    // staging ranges within the staged vertices, and its cast widens a product that could wrap in
    // 32 bits.
    if (step == 0 || windowVertices == 0 || stagedVertices < std::uint64_t(updates) * verticesPerStrand)
        return false;
    YMAVO_GL_CHECK();
    glUseProgram(shader->shaderProgramID());
    glUniform1ui(0, strands);
    glUniform1ui(1, verticesPerStrand);
    // The batches are dispatched again for each window, and the shader drops ids that lie outside
    // it. With 2000000 strands of 12 vertices and the window size worked out above, windows start
    // at strands 0, 932032 and 1864064, and the last holds 135936.
    for (std::uint64_t base = 0; base < mainVertices; base += windowVertices) {
        const std::uint64_t span = std::min(windowVertices, mainVertices - base);
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, main, GLintptr(12 * base), GLsizeiptr(12 * span));
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, main, GLintptr(n.tangentOffset + 4 * base),
                          GLsizeiptr(4 * span));
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 2, main, GLintptr(n.colourOffset + 4 * base),
                          GLsizeiptr(4 * span));
        glUniform1ui(3, GLuint(base / verticesPerStrand));
        glUniform1ui(4, GLuint(span / verticesPerStrand));
        for (std::uint64_t first = 0; first < updates; first += step) {
            const std::uint64_t count = std::min<std::uint64_t>(step, updates - first);
            // Staged strands are packed in update order, so a batch's vertex data starts at vertex
            // first * verticesPerStrand in the three sections, and its ids at byte 4 * first.
            const std::uint64_t at = first * verticesPerStrand, staged = count * verticesPerStrand;
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 3, staging, GLintptr(12 * at),
                              GLsizeiptr(12 * staged));
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 4, staging, GLintptr(m.tangentOffset + 4 * at),
                              GLsizeiptr(4 * staged));
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 5, staging, GLintptr(m.colourOffset + 4 * at),
                              GLsizeiptr(4 * staged));
            glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 6, ids, GLintptr(4 * first), GLsizeiptr(4 * count));
            glUniform1ui(2, GLuint(count));
            // 100 updates take 4 groups; the 28 surplus invocations return at the NumUpdates test.
            glDispatchCompute(GLuint((count + 31) / 32), 1, 1);
        }
    }
    glUseProgram(0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
    // A refused dispatch leaves strands uncopied: the caller uploads the buffer whole instead.
    if (YMAVO_GL_CHECK() != 0) {
        std::fprintf(stderr,
                     "ERROR: yMavoGLCopyStagedStrands() -- the context refused the copy of %u staged "
                     "strands\n",
                     updates);
        return false;
    }
    return true;
}
