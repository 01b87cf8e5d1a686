#include "YGLMavoStrandPasses.h"

#include <memory>

#include "YGL4.h"
#include "YGLMavo.h"
#include "YGLMavoStrandsLayout.h"

// Built once per process and shared by every groom; a failed build stays failed (reported once).
YGL4::ShadersBase* yMavoGLComputeProgram(std::unique_ptr<YGL4::ShadersBase>& holder, const char* source) {
    if (!holder) {
        holder = std::make_unique<YGL4::ShadersBase>("YGL4::ShadersBase");
        const bool ok = holder->startAddingShaders() && holder->addShader(GL_COMPUTE_SHADER, source) &&
                        holder->stopAddingShaders();
        if (!ok) holder->destroy();
    }
    return holder->shaderProgramID() != 0 ? holder.get() : nullptr;
}

namespace {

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

const char* kCopySource = R"(#version 430 core
layout(local_size_x = 32) in;
struct Position { float x, y, z; };
layout(location = 0) uniform uint NumStrands;
layout(location = 1) uniform uint NumVerticesPerStrand;
layout(location = 2) uniform uint NumUpdates;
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
    if (s >= NumStrands) return;
    for (uint i = 0u; i < NumVerticesPerStrand; ++i) {
        uint from = u * NumVerticesPerStrand + i;
        uint to = s * NumVerticesPerStrand + i;
        AllPositions.pos[to] = UpdatePositions.pos[from];
        AllTangents.tangent[to] = UpdateTangents.tangent[from];
        AllColours.colour[to] = UpdateColours.colour[from];
    }
}
)";

YGL4::ShadersBase* GetOrCreateVertexTangentUpdateShader() {
    static std::unique_ptr<YGL4::ShadersBase> holder;
    return yMavoGLComputeProgram(holder, kTangentSource);
}

YGL4::ShadersBase* GetOrCreateStrandUpdateVBOShader() {
    static std::unique_ptr<YGL4::ShadersBase> holder;
    return yMavoGLComputeProgram(holder, kCopySource);
}

}  // namespace

bool yMavoGLUpdateVertexTangents(unsigned buffer, std::uint64_t vertices, unsigned verticesPerStrand) {
    if (vertices == 0 || verticesPerStrand == 0) return true;
    YGL4::ShadersBase* shader = GetOrCreateVertexTangentUpdateShader();
    if (!shader) return false;
    const auto layout = YGLMavoStrandsLayout::forVertices(vertices);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, buffer, 0, GLsizeiptr(12 * vertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, buffer, GLintptr(layout.tangentOffset),
                      GLsizeiptr(4 * vertices));
    glUseProgram(shader->shaderProgramID());
    glUniform1ui(0, GLuint(vertices));
    glUniform1ui(1, verticesPerStrand);
    glDispatchCompute(GLuint((vertices + 511) / 512), 1, 1);
    glUseProgram(0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // Later copy passes read these tangents as storage, drawing reads them as vertex attributes.
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
    YMAVO_GL_CHECK();
    return true;
}

bool yMavoGLCopyStagedStrands(unsigned main, std::uint64_t mainVertices, unsigned staging,
                              std::uint64_t stagedVertices, unsigned ids, unsigned updates, unsigned strands,
                              unsigned verticesPerStrand) {
    if (updates == 0 || mainVertices == 0 || stagedVertices == 0) return true;
    YGL4::ShadersBase* shader = GetOrCreateStrandUpdateVBOShader();
    if (!shader) return false;
    const auto n = YGLMavoStrandsLayout::forVertices(mainVertices);
    const auto m = YGLMavoStrandsLayout::forVertices(stagedVertices);
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 0, main, 0, GLsizeiptr(12 * mainVertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, main, GLintptr(n.tangentOffset),
                      GLsizeiptr(4 * mainVertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 2, main, GLintptr(n.colourOffset),
                      GLsizeiptr(4 * mainVertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 3, staging, 0, GLsizeiptr(12 * stagedVertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 4, staging, GLintptr(m.tangentOffset),
                      GLsizeiptr(4 * stagedVertices));
    glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 5, staging, GLintptr(m.colourOffset),
                      GLsizeiptr(4 * stagedVertices));
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 6, ids);
    glUseProgram(shader->shaderProgramID());
    glUniform1ui(0, strands);
    glUniform1ui(1, verticesPerStrand);
    glUniform1ui(2, updates);
    glDispatchCompute((updates + 31) / 32, 1, 1);
    glUseProgram(0);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT);
    YMAVO_GL_CHECK();
    return true;
}
