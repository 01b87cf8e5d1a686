// The braid geometry drawers.
#include "GLDrawers.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "GLShaders.h"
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

}  // namespace orvo::trelix::gl
