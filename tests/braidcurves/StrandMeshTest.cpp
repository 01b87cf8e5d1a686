// Strand hull meshes: vertices of each hull kind, outward normals, face and UV layouts, OBJ text.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/Strand.h"
#include "mavotest/TempDir.h"

using namespace orvo::trelix;

namespace {

/// A straight strand along x, normal along +y and binormal along +z, radius scale 2.
Strand line(std::uint32_t N, std::uint32_t h, std::uint32_t types) {
    Strand s;
    s.setHullTypes(types);
    s.setNumSamples(N);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i) {
        s.positions()[3 * i] = i;
        s.tangents()[3 * i] = 1;
        s.normals()[3 * i + 1] = 2;  // radius scale 2
        s.binormals()[3 * i + 2] = 2;
    }
    return s;
}

TEST(StrandMesh, CircleOfTheRadiusScale) {
    const Strand s = line(2, 4, 0);
    std::vector<float> pos(3 * 8), nrm(3 * 8), tan(3 * 8);
    s.computeHullVerticesWorld(reinterpret_cast<float(*)[3]>(pos.data()), reinterpret_cast<float(*)[3]>(nrm.data()),
                               reinterpret_cast<float(*)[3]>(tan.data()), false, 0);
    // Ring vertex 1 at sample 1: position + binormal.
    EXPECT_NEAR(pos[3 * (1 * 2 + 1)], 1.0f, 1e-6);
    EXPECT_NEAR(pos[3 * (1 * 2 + 1) + 2], 2.0f, 1e-6);
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 2; ++k) {
            const float* p = &pos[3 * (v * 2 + k)];
            const float* n = &nrm[3 * (v * 2 + k)];
            EXPECT_NEAR(n[1] * p[1] + n[2] * p[2], 2.0f, 1e-5);  // outward, unit
            EXPECT_NEAR(tan[3 * (v * 2 + k)], 2.0f, 1e-6);       // 2 (V1 - V0) at both ends of two samples
        }
    const Strand* list[1] = {&s};
    std::vector<std::uint32_t> idx(ComputeStrandsHullNumIndices(FaceQuads, list, 1, nullptr));
    ASSERT_EQ(idx.size(), 16u);
    ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(pos.data()), nullptr, nullptr, idx.data(), FaceQuads, list, 1,
                             nullptr, false);
    EXPECT_EQ(std::vector<std::uint32_t>(idx.begin(), idx.begin() + 4), (std::vector<std::uint32_t>{0, 2, 3, 1}));
    EXPECT_EQ(std::vector<std::uint32_t>(idx.end() - 4, idx.end()), (std::vector<std::uint32_t>{6, 0, 1, 7}));
    std::vector<std::uint32_t> tri(ComputeStrandsHullNumIndices(FaceTriangles, list, 1, nullptr));
    ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(pos.data()), nullptr, nullptr, tri.data(), FaceTriangles, list,
                             1, nullptr, false);
    EXPECT_EQ(std::vector<std::uint32_t>(tri.begin(), tri.begin() + 6), (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1}));
    std::vector<float> uv(2 * ComputeStrandsHullNumUVs(list, 1, nullptr));
    ASSERT_EQ(uv.size(), 20u);
    std::vector<std::uint32_t> uvi(16);
    ComputeStrandsHullMeshUVs(reinterpret_cast<float(*)[2]>(uv.data()), uvi.data(), FaceQuads, list, 1, nullptr);
    EXPECT_EQ(uv[1], 0.0f);
    EXPECT_EQ(uv[3], 1.0f);
    EXPECT_EQ(uv[2 * 9], 1.0f);  // last column u = 1
    EXPECT_EQ(std::vector<std::uint32_t>(uvi.end() - 4, uvi.end()), (std::vector<std::uint32_t>{6, 8, 9, 7}));
}

TEST(StrandMesh, LocalAndWorldHulls) {
    Strand s = line(3, 3, 3);
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t v = 0; v < 3; ++v) {
            s.localHull(true)[2 * (3 * i + v)] = 0.5 * v;
            s.localHull(true)[2 * (3 * i + v) + 1] = -0.25;
            double* w = s.worldHull(false) + 3 * (3 * i + v);
            w[0] = 10 + i;
            w[1] = v;
            w[2] = 7;
        }
    std::vector<double> pos(27);
    s.computeHullVerticesWorld(reinterpret_cast<double(*)[3]>(pos.data()), nullptr, nullptr, false, 0);
    EXPECT_EQ(pos[3 * (2 * 3 + 1)], 11.0);  // world hull of type 3: ring vertex 2, sample 1
    EXPECT_EQ(pos[3 * (2 * 3 + 1) + 1], 2.0);
    s.setHullTypes(1);
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t v = 0; v < 3; ++v) {
            s.localHull(false)[2 * (3 * i + v)] = 0.5 * v;
            s.localHull(false)[2 * (3 * i + v) + 1] = -0.25;
        }
    std::vector<double> p2(3 * 3 * 2);
    s.computeHullVerticesWorld(reinterpret_cast<double(*)[3]>(p2.data()), nullptr, nullptr, false, 1);
    // First sample 1: ring vertex 2 at sample 2 is position + 1.0 normal - 0.25 binormal.
    EXPECT_EQ(p2[3 * (2 * 2 + 1)], 2.0);
    EXPECT_EQ(p2[3 * (2 * 2 + 1) + 1], 2.0);
    EXPECT_EQ(p2[3 * (2 * 2 + 1) + 2], -0.5);
    mavotest::TempDir dir;
    const Strand* list[1] = {&s};
    ExportStrandsAsOBJ(list, 1, dir.file("hull.obj").c_str(), false);
    std::ifstream f(dir.file("hull.obj"));
    std::string l;
    int v = 0, faces = 0;
    std::string firstV;
    while (std::getline(f, l)) {
        if (l.rfind("v ", 0) == 0 && v++ == 0) firstV = l;
        if (l.rfind("f ", 0) == 0) ++faces;
    }
    EXPECT_EQ(v, 9);
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(firstV, "v 0.000000 0.000000 -0.500000");
}

}  // namespace

namespace {

TEST(StrandFuse, JoinsTwoStrands) {
    Strand a = line(10, 4, 1), b = line(20, 4, 2);
    for (std::uint32_t i = 0; i < 20; ++i) b.params()[i] = 100 + i;
    for (std::uint32_t i = 0; i < 10; ++i) a.localHull(false)[2 * (4 * i)] = 0.5;
    Strand out;
    FuseStrands(out, a, b, 5);
    ASSERT_EQ(out.numSamples, 24u);
    EXPECT_EQ(out.hullTypes, 3u);
    for (std::uint32_t i = 0; i < 9; ++i) EXPECT_EQ(out.params()[i], 104.0);
    EXPECT_EQ(out.params()[9], 105.0);
    EXPECT_EQ(out.positions()[3 * 8], 8.0);
    EXPECT_EQ(out.positions()[3 * 9], 5.0);
    // a's local hulls become world points in its frames: (0.5, 0) is half a normal of length 2.
    EXPECT_EQ(out.worldHull(false)[3 * (4 * 2) + 1], 1.0);
}

TEST(StrandFuse, LocalHullFromItsOwnWorldContour) {
    Strand s = line(12, 5, 1);
    for (std::uint32_t i = 0; i < 12; ++i)
        for (std::uint32_t v = 0; v < 5; ++v) {
            s.localHull(true)[2 * (5 * i + v)] = 0.3 + 0.1 * v;
            s.localHull(true)[2 * (5 * i + v) + 1] = -0.2 + 0.05 * i;
        }
    // computeHullVertexSequence writes one ring vertex per call; lay the rows out sample by sample.
    std::vector<double> rows(3 * 5 * 12);
    for (std::uint32_t v = 0; v < 5; ++v) {
        std::vector<double> seq(3 * 12);
        s.computeHullVertexSequence(reinterpret_cast<double(*)[3]>(seq.data()), reinterpret_cast<const double(*)[2]>(s.localHull(true)), 5, v, 0);
        for (std::uint32_t k = 0; k < 12; ++k)
            for (int c = 0; c < 3; ++c) rows[3 * (5 * k + v) + c] = seq[3 * k + c];
    }
    const std::vector<double> before(s.localHull(true), s.localHull(true) + 2 * 5 * 12);
    for (std::size_t i = 0; i < before.size(); ++i) s.localHull(true)[i] = 0.0;
    s.updateLocalHullFromWorldHull(reinterpret_cast<const double(*)[3]>(rows.data()), 0, 12, true);
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(s.localHull(true)[i], before[i], 1e-12) << i;
}

}  // namespace
