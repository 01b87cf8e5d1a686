#include "DebrisTestSupport.h"

#include <gtest/gtest.h>
#include <mavotest/Process.h>

#include <cmath>
#include <cstdlib>

#include "FurTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "mavotest/QuadGrid.h"

namespace debristest {

void makeCurvedFur(YMavoFur& fur, std::size_t count) {
    furtest::setGrid(fur, 8, 8);
    fur.startUpdatingStrands();
    for (std::size_t s = 0; s < count; ++s) {
        const float x = 0.5f + float(s % 97) * 0.07f, z = 0.5f + float(s / 97 % 97) * 0.07f;
        std::vector<YMavoVertex> v =
            furtest::line(12, Yvec3<float>(x, 0.0f, z), Yvec3<float>(0.0f, 0.1f, 0.0f));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const float a = 0.3f * float(i) + 0.01f * float(s);
            v[i].position += Yvec3<float>(0.05f * std::sin(a) * float(i), 0.0f, 0.03f * float(i * i) * 0.1f);
        }
        fur.addStrand(v, YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled, 1.0f, 1.0f);
    }
    fur.stopUpdatingStrands(0x3);
}

void shiftStrands(YMavoFur& fur, const Yvec3<float>& shift, unsigned int flags) {
    fur.startUpdatingStrands();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        YMavoStrand& strand = *fur.strand(s);
        for (std::size_t i = 0; i < strand.numVertices(); ++i) strand.vertices()[i] += shift;
    }
    fur.stopUpdatingStrands(flags);
}

YMavoDebrisSubdKit* makePlaneKit(const std::string& name) {
    auto* kit = new YMavoDebrisSubdKit(name);
    const mavotest::QuadGrid grid(2, 4);
    std::vector<float> points;
    for (unsigned y = 0; y <= 4; ++y)
        for (unsigned x = 0; x <= 2; ++x)
            points.insert(points.end(), {float(x) - 1.0f, float(y) - 2.0f, 0.0f});
    kit->surface.rebuildTopology(grid.counts.data(), grid.indices.data(), grid.counts.size());
    kit->surface.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    kit->surface.updateLimitVertices();
    kit->boundingBoxMin = Yvec3<float>(-1.0f, -2.0f, 0.0f);
    kit->boundingBoxMax = Yvec3<float>(1.0f, 2.0f, 0.0f);
    return kit;
}

void addEmptyKits(YMavoDebris& debris, int count) {
    for (int i = 0; i < count; ++i) debris.editPrototypeSubdKits().push_back(new YMavoDebrisSubdKit("kit"));
}

std::vector<float> values(const Yhmat3<float>& m) {
    return std::vector<float>(m.m, m.m + 16);
}

std::vector<float> snapshot(const YMavoDebris& debris) {
    std::vector<float> out;
    for (const auto& [strand, instances] : debris.debrisInstanceMap()) {
        for (const YMavoDebrisInstance& d : instances) {
            out.push_back(float(strand));
            out.push_back(float(d.strandDebrisID()));
            out.push_back(float(d.prototypeID()));
            out.push_back(d.vertexID());
            const std::vector<float> t = values(d.transformMat());
            out.insert(out.end(), t.begin(), t.end());
            const std::vector<float> f = values(d.gtoData().frame);
            out.insert(out.end(), f.begin(), f.end());
            for (const Yvec3<float>& p : d.flexibleDebrisVertices()) out.insert(out.end(), {p.x, p.y, p.z});
        }
    }
    return out;
}

std::string sourceFolder() {
    const char* source = std::getenv("MAVO_SOURCE_DIR");
    if (source && *source) return std::string(source) + "/tests/debris";
    const std::string here = __FILE__;
    return here.substr(0, here.rfind('/'));
}

std::string runScript(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/timeout", "120", mavotest::systemPython(),
                                     sourceFolder() + "/" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    const mavotest::ProcessResult run = mavotest::runProcess(argv);
    EXPECT_EQ(run.exitCode, 0) << script << " failed or timed out";
    return run.out;
}

}  // namespace debristest
