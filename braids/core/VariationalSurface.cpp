/*
 * Fits the inner rings of a closed tube by least squares: a weighted ring-grid Laplacian is
 * assembled, squared, renumbered to limit fill, stripped of its four fixed rings and factored.
 * That costly work runs once per tube shape in setTubeAttributes; each fit then multiplies the
 * fixed rings by the coupling matrix, back-substitutes per coordinate and undoes the renumbering.
 * Two recursive permutation functions supply the elimination order, and a debug writer dumps a
 * tube as a mesh. Attributes must be set before a fit, since an unprepared builder writes nothing.
 */
#include "core/VariationalSurface.h"

#include <cstdio>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "core/SparseSystem.h"

namespace orvo::trelix {

// State kept between fits. boundaryValues and solution are scratch that each fit overwrites, which
// is why one builder cannot serve two threads at once. oldIndex maps a renumbered position to its
// natural index (ring * n + column) and newIndex is the inverse.
struct VariationalSurfaceBuilder::Data {
    std::vector<std::uint64_t> newIndex;
    std::vector<std::uint64_t> oldIndex;
    std::vector<double> factorPivots;
    std::vector<double> boundaryValues;
    std::vector<double> solution;
    SparseSystem system;
    SparseSystem coupling;
    SparseSystem factor;
    CholeskyBuffer* buffer = nullptr;
    std::uint64_t ringSize = 0;
    std::uint64_t numInnerRings = 0;
    double pointSpacing = 0.0;
    double ringSpacing = 0.0;
};

VariationalSurfaceBuilder::VariationalSurfaceBuilder() : m_data(new Data()) {
    m_data->buffer = CholeskyBufferMake();
}

VariationalSurfaceBuilder::~VariationalSurfaceBuilder() {
    // The buffer is a raw pointer inside Data, so it has to go before Data does.
    CholeskyBufferDelete(m_data->buffer);
    delete m_data;
}

namespace {

// Appends one row of the tube Laplacian: the columns are given in ascending order.
void appendRow(SparseSystem& T, std::initializer_list<std::pair<std::uint64_t, double>> elements) {
    // Closing the row with the running entry count relies on the caller having pushed the leading
    // 0 offset.
    for (const auto& [c, v] : elements) {
        T.columnIndices.push_back(c);
        T.values.push_back(v);
    }
    T.rowOffsets.push_back(T.columnIndices.size());
}

// Builds the Laplacian over all m + 4 rings in natural order. U weighs the two neighbours within a
// ring, Q those on adjacent rings. Each row sums to zero, so a constant surface costs nothing: a =
// 1, b = 2 gives U = 2, Q = 0.5, a middle diagonal of -5 and an end diagonal of -4.5, as end rings
// lack one neighbour.
void assembleTubeLaplacian(SparseSystem& T, std::uint64_t n, std::uint64_t m, double U, double Q) {
    const std::uint64_t rings = m + 4, N = n * rings;
    T.rowOffsets.clear();
    T.columnIndices.clear();
    T.values.clear();
    T.rowOffsets.reserve(N + 1);
    T.columnIndices.reserve(5 * N);
    T.values.reserve(5 * N);
    T.rowOffsets.push_back(0);
    const double endDiag = -(2 * U + Q), midDiag = -2 * (U + Q);
    for (std::uint64_t r = 0; r < rings; ++r)
        for (std::uint64_t j = 0; j < n; ++j) {
            const std::uint64_t p = r * n + j;
            // With n = 2 a point's two ring neighbours are one point: its column appears twice and the
            // weights add when the system is squared.
            if (r == 0) {
                // The first and last columns wrap around the ring, which moves the wrapped
                // neighbour to the other side of the diagonal; the separate cases keep columns
                // ascending.
                if (j == 0)
                    appendRow(T, {{p, endDiag}, {p + 1, U}, {p + n - 1, U}, {p + n, Q}});
                else if (j + 1 < n)
                    appendRow(T, {{p - 1, U}, {p, endDiag}, {p + 1, U}, {p + n, Q}});
                else
                    appendRow(T, {{p - n + 1, U}, {p - 1, U}, {p, endDiag}, {p + n, Q}});
            } else if (r + 1 < rings) {
                if (j == 0)
                    appendRow(T, {{p - n, Q}, {p, midDiag}, {p + 1, U}, {p + n - 1, U}, {p + n, Q}});
                else if (j + 1 < n)
                    appendRow(T, {{p - n, Q}, {p - 1, U}, {p, midDiag}, {p + 1, U}, {p + n, Q}});
                else
                    appendRow(T, {{p - n, Q}, {p - n + 1, U}, {p - 1, U}, {p, midDiag}, {p + n, Q}});
            } else {
                if (j == 0)
                    appendRow(T, {{p - n, Q}, {p, endDiag}, {p + 1, U}, {p + n - 1, U}});
                else if (j + 1 < n)
                    appendRow(T, {{p - n, Q}, {p - 1, U}, {p, endDiag}, {p + 1, U}});
                else
                    appendRow(T, {{p - n, Q}, {p - n + 1, U}, {p - 1, U}, {p, endDiag}});
            }
        }
}

}  // namespace

void VariationalSurfaceBuilder::setTubeAttributes(std::uint64_t n, std::uint64_t m, double a, double b) {
    Data& D = *m_data;
    if (n == D.ringSize && m == D.numInnerRings && a == D.pointSpacing && b == D.ringSpacing) return;
    // Ring sizes below 2 have no ring neighbours; point counts past the factor's row limit cannot be
    // solved. Both leave the builder unprepared.
    const bool usable = n >= 2 && m <= std::numeric_limits<std::uint64_t>::max() / n - 4 &&
                        n * m <= kSparseCholeskyMaxRows && n <= std::numeric_limits<std::uint32_t>::max() &&
                        m + 4 <= std::numeric_limits<std::uint32_t>::max();
    if (!usable) {
        // A zero ring size is what makes later fits return early.
        D.ringSize = D.numInnerRings = 0;
        D.pointSpacing = D.ringSpacing = 0.0;
        D.factor = SparseSystem();
        D.factorPivots.clear();
        return;
    }
    D.ringSize = n;
    D.numInnerRings = m;
    D.pointSpacing = a;
    D.ringSpacing = b;

    assembleTubeLaplacian(D.system, n, m, b / a, a / b);
    // factor only serves as temporary storage for the squared matrix here; the renumbered square
    // then replaces the Laplacian in system, and the decomposition finally overwrites factor.
    SparseSystemSquareSym(D.factor, D.buffer, D.system, nullptr);

    const std::uint64_t N = n * (m + 4), free = n * m;
    D.oldIndex.resize(N);
    // Fills the first n * m positions with the free rings 2 to m + 1.
    PermuteCylinderSection(D.oldIndex.data(), 2, static_cast<std::uint32_t>(m + 2), static_cast<std::uint32_t>(n));
    // The fixed rings take the last 4 * n positions so they can be eliminated as one block. Their
    // order (1, 0, m + 2, m + 3) must match the order in which fitBiharmonicSurface fills
    // boundaryValues.
    for (std::uint64_t j = 0; j < n; ++j) {
        D.oldIndex[free + j] = n + j;                    // ring 1
        D.oldIndex[free + n + j] = j;                    // ring 0
        D.oldIndex[free + 2 * n + j] = (m + 2) * n + j;  // ring m + 2
        D.oldIndex[free + 3 * n + j] = (m + 3) * n + j;  // ring m + 3
    }
    D.newIndex.resize(N);
    for (std::uint64_t i = 0; i < N; ++i) D.newIndex[D.oldIndex[i]] = i;

    SparseSystemPermuteVars(D.system, D.factor, D.newIndex.data(), D.oldIndex.data());
    SparseSystemEliminateLastNVars(D.coupling, D.system, 4 * n);
    D.factorPivots.resize(free);
    SparseCholeskyDecomposition(D.factor, D.factorPivots.data(), D.buffer, D.system);
    D.boundaryValues.resize(4 * n);
    D.solution.resize(free);
}

void VariationalSurfaceBuilder::fitBiharmonicSurface(double (*out)[3], const double (*innerStart)[3],
                                                     const double (*outerStart)[3], const double (*innerEnd)[3],
                                                     const double (*outerEnd)[3]) {
    Data& D = *m_data;
    const std::uint64_t n = D.ringSize, free = n * D.numInnerRings;
    if (free == 0) return;
    // x, y and z are independent and share one factor, so each is a separate solve.
    for (int c = 0; c < 3; ++c) {
        for (std::uint64_t j = 0; j < n; ++j) {
            D.boundaryValues[j] = innerStart[j][c];
            D.boundaryValues[n + j] = outerStart[j][c];
            D.boundaryValues[2 * n + j] = innerEnd[j][c];
            D.boundaryValues[3 * n + j] = outerEnd[j][c];
        }
        // The product is used directly as the right-hand side, and the solve replaces it in place.
        SparseSystemMulVec(D.solution.data(), D.coupling, D.boundaryValues.data());
        SparseSystemCholeskySolve(D.solution.data(), D.factor, D.factorPivots.data());
        // Natural index 2 * n + k skips the two fixed start rings; newIndex finds where that point
        // sits in the solution.
        for (std::uint64_t k = 0; k < free; ++k) out[k][c] = D.solution[D.newIndex[2 * n + k]];
    }
}

// Splits the longer side until both are at most 3. The separator is two lines wide because the
// squared stencil reaches two lines away: rows [0, 8) give o = 4, parts [0, 3) and [5, 8), then
// separator [3, 5), so rows 2 and 5 never couple.
std::uint64_t PermuteRectanglePatch(std::uint64_t* out, std::uint32_t r0, std::uint32_t r1, std::uint32_t c0,
                                    std::uint32_t c1, std::uint32_t stride) {
    const std::uint32_t rows = r1 > r0 ? r1 - r0 : 0, cols = c1 > c0 ? c1 - c0 : 0;
    if (rows <= 3 && cols <= 3) {
        std::uint64_t k = 0;
        for (std::uint32_t r = r0; r < r0 + rows; ++r)
            for (std::uint32_t c = c0; c < c0 + cols; ++c) out[k++] = std::uint64_t(r) * stride + c;
        return k;
    }
    std::uint64_t k = 0;
    if (rows > cols) {
        // The sum is widened to 64 bits so that it cannot wrap. At least 4 rows remain here, so
        // both parts are non-empty.
        const std::uint32_t o = static_cast<std::uint32_t>((std::uint64_t(r0) + r1) / 2);
        k += PermuteRectanglePatch(out + k, r0, o - 1, c0, c1, stride);
        k += PermuteRectanglePatch(out + k, o + 1, r1, c0, c1, stride);
        k += PermuteRectanglePatch(out + k, o - 1, o + 1, c0, c1, stride);
    } else {
        const std::uint32_t h = static_cast<std::uint32_t>((std::uint64_t(c0) + c1) / 2);
        k += PermuteRectanglePatch(out + k, r0, r1, c0, h - 1, stride);
        k += PermuteRectanglePatch(out + k, r0, r1, h + 1, c1, stride);
        k += PermuteRectanglePatch(out + k, r0, r1, h - 1, h + 1, stride);
    }
    return k;
}

std::uint64_t PermuteCylinderSection(std::uint64_t* out, std::uint32_t r0, std::uint32_t r1, std::uint32_t n) {
    const std::uint32_t rings = r1 > r0 ? r1 - r0 : 0;
    if (n <= 5 && rings <= 3) {
        std::uint64_t k = 0;
        for (std::uint64_t i = std::uint64_t(r0) * n; i < std::uint64_t(r0 + rings) * n; ++i) out[k++] = i;
        return k;
    }
    std::uint64_t k = 0;
    // Cutting across the rings costs a separator of 2 * n points, cutting along the tube 4 *
    // rings, as a cycle must be opened in two places. The test picks the smaller: n = 12 with 8
    // rings compares 24 to 32 and cuts across.
    if (rings > 3 && std::uint64_t(n) < 2 * std::uint64_t(rings)) {
        const std::uint32_t o = static_cast<std::uint32_t>((std::uint64_t(r0) + r1) / 2);
        k += PermuteCylinderSection(out + k, r0, o - 1, n);
        k += PermuteCylinderSection(out + k, o + 1, r1, n);
        k += PermuteCylinderSection(out + k, o - 1, o + 1, n);
        return k;
    }
    // Columns [0, 2) and [h - 1, h + 1) separate two flat patches that no longer wrap. For n = 8,
    // h = 5 gives patches [2, 4) and [6, 8). n is at least 6 here, so neither patch is empty.
    const std::uint32_t h = static_cast<std::uint32_t>((std::uint64_t(n) + 2) / 2);
    k += PermuteRectanglePatch(out + k, r0, r1, 2, h - 1, n);
    k += PermuteRectanglePatch(out + k, r0, r1, h + 1, n, n);
    k += PermuteRectanglePatch(out + k, r0, r1, 0, 2, n);
    k += PermuteRectanglePatch(out + k, r0, r1, h - 1, h + 1, n);
    return k;
}

void ExportOBJ(const char* path, const double (*inner)[3], const double (*innerStart)[3],
               const double (*outerStart)[3], const double (*innerEnd)[3], const double (*outerEnd)[3], std::uint64_t n,
               std::uint64_t m) {
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::uint64_t rings = 0;
    auto writeRing = [&](const double (*ring)[3]) {
        for (std::uint64_t j = 0; j < n; ++j) std::fprintf(f, "v %f %f %f\n", ring[j][0], ring[j][1], ring[j][2]);
        ++rings;
    };
    std::fputs("# vertices\n", f);
    // An outer ring without its inner one is skipped, since faces join consecutive written rings
    // and would bridge the gap.
    if (innerStart) {
        if (outerStart) writeRing(outerStart);
        writeRing(innerStart);
    }
    for (std::uint64_t r = 0; r < m; ++r) writeRing(inner + r * n);
    if (innerEnd) {
        writeRing(innerEnd);
        if (outerEnd) writeRing(outerEnd);
    }
    std::fputs("# faces\n", f);
    if (n > 0)
        for (std::uint64_t i = 0; i + 1 < rings; ++i) {
            // OBJ vertex numbers start at 1.
            const auto v = [&](std::uint64_t ring, std::uint64_t k) { return static_cast<int>(ring * n + k + 1); };
            // The quad that closes the ring, between its last column and column 0.
            std::fprintf(f, "f %d %d %d %d\n", v(i, 0), v(i + 1, 0), v(i + 1, n - 1), v(i, n - 1));
            for (std::uint64_t k = 1; k < n; ++k)
                std::fprintf(f, "f %d %d %d %d\n", v(i, k), v(i + 1, k), v(i + 1, k - 1), v(i, k - 1));
        }
    std::fclose(f);
}

}  // namespace orvo::trelix
