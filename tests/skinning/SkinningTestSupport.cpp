/*
 * Builds repeatable furs, surfaces and cages from plain formulas, and captures or measures what
 * the skinning does with them. A fur gets its surface from setGridSurface() and then its strands
 * from addStrands(); moveGridSurface() later replaces the surface points without touching the
 * topology. Snapshots from positions() feed rigidError(), which uses the same apply() that moves
 * the surface, so expected and actual motion share one convention.
 */
#include "SkinningTestSupport.h"

#include <cmath>

#include "YMavoMsg.h"
#include "YMavoSkinning.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "mavotest/QuadGrid.h"

namespace skintest {

ErrorCapture::ErrorCapture() : m_old(yMavoError.streamBuffer) {
    yMavoError.streamBuffer = &m_buf;
}

ErrorCapture::~ErrorCapture() {
    // Pending messages have to reach m_buf while it is still the target.
    yMavoMsg.flush();
    // The stream must not keep writing into the buffer that goes away with this capture.
    yMavoMsg.buffer(nullptr);
    yMavoError.streamBuffer = m_old;
}

std::string ErrorCapture::text() {
    // Without the flush, messages still pending would be absent. The text accumulates over the
    // capture's life and is not cleared by reading.
    yMavoMsg.flush();
    return m_buf.str();
}

namespace {

// nx by nz quads need (nx + 1) * (nz + 1) points, 81 for 8 x 8, with x running fastest to match
// the grid's indices.
std::vector<float> gridPoints(unsigned nx, unsigned nz) {
    std::vector<float> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) points.insert(points.end(), {float(x), 0.0f, float(z)});
    return points;
}

}  // namespace

void setGridSurface(YMavoFur& fur, unsigned nx, unsigned nz) {
    const mavotest::QuadGrid grid(nx, nz);
    const std::vector<float> points = gridPoints(nx, nz);
    // Topology goes first because the points and UVs refer to it; setSurface() follows once all
    // three are in place.
    fur.subd().rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size());
    fur.subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    fur.subd().updateUVs(grid.indices.data(), grid.u.size(), grid.u.data(), grid.v.data(), 1, 1);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
}

void moveGridSurface(YMavoFur& fur, unsigned nx, unsigned nz, const Eigen::Matrix3f& r,
                     const Eigen::Vector3f& t) {
    // Starts from the flat grid, not the current points, so repeated motions do not add up. nx and
    // nz must be those given to setGridSurface().
    std::vector<float> points = gridPoints(nx, nz);
    for (std::size_t i = 0; i < points.size(); i += 3) {
        const Yvec3<float> p = apply(r, t, Yvec3<float>(points[i], points[i + 1], points[i + 2]));
        points[i] = p.x, points[i + 1] = p.y, points[i + 2] = p.z;
    }
    fur.subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    fur.subdPartition().setDirty();
}

void addStrands(YMavoFur& fur, const std::vector<Yvec3<float>>& roots, float height) {
    // The old count is taken before the resize, since new strands go behind the existing ones,
    // which resetNumStrands() is relied on to keep.
    const std::size_t first = fur.numStrands(), n = fur.numVerticesPerStrand();
    fur.startUpdatingStrands();
    fur.resetNumStrands(first + roots.size());
    auto& flags = fur.attributes().flagsAttr()->values();
    auto& pos = fur.vertexBuffer().positions;
    for (std::size_t s = 0; s < roots.size(); ++s) {
        flags[first + s] = 0x3;
        for (std::size_t k = 0; k < n; ++k) {
            const float f = float(k) / float(n - 1);
            // The curl starts 0.7 radians further on for each strand and turns by 2 towards the
            // tip. Its radius grows with f, so vertex 0 sits exactly on the root.
            const float phase = 0.7f * float(s) + 2.0f * f;
            pos[(first + s) * n + k] =
                roots[s] + Yvec3<float>(0.08f * f * std::cos(phase), height * f, 0.08f * f * std::sin(phase));
        }
    }
    fur.stopUpdatingStrands(0x3);
}

std::vector<Yvec3<float>> lattice(float x0, float x1, float z0, float z1, unsigned n) {
    std::vector<Yvec3<float>> roots;
    // Roots sit at cell centres, never on the border: n = 5 over 1.5 to 3.5 gives 1.7, 2.1, 2.5,
    // 2.9 and 3.3.
    for (unsigned i = 0; i < n; ++i)
        for (unsigned j = 0; j < n; ++j)
            roots.emplace_back(x0 + (x1 - x0) * (i + 0.5f) / float(n), 0.0f,
                               z0 + (z1 - z0) * (j + 0.5f) / float(n));
    return roots;
}

std::vector<Yvec3<float>> positions(const YMavoFur& fur) {
    const auto& p = fur.vertexBuffer().positions;
    return std::vector<Yvec3<float>>(p.begin(), p.end());
}

void setPositions(YMavoFur& fur, const std::vector<Yvec3<float>>& p) {
    std::copy(p.begin(), p.end(), fur.vertexBuffer().positions.begin());
}

void setFullProfile(YMavoSkinning::ControllerInterface& ctrl) {
    // The single control value is 1 at position -1, ahead of the root at 0, so no part of the
    // strand lies before it.
    ctrl.setDeformationProfile(std::vector<MavoRamp::CV<float>>{{1.0f, -1.0f, 0}});
}

Eigen::Matrix3f someRotation(float angle) {
    // AngleAxisf expects a unit axis; without normalizing, the matrix would not be a pure
    // rotation.
    return Eigen::AngleAxisf(angle, Eigen::Vector3f(0.3f, 1.0f, -0.4f).normalized()).toRotationMatrix();
}

Yvec3<float> apply(const Eigen::Matrix3f& r, const Eigen::Vector3f& t, const Yvec3<float>& p) {
    const Eigen::Vector3f q = r * Eigen::Vector3f(p.x, p.y, p.z) + t;
    return Yvec3<float>(q.x(), q.y(), q.z());
}

float rigidError(const std::vector<Yvec3<float>>& p, const std::vector<Yvec3<float>>& q,
                 const Eigen::Matrix3f& r, const Eigen::Vector3f& t) {
    float worst = 0.0f;
    // q needs at least as many points as p; an empty p gives 0.
    for (std::size_t i = 0; i < p.size(); ++i) worst = std::max(worst, (apply(r, t, p[i]) - q[i]).length());
    return worst;
}

std::vector<std::uint32_t> serialize(const YMavoSkinning::ControllerInterface& ctrl) {
    // One extra word holds a marker that must survive the write. A mismatch in length or marker is
    // reported as an empty result.
    std::vector<std::uint32_t> words(ctrl.serializedBindingsBufferSize() + 1, 0xDEADBEEFu);
    std::uint32_t* cursor = words.data();
    ctrl.serializeBindings(cursor);
    // The writer must stop exactly at the announced size.
    if (cursor != words.data() + words.size() - 1 || words.back() != 0xDEADBEEFu) return {};
    words.pop_back();
    return words;
}

void cylinderCage(std::vector<float>& points, std::vector<std::uint32_t>& tris, float cx, float cz,
                  float radius, float y0, float y1, unsigned sides, unsigned rings) {
    const float pi = 3.14159265358979f;
    points.clear();
    tris.clear();
    for (unsigned r = 0; r < rings; ++r)
        for (unsigned s = 0; s < sides; ++s) {
            const float a = 2.0f * pi * float(s) / float(sides);
            points.insert(points.end(),
                          {cx + radius * std::cos(a), y0 + (y1 - y0) * float(r) / float(rings - 1),
                           cz + radius * std::sin(a)});
        }
    // Ring vertices come first, then the two cap centres: 8 sides and 5 rings fill 0 to 39,
    // leaving 40 and 41.
    const std::uint32_t bottom = rings * sides, top = bottom + 1;
    points.insert(points.end(), {cx, y0 - 0.3f * radius, cz});
    points.insert(points.end(), {cx, y1 + 0.3f * radius, cz});
    // The modulo closes the ring: with 8 sides, side 8 is side 0 again, so no seam vertices are
    // duplicated.
    auto at = [sides](unsigned r, unsigned s) { return r * sides + s % sides; };
    for (unsigned r = 0; r + 1 < rings; ++r)
        for (unsigned s = 0; s < sides; ++s) {
            // Both triangles share the diagonal from at(r + 1, s) to at(r, s + 1) and run along it
            // in opposite directions, which keeps their winding consistent.
            tris.insert(tris.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
            tris.insert(tris.end(), {at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
        }
    for (unsigned s = 0; s < sides; ++s) {
        // The caps list their ring edge in opposite orders so that the bottom faces down and the
        // top faces up.
        tris.insert(tris.end(), {bottom, at(0, s), at(0, s + 1)});
        tris.insert(tris.end(), {top, at(rings - 1, s + 1), at(rings - 1, s)});
    }
}

}  // namespace skintest
