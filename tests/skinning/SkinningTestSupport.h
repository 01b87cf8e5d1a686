#pragma once

#include <orvo/Yvec3.h>

#include <Eigen/Geometry>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoAffineMatrix.h"
#include "YMavoFur.h"

namespace YMavoSkinning {
class ControllerInterface;
}

namespace skintest {

/// Collects the error level of the message stream while it lives.
class ErrorCapture {
public:
    ErrorCapture();
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::string text();

private:
    std::stringbuf m_buf;
    std::streambuf* m_old;
};

/// An nx x nz grid of unit quads in the plane y = 0 as the fur's surface.
void setGridSurface(YMavoFur& fur, unsigned nx, unsigned nz);
/// Moves the fur's surface points (the grid's) through a rigid motion.
void moveGridSurface(YMavoFur& fur, unsigned nx, unsigned nz, const Eigen::Matrix3f& r,
                     const Eigen::Vector3f& t);
/// Appends enabled, gently curled strands rooted at the given points, rising by `height`.
void addStrands(YMavoFur& fur, const std::vector<Yvec3<float>>& roots, float height);
/// Strand roots on a lattice of the square [x0, x1] x [z0, z1], n per side.
std::vector<Yvec3<float>> lattice(float x0, float x1, float z0, float z1, unsigned n);
/// The vertices of the fur.
std::vector<Yvec3<float>> positions(const YMavoFur& fur);
/// Sets the fur's vertices.
void setPositions(YMavoFur& fur, const std::vector<Yvec3<float>>& p);

/// A profile of 1 along the whole strand, root included.
void setFullProfile(YMavoSkinning::ControllerInterface& ctrl);

/// A rotation about a skew axis and a translation.
Eigen::Matrix3f someRotation(float angle);
Yvec3<float> apply(const Eigen::Matrix3f& r, const Eigen::Vector3f& t, const Yvec3<float>& p);
/// Largest distance between p[i] moved rigidly and q[i].
float rigidError(const std::vector<Yvec3<float>>& p, const std::vector<Yvec3<float>>& q,
                 const Eigen::Matrix3f& r, const Eigen::Vector3f& t);

/// Serialises a controller's bindings into a buffer of exactly the announced size.
std::vector<std::uint32_t> serialize(const YMavoSkinning::ControllerInterface& ctrl);

/// A closed cylinder of `sides` around the y axis through (cx, cz), from y0 to y1 in `rings` - 1
/// bands, capped by a centre vertex at each end; triangles wind outwards.
void cylinderCage(std::vector<float>& points, std::vector<std::uint32_t>& tris, float cx, float cz,
                  float radius, float y0, float y1, unsigned sides, unsigned rings);

}  // namespace skintest
