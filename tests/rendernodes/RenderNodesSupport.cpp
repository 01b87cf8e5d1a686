/*
 * Builds the test input for the render-time tests and turns results into plain point lists that
 * can be compared. A groom goes to a file, an archive refers to that file by path, and the
 * archive's flat string is then either rendered through the procedural node or posed by a render
 * fur in this process. Both routes give one point list per motion sample, strand after strand, so
 * either can be measured against strands computed directly. Surfaces and matrices pass through the
 * same text and row-vector forms that the archive fields take.
 */
#include "RenderNodesSupport.h"

#include <ai.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FurTestSupport.h"
#include "YBuffer.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "YNameValueMap.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"

namespace rendernodes {

std::vector<V3> writeGroom(const std::string& path, float& density) {
    YMavoFur fur(nullptr, kVertices);
    furtest::setGrid(fur, 4, 3);
    // Strand order is b * 7 + a, and tests derive a and b back from the index: strand 9 has a = 2,
    // b = 1 and its root at x = 1.4, z = 1.0. The last root, at x = 3.6, z = 2.4, still lies
    // inside the 4 x 3 grid.
    for (int b = 0; b < 4; ++b)
        for (int a = 0; a < 7; ++a) {
            std::vector<YMavoVertex> v =
                furtest::line(kVertices, V3(0.3f + 0.55f * float(a), 0.0f, 0.3f + 0.7f * float(b)), V3(0.0f, kStep, 0.0f));
            // A slight lean that differs from strand to strand; the heights stay i * kStep.
            for (std::size_t i = 0; i < v.size(); ++i) v[i].position.x += 0.004f * float(i * i) * float((a + b) % 3);
            EXPECT_NE(fur.addStrand(v, 0x1B, 1.0f, 1.0f), nullptr);
        }
    fur.width(0.02f);
    density = fur.density();
    EXPECT_EQ(YMavoGroomFileIO::write(fur, path, 6, 0), 0);
    // The returned points are those read back from the file, not the ones built above, so any
    // rounding by the file format is already part of what tests expect.
    YMavoFur back(nullptr, kVertices);
    EXPECT_EQ(YMavoGroomFileIO::read(back, path, 1.0f), 0);
    return positions(back);
}

void playArchive(YxMavoArchive& a, const std::string& groomPath, float density, int samples) {
    a.setMotionModeToUseSamples();
    a.furPhase = 1;
    a.numMotionSamples = samples;
    // Both time lists are filled by push_back, so they are emptied first; an archive set up twice
    // would otherwise keep its old times. Two samples give times 1, 2 and shutter times 0, 1.
    a.timeList.clear();
    a.shutterTimeList.clear();
    for (int j = 0; j < samples; ++j) {
        a.timeList.push_back(1.0f + float(j));
        a.shutterTimeList.push_back(float(j));
    }
    // The per-sample lists get one entry for each sample here because tests later overwrite single
    // entries by index, such as furVH0List[1].
    a.furVH0List.assign(static_cast<std::size_t>(samples), "");
    a.furShapeResizingScaleList.assign(static_cast<std::size_t>(samples), 1.0f);
    a.furWidthResizingScaleList.assign(static_cast<std::size_t>(samples), 1.0f);
    a.furName = "fur";
    a.furDagPath = "|fur";
    a.furGroomFilePath = groomPath;
    a.furRenderDensity = density;
    a.furRenderWidth = 0.02f;
    a.furRiCurveInterpolation = "RI_LINEAR";
    a.furCVStep = 1;
    a.furStrandVerticesAction = 0;
    a.furFullStatsOn = false;
}

std::string flatString(const YxMavoArchive& a) {
    YNameValueMap map;
    EXPECT_TRUE(a.serialize(map));
    return map.flatString();
}

std::string topologyText(const YMavoSubd& surface) {
    std::vector<unsigned char> bytes(YMavoSubdIO::TopoToYSubdBufferSize(surface));
    YMavoSubdIO::TopoToYSubdBuffer(bytes.data(), surface);
    return YBuffer(bytes.data(), static_cast<unsigned long>(bytes.size())).mimeEncode();
}

std::string verticesText(const YMavoSubd& surface, const Yhmat3<double>& transform) {
    std::vector<unsigned char> bytes(YMavoSubdIO::VH0ToYSubdBufferSize(surface));
    YMavoSubdIO::VH0ToYSubdBuffer(bytes.data(), surface, transform);
    return YBuffer(bytes.data(), static_cast<unsigned long>(bytes.size())).mimeEncode();
}

Yhmat3<double> rigidMatrix(const V3& axis, double angle, const V3& translation) {
    // Rodrigues' rotation as column vectors, stored transposed for row vectors.
    const double x = axis.x, y = axis.y, z = axis.z, c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // The axis must have unit length, or the diagonal terms t * x * x + c would scale as well as
    // rotate.
    const double r[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    Yhmat3<double> m;
    for (int row = 0; row < 3; ++row) {
        // Swapping the indices makes a point multiply from the left, as transform() does. A
        // quarter turn about y has r[0][2] = 1, stored as m(2, 0), so (0, 0, 1) is carried to (1,
        // 0, 0).
        for (int col = 0; col < 3; ++col) m(row, col) = r[col][row];
        m(row, 3) = 0.0;
    }
    m(3, 0) = translation.x;
    m(3, 1) = translation.y;
    m(3, 2) = translation.z;
    m(3, 3) = 1.0;
    return m;
}

V3 transform(const Yhmat3<double>& m, const V3& p) {
    double out[3];
    // Row 3 adds the translation. The fourth column is not read, so the matrix has to be affine;
    // sums stay in double until the final narrowing.
    for (int c = 0; c < 3; ++c) out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
    return V3(float(out[0]), float(out[1]), float(out[2]));
}

Rendered render(const std::string& args) {
    Rendered result;
    std::string error;
    // Other tests of this program may have loaded the plug-in already.
    const bool loaded = AiNodeEntryLookUp(AtString("MavoArnoldProcedural")) != nullptr ||
                        arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
    EXPECT_TRUE(loaded) << error;
    // No universe exists yet, so leaving here needs no cleanup, and ok is still false.
    if (!loaded) return result;
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("fur"));
    AiNodeSetStr(p, AtString("args"), AtString(args.c_str()));
    mavotest::FdCapture err(2);
    // Messages left by an earlier render are dropped, so loggedErrors holds only what this one
    // reports.
    arnoldsim::clearMessages();
    const auto out = arnoldsim::render(u, 1);
    result.standardError = err.finish();
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity == 2) result.loggedErrors.push_back(m.text);
    // Anything but a single procedural that made a single node leaves ok false, with the captured
    // output still there to explain it.
    if (out.size() == 1 && out[0].nodes.size() == 1 && out[0].nodes[0] != nullptr) {
        const AtNode* curves = out[0].nodes[0];
        for (const char* name : {"matrix", "motion_start", "motion_end", "points", "num_points", "radius", "basis",
                                 "mode", "wrap_mode", "min_pixel_width"})
            if (arnoldsim::wasSet(curves, name)) result.setParameters.push_back(name);
        const AtArray* points = AiNodeGetArray(curves, AtString("points"));
        const AtArray* counts = AiNodeGetArray(curves, AtString("num_points"));
        if (points != nullptr && counts != nullptr) {
            const auto* n = static_cast<const uint32_t*>(AiArrayMapConst(counts));
            result.numPoints.assign(n, n + AiArrayGetNumElements(counts));
            for (uint8_t j = 0; j < AiArrayGetNumKeys(points); ++j) {
                const auto* key = static_cast<const AtVector*>(AiArrayMapKeyConst(points, j));
                std::vector<V3> pts;
                for (uint32_t i = 0; i < AiArrayGetNumElements(points); ++i) pts.emplace_back(key[i].x, key[i].y, key[i].z);
                result.keys.push_back(pts);
            }
            result.ok = true;
        }
    }
    // Points and counts have been copied into result by now, so nothing returned refers to the
    // universe.
    AiUniverseDestroy(u);
    return result;
}

std::vector<std::vector<V3>> poseEverySample(const std::string& args) {
    PlainRenderFur fur;
    fur.construct(args, "");
    std::vector<std::vector<V3>> poses;
    // One fur takes the samples in ascending order, since later poses can reuse what the first one
    // found, such as intersector cuts.
    for (int j = 0; j < fur.numMotionSamples; ++j) {
        EXPECT_TRUE(fur.buildMotionPoseAtSample(j, false));
        poses.push_back(positions(fur.fur()));
    }
    return poses;
}

std::vector<V3> positions(const YMavoFur& fur) {
    std::vector<V3> all;
    // Vertex i of strand s ends up at s * numVerticesPerStrand() + i; with 10 vertices, the tip of
    // strand 3 is entry 39.
    for (std::size_t s = 0; s < fur.numStrands(); ++s)
        all.insert(all.end(), fur.strand(s)->vertices(), fur.strand(s)->vertices() + fur.numVerticesPerStrand());
    return all;
}

float largestDistance(const std::vector<V3>& a, const std::vector<V3>& b) {
    // Infinity fails every tolerance check and keeps the loop from indexing past the shorter list.
    // Two empty lists give 0.
    if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
    float worst = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const V3 d = a[i] - b[i];
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(distance <= worst)) worst = distance;  // NaN counts as the worst
    }
    return worst;
}

}  // namespace rendernodes
