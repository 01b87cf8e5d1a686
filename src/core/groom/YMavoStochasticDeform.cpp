#include "YMavoStochasticDeform.h"

#include <ygmath/Ymath.h>

#include <algorithm>
#include <cmath>

#include "YMavoFur.h"
#include "YMavoStrand.h"

namespace YMavoStochasticDeform {

namespace {

Yvec3<float> unit(const Yvec3<float>& v) { return v / (v.length() + Ymath<float>::Min); }

}  // namespace

std::vector<std::uint32_t> shuffle(std::size_t count, std::uint64_t seed) {
    std::vector<std::uint32_t> perm(count);
    for (std::size_t i = 0; i < count; ++i) perm[i] = static_cast<std::uint32_t>(i);
    std::uint64_t state = seed;
    for (std::size_t i = count; i-- > 0;) {
        state = next(state);
        const std::size_t j = std::size_t(((state >> 32) * std::uint64_t(i + 1)) >> 32);
        if (j != i) std::swap(perm[i], perm[j]);
    }
    return perm;
}

Yvec3<float> gradient(std::uint64_t strand, unsigned int octave, std::uint64_t lattice) {
    if (lattice == 0) return Yvec3<float>(0.0f, 0.0f, 0.0f);
    const std::uint64_t u0 = next((strand << 16) | octave);
    const std::uint64_t ua = jump(u0, 3 * (lattice - 1));
    const std::uint64_t ub = next(ua);
    const std::uint64_t uc = next(ub);
    const float theta = static_cast<float>(double(ua) * (2.0 * 3.14159265358979323846) / 18446744073709551616.0);
    const float m = float(ub) * 5.42101086242752217e-20f;  // 2^-64
    const float tau = float(uc) * 1.08420217248550443e-19f - 1.0f;  // 2^-63
    float s = 0.0f, c = 0.0f;
    sincosf(theta, &s, &c);
    return Yvec3<float>(m * c, m * s, tau);
}

Yvec3<float> noise(std::uint64_t strand, unsigned int octave, std::uint64_t cell, float f) {
    const Yvec3<float> g0 = gradient(strand, octave, cell);
    const Yvec3<float> g1 = gradient(strand, octave, cell + 1);
    const float q = f * f * f * ((6.0f * f - 15.0f) * f + 10.0f);
    return g0 * (f * (1.0f - q)) + g1 * ((f - 1.0f) * q);
}

void deformStrand(Yvec3<float>* p, std::size_t n, std::uint64_t strand, const Parameters& parameters) {
    if (n < 2) return;
    // The strand as it was, on the stack for the usual vertex counts (no allocation per strand).
    constexpr std::size_t kStackVertices = 64;
    Yvec3<float> stackCopy[kStackVertices];
    std::vector<Yvec3<float>> heapCopy;
    const Yvec3<float>* original = stackCopy;
    if (n <= kStackVertices) {
        std::copy(p, p + n, stackCopy);
    } else {
        heapCopy.assign(p, p + n);
        original = heapCopy.data();
    }
    const Yvec3<float> d = unit(original[1] - original[0]);
    const Yvec3<float> h = d.y <= d.x ? Yvec3<float>(0.0f, 1.0f, 0.0f) : Yvec3<float>(1.0f, 0.0f, 0.0f);
    Yvec3<float> normal = unit(y_cross(d, h));
    float a = 0.0f;
    for (std::size_t i = 1; i < n; ++i) {
        a += (original[i] - original[i - 1]).length();
        float cosSum = 0.0f, sinSum = 0.0f, tanSum = 0.0f;
        float amplitude = 1.0f;
        for (unsigned int j = 0; j < parameters.numOctaves; ++j, amplitude *= parameters.octaveRatio) {
            const float frequency = std::ldexp(1.0f, int(j)) / parameters.rootPeriod;
            const float x = a * frequency;
            // Past 2^63 the cell has no integer to stand for: such an octave adds nothing.
            if (!(x >= 0.0f && x < 9.2e18f)) continue;
            const std::uint64_t cell = std::uint64_t(x);
            const Yvec3<float> v = noise(strand, j, cell, x - float(cell));
            cosSum += amplitude * v.x;
            sinSum += amplitude * v.y;
            tanSum += amplitude * v.z;
        }
        const Yvec3<float> t = unit(original[std::min(i + 1, n - 1)] - original[i - 1]);
        const Yvec3<float> b = unit(y_cross(t, normal));
        normal = y_cross(b, t);
        p[i] += (b * sinSum + normal * cosSum) * parameters.magnitudeOrthogonal + t * (parameters.magnitudeTangential * tanSum);
    }
}

Record apply(YMavoFur& fur, const Parameters& parameters, double ratio, std::uint64_t seed) {
    Record record;
    const std::size_t N = fur.numStrands(), V = fur.numVerticesPerStrand();
    record.verticesPerStrand = V;
    const std::size_t M = std::min(N, std::size_t(double(N) * std::max(0.0, std::min(1.0, ratio))));
    const std::vector<std::uint32_t> perm = shuffle(N, seed);
    // Which of the chosen strands are enabled is read on all threads (the strands lie scattered in
    // memory); the list is then made in the shuffled order.
    std::vector<char> enabled(M);
    const long chosen = long(M);
#pragma omp parallel for schedule(static)
    for (long c = 0; c < chosen; ++c) enabled[std::size_t(c)] = fur.strand(perm[std::size_t(c)])->isEnabled() ? 1 : 0;
    record.strands.reserve(M);
    for (std::size_t c = 0; c < M; ++c)
        if (enabled[c]) record.strands.push_back(perm[c]);
    // The recorded positions are copied on all threads: each strand's vertices go to their own run.
    record.positions.resize(record.strands.size() * V);
    const long recorded = long(record.strands.size());
#pragma omp parallel for schedule(static)
    for (long r = 0; r < recorded; ++r) {
        const Yvec3<float>* v = fur.strand(record.strands[std::size_t(r)])->vertices();
        std::copy(v, v + V, record.positions.begin() + std::ptrdiff_t(std::size_t(r) * V));
    }
    fur.startUpdatingStrands();
    const long count = long(M);
#pragma omp parallel for schedule(static)
    for (long c = 0; c < count; ++c) {
        YMavoStrand& s = *fur.strand(perm[std::size_t(c)]);
        if (s.isEnabled()) deformStrand(s.vertices(), V, perm[std::size_t(c)], parameters);
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    return record;
}

std::size_t restore(YMavoFur& fur, const Record& record) {
    const std::size_t V = record.verticesPerStrand;
    if (fur.numVerticesPerStrand() != V || record.positions.size() != record.strands.size() * V)
        return record.strands.size();
    std::size_t left = 0;
    fur.startUpdatingStrands();
    for (std::size_t j = 0; j < record.strands.size(); ++j) {
        if (record.strands[j] >= fur.numStrands()) {
            ++left;
            continue;
        }
        std::copy(record.positions.begin() + std::ptrdiff_t(j * V), record.positions.begin() + std::ptrdiff_t((j + 1) * V),
                  fur.strand(record.strands[j])->vertices());
    }
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    return left;
}

}  // namespace YMavoStochasticDeform
