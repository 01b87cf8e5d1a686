/*
 * Builds small surfaces and strand sets for the growth and interpolation tests, measures the
 * results and captures message text. Sheets and boxes start as plain point and index arrays, which
 * buildSurface hands to a YMavoSubd in one fixed order. setSheet fills the fur's own subd before
 * calling setSurface; addStraight then adds strands, and groom reshapes whichever strands exist at
 * that moment. Strand edits here sit between startUpdatingStrands and stopUpdatingStrands.
 * rootSpaceVertices and maxDistance turn two states into one number to compare.
 */
#include "GrowthSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "mavotest/QuadGrid.h"

namespace growthtest {

LevelCapture::LevelCapture(YMavoMsg& marker)
    : m_marker(marker), m_old(marker.streamBuffer), m_oldThreshold(yMavoMsg.level()) {
    // The old buffer and threshold were saved by the initialisers, so from here on the marker can
    // be redirected and still be restored.
    m_marker.streamBuffer = &m_buffer;
    // The threshold is only ever moved up to the marker's level; one that is already high enough
    // stays.
    if (yMavoMsg.level() < marker.level) yMavoMsg.level(marker.level);
}

LevelCapture::~LevelCapture() {
    // Flushed while the marker still points at m_buffer, which is destroyed as soon as this body
    // ends.
    yMavoMsg.flush();
    yMavoMsg.buffer(nullptr);
    m_marker.streamBuffer = m_old;
    yMavoMsg.level(m_oldThreshold);
}

std::string LevelCapture::text() {
    // Pending text must reach m_buffer before it is read. str() copies without clearing, so a
    // later call returns the earlier text as well.
    yMavoMsg.flush();
    return m_buffer.str();
}

namespace {

void buildSurface(YMavoSubd& surface, const std::vector<std::uint32_t>& counts,
                  const std::vector<std::uint32_t>& indices, const std::vector<float>& points,
                  const std::vector<float>& u, const std::vector<float>& v) {
    surface.rebuildTopology(counts.data(), indices.data(), counts.size());
    surface.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    surface.updateLimitVertices();
    // UVs are optional: the box passes empty arrays and skips this. When present there is one UV
    // per vertex, so the vertex indices serve for them too.
    if (!u.empty()) surface.updateUVs(indices.data(), u.size(), u.data(), v.data(), 1, 1);
}

}  // namespace

std::vector<float> sheetPoints(unsigned nx, unsigned nz, float amplitude, float angle,
                               const Yvec3<float>& offset) {
    std::vector<float> points;
    const float c = std::cos(angle), s = std::sin(angle);
    // Rows run along x, so vertex (x, z) is number z * (nx + 1) + x. makeSheet pairs these points
    // with QuadGrid's indices, so the two orders must agree.
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) {
            // The lift uses the unrotated grid position, so angle and offset move the sheet
            // rigidly without changing its shape.
            const float px = float(x), py = amplitude * std::sin(float(x)) * std::cos(float(z)),
                        pz = float(z);
            points.insert(points.end(),
                          {c * px + s * pz + offset.x, py + offset.y, -s * px + c * pz + offset.z});
        }
    return points;
}

void makeSheet(YMavoSubd& surface, unsigned nx, unsigned nz, float amplitude) {
    const mavotest::QuadGrid grid(nx, nz);
    buildSurface(surface, grid.counts, grid.indices,
                 sheetPoints(nx, nz, amplitude, 0.0f, Yvec3<float>(0, 0, 0)), grid.u, grid.v);
}

void makeBox(YMavoSubd& surface, const Yvec3<float>& centre, float halfSize) {
    // Points of a 3 x 3 x 3 lattice on the box's faces, each side split into 2 x 2 quads.
    std::vector<float> points;
    // One slot per lattice point, -1 until first used. Sides that meet at an edge get the same
    // point number, which is what closes the box. The middle point (1, 1, 1) lies on no side and
    // is never created.
    std::vector<int> id(27, -1);
    auto point = [&](int i, int j, int k) {
        int& slot = id[(i * 3 + j) * 3 + k];
        if (slot < 0) {
            slot = static_cast<int>(points.size() / 3);
            points.insert(points.end(),
                          {centre.x + halfSize * float(i - 1), centre.y + halfSize * float(j - 1),
                           centre.z + halfSize * float(k - 1)});
        }
        return static_cast<std::uint32_t>(slot);
    };
    std::vector<std::uint32_t> counts, indices;
    // Each side: axis a fixed at 0 or 2, the other two (b, c) spanning it; the corner order makes
    // the normals point away from the centre.
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side <= 2; side += 2) {
            const int b = (axis + 1) % 3, c = (axis + 2) % 3;
            for (int p = 0; p < 2; ++p)
                for (int q = 0; q < 2; ++q) {
                    int corners[4][2] = {{p, q}, {p + 1, q}, {p + 1, q + 1}, {p, q + 1}};
                    // b x c points along +axis, which is outward at side 2 only. Swapping the
                    // second and fourth corners reverses the winding for side 0.
                    if (side == 0) std::swap(corners[1], corners[3]);
                    counts.push_back(4);
                    for (auto& cq : corners) {
                        int ijk[3];
                        ijk[axis] = side;
                        ijk[b] = cq[0];
                        ijk[c] = cq[1];
                        indices.push_back(point(ijk[0], ijk[1], ijk[2]));
                    }
                }
        }
    buildSurface(surface, counts, indices, points, {}, {});
}

void setSheet(YMavoFur& fur, unsigned nx, unsigned nz, float amplitude) {
    makeSheet(fur.subd(), nx, nz, amplitude);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
}

void addStraight(YMavoFur& fur, std::size_t count) {
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(count, nullptr);
    fur.stopUpdatingStrands(0x3);
}

void groomedSheetWithTargets(YMavoFur& fur, std::size_t sources, std::size_t added,
                             std::vector<YMavoStrand*>& targets) {
    setSheet(fur, 8, 6, 0.3f);
    addStraight(fur, sources);
    // Grooming comes before the second batch, so the targets are still straight when they are
    // returned.
    groom(fur);
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(added, &targets);
    fur.stopUpdatingStrands(0x3);
}

void groom(YMavoFur& fur) {
    const std::size_t n = fur.numVerticesPerStrand();
    fur.startUpdatingStrands();
    for (std::size_t i = 0; i < fur.numStrands(); ++i) {
        YMavoStrand& s = *fur.strand(i);
        const YMavoAffineMatrix<float>& frame = s.rootSubdMatrix();
        const Yvec3<float> p = s.vertices()[0];
        const float a = 0.5f * std::sin(3.0f * p.x), b = 0.5f * std::cos(2.0f * p.z);
        const float length = 1.0f + 0.2f * std::sin(p.x + p.z);
        // Vertex 0 is skipped, so the root keeps its position and colour. With 12 vertices t runs
        // from 1/11 to 1, and the sideways bend grows with its square.
        for (std::size_t k = 1; k < n; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(n - 1);
            s.vertices()[k] = frame.transformPoint(Yvec3<float>(a * t * t, t, b * t * t) * length);
            s.colours()[k].r = static_cast<unsigned char>(128.0f + 100.0f * std::sin(p.x));
            // Stays within a byte up to k = 12; the 12-vertex strands of the tests end at 20 * 11
            // = 220.
            s.colours()[k].g = static_cast<unsigned char>(20 * k);
            s.colours()[k].b = static_cast<unsigned char>(128.0f + 100.0f * std::cos(p.z));
        }
    }
    fur.stopUpdatingStrands(0x6);
}

std::vector<Yvec3<float>> rootSpaceVertices(const YMavoFur& fur) {
    std::vector<Yvec3<float>> out;
    const std::size_t n = fur.numVerticesPerStrand();
    for (std::size_t i = 0; i < fur.numStrands(); ++i) {
        const YMavoStrand& s = *fur.strand(i);
        const YMavoAffineMatrix<float>& m = s.rootSubdMatrix();
        for (std::size_t k = 0; k < n; ++k) {
            const Yvec3<float> d = s.vertices()[k] - m.translation;
            // Projecting on the axes undoes the frame only if they are orthonormal. Vertex k of
            // strand i lands at i * n + k.
            out.emplace_back(y_dot(d, m.xAxis), y_dot(d, m.yAxis), y_dot(d, m.zAxis));
        }
    }
    return out;
}

float maxDistance(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    // Lists of different length give infinity, which no later distance can lower; two empty lists
    // give 0.
    float worst = a.size() == b.size() ? 0.0f : INFINITY;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, (a[i] - b[i]).length());
    return worst;
}

}  // namespace growthtest
