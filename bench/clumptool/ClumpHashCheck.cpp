// Bit-identity check of clump application, not a timing: prints one 64-bit FNV-1a hash of every groom
// strand, record (shapes, offsets, length) and clump (samples, scale, radius) after a first and a second
// application, for 128 combinations of noise, volume, twist (random or mirrored), trim, map, waves and
// length fixing, each on a groom with an even split and one with half its strands in clump 0 and every
// seventh member disabled, on 1 and 16 threads: 1,024 lines "half threads combination pass hash".
// Build it from two trees and compare the outputs (cmp); within one output, 1 and 16 threads must agree.
#include <cstdio>
#include <cstring>
#include "ClumpBenchScene.h"
using namespace clumpbench;
static std::uint64_t h = 1469598103934665603ull;
static void mix(const void* p, std::size_t n) { auto* b = (const unsigned char*)p; for (std::size_t i = 0; i < n; ++i) { h ^= b[i]; h *= 1099511628211ull; } }
template <class T> static void mixv(const std::vector<T>& v) { std::size_t n = v.size(); mix(&n, sizeof n); if (n) mix(v.data(), n * sizeof(T)); }
int main() {
    for (int half = 0; half < 2; ++half)
    for (unsigned threads : {1u, 16u})
    for (int combo = 0; combo < 128; ++combo) {
        Scene s(3000, 30, half);
        if (half) for (std::size_t c = 0; c < s.jobs.size(); ++c) for (std::size_t m = 0; m < s.jobs[c].enabled.size(); m += 7) s.jobs[c].enabled[m] = false;
        YMavoClumpAttrData a = parameters((combo & 1) ? ((combo & 2) ? Effects::NoiseAndVolume : Effects::Noise) : Effects::None);
        if (combo & 4) { a.twist = 30; a.randomizeTwist = (combo & 8); a.twistScaleMin = 0.5; a.twistScaleMax = 2; a.mirrorTwist = (combo & 8) == 0; a.randomTwistSeed = 3; }
        if (combo & 16) { a.trim = true; a.trimPercentage = 0.7; }
        if (combo & 32) a.useMap = true;
        if ((combo & 64) && (combo & 1)) { a.useEccentricity = a.randomizeWaveLength = a.randomizeAmplitude = a.mirror = true; a.waveLengthMin = 0.5; a.waveLengthMax = 1.5; a.amplitudeMin = 0.02; a.amplitudeMax = 0.05;
            a.EccentricityOpacity = {{0.0f, {0.0f, YsplineAttr::Linear}}, {1.0f, {1.0f, YsplineAttr::Linear}}}; }
        const bool fix = (combo & 64) == 0 || (combo & 1) == 0 ? (combo & 8) == 0 : true;
        const A::Tables t = A::makeTables(a, kVertices);
        const A::StrandWriter w = yClumpGroomWriter(&s.groom);
        const A::StrandWaver wv = yClumpGroomWaver(&s.groom, a.effect, a.adjustStrandLength);
        for (int pass = 0; pass < 2; ++pass) {
            A::applyClumps(a, t, s.jobs, Yhmat3<double>(), fix, w, threads, wv);
            h = 1469598103934665603ull;
            for (std::size_t i = 0; i < s.groom.numStrands(); ++i) mix(s.groom.strand(i)->vertices(), kVertices * sizeof(Yvec3<float>));
            for (auto& [id, r] : s.strands) { mixv(r->originalShape); mixv(r->currentShape); mixv(r->unweightedOffsets); mixv(r->workingOffsets); mix(&r->originalLength, sizeof r->originalLength); }
            for (auto& k : s.clumps) { mixv(k->samplePositions); mixv(k->sampleTangents); mix(&k->curveScale, sizeof k->curveScale); mix(&k->radius, sizeof k->radius); }
            std::printf("%d %u %d %d %016llx\n", half, threads, combo, pass, (unsigned long long)h);
        }
    }
}
