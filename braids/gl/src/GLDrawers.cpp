// The braid geometry drawers.
#include "GLDrawers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "GLShaders.h"
#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
#include "core/Mesh.h"
#include "core/Strand.h"

namespace orvo::trelix::gl {

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

void CopyTransform(float out[16], const float* transform) {
    std::memcpy(out, transform ? transform : kIdentity, sizeof(float) * 16);
}

void EmptyBounds(float bounds[6]) {
    const float inf = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 3; ++k) {
        bounds[k] = inf;
        bounds[k + 3] = -inf;
    }
}

void DeleteBuffer(std::uint32_t& buffer) {
    if (buffer) glDeleteBuffers(1, &buffer);
    buffer = 0;
}

GLuint NewBuffer(GLenum target, std::size_t bytes, const void* data) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STREAM_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

const void* Offset(std::size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void FibersGL::Internals::deleteBuffers() {
    DeleteBuffer(vertexBuffer);
}

void FibersGL::Internals::updateVboSize(std::size_t strandSamples, std::size_t vertices, bool colorStream) {
    if (strandSamples == numStrandSamples && vertices == numVertices && colorStream == hasColorStream) return;
    deleteBuffers();
    numStrandSamples = strandSamples;
    numVertices = vertices;
    hasColorStream = colorStream;
    if (vertices == 0) return;
    vertexBuffer = NewBuffer(GL_ARRAY_BUFFER, 4 * (colorStream ? 11 : 8) * vertices, nullptr);
}

FibersGL::FibersGL() : m_internals(std::make_unique<Internals>()) {
    CopyTransform(m_internals->transform, nullptr);
    EmptyBounds(m_internals->bounds);
}

FibersGL::~FibersGL() {
    m_internals->deleteBuffers();
}

void FibersGL::clearGL() {
    m_internals->deleteBuffers();
    m_internals->numStrandSamples = 0;
    m_internals->numVertices = 0;
}

std::uint64_t FibersGL::bytesBesideEachVertex(bool colorStream, bool flyAwayColors) {
    return 4 * (colorStream ? 11 : 8) + 2 * sizeof(float) + (flyAwayColors ? 3 * sizeof(float) : 0);
}

void FibersGL::updateGL(const FiberBundle& bundle, const float* transform) {
    Internals& in = *m_internals;
    const std::size_t S = bundle.totalStrandSamples;
    const std::size_t N = bundle.numVertices;
    const std::size_t strands = std::min({bundle.numStrands, bundle.samplesPerFiber.size(),
                                          bundle.fibersPerStrand.size(), bundle.strandBounds.size() / 6});
    in.uvScratch.resize(2 * S);
    // v runs from 0 at the root to exactly 1 at the tip; the fibers program drops the segment
    // where v falls back, which joins one fiber's tip to the next fiber's root.
    std::size_t slot = 0;
    for (std::size_t i = 0; i < strands; ++i) {
        const std::size_t n = bundle.samplesPerFiber[i];
        if (slot + n > S) break;
        const float step = n > 1 ? 1.0f / float(n - 1) : 0.0f;
        for (std::size_t k = 0; k + 1 < n; ++k) in.uvScratch[2 * (slot + k) + 1] = float(k) * step;
        if (n) in.uvScratch[2 * (slot + n - 1) + 1] = 1.0f;
        slot += n;
    }
    EmptyBounds(in.bounds);
    for (std::size_t i = 0; i < strands; ++i) {
        const float* b = &bundle.strandBounds[6 * i];
        for (int j = 0; j < 3; ++j) {
            in.bounds[j] = std::min(in.bounds[j], b[j]);
            in.bounds[j + 3] = std::max(in.bounds[j + 3], b[j + 3]);
        }
    }
    CopyTransform(in.transform, transform);
    const bool colorStream = bundle.normals || bundle.flyAwayMask;
    in.updateVboSize(S, N, colorStream);
    if (N == 0 || !bundle.positions || !bundle.tangents || !bundle.widths) return;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(12 * N), bundle.positions[0]);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(12 * N), static_cast<GLsizeiptr>(12 * N),
                    bundle.tangents[0]);
    // (width, parameter) one fiber at a time through the strand's slot of the scratch.
    std::size_t offset = 24 * N;
    std::size_t vertex = 0;
    slot = 0;
    for (std::size_t i = 0; i < strands; ++i) {
        const std::size_t n = bundle.samplesPerFiber[i];
        if (slot + n > S) break;
        float* uv = in.uvScratch.data() + 2 * slot;
        for (std::size_t j = 0; j < bundle.fibersPerStrand[i] && vertex + n <= N; ++j) {
            for (std::size_t k = 0; k < n; ++k) uv[2 * k] = bundle.widths[vertex + k];
            if (n) {
                glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(8 * n), uv);
            }
            offset += 8 * n;
            vertex += n;
        }
        slot += n;
    }
    if (colorStream) {
        if (bundle.normals) {
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(32 * N), static_cast<GLsizeiptr>(12 * N),
                            bundle.normals[0]);
        } else {
            // Fly-away vertices (1, -1, -1), the others (1, 1, 1): red and white in the colour program.
            std::vector<float> colors(3 * N, 1.0f);
            std::size_t v = 0;
            const std::uint32_t* word = bundle.flyAwayMask;
            for (std::size_t i = 0; i < strands; ++i) {
                const std::size_t n = bundle.samplesPerFiber[i];
                const std::size_t words = (n + 31) / 32;
                for (std::size_t j = 0; j < bundle.fibersPerStrand[i] && v + n <= N; ++j, word += words) {
                    for (std::size_t k = 0; k < n; ++k, ++v) {
                        if (word[k / 32] & (1u << (k % 32))) {
                            colors[3 * v + 1] = -1.0f;
                            colors[3 * v + 2] = -1.0f;
                        }
                    }
                }
            }
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(32 * N), static_cast<GLsizeiptr>(12 * N),
                            colors.data());
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void FibersGL::drawGL() const {
    const Internals& in = *m_internals;
    if (!in.vertexBuffer) return;
    const std::size_t N = in.numVertices;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, Offset(0));
    glVertexAttribPointer(kAttribTangent, 3, GL_FLOAT, GL_FALSE, 0, Offset(12 * N));
    glVertexAttribPointer(kAttribUV, 2, GL_FLOAT, GL_FALSE, 0, Offset(24 * N));
    // Location 1 is read exactly when this drawer has a colour stream: a colour program enables it
    // for every braid, and without a stream of our own it would read through whatever pointer an
    // earlier draw left there, past that buffer's end. The caller's enable state is put back.
    GLint wasEnabled = 0;
    glGetVertexAttribiv(kAttribNormal, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &wasEnabled);
    if (in.hasColorStream) {
        glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 0, Offset(32 * N));
        glEnableVertexAttribArray(kAttribNormal);
    } else {
        glDisableVertexAttribArray(kAttribNormal);
        glVertexAttrib3f(kAttribNormal, 0.0f, 0.0f, 0.0f);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(N));
    if (wasEnabled)
        glEnableVertexAttribArray(kAttribNormal);
    else
        glDisableVertexAttribArray(kAttribNormal);
}

// ---------------------------------------------------------------------------------------------

void TubesGL::Internals::deleteBuffers() {
    DeleteBuffer(vertexBuffer);
    DeleteBuffer(indexBuffer);
}

void TubesGL::Internals::updateVboSize(std::size_t vertices, std::size_t indices) {
    if (vertices == numVertices && indices == numIndices) return;
    deleteBuffers();
    numVertices = vertices;
    numIndices = indices;
    if (vertices == 0) return;
    vertexBuffer = NewBuffer(GL_ARRAY_BUFFER, 36 * vertices, nullptr);
    indexBuffer = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, 4 * indices, nullptr);
}

TubesGL::TubesGL() : m_internals(std::make_unique<Internals>()) {
    CopyTransform(m_internals->transform, nullptr);
    EmptyBounds(m_internals->bounds);
}

TubesGL::~TubesGL() {
    m_internals->deleteBuffers();
}

void TubesGL::clearGL() {
    m_internals->deleteBuffers();
    m_internals->numVertices = 0;
    m_internals->numIndices = 0;
}

void TubesGL::updateGL(const Strand* const* strands, const std::uint32_t* firstSamples, unsigned long numStrands,
                       const float* transform) {
    Internals& in = *m_internals;
    const std::size_t vertices = strands ? ComputeStrandsHullNumPoints(strands, numStrands, firstSamples) : 0;
    const std::size_t indices =
        strands ? ComputeStrandsHullNumIndices(FaceTriangles, strands, numStrands, firstSamples) : 0;
    in.indexScratch.resize(indices);
    in.vertexScratch.resize(9 * vertices);
    if (vertices) {
        float(*positions)[3] = reinterpret_cast<float(*)[3]>(in.vertexScratch.data());
        ComputeStrandsHullMeshes(positions, positions + vertices, positions + 2 * vertices, in.indexScratch.data(),
                                 FaceTriangles, strands, numStrands, firstSamples, false);
    }
    EmptyBounds(in.bounds);
    for (unsigned long k = 0; strands && k < numStrands; ++k) {
        if (!strands[k]) continue;
        for (int j = 0; j < 3; ++j) {
            in.bounds[j] = std::min(in.bounds[j], strands[k]->bounds[j]);
            in.bounds[j + 3] = std::max(in.bounds[j + 3], strands[k]->bounds[j + 3]);
        }
    }
    CopyTransform(in.transform, transform);
    in.updateVboSize(vertices, indices);
    if (vertices == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(36 * vertices), in.vertexScratch.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, in.indexBuffer);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(4 * indices), in.indexScratch.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TubesGL::drawGL() const {
    const Internals& in = *m_internals;
    if (!in.vertexBuffer || !in.indexBuffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, Offset(0));
    glVertexAttribPointer(kAttribNormal, 3, GL_FLOAT, GL_FALSE, 0, Offset(12 * in.numVertices));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, in.indexBuffer);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(in.numIndices), GL_UNSIGNED_INT, Offset(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------------

void MeshGL::Internals::deleteBuffers() {
    DeleteBuffer(vertexBuffer);
    DeleteBuffer(indexBuffer);
}

void MeshGL::Internals::updateGL(const Mesh& mesh) {
    double min[3], max[3];
    mesh.computeBBox(min, max);
    if (min[0] > max[0]) {
        // Nothing to show: the buffers keep drawing what they held.
        std::fill(bounds, bounds + 6, 0.0f);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        bounds[k] = static_cast<float>(min[k]);
        bounds[k + 3] = static_cast<float>(max[k]);
    }
    vertexScratch.assign(mesh.vertices.begin(), mesh.vertices.end());
    const std::size_t vertices = mesh.numVertices();
    const std::size_t indices = 3 * mesh.numTriangles();
    if (vertices == numVertices && indices == numIndices) {
        if (vertices) {
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(12 * vertices), vertexScratch.data());
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
        if (indices) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(4 * indices), mesh.triangles.data());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        return;
    }
    deleteBuffers();
    numVertices = 0;
    numIndices = 0;
    if (vertices) vertexBuffer = NewBuffer(GL_ARRAY_BUFFER, 12 * vertices, vertexScratch.data());
    if (indices) indexBuffer = NewBuffer(GL_ELEMENT_ARRAY_BUFFER, 4 * indices, mesh.triangles.data());
    numVertices = vertices;
    numIndices = indices;
}

MeshGL::MeshGL() : m_internals(std::make_unique<Internals>()) {
    CopyTransform(m_internals->transform, nullptr);
    std::fill(m_internals->bounds, m_internals->bounds + 6, 0.0f);
}

MeshGL::~MeshGL() {
    m_internals->deleteBuffers();
}

void MeshGL::clearGL() {
    m_internals->deleteBuffers();
    m_internals->numVertices = 0;
    m_internals->numIndices = 0;
}

void MeshGL::updateGL(const Mesh& mesh, const float* transform) {
    CopyTransform(m_internals->transform, transform);
    m_internals->updateGL(mesh);
}

void MeshGL::drawGL(unsigned long instanceCount) const {
    const Internals& in = *m_internals;
    if (!in.vertexBuffer || !in.indexBuffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glVertexAttribPointer(kAttribPosition, 3, GL_FLOAT, GL_FALSE, 0, Offset(0));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, in.indexBuffer);
    if (instanceCount > 0)
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(in.numIndices), GL_UNSIGNED_INT, Offset(0),
                                static_cast<GLsizei>(instanceCount));
    else
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(in.numIndices), GL_UNSIGNED_INT, Offset(0));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ---------------------------------------------------------------------------------------------

void InstancesGL::Internals::deleteBuffers() {
    DeleteBuffer(instanceBuffer);
}

InstancesGL::InstancesGL() : m_internals(std::make_unique<Internals>()) {
    CopyTransform(m_internals->transform, nullptr);
    ComputeXformsBBox(m_internals->bounds, m_internals->bounds + 3, nullptr, 0);
}

InstancesGL::~InstancesGL() {
    m_internals->deleteBuffers();
}

void InstancesGL::clearGL() {
    m_internals->deleteBuffers();
    m_internals->numInstances = 0;
}

void InstancesGL::updateGL(const Transform* transforms, unsigned long count, const float* transform) {
    Internals& in = *m_internals;
    if (!transforms) count = 0;
    static_assert(sizeof(Transform) == 48, "an instance row block is three vec4");
    if (count != in.numInstances) {
        in.deleteBuffers();
        in.numInstances = 0;
        if (count > 0) in.instanceBuffer = NewBuffer(GL_ARRAY_BUFFER, sizeof(Transform) * count, transforms);
        in.numInstances = count;
    } else if (count > 0) {
        glBindBuffer(GL_ARRAY_BUFFER, in.instanceBuffer);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(Transform) * count), transforms);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    ComputeXformsBBox(in.bounds, in.bounds + 3, transforms, count);
    CopyTransform(in.transform, transform);
}

void InstancesGL::drawGL(const MeshGL& mesh) const {
    const Internals& in = *m_internals;
    if (in.numInstances == 0 || !in.instanceBuffer) return;
    glBindBuffer(GL_ARRAY_BUFFER, in.instanceBuffer);
    for (int r = 0; r < 3; ++r)
        glVertexAttribPointer(kAttribInstanceXform + r, 4, GL_FLOAT, GL_FALSE, 48, Offset(16 * r));
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int r = 0; r < 3; ++r) glVertexAttribDivisor(kAttribInstanceXform + r, 1);
    mesh.drawGL(in.numInstances);
    for (int r = 0; r < 3; ++r) glVertexAttribDivisor(kAttribInstanceXform + r, 0);
}

}  // namespace orvo::trelix::gl
