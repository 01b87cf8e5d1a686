#pragma once
// Drawers that keep braid geometry in GL buffers for the braid programs (GLShaders.h): hull tubes as
// indexed triangles and triangle meshes (the scalp, debris prototypes). Vertex data is planar, one
// tightly packed float section per attribute; buffers are reused while the element counts stay the
// same. The caller binds the program, sets its uniforms and enables its attributes before drawGL;
// every call needs the owner's GL context current.
#include <cstdint>
#include <memory>
#include <vector>

namespace orvo::trelix {
class FiberBundle;
class Strand;
struct Mesh;
struct Transform;
}  // namespace orvo::trelix

namespace orvo::trelix::gl {

/// The fibers of one braid as one line strip: positions, tangents, (width, parameter) pairs and,
/// when the bundle has normals or a fly-away mask, a colour stream.
class FibersGL {
public:
    FibersGL();
    ~FibersGL();
    FibersGL(const FibersGL&) = delete;
    FibersGL& operator=(const FibersGL&) = delete;
    /// Uploads every fiber vertex of the bundle (which carries positions, tangents and widths);
    /// `transform` as for TubesGL.
    void updateGL(const FiberBundle& bundle, const float* transform);
    /// What updateGL holds beside the bundle for each of its vertices: the kept buffer (positions,
    /// tangents, width and parameter, and with a colour stream its three floats), the kept (u, v)
    /// scratch (at most one entry a vertex) and, for fly-away colours without normals, their array.
    static std::uint64_t bytesBesideEachVertex(bool colorStream, bool flyAwayColors);
    /// Draws the strip with positions at 0, tangents at 3, (u, v) at 2 and the colour stream at 1.
    void drawGL() const;
    void clearGL();

    struct Internals;
    const Internals& internals() const { return *m_internals; }

private:
    std::unique_ptr<Internals> m_internals;
};

/// The hull tubes of a braid's strands: positions, normals and tangents of the hull mesh builder.
class TubesGL {
public:
    TubesGL();
    ~TubesGL();
    TubesGL(const TubesGL&) = delete;
    TubesGL& operator=(const TubesGL&) = delete;
    /// Builds and uploads the tubes of `numStrands` strands (null entries skipped); `firstSamples`
    /// (may be null) gives each tube's first sample; `transform` (16 floats, row-vector matrix, may
    /// be null for the identity) is kept with the drawer.
    void updateGL(const Strand* const* strands, const std::uint32_t* firstSamples, unsigned long numStrands,
                  const float* transform);
    /// Draws the triangles with positions at location 0 and normals at location 1.
    void drawGL() const;
    void clearGL();

    struct Internals;
    const Internals& internals() const { return *m_internals; }

private:
    std::unique_ptr<Internals> m_internals;
};

/// A triangle mesh, drawn plainly or instanced.
class MeshGL {
public:
    MeshGL();
    ~MeshGL();
    MeshGL(const MeshGL&) = delete;
    MeshGL& operator=(const MeshGL&) = delete;
    /// Uploads the mesh; an empty mesh zeroes the bounds and keeps what was uploaded before.
    void updateGL(const Mesh& mesh, const float* transform);
    /// Positions at location 0; instanced `instanceCount` times when it is above 0.
    void drawGL(unsigned long instanceCount) const;
    void clearGL();

    struct Internals;
    const Internals& internals() const { return *m_internals; }

private:
    std::unique_ptr<Internals> m_internals;
};

/// Per-instance affine transforms that draw a MeshGL many times.
class InstancesGL {
public:
    InstancesGL();
    ~InstancesGL();
    InstancesGL(const InstancesGL&) = delete;
    InstancesGL& operator=(const InstancesGL&) = delete;
    /// Uploads `count` transforms as they are (48 bytes each); (null, 0, null) empties the drawer.
    void updateGL(const Transform* transforms, unsigned long count, const float* transform);
    /// Draws `mesh` once per instance with the rows at locations 4 to 6, which are left with divisor 0.
    void drawGL(const MeshGL& mesh) const;
    void clearGL();

    struct Internals;
    const Internals& internals() const { return *m_internals; }

private:
    std::unique_ptr<Internals> m_internals;
};

struct FibersGL::Internals {
    std::uint32_t vertexBuffer = 0;
    std::size_t numStrandSamples = 0;
    std::size_t numVertices = 0;
    bool hasColorStream = false;
    float transform[16];
    float bounds[6];
    std::vector<float> uvScratch;

    /// Recreates the buffer when a count or the colour stream changes; nothing otherwise.
    void updateVboSize(std::size_t strandSamples, std::size_t vertices, bool colorStream);
    void deleteBuffers();
};

struct TubesGL::Internals {
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::size_t numVertices = 0;
    std::size_t numIndices = 0;
    float transform[16];
    /// min x, y, z, max x, y, z of what was uploaded.
    float bounds[6];
    std::vector<float> vertexScratch;
    std::vector<std::uint32_t> indexScratch;

    /// Recreates the buffers when the counts change; nothing otherwise.
    void updateVboSize(std::size_t vertices, std::size_t indices);
    void deleteBuffers();
};

struct MeshGL::Internals {
    std::uint32_t vertexBuffer = 0;
    std::uint32_t indexBuffer = 0;
    std::size_t numVertices = 0;
    std::size_t numIndices = 0;
    float transform[16];
    float bounds[6];
    std::vector<float> vertexScratch;

    /// The upload of MeshGL::updateGL without the transform.
    void updateGL(const Mesh& mesh);
    void deleteBuffers();
};

struct InstancesGL::Internals {
    std::uint32_t instanceBuffer = 0;
    std::size_t numInstances = 0;
    float transform[16];
    float bounds[6];

    void deleteBuffers();
};

}  // namespace orvo::trelix::gl
