#include "GuideCurveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YMavoVertex.h"

namespace gcdtest {

std::unique_ptr<YMavoFur> makeGroom(unsigned nx, unsigned nz, unsigned perSide, std::size_t vertices,
                                    long offPlace) {
    auto fur = std::make_unique<YMavoFur>(nullptr, vertices);
    furtest::setGrid(*fur, nx, nz);
    fur->startUpdatingStrands();
    for (unsigned qz = 0; qz < nz; ++qz)
        for (unsigned qx = 0; qx < nx; ++qx)
            for (unsigned a = 0; a < perSide; ++a)
                for (unsigned b = 0; b < perSide; ++b) {
                    const float x = float(qx) + (float(a) + 0.5f) / float(perSide);
                    const float z = float(qz) + (float(b) + 0.5f) / float(perSide);
                    std::vector<YMavoVertex> v(vertices);
                    for (std::size_t i = 0; i < vertices; ++i) {
                        const float h = float(i) / float(vertices - 1);
                        v[i].position = Yvec3<float>(x + 0.2f * h * h, 1.5f * h, z + 0.05f * h);
                    }
                    if (static_cast<long>(fur->numStrands()) == offPlace) {
                        auto& buffer = fur->vertexBuffer();
                        buffer.positions.resize(buffer.positions.size() + vertices, Yvec3<float>(9, 9, 9));
                        buffer.colours.resize(buffer.colours.size() + vertices);
                    }
                    fur->addStrand(v, 0x13, 1.0f, 1.0f);
                }
    fur->stopUpdatingStrands(0x3);
    fur->rebuildStrandFaces(false);
    return fur;
}

const std::vector<Yvec2<float>> kRoots = {{0.5f, 0.5f}, {2.5f, 0.5f}, {1.5f, 2.5f}, {0.5f, 2.5f}};

Bound::Bound(unsigned cvs) {
    EXPECT_TRUE(bind(deformer, *fur, kRoots, cvs));
    deformer.smoothingRadius() = 0.0f;
}

std::vector<Yvec3<float>> curvePoints(float x, float z, unsigned count) {
    std::vector<Yvec3<float>> p(count);
    for (unsigned j = 0; j < count; ++j) {
        const float h = float(j) / float(count - 1);
        // Bent in the xy plane only, so that turns about z move every frame exactly with it.
        p[j] = Yvec3<float>(x + 0.3f * h * h, 2.0f * h, z);
    }
    return p;
}

bool bind(YMavoGuideCurveDeformer& deformer, YMavoFur& fur, const std::vector<Yvec2<float>>& roots,
          unsigned cvs) {
    deformer.name() = "gcdTest";
    deformer.fur(fur);
    auto& curves = deformer.gcdCurvesEdit();
    curves.clear();
    for (std::size_t c = 0; c < roots.size(); ++c) {
        YMavoGCDCurve& curve = curves[int(c)];
        curve.index() = int(c);
        const std::vector<Yvec3<float>> p = curvePoints(roots[c].x, roots[c].y, cvs);
        curve.numCVs(p.size());
        for (std::size_t j = 0; j < p.size(); ++j) curve.cv(YMavoGCD::kPose_Current, j) = p[j];
    }
    if (!deformer.snapshot()) return false;
    std::vector<int> perStrand(fur.numStrands(), -1);
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const Yvec3<float> r = fur.strand(s)->vertices()[0];
        float best = 1e30f;
        for (std::size_t c = 0; c < roots.size(); ++c) {
            const float d = (Yvec2<float>(r.x, r.z) - roots[c]).length();
            if (d < best) {
                best = d;
                perStrand[s] = int(c);
            }
        }
    }
    if (!deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, perStrand))
        return false;
    deformer.discardUnboundGCDStrands();
    deformer.currentPoseCurvesInFurSpace() = false;
    return true;
}

void moveCurves(YMavoGuideCurveDeformer& deformer, const Ymat3<float>& r, const Yvec3<float>& t) {
    for (auto& entry : deformer.gcdCurvesEdit()) {
        YMavoGCDCurve& curve = entry.second;
        for (unsigned long j = 0; j < curve.numCVs(); ++j)
            curve.cv(YMavoGCD::kPose_Current, j) = curve.cv(YMavoGCD::kPose_Bind, j) * r + t;
    }
    deformer.currentPoseCurvesInFurSpace() = false;
}

Ymat3<float> rotationZ(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return Ymat3<float>(c, s, 0, -s, c, 0, 0, 0, 1);
}

std::vector<Yvec3<float>> positions(const YMavoFur& fur) {
    const auto& p = fur.vertexBuffer().positions;
    return std::vector<Yvec3<float>>(p.begin(), p.end());
}

std::string sourceDir() {
    const char* root = std::getenv("MAVO_SOURCE_DIR");
    return root ? std::string(root) + "/tests/guidecurves" : std::string(GUIDECURVES_SOURCE_DIR);
}

}  // namespace gcdtest
