// Strands crossing a screen rectangle, found on the GPU from the drawer's strand vertex buffer: one bit per
// strand comes back. Drivers without variable work-group sizes get the group size compiled in: one
// program per size, built on first use and kept for the process.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <bitset>
#include <map>
#include <memory>
#include <string>

#include "YGL4.h"
#include "YGLMavo.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandPasses.h"
#include "YGLMavoStrandsVBO.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoMsg.h"

namespace {

// Shared by both kernels; the explicit uniform locations must agree with the numbers in the
// glUniform calls of the search. The box test intersects the parameter ranges in which the segment
// lies between each pair of planes. For x running from 0 to 2 and a box from -0.5 to 0.5, the
// range -0.25 to 0.25 is cut to 0 to 0.25, a hit. The comparison is strict, so merely touching the
// box at one point is no hit.
const char* kCommonSource = R"(
#define FLT_MAX 3.4e38
layout(location = 0) uniform uvec3 WorkGroupSize;
layout(location = 1) uniform mat4 ProjectionModelViewMat;
layout(location = 2) uniform uint NumStrands;
layout(location = 3) uniform uint NumVerticesPerStrand;
layout(location = 4) uniform vec3 BBoxMin;
layout(location = 5) uniform vec3 BBoxMax;
vec3 project(vec3 p) {
    vec4 h = ProjectionModelViewMat * vec4(p, 1.0);
    return h.w > 0.0 ? h.xyz / h.w : vec3(0.0, 0.0, -FLT_MAX);
}
bool lineSegmentIntersectsBox(vec3 a, vec3 b) {
    vec3 inv = 1.0 / (b - a);
    vec3 t0 = (BBoxMin - a) * inv;
    vec3 t1 = (BBoxMax - a) * inv;
    vec3 lo = min(t0, t1);
    vec3 hi = max(t0, t1);
    float tmin = max(0.0, max(lo.x, max(lo.y, lo.z)));
    float tmax = min(1.0, min(hi.x, min(hi.y, hi.z)));
    return tmin < tmax;
}
)";

// For long strands: one invocation walks 32 strands and writes one word, leaving a strand at its
// first hit. Position is three floats because std430 would space an array of vec3 at 16 bytes,
// while the buffer holds 12 per vertex. With 40 strands, invocation 1 takes strands 32 to 39 as
// bits 0 to 7, and later ones return before writing past the bound words.
const char* kV1Source = R"(
#define USE_SELECTION_SHADER_DEBUG 0
struct Position { float x, y, z; };
layout(std430, binding = 0) readonly buffer AllPositionsBlock { Position pos[]; } AllPositions;
layout(std430, binding = 1) writeonly buffer ResultBitfieldsPerStrandBlock {
    uint strandIntersectsFrustumBitfield[];
} ResultBitfieldsPerStrand;
vec3 vertexAt(uint i) { Position p = AllPositions.pos[i]; return vec3(p.x, p.y, p.z); }
void main() {
    uint g = gl_GlobalInvocationID.x;
    uint sLo = 32u * g;
    if (sLo >= NumStrands) return;
    uint sHi = min(sLo + 31u, NumStrands - 1u);
    uint n = NumVerticesPerStrand;
    uint mask = 0u;
    for (uint s = sLo; s <= sHi; ++s) {
        vec3 a = project(vertexAt(s * n));
        for (uint v = 1u; v < n; ++v) {
            vec3 b = project(vertexAt(s * n + v));
            if (lineSegmentIntersectsBox(a, b)) {
                mask |= 1u << (s - sLo);
                break;
            }
            a = b;
        }
    }
    ResultBitfieldsPerStrand.strandIntersectsFrustumBitfield[g] = mask;
}
)";

// For strands of up to 64 vertices, the limit of batchPos: a group loads 32 strands into shared
// memory, projects them in place and tests them. In a group of 128, invocation 37 takes strand 5
// and rows 1, 5, 9 and so on. The barriers separate the phases, since testing row r reads row r +
// 1, which another invocation may have projected. The group size must be a multiple of 32, or the
// row step would be wrong. Columns past the last strand reread the last float, and the host masks
// their bits.
const char* kV2Source = R"(
#define NUM_STRANDS_PER_BLOCK 32
#define LOG_NUM_STRANDS 5
#define MAX_STRAND_SIZE 64
#define VERTEX_BUFFER_STRIDE 33
layout(std430, binding = 0) readonly buffer AllPositionsBlock { float data[]; } AllPositions;
layout(std430, binding = 1) writeonly buffer ResultBitfieldsPerStrandBlock { uint data[]; } ResultBitfieldsPerStrand;
shared uint validStrands[NUM_STRANDS_PER_BLOCK];
shared float batchPos[VERTEX_BUFFER_STRIDE * MAX_STRAND_SIZE * 3];
vec3 rowAt(uint r, uint c) {
    return vec3(batchPos[(3u * r) * VERTEX_BUFFER_STRIDE + c], batchPos[(3u * r + 1u) * VERTEX_BUFFER_STRIDE + c],
                batchPos[(3u * r + 2u) * VERTEX_BUFFER_STRIDE + c]);
}
void main() {
    uint G = gl_WorkGroupID.x;
    uint t = gl_LocalInvocationID.x;
    uint L = WorkGroupSize.x;
    uint n = NumVerticesPerStrand;
    uint floatsPerStrand = 3u * n;
    uint totalNV = NUM_STRANDS_PER_BLOCK * n;
    uint last = 3u * NumStrands * n - 1u;
    uint base = G * 3u * totalNV;
    // Transposed, one column per strand, so neighbouring invocations touch neighbouring banks.
    for (uint i = t; i < 3u * totalNV; i += L) {
        uint c = i / floatsPerStrand;
        uint f = i - c * floatsPerStrand;
        batchPos[f * VERTEX_BUFFER_STRIDE + c] = AllPositions.data[min(last, base + i)];
    }
    barrier();
    uint c = t & (NUM_STRANDS_PER_BLOCK - 1u);
    uint rowStep = L >> LOG_NUM_STRANDS;
    vec3 kept[ROWS_PER_INVOCATION];
    uint k = 0u;
    for (uint r = t >> LOG_NUM_STRANDS; r < n; r += rowStep, ++k) {
        vec3 p = project(rowAt(r, c));
        kept[k] = p;
        batchPos[(3u * r) * VERTEX_BUFFER_STRIDE + c] = p.x;
        batchPos[(3u * r + 1u) * VERTEX_BUFFER_STRIDE + c] = p.y;
        batchPos[(3u * r + 2u) * VERTEX_BUFFER_STRIDE + c] = p.z;
    }
    if (t < NUM_STRANDS_PER_BLOCK) validStrands[t] = 0u;
    barrier();
    k = 0u;
    for (uint r = t >> LOG_NUM_STRANDS; r < n; r += rowStep, ++k)
        if (r + 1u < n && lineSegmentIntersectsBox(kept[k], rowAt(r + 1u, c)))
            atomicOr(validStrands[c], 1u << c);
    barrier();
    if (t == 0u) {
        uint word = 0u;
        for (uint i = 0u; i < NUM_STRANDS_PER_BLOCK; ++i) word |= validStrands[i];
        ResultBitfieldsPerStrand.data[G] = word;
    }
}
)";

// The version line has to come first in GLSL, and the row count must be defined before the body
// that sizes an array with it.
std::string kernelSource(unsigned groupSize, unsigned rows, const char* body) {
    return "#version 430 core\nlayout(local_size_x = " + std::to_string(groupSize) + ") in;\n" +
           "#define ROWS_PER_INVOCATION " + std::to_string(rows) + "\n" + kCommonSource + body;
}

YGL4::ShadersBase* GetOrCreateSelectionShaderV1() {
    static YGLMavoComputePrograms programs;
    static const std::string source = kernelSource(32, 1, kV1Source);
    return yMavoGLComputeProgram(programs, source.c_str());
}

// The size is part of the program text, so each size has its own holder. The row count is rounded
// up for the longest strand, 64 vertices, so one program serves every shorter strand with that
// group size: 1024 invocations keep 2 rows each, 96 keep 22.
YGL4::ShadersBase* GetOrCreateSelectionShaderV2(unsigned groupSize) {
    static std::map<unsigned, YGLMavoComputePrograms> holders;
    const unsigned rows = (32u * 64u + groupSize - 1u) / groupSize;
    const std::string source = kernelSource(groupSize, rows, kV2Source);
    return yMavoGLComputeProgram(holders[groupSize], source.c_str());
}

// The result buffer of the current context.
unsigned GetSelectionGLBufferId() {
    static YGLMavoContextBuffer buffers;
    return buffers.get();
}

unsigned maxGroupInvocations() {
    // Starting from 0 means that a query which writes nothing still ends in the minimum of 32. A
    // limit of 1000 is cut to 992.
    GLint invocations = 0, sizeX = 0;
    glGetIntegerv(GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, &invocations);
    glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_SIZE, 0, &sizeX);
    // Whole rows of 32 strands per group.
    return unsigned(std::max(32, std::min(invocations, sizeX))) & ~31u;
}

}  // namespace

// The rectangle is given by its centre and full size. False means that there is no owner or
// projection, or that the search failed; true with an empty list means that nothing was hit or
// there was nothing to search. The pointers come out in ascending strand order.
bool YGLMavoFur::searchForSelectedStrandsIn2DScreenRectangle(float x, float y, float width, float height,
                                                            std::vector<YMavoStrand*>& strands,
                                                            YMavoSelectMode mode) {
    strands.clear();
    const YMavoFurOwner* owner = m_fur->owner();
    if (!owner) return false;
    const Yhmat3<float>* projection = owner->projectionMatrix();
    if (!projection) return false;
    const Yhmat3<float>* modelView = owner->modelViewMatrix();
    Yhmat3<float> matrix;
    if (modelView)
        matrix.assign_prod(*modelView, *projection);
    else
        matrix = *projection;
    const std::uint32_t* viewport = owner->viewport();
    // Without a viewport size the divisor is 1, so the rectangle is then read as fractions of the
    // view rather than pixels.
    const double vw = viewport && viewport[2] ? double(viewport[2]) : 1.0;
    const double vh = viewport && viewport[3] ? double(viewport[3]) : 1.0;

    // The kernel reads the drawer's buffer, which only a draw brings up to date. The strands the groom moved
    // since the last draw (a stroke's own evaluation landing a script's edit left pending just before, or
    // the stroke's earlier moves) are synchronised first, so that a search finds the strands where the
    // groom has them now: the same stroke on the same groom finds the same strands, whenever the view drew.
    bool changed = false;
    m_strandsVBO->syncVBOs(changed);
    const std::uint64_t n = m_fur->numVerticesPerStrand();
    // Strands the buffer could not take (a draw past what the process can hold) have no vertices there.
    const std::uint64_t s = n ? std::min<std::uint64_t>(m_fur->numStrands(), m_strandsVBO->mainBufferVertices() / n) : 0;
    const std::uint64_t words = (s + 31) / 32;
    // A strand with fewer than two vertices has no segment to test, so this counts as a completed
    // search.
    if (s == 0 || n < 2 || m_strandsVBO->vertexBufferId() == 0) return true;

    // Errors left by earlier calls are said here, so that the checks below are the search's own.
    YMAVO_GL_CHECK();
    // A search that cannot run says so and finds nothing, with false: never an empty success.
    const auto failed = [&](const char* why) {
        yMavoMsg << yMavoError
                 << "YGLMavoFur::searchForSelectedStrandsIn2DScreenRectangle() - the strand search of " << s
                 << " strands of " << n << " vertices failed: " << why << std::endl;
        // Drops the words of an earlier search, so the member never shows old hits after a
        // failure. The caller's list is still empty at each use of this lambda.
        m_selectionWords.clear();
        glUseProgram(0);
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, 0);
        YMAVO_GL_CHECK();
        return false;
    };
    unsigned groupSize = 32;
    std::uint64_t strandsPerGroup = 32;
    YGL4::ShadersBase* kernel = nullptr;
    if (n <= 64) {
        // One invocation per vertex of 32 strands where the context allows it: 16 vertices give
        // 512, and 64 vertices give 2048, cut to the context's limit. Both operands are multiples
        // of 32, as the kernel needs.
        groupSize = unsigned(std::min<std::uint64_t>(32 * n, maxGroupInvocations()));
        kernel = GetOrCreateSelectionShaderV2(groupSize);
    } else {
        // One invocation a result word, 32 invocations a group.
        strandsPerGroup = 1024;
        kernel = GetOrCreateSelectionShaderV1();
    }
    if (!kernel) return failed("its program could not be built");
    // Each dispatch takes the strands within the context's work-group count and its positions within one
    // storage block, from offsets that are aligned for both the positions and the result words.
    const YGLMavoDispatchLimits limits = yMavoGLDispatchLimits();
    // A strand takes 12 bytes per vertex. The granule of 32 strands times the alignment makes each
    // window start on a whole result word, which the division by 32 in the loop relies on.
    const std::uint64_t step =
        yMavoGLItemsPerDispatch(limits, strandsPerGroup, 12 * n, 32 * limits.alignment, s);
    if (step == 0) return failed("one strand passes what a dispatch of this context takes");

    const unsigned result = GetSelectionGLBufferId();
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, result);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(words * 4), nullptr, GL_STREAM_READ);
    // A null pointer makes GL fill the buffer with zeros.
    glClearBufferData(GL_SHADER_STORAGE_BUFFER, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, nullptr);
    if (YMAVO_GL_CHECK() != 0) return failed("its result buffer could not be made");

    // In a viewport 800 wide, x = 200 and width = 100 give a centre of -0.5 and a half width of
    // 0.125, so -0.625 to -0.375, which is pixels 150 to 250.
    const float cx = float(2.0 * double(x) / vw - 1.0);
    const float cy = float(2.0 * double(y) / vh - 1.0);
    const float rx = float(2.0 * double(width) / vw) * 0.5f;
    const float ry = float(2.0 * double(height) / vh) * 0.5f;
    glUseProgram(kernel->shaderProgramID());
    glUniform3ui(0, groupSize, 1, 1);
    glUniformMatrix4fv(1, 1, GL_FALSE, matrix.data());
    glUniform1ui(3, GLuint(n));
    // The box spans the full depth range, so strands hidden behind others are found too.
    glUniform3f(4, cx - rx, cy - ry, -1.0f);
    glUniform3f(5, cx + rx, cy + ry, 1.0f);
    const unsigned vertexBuffer = m_strandsVBO->vertexBufferId();
    // The kernels count from 0 within the bound window, hence the strand count per dispatch. With
    // 70000 strands and a step of 65536, the second window starts at result byte 8192 and covers
    // 140 words. The windows write separate words, so no barrier is needed between dispatches.
    for (std::uint64_t first = 0; first < s; first += step) {
        const std::uint64_t count = std::min(step, s - first);
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, vertexBuffer, GLintptr(12 * n * first),
                          GLsizeiptr(12 * n * count));
        glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, result, GLintptr(4 * (first / 32)),
                          GLsizeiptr(4 * ((count + 31) / 32)));
        glUniform1ui(2, GLuint(count));
        glDispatchCompute(GLuint((count + strandsPerGroup - 1) / strandsPerGroup), 1, 1);
    }
    if (YMAVO_GL_CHECK() != 0) return failed("the context refused a dispatch");
    // Makes the shader writes visible to glGetBufferSubData; without it the read could return old
    // contents.
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    m_selectionWords.assign(words, 0u);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, result);
    glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(words * 4), m_selectionWords.data());
    if (YMAVO_GL_CHECK() != 0) return failed("its result could not be read back");
    // Clears bits beyond the last strand, which would index past the groom below; 40 strands keep
    // the low 8 bits. The test matters because a remainder of 0 would give an empty mask and wipe
    // a full word.
    if (s % 32) m_selectionWords.back() &= (1u << (s % 32)) - 1u;

    std::size_t hits = 0;
    // An upper bound for the list, since the mode may still reject strands; m_selectionWords
    // itself keeps the hits before that filter.
    for (std::uint32_t word : m_selectionWords) hits += std::bitset<32>(word).count();
    strands.reserve(hits);
    const float scale = m_fur->displayDensityScale();
    for (std::uint64_t w = 0; w < words; ++w)
        for (std::uint32_t word = m_selectionWords[w]; word; word &= word - 1u) {
            // The loop ends at a zero word, for which __builtin_ctz is undefined. Bits 2 and 4 of
            // word 1 give strands 34 and 36.
            const std::uint64_t k = 32 * w + std::uint64_t(__builtin_ctz(word));
            YMavoStrand* strand = m_fur->strand(k);
            bool accepted = false;
            switch (mode) {
            case YMavoSelectAllStrands: accepted = true; break;
            case YMavoSelectEnabledStrands: accepted = strand->isEnabled(); break;
            case YMavoSelectDisplayedStrands:
                accepted = strand->isEnabled() && YMavoFur::StrandIsInDensityScaleDisplayRange(scale, k, s);
                break;
            default: break;
            }
            if (accepted) strands.push_back(strand);
        }

    // Program and bindings end at 0 rather than at their earlier values, so a caller must bind its
    // own again.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, 0);
    glUseProgram(0);
    YMAVO_GL_CHECK();
    return true;
}
