/*
 * Builds, in memory, the input that clump application runs on, and the settings it runs with. The
 * Scene constructor makes the clump curves first, then deals strands to the clumps while writing
 * each one both to the groom and to a record, and last ties clumps, curves and enable flags into
 * jobs. A caller takes a shared Scene from scene() and passes its jobs with the result of
 * parameters(). Applications change that Scene in place, so later callers in the process see its
 * state.
 */
#pragma once

// The groom of the clump application benchmarks: strands of 12 vertices, 100 a clump, each clump a
// gently bent curve, written into a groom as the data manager writes them; and the parameter sets.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoClumpAttrData.h"
#include "YMavoFur.h"
#include "YMavoSingleClump.h"
#include "YMavoVertex.h"
#include "YmMavoClumpDataManager.h"

namespace clumpbench {

namespace A = YMavoClumpApply;
using V3 = Yvec3<double>;
constexpr std::size_t kVertices = 12;

// Jobs point into clumps and curves, and clump members point at entries of strands, so these
// containers must stay unchanged while the jobs are in use.
struct Scene {
    YMavoFur groom{nullptr, kVertices};
    YMavoClumpStrandMap strands;
    std::vector<std::unique_ptr<YMavoSingleClump>> clumps;
    std::vector<YMavoClumpCurveSamples> curves;
    std::vector<A::Job> jobs;

    // `strandCount` strands over `clumpCount` clumps; with `half`, clump 0 holds half of them.
    Scene(std::size_t strandCount, std::size_t clumpCount, bool half) {
        // The fixed seed makes repeated runs of one build start from the same strand positions.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(-0.5, 0.5);
        for (std::size_t c = 0; c < clumpCount; ++c) {
            // Roots lie on a grid 40 clumps wide with spacing 2: clump 41 starts at (2, 0, 2).
            const V3 start(2.0 * double(c % 40), 0, 2.0 * double(c / 40));
            YMavoClumpCurveSamples curve;
            curve.valid = true;
            curve.startPoint = start;
            for (std::size_t i = 0; i < kVertices; ++i) {
                const double a = 0.5 * double(i) / double(kVertices - 1);
                curve.points.push_back(start + V3(std::sin(a), 3.0 * double(i) / double(kVertices - 1), 0));
                curve.tangents.emplace_back(std::cos(a), 3, 0);
            }
            curves.push_back(curve);
            auto clump = std::make_unique<YMavoSingleClump>(nullptr);
            clump->clumpId = c;
            clump->rootPoint = MPoint(start.x, start.y, start.z);
            clump->packingLength = -1;
            clumps.push_back(std::move(clump));
        }
        groom.startUpdatingStrands();
        groom.reserveStrands(strandCount);
        std::vector<YMavoVertex> vertices(kVertices);
        for (std::size_t s = 0; s < strandCount; ++s) {
            // With half set, even strands go to clump 0 and odd ones to s % clumpCount: of 1,000
            // clumps, strand 4 joins clump 0 and strand 1003 clump 3, while clumps 2, 4 and so on
            // stay empty.
            const std::size_t c = half && s % 2 == 0 ? 0 : s % clumpCount;
            auto r = std::make_shared<YMavoClumpedStrand>(s);
            const V3 root = curves[c].startPoint + V3(d(rng), 0, d(rng));
            for (std::size_t i = 0; i < kVertices; ++i) {
                r->originalShape.push_back(Yvec3<float>(root + V3(0.02 * d(rng), 0.3 * double(i), 0)));
                vertices[i].position = r->originalShape.back();
                // Scales the vertex index to a byte, rounding down: 0 at the root, 115 at vertex
                // 5, 255 at the tip.
                vertices[i].distanceFromRoot = static_cast<unsigned char>(255 * i / (kVertices - 1));
                vertices[i].packedDirection = YMavoVertex::ZeroDirection;
            }
            groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
            r->currentShape = r->originalShape;
            r->originalLength = r->length();
            auto [it, added] = strands.emplace(s, r);
            clumps[c]->members.push_back(&*it);
        }
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        // Jobs come last because they keep addresses of curves elements, which growth of that
        // vector would invalidate, and size their flags by the final member counts.
        for (std::size_t c = 0; c < clumpCount; ++c)
            jobs.push_back({clumps[c].get(), &curves[c], std::vector<bool>(clumps[c]->members.size(), true), {}});
    }
};

enum class Effects { None, Noise, NoiseAndVolume, NoiseVolumeAndWaves };

inline YMavoClumpAttrData parameters(Effects effects) {
    YMavoClumpAttrData a;
    a.clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.2f, YsplineAttr::Linear}}};
    if (effects == Effects::None) return a;
    a.deformedStrandsRatio = 0.5f;
    a.angularMagnitude = 0.2f;
    a.radialMagnitude = 0.1f;
    a.tangentialMagnitude = 0.1f;
    // The comma puts both assignments under the if, so Noise alone leaves both volume magnitudes
    // at their defaults.
    if (effects != Effects::Noise) a.volStretchMagnitude = 0.3f, a.volTwistMagnitude = 0.3f;
    if (effects == Effects::NoiseVolumeAndWaves) {
        a.useEccentricity = a.randomizeWaveLength = a.randomizeAmplitude = a.mirror = true;
        a.waveLengthMin = 0.5;
        a.waveLengthMax = 1.5;
        a.amplitudeMin = 0.02;
        a.amplitudeMax = 0.05;
        a.EccentricityOpacity = {{0.0f, {0.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}};
    }
    return a;
}

// 100,000 strands unless MAVO_BENCH_STRANDS says otherwise; always 100 strands a clump.
inline std::size_t sceneStrands() {
    // Unset, non-numeric or below 100 falls back to the default, so the clump count, strands /
    // 100, is never zero as a divisor.
    const char* text = std::getenv("MAVO_BENCH_STRANDS");
    const long n = text ? std::atol(text) : 0;
    return n >= 100 ? std::size_t(n) : std::size_t(100000);
}

// Each layout is built on its first request only, then reused.
inline Scene& scene(bool half) {
    if (half) {
        static Scene skewed(sceneStrands(), sceneStrands() / 100, true);
        return skewed;
    }
    static Scene even(sceneStrands(), sceneStrands() / 100, false);
    return even;
}

}  // namespace clumpbench
