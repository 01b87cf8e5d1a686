// The clump-curve debugging export, read back: one tube per run of equal non-zero clump ids, each
// ring of 8 vertices around its point at the tube radius, across the curve, faces joining rings.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/FiberBender.h"
#include "mavotest/TempDir.h"

namespace {

using namespace orvo::trelix;

struct Obj {
    std::vector<std::array<double, 3>> vertices;
    std::vector<std::array<long, 4>> faces;
    bool allParsed = true;
};

Obj ReadObj(const std::string& path) {
    Obj obj;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "v") {
            std::array<double, 3> v{};
            in >> v[0] >> v[1] >> v[2];
            obj.allParsed = obj.allParsed && !in.fail() && std::isfinite(v[0] + v[1] + v[2]);
            obj.vertices.push_back(v);
        } else if (tag == "f") {
            std::array<long, 4> q{};
            in >> q[0] >> q[1] >> q[2] >> q[3];
            obj.allParsed = obj.allParsed && !in.fail();
            obj.faces.push_back(q);
        } else {
            obj.allParsed = false;
        }
    }
    return obj;
}

TEST(ClumpCurvesExport, EachRunOfAClumpIsATubeAroundItsPoints) {
    // Runs: clump 7 (a helix, 9 points), clump 0 (no clump, 2 points), clump 3 (a straight line
    // of 3 points, too short for five-point tangents), clump 7 again (a separate run of 6).
    std::vector<std::array<float, 3>> pts;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 9; ++i) {
        pts.push_back({std::cos(0.4f * i), std::sin(0.4f * i), 0.2f * i});
        ids.push_back(7);
    }
    for (int i = 0; i < 2; ++i) {
        pts.push_back({50.0f, 50.0f, float(i)});
        ids.push_back(0);
    }
    for (int i = 0; i < 3; ++i) {
        pts.push_back({5.0f + i, 1.0f, 2.0f});
        ids.push_back(3);
    }
    for (int i = 0; i < 6; ++i) {
        pts.push_back({-3.0f, 0.5f * i, 1.0f});
        ids.push_back(7);
    }
    const std::vector<std::size_t> runBegin = {0, 11, 14}, runSize = {9, 3, 6};
    mavotest::TempDir dir;
    const std::string path = dir.file("clumps.obj");
    ClumpFibers::ExportClumpCurvesAsOBJ(reinterpret_cast<const float(*)[3]>(pts.data()), ids.data(),
                                        pts.size(), path.c_str());
    const Obj obj = ReadObj(path);
    ASSERT_TRUE(obj.allParsed);
    ASSERT_EQ(obj.vertices.size(), 8u * (9 + 3 + 6));
    ASSERT_EQ(obj.faces.size(), 8u * (8 + 2 + 5));
    std::size_t ring = 0, face = 0;
    for (std::size_t r = 0; r < runBegin.size(); ++r) {
        SCOPED_TRACE(r);
        for (std::size_t i = 0; i < runSize[r]; ++i, ++ring) {
            const auto& p = pts[runBegin[r] + i];
            // The curve's direction, across which the ring lies: the helix's own tangent, the
            // lines' chords.
            const auto& a = pts[runBegin[r] + (i == 0 ? 0 : i - 1)];
            const auto& b = pts[runBegin[r] + (i + 1 == runSize[r] ? i : i + 1)];
            const double u = 0.4 * static_cast<double>(i);
            const double chord[3] = {r == 0 ? -0.4 * std::sin(u) : double(b[0]) - a[0],
                                     r == 0 ? 0.4 * std::cos(u) : double(b[1]) - a[1],
                                     r == 0 ? 0.2 : double(b[2]) - a[2]};
            const double cl = std::sqrt(chord[0] * chord[0] + chord[1] * chord[1] + chord[2] * chord[2]);
            double centre[3] = {0, 0, 0};
            for (int k = 0; k < 8; ++k) {
                const auto& v = obj.vertices[8 * ring + k];
                double d[3], len = 0.0, along = 0.0;
                for (int c = 0; c < 3; ++c) {
                    d[c] = v[c] - p[c];
                    centre[c] += v[c] / 8.0;
                    len += d[c] * d[c];
                    along += d[c] * chord[c] / cl;
                }
                EXPECT_NEAR(std::sqrt(len), 0.025, 2e-6) << i << " " << k;
                // On the helix within the five-point tangent's error (a degree at the ends).
                EXPECT_NEAR(along, 0.0, r == 0 ? 5e-4 : 2e-6) << i << " " << k;
            }
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], p[c], 2e-6);
        }
        // Faces join ring vertex k - 1 and k of a sample to the same of the next sample.
        const long base = static_cast<long>(8 * (ring - runSize[r]));
        for (std::size_t s = 0; s + 1 < runSize[r]; ++s)
            for (long k = 0; k < 8; ++k, ++face) {
                const long cur = base + static_cast<long>(8 * s) + k + 1,
                           prev = base + static_cast<long>(8 * s) + (k + 7) % 8 + 1;
                const std::array<long, 4> expected = {prev, cur, cur + 8, prev + 8};
                EXPECT_EQ(obj.faces[face], expected) << s << " " << k;
            }
    }
}

TEST(ClumpCurvesExport, NoClumpWritesAnEmptyFileAndABadPathNothing) {
    mavotest::TempDir dir;
    const float pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::uint32_t ids[3] = {0, 0, 0};
    const std::string path = dir.file("none.obj");
    mavotest::writeFile(path, "stale");
    ClumpFibers::ExportClumpCurvesAsOBJ(pts, ids, 3, path.c_str());
    EXPECT_EQ(mavotest::readFile(path), "");
    // A single point is a ring of 8 vertices and no face.
    const std::uint32_t one[3] = {0, 4, 0};
    ClumpFibers::ExportClumpCurvesAsOBJ(pts, one, 3, path.c_str());
    const Obj obj = ReadObj(path);
    EXPECT_TRUE(obj.allParsed);
    EXPECT_EQ(obj.vertices.size(), 8u);
    EXPECT_TRUE(obj.faces.empty());
    ClumpFibers::ExportClumpCurvesAsOBJ(pts, one, 3, dir.file("no/such/dir.obj").c_str());
    EXPECT_FALSE(std::ifstream(dir.file("no/such/dir.obj")).good());
}

}  // namespace
