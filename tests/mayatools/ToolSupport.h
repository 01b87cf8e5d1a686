#pragma once
// A fur node on a grid with bent strands, for the tool tests: every strand leans along x by a wave, so that
// smoothing and combing have something to change.
#include <orvo/Yvec3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FurLifeSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"

namespace tooltest {

class BentFurTest : public furlifetest::FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        beforeGrowth();
        ASSERT_TRUE(plug("masterDensity").setValue(40.0));
        pull();
        YMavoFur& f = groom();
        ASSERT_GT(f.numStrands(), 10u);
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        for (YMavoStrand* s : all) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t i = 1; i < s->numVertices(); ++i)
                p[i] += Yvec3<float>(0.05f * std::sin(float(i) * 1.3f + float(s->index())), 0.0f, 0.0f);
        }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    }
    // A fixture's changes to the scene before the groom first grows.
    virtual void beforeGrowth() {}
    YMavoFur& groom() { return *m_fur->fur(false); }
    std::vector<Yvec3<float>> positions() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        return std::vector<Yvec3<float>>(b.positions.begin(), b.positions.end());
    }
    // Regrows the groom with `density` strands, each vertex i but the root then moved along one axis (0 to 2)
    // by amplitude cos(rate i + index).
    void regrowBent(double density, int axis, float amplitude, float rate) {
        ASSERT_TRUE(plug("masterDensity").setValue(density));
        pull();
        YMavoFur& f = groom();
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        for (YMavoStrand* s : all) {
            Yvec3<float>* p = s->vertices();
            for (std::size_t i = 1; i < s->numVertices(); ++i) {
                Yvec3<float> move(0.0f, 0.0f, 0.0f);
                move[axis] = amplitude * std::cos(float(i) * rate + float(s->index()));
                p[i] += move;
            }
        }
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    }
    // FNV-1a over the bytes of every position and colour-and-distance record of the groom.
    std::uint64_t groomHash() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        std::uint64_t h = 0xcbf29ce484222325ull;
        const auto add = [&h](const void* data, std::size_t bytes) {
            const auto* c = static_cast<const unsigned char*>(data);
            for (std::size_t k = 0; k < bytes; ++k) h = (h ^ c[k]) * 0x100000001b3ull;
        };
        add(b.positions.data(), b.positions.size() * sizeof(b.positions[0]));
        add(b.colours.data(), b.colours.size() * sizeof(b.colours[0]));
        return h;
    }
};

inline bool bitEqual(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(Yvec3<float>)) != 0) return false;
    return true;
}

}  // namespace tooltest
