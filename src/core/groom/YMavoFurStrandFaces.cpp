#include "YMavoFurStrandFaces.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "detail/YMavoBulkResize.h"
#include "detail/YMavoStrandDetail.h"

namespace {

// The 64-bit linear congruential step of PCG32 and the golden-ratio increment of the sampler.
constexpr std::uint64_t kMultiplier = 0x5851F42D4C957F2Dull;
constexpr std::uint64_t kIncrement = 0x14057B7EF767814Full;
constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

std::uint64_t lcgStep(std::uint64_t state) {
    return state * kMultiplier + kIncrement;
}

// The state `steps` generator steps after `state`, in O(log steps).
std::uint64_t lcgAdvance(std::uint64_t state, std::uint64_t steps) {
    std::uint64_t accMult = 1, accPlus = 0, curMult = kMultiplier, curPlus = kIncrement;
    while (steps > 0) {
        if (steps & 1) {
            accMult *= curMult;
            accPlus = accPlus * curMult + curPlus;
        }
        curPlus = (curMult + 1) * curPlus;
        curMult *= curMult;
        steps >>= 1;
    }
    return accMult * state + accPlus;
}

// PCG32's XSH-RR output function.
std::uint32_t pcgOutput(std::uint64_t state) {
    const std::uint32_t xorshifted = static_cast<std::uint32_t>(((state >> 18) ^ state) >> 27);
    const std::uint32_t rot = static_cast<std::uint32_t>(state >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

// Bit-reversed bytes and digit-reversed six-digit base-3 numbers for the Halton sequence.
struct HaltonTables {
    unsigned char reversedBits[256];
    std::uint32_t reversedTrits[729];
    HaltonTables() {
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = 0;
            for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1u) << (7 - b);
            reversedBits[i] = static_cast<unsigned char>(r);
        }
        for (unsigned i = 0; i < 729; ++i) {
            unsigned r = 0, x = i;
            for (int d = 0; d < 6; ++d) {
                r = r * 3 + x % 3;
                x /= 3;
            }
            reversedTrits[i] = r;
        }
    }
};

const HaltonTables& haltonTables() {
    static const HaltonTables tables;
    return tables;
}

// Base-2 radical inverse of the low 24 bits.
float halton2(std::uint32_t e) {
    const HaltonTables& t = haltonTables();
    const double v = double(t.reversedBits[e & 0xFFu]) * 65536.0 +
                     double(t.reversedBits[(e >> 8) & 0xFFu]) * 256.0 +
                     double(t.reversedBits[(e >> 16) & 0xFFu]);
    return static_cast<float>(v / 16777216.0);
}

// Base-3 radical inverse over the 18 lowest base-3 digits.
float halton3(std::uint32_t e) {
    const HaltonTables& t = haltonTables();
    const double v = double(t.reversedTrits[e % 729u]) * 531441.0 +
                     double(t.reversedTrits[(e / 729u) % 729u]) * 729.0 +
                     double(t.reversedTrits[(e / 531441u) % 729u]);
    return static_cast<float>(v / 387420489.0);
}

// Draws t from the density (1 - g) + 2 g t on [0, 1] by inverting its distribution at s.
double invertLinearDensity(double g, double s) {
    const double beta = 1.0 - g;
    const double r = std::sqrt(4.0 * g * s + beta * beta);
    const double q = beta < 0.0 ? r - beta : -r - beta;
    const double t1 = q / (2.0 * g);
    return (t1 >= 0.0 && t1 <= 1.0) ? t1 : -2.0 * s / q;
}

// The four level-1 control points of a sub-face in getF1Indices order.
void subFaceCorners(const YMavoSubd& s, std::uint32_t face, std::uint32_t subFace, Yvec3<float> p[4]) {
    std::uint32_t idx[4];
    s.getF1Indices(idx, face, subFace);
    const Yvec3<float>* vh1 = s.vh1();
    for (int i = 0; i < 4; ++i) p[i] = vh1[idx[i]];
}

// The strand's level-1 face as a linear index, or false when it names no sub-face of the tables.
bool linearFace(const YMavoFurStrandFaces& f, YSubdF1Index index, std::uint64_t& linear) {
    const std::uint32_t b = index.face();
    if (b + 1 >= f.faceF1Offsets.size()) return false;
    if (index.subFace() >= f.faceF1Offsets[b + 1] - f.faceF1Offsets[b]) return false;
    linear = f.faceF1Offsets[b] + index.subFace();
    return true;
}

const std::vector<YSubdF1Index>& rootFaces(const YMavoFur& fur) {
    return fur.attributes().rootSubdF1IndexAttr()->values();
}

// Where the sampler puts new strands: the face of strand number i is a pure function of i, its
// parameters a pure function of the face and the strand's running count on it.
class RootPlacer {
public:
    RootPlacer(const YMavoFurStrandFaces& faces, std::uint64_t seed) : m_faces(faces), m_seed(seed) {}

    // The level-1 face, as a linear index, of new strand number `strand`.
    std::uint32_t linearFace(std::uint64_t strand) const {
        // Strand number i always lands at the same place of the area axis.
        const std::uint64_t x = (~m_seed) * kMultiplier + strand * kGolden;
        const double a = static_cast<double>(x) * 5.421010862427522e-20 * m_totalArea;
        std::uint64_t lo = 0, hi = m_numF1;
        while (hi - lo > 1) {
            const std::uint64_t mid = (lo + hi) / 2;
            if (m_faces.cumulativeAreas[mid] > a)
                hi = mid;
            else
                lo = mid;
        }
        return m_faces.shuffledF1Faces[m_numF1 + lo];
    }

    // The level-1 face of a linear index.
    YSubdF1Index face(std::uint32_t linear) const {
        const std::vector<std::uint64_t>& offsets = m_faces.faceF1Offsets;
        std::uint64_t bl = 0, bh = offsets.size() - 1;
        while (bh - bl > 1) {
            const std::uint64_t mid = (bl + bh) / 2;
            if (linear >= offsets[mid])
                bl = mid;
            else
                bh = mid;
        }
        return YSubdF1Index(static_cast<std::uint32_t>(bl),
                            static_cast<std::uint32_t>((linear - offsets[bl]) & 0xF));
    }

    // The face parameters of the strand whose running count on face f is j.
    Yvec2<float> params(const YMavoSubd& s, YSubdF1Index f, std::uint32_t j) const {
        const std::uint32_t e = j + pcgOutput(lcgAdvance(m_seed, f.value));
        const float hx = halton2(e);
        const float hy = halton3(e);

        // Parameters drawn with the face's area density, so roots spread evenly on skewed faces.
        Yvec3<float> p[4];
        subFaceCorners(s, f.face(), f.subFace(), p);
        const Yvec3<float> pu = ((p[1] - p[0]) + (p[2] - p[3])) / 2.0f;
        const Yvec3<float> pv = ((p[3] - p[0]) + (p[2] - p[1])) / 2.0f;
        const float a1 = y_cross((p[1] - p[0]) + pu, pv).length();
        const float a2 = y_cross((p[2] - p[3]) + pu, pv).length();
        const float a3 = y_cross(pu, (p[3] - p[0]) + pv).length();
        const float a4 = y_cross(pu, (p[2] - p[1]) + pv).length();
        const float gu = a3 + a4 > 0.0f ? 2.0f - 4.0f * a3 / (a3 + a4) : 0.0f;
        const float gv = a1 + a2 > 0.0f ? 2.0f - 4.0f * a1 / (a1 + a2) : 0.0f;
        const float u = static_cast<float>(invertLinearDensity(gu, hx));
        const float v = static_cast<float>(invertLinearDensity(gv, hy));
        return Yvec2<float>(u, v);
    }

private:
    const YMavoFurStrandFaces& m_faces;
    std::uint64_t m_seed;
    std::uint64_t m_numF1 = m_faces.numF1Faces();
    double m_totalArea = m_faces.cumulativeAreas.back();
};

}  // namespace

void YMavoFurStrandFaces::clearBatches() {
    batchStarts.clear();
    batchFaces.clear();
}

void YMavoFurStrandFaces::rebuild(const YMavoFur& fur, bool rebuildTopology) {
    clearBatches();
    if (rebuildTopology) {
        const YMavoSubd& s = fur.subd();
        const std::uint32_t numFaces = s.numFaces();
        if (numFaces == 0) {
            faceF1Offsets.clear();
            cumulativeAreas.clear();
            f1StrandData.clear();
            strandIds.clear();
            shuffledF1Faces.clear();
            return;
        }
        faceF1Offsets.assign(numFaces + 1, 0);
        for (std::uint32_t b = 0; b < numFaces; ++b)
            faceF1Offsets[b + 1] = faceF1Offsets[b] + s.faceCornerCount(b);
        const std::uint64_t numF1 = faceF1Offsets.back();
        cumulativeAreas.assign(numF1 + 1, 0.0);
        shuffledF1Faces.assign(2 * numF1, 0);

        // A Fisher-Yates pass with a fixed seed: the order depends only on the face count.
        std::uint32_t* order = shuffledF1Faces.data();
        for (std::uint32_t b = 0; b < numFaces; ++b) order[b] = b;
        std::uint64_t state = 0x1234567890ABCDEFull;
        for (std::uint32_t i = 0; i < numFaces; ++i) {
            state = lcgStep(state);
            const std::uint32_t j = i + static_cast<std::uint32_t>(((state >> 32) * (numFaces - i)) >> 32);
            std::swap(order[i], order[j]);
        }
        // The order array is overwritten by the inverse table only after this walk.
        const bool positions = s.hasPositions();
        std::uint64_t p = 0;
        for (std::uint32_t i = 0; i < numFaces; ++i) {
            const std::uint32_t b = order[i];
            for (std::uint32_t k = 0; k < s.faceCornerCount(b); ++k, ++p) {
                double area = 0.0;
                if (positions) {
                    Yvec3<float> c[4];
                    subFaceCorners(s, b, k, c);
                    area = 0.5 * static_cast<double>(y_cross(c[2] - c[0], c[1] - c[3]).length());
                }
                cumulativeAreas[p + 1] = cumulativeAreas[p] + area;
                shuffledF1Faces[numF1 + p] = static_cast<std::uint32_t>(faceF1Offsets[b] + k);
            }
        }
        for (std::uint64_t q = 0; q < numF1; ++q)
            shuffledF1Faces[shuffledF1Faces[numF1 + q]] = static_cast<std::uint32_t>(q);
    }

    // Count, prefix-sum, then place every strand in its face's block in strand order.
    const std::uint64_t numF1 = numF1Faces();
    f1StrandData.assign(numF1, F1StrandData{0, 0});
    const std::vector<YSubdF1Index>& faces = rootFaces(fur);
    const std::size_t numStrands = std::min(fur.numStrands(), faces.size());
    std::size_t placed = 0;
    for (std::size_t i = 0; i < numStrands; ++i) {
        std::uint64_t linear;
        if (linearFace(*this, faces[i], linear)) {
            ++f1StrandData[linear].count;
            ++placed;
        }
    }
    std::uint32_t running = 0;
    for (F1StrandData& d : f1StrandData) {
        d.first = running;
        running += d.count;
        d.count = 0;
    }
    // Strands rooted on no face of this surface stay out of every block.
    strandIds.assign(placed, 0);
    for (std::size_t i = 0; i < numStrands; ++i) {
        std::uint64_t linear;
        if (!linearFace(*this, faces[i], linear)) continue;
        F1StrandData& d = f1StrandData[linear];
        strandIds[d.first + d.count++] = static_cast<std::uint32_t>(i);
    }
}

bool YMavoFurStrandFaces::checkConsistency(const YMavoFur& fur) const {
    const std::size_t numStrands = fur.numStrands();
    if (strandIds.size() != numStrands) {
        std::fprintf(
            stderr,
            "YMavoFurStrandFaces error: faces strand count (%lu) do not match fur strand count (%lu).\n",
            static_cast<unsigned long>(strandIds.size()), static_cast<unsigned long>(numStrands));
        return false;
    }
    if (faceF1Offsets.empty() || f1StrandData.size() != faceF1Offsets.back()) {
        std::fprintf(stderr, "YMavoFurStrandFaces error: inconsistent topology data\n");
        return false;
    }
    std::uint64_t expected = 0;
    for (const F1StrandData& d : f1StrandData) {
        if (d.first != expected) {
            std::fprintf(stderr, "YMavoFurStrandFaces error: inconsistent face data\n");
            return false;
        }
        expected += d.count;
    }
    const std::vector<YSubdF1Index>& faces = rootFaces(fur);
    for (std::uint64_t linear = 0; linear < f1StrandData.size(); ++linear) {
        const F1StrandData& d = f1StrandData[linear];
        if (std::uint64_t(d.first) + d.count > numStrands) {
            std::fprintf(stderr, "YMavoFurStrandFaces error: invalid face strand count\n");
            return false;
        }
        for (std::uint32_t j = d.first; j < d.first + d.count; ++j) {
            const std::uint32_t strand = strandIds[j];
            if (strand >= numStrands || strand >= faces.size()) {
                std::fprintf(stderr, "YMavoFurStrandFaces error: invalid strand id\n");
                return false;
            }
            std::uint64_t named;
            if (!linearFace(*this, faces[strand], named) || named != linear) {
                std::fprintf(stderr, "YMavoFurStrandFaces error: face data do not match strand data\n");
                return false;
            }
        }
    }
    return true;
}

void YMavoFurStrandFaces::removeStrands(unsigned long first, const YMavoFur& fur) {
    clearBatches();
    if (first == 0) {
        // Every strand goes: every block empties.
        for (F1StrandData& d : f1StrandData) d = F1StrandData{0, 0};
        strandIds.clear();
        return;
    }
    const std::vector<YSubdF1Index>& faces = rootFaces(fur);
    const std::size_t numStrands = std::min(fur.numStrands(), faces.size());
    bool reportedRange = false;
    for (std::size_t i = first; i < numStrands; ++i) {
        std::uint64_t linear;
        if (!linearFace(*this, faces[i], linear) || linear >= f1StrandData.size()) {
            if (!reportedRange) std::fprintf(stderr, "YMavoFurStrandFaces: faceIndex out of range?\n");
            reportedRange = true;
            continue;
        }
        F1StrandData& d = f1StrandData[linear];
        if (d.count == 0)
            std::fprintf(stderr, "YMavoFurStrandFaces: attempting to remove strand from empty face?\n");
        else
            --d.count;
    }
    // New strands sit at the ends of their blocks and the removed ones are the highest indices,
    // so compacting drops exactly the removed strands.
    std::uint32_t running = 0;
    for (F1StrandData& d : f1StrandData) {
        std::copy(strandIds.begin() + d.first, strandIds.begin() + d.first + d.count,
                  strandIds.begin() + running);
        d.first = running;
        running += d.count;
    }
    strandIds.resize(running);
}

const std::vector<YMavoFurStrandFaces::Sample>& YMavoFurStrandFaces::sampleAdditionalStrands(
    unsigned long n, const YMavoFur& fur) {
    clearBatches();
    samples.clear();
    const std::uint64_t numF1 = numF1Faces();
    const YMavoSubd& s = fur.subd();
    if (numF1 == 0 || n == 0 || !s.hasPositions()) return samples;
    const RootPlacer placer(*this, static_cast<std::uint64_t>(fur.growthSeed()));
    const std::uint64_t first = strandIds.size();
    const long count = static_cast<long>(n);
    const bool parallel = count >= YMavoStrandInternal::ParallelMinimum;
    // The blocks, with room for the new strands, go to a new array.
    std::vector<std::uint32_t> ids;
    YMavoStrandInternal::BulkResize resize;
    resize.add(samples, n);
    resize.add(ids, first + n);
    resize.run();

    // Sample k's parameters depend on its running count on its face (the count of earlier
    // strands there), so the samples are cut into chunks of consecutive strands: each chunk counts
    // its faces, and a prefix over the chunks gives every chunk the running counts it starts from.
    // A few chunks per thread balance threads that fall behind; the per-chunk counts are held to
    // about twice the samples' own size.
    const std::uint64_t chunks = std::max<std::uint64_t>(
        1, std::min<std::uint64_t>({4 * static_cast<std::uint64_t>(std::max(1, omp_get_max_threads())), n,
                                    (2 * n + 65536) / numF1}));
    auto chunkStart = [&](std::uint64_t c) { return n * c / chunks; };
    std::unique_ptr<std::uint32_t[]> running(new std::uint32_t[chunks * numF1]);
    std::vector<std::uint32_t> newCounts(numF1), newFirsts(numF1);
    // Each sample's running count, which also places its strand in its face's block.
    std::unique_ptr<std::uint32_t[]> rank(new std::uint32_t[n]);
    const long numChunks = static_cast<long>(chunks), numFaces = static_cast<long>(numF1);
#pragma omp parallel if (parallel)
    {
#pragma omp for schedule(dynamic, 1)
        for (long c = 0; c < numChunks; ++c) {
            std::uint32_t* faceCounts = running.get() + static_cast<std::uint64_t>(c) * numF1;
            std::fill(faceCounts, faceCounts + numF1, 0u);
            for (std::uint64_t k = chunkStart(c); k < chunkStart(c + 1); ++k) {
                const std::uint32_t linear = placer.linearFace(first + k);
                samples[k].first = placer.face(linear);
                ++faceCounts[linear];
            }
        }
#pragma omp for schedule(static)
        for (long linear = 0; linear < numFaces; ++linear) {
            std::uint32_t total = f1StrandData[linear].count;
            for (std::uint64_t c = 0; c < chunks; ++c) {
                std::uint32_t& r = running[c * numF1 + linear];
                const std::uint32_t inChunk = r;
                r = total;
                total += inChunk;
            }
            newCounts[linear] = total;
        }
#pragma omp single
        {
            // Every block moves up to leave room at its end for its new strands; blocks are laid
            // out backwards from the new end in face order, as they always were.
            std::uint64_t end = first + n;
            for (std::uint64_t linear = numF1; linear-- > 0;) {
                end -= newCounts[linear];
                newFirsts[linear] = static_cast<std::uint32_t>(end);
            }
        }
#pragma omp for schedule(dynamic, 256) nowait
        for (long linear = 0; linear < numFaces; ++linear) {
            const F1StrandData& d = f1StrandData[linear];
            std::copy(strandIds.begin() + d.first, strandIds.begin() + d.first + d.count,
                      ids.begin() + newFirsts[linear]);
        }
#pragma omp for schedule(dynamic, 1)
        for (long c = 0; c < numChunks; ++c) {
            std::uint32_t* faceRunning = running.get() + static_cast<std::uint64_t>(c) * numF1;
            for (std::uint64_t k = chunkStart(c); k < chunkStart(c + 1); ++k) {
                const std::uint64_t linear = linearIndex(samples[k].first);
                const std::uint32_t j = faceRunning[linear]++;
                rank[k] = j;
                ids[newFirsts[linear] + j] = static_cast<std::uint32_t>(first + k);
            }
        }
#pragma omp for schedule(dynamic, 1024)
        for (long k = 0; k < count; ++k) samples[k].second = placer.params(s, samples[k].first, rank[k]);
    }

    for (std::uint64_t linear = 0; linear < numF1; ++linear)
        f1StrandData[linear] = F1StrandData{newFirsts[linear], newCounts[linear]};
    strandIds.swap(ids);
    return samples;
}

void YMavoFurStrandFaces::computeOptimalFaceBatches(unsigned long n) {
    if (n < 1) n = 1;
    clearBatches();
    // (strand count << 32) | base face, for every base face holding strands.
    std::vector<std::uint64_t> records;
    std::uint64_t totalStrands = 0;
    for (std::uint64_t b = 0; b + 1 < faceF1Offsets.size(); ++b) {
        std::uint64_t count = 0;
        for (std::uint64_t l = faceF1Offsets[b]; l < faceF1Offsets[b + 1] && l < f1StrandData.size(); ++l)
            count += f1StrandData[l].count;
        if (count > 0) records.push_back(count << 32 | b);
        totalStrands += count;
    }
    const std::uint64_t e = records.size();
    std::sort(records.begin(), records.end());
    if (e >= n) {
        // A light batch takes the heaviest face left, a heavy one the lightest; every batch gets
        // the same number of faces give or take one.
        std::vector<std::int64_t> load(n, 0);
        std::uint64_t lo = 0, hi = e;
        std::uint64_t start = n - 1 - ((e - 1) % n);
        while (hi > lo) {
            for (std::uint64_t batch = start; batch < n && hi > lo; ++batch) {
                std::uint64_t& record = load[batch] <= 0 ? records[--hi] : records[lo++];
                const std::int64_t count = static_cast<std::int64_t>(record >> 32);
                load[batch] += static_cast<std::int64_t>(e) * count - static_cast<std::int64_t>(totalStrands);
                record = (batch << 32) | (record & 0xFFFFFFFFull);
            }
            start = 0;
        }
        std::sort(records.begin(), records.end());
    } else {
        // Fewer faces than batches: one face per batch, in order of strand count.
        for (std::uint64_t i = 0; i < e; ++i) records[i] = (i << 32) | (records[i] & 0xFFFFFFFFull);
    }
    batchFaces.resize(e);
    for (std::uint64_t i = 0; i < e; ++i) batchFaces[i] = static_cast<std::uint32_t>(records[i]);
    for (std::uint64_t i = 0; i < e; ++i)
        if (i == 0 || (records[i] >> 32) != (records[i - 1] >> 32))
            batchStarts.push_back(batchFaces.data() + i);
    while (batchStarts.size() < n + 1) batchStarts.push_back(batchFaces.data() + e);
}
