#include "core/SparseSystem.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvo::trelix {

namespace {

constexpr std::uint64_t kEnd = 0xFFFFFFFFu;

using AlignedDoubles = std::vector<double, AlignedAllocator<double, 64>>;

// One stored block of eight columns of the factor: bits 0-23 its row, bits 24-31 the column mask.
using BlockIdx = std::uint32_t;

inline std::uint64_t blockRow(BlockIdx b) {
    return b & 0xFFFFFFu;
}
inline unsigned blockMask(BlockIdx b) {
    return (b >> 24) & 0xFFu;
}
inline BlockIdx makeBlock(std::uint64_t row, unsigned mask) {
    return static_cast<BlockIdx>((row & 0xFFFFFFu) | (std::uint32_t(mask & 0xFFu) << 24));
}

// Sum of a[j] * b[j] over one aligned block, even and odd positions summed apart and added last.
inline double dot8(const double* a, const double* b) {
#if defined(__SSE2__)
    __m128d s = _mm_mul_pd(_mm_load_pd(a), _mm_load_pd(b));
    s = _mm_add_pd(s, _mm_mul_pd(_mm_load_pd(a + 2), _mm_load_pd(b + 2)));
    s = _mm_add_pd(s, _mm_mul_pd(_mm_load_pd(a + 4), _mm_load_pd(b + 4)));
    s = _mm_add_pd(s, _mm_mul_pd(_mm_load_pd(a + 6), _mm_load_pd(b + 6)));
    return _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
#else
    double e = a[0] * b[0], o = a[1] * b[1];
    for (int j = 2; j < 8; j += 2) {
        e += a[j] * b[j];
        o += a[j + 1] * b[j + 1];
    }
    return e + o;
#endif
}

// Sum of a[j]^2 / p[j] over one aligned block, in the same even/odd order.
inline double squaresOverPivots8(const double* a, const double* p) {
#if defined(__SSE2__)
    __m128d v = _mm_load_pd(a);
    __m128d s = _mm_div_pd(_mm_mul_pd(v, v), _mm_load_pd(p));
    for (int j = 2; j < 8; j += 2) {
        v = _mm_load_pd(a + j);
        s = _mm_add_pd(s, _mm_div_pd(_mm_mul_pd(v, v), _mm_load_pd(p + j)));
    }
    return _mm_cvtsd_f64(s) + _mm_cvtsd_f64(_mm_unpackhi_pd(s, s));
#else
    double e = a[0] * a[0] / p[0], o = a[1] * a[1] / p[1];
    for (int j = 2; j < 8; j += 2) {
        e += a[j] * a[j] / p[j];
        o += a[j + 1] * a[j + 1] / p[j + 1];
    }
    return e + o;
#endif
}

inline unsigned lowestBit(std::uint64_t w) {
    return static_cast<unsigned>(__builtin_ctzll(w));
}

void emptyMatrix(SparseSystem& A) {
    A.rowOffsets.assign(1, 0);
    A.columnIndices.clear();
    A.values.clear();
}

}  // namespace

struct CholeskyBuffer {
    std::vector<std::uint64_t> patternBits;
    // Per column block of eight columns, its blocks in the order they were made (increasing row):
    // the owning row and mask of each, and their values, eight per block and contiguous, so that a
    // row's update scans each column block it touches front to back.
    std::vector<std::vector<BlockIdx>> columnBlockRows;
    std::vector<AlignedDoubles> columnBlockValues;
    std::vector<std::uint64_t> columnBlockCounts;
    // Per row of the factor, its blocks in the order they were made: column block and place in it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> rowBlocks;
    std::vector<std::uint64_t> rowFirstBlock;
    AlignedDoubles accumulator;
    AlignedDoubles pivots;
};

CholeskyBuffer* CholeskyBufferMake() {
    return new CholeskyBuffer();
}

void CholeskyBufferDelete(CholeskyBuffer* buffer) {
    delete buffer;
}

void SparseSystemMulVec(double* y, const SparseSystem& A, const double* x) {
    const std::uint64_t n = SparseSystemNumRows(A);
    for (std::uint64_t r = 0; r < n; ++r) {
        double s = 0.0;
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e) s += A.values[e] * x[A.columnIndices[e]];
        y[r] = s;
    }
}

void SparseSystemMulVecTranspose(double* y, const SparseSystem& A, const double* x) {
    const std::uint64_t n = SparseSystemNumRows(A);
    std::fill(y, y + n, 0.0);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e) y[A.columnIndices[e]] += A.values[e] * x[r];
}

bool SparseSystemAXPY(SparseSystem& Y, const SparseSystem& X, double a) {
    const std::uint64_t n = SparseSystemNumRows(Y);
    if (n != SparseSystemNumRows(X)) return false;
    for (std::uint64_t r = 0; r < n; ++r) {
        std::uint64_t ex = X.rowOffsets[r];
        const std::uint64_t endX = X.rowOffsets[r + 1];
        for (std::uint64_t ey = Y.rowOffsets[r]; ey < Y.rowOffsets[r + 1] && ex < endX; ++ey) {
            if (Y.columnIndices[ey] == X.columnIndices[ex]) {
                Y.values[ey] += X.values[ex] * a;
                ++ex;
            }
        }
    }
    return true;
}

void SparseSystemCholeskySolve(double* x, const SparseSystem& L, const double* d) {
    const std::uint64_t n = SparseSystemNumRows(L);
    for (std::uint64_t t = 0; t < n; ++t) {
        double s = x[t];
        std::uint64_t e = L.rowOffsets[t];
        const std::uint64_t end = L.rowOffsets[t + 1];
        for (; e < end && L.columnIndices[e] < t; ++e) s -= L.values[e] * x[L.columnIndices[e]];
        x[t] = e < end ? s / L.values[e] : s;
    }
    for (std::uint64_t t = 0; t < n; ++t) x[t] /= d[t];
    for (std::uint64_t t = n; t-- > 0;) {
        const std::uint64_t begin = L.rowOffsets[t], end = L.rowOffsets[t + 1];
        if (begin == end) continue;
        x[t] /= L.values[end - 1];
        const double xt = x[t];
        for (std::uint64_t e = end - 1; e-- > begin;) x[L.columnIndices[e]] -= L.values[e] * xt;
    }
}

namespace {

// Position of column c in row r of A (ascending), or the row's end when it is not stored.
std::uint64_t findInRow(const SparseSystem& A, std::uint64_t r, std::uint64_t c) {
    const auto first = A.columnIndices.begin() + static_cast<std::ptrdiff_t>(A.rowOffsets[r]);
    const auto last = A.columnIndices.begin() + static_cast<std::ptrdiff_t>(A.rowOffsets[r + 1]);
    const auto it = std::lower_bound(first, last, c);
    return (it != last && *it == c) ? static_cast<std::uint64_t>(it - A.columnIndices.begin()) : A.rowOffsets[r + 1];
}

}  // namespace

void SparseSystemSubstituteVar(SparseSystem& A, std::uint64_t k, std::uint64_t v, const std::uint64_t* vars,
                               const double* coefs, double constant, double* rhs) {
    if (v >= SparseSystemNumRows(A)) return;
    const std::uint64_t vBegin = A.rowOffsets[v], vEnd = A.rowOffsets[v + 1];
    if (rhs)
        for (std::uint64_t e = vBegin; e < vEnd; ++e) rhs[A.columnIndices[e]] += A.values[e] * constant;
    // Column v: each coupling e = A[c][v] moves onto the substituted variables of row c.
    for (std::uint64_t ev = vBegin; ev < vEnd; ++ev) {
        const std::uint64_t c = A.columnIndices[ev];
        const std::uint64_t pos = findInRow(A, c, v);
        double e = 0.0;
        if (pos < A.rowOffsets[c + 1]) {
            e = A.values[pos];
            A.values[pos] = 0.0;
        }
        std::uint64_t i = 0;
        for (std::uint64_t p = A.rowOffsets[c]; p < A.rowOffsets[c + 1] && i < k;) {
            if (A.columnIndices[p] < vars[i])
                ++p;
            else if (A.columnIndices[p] > vars[i])
                ++i;
            else {
                A.values[p] += coefs[i] * e;
                ++p;
                ++i;
            }
        }
    }
    if (k > 0) {
        // Row v onto the rows of the substituted variables.
        for (std::uint64_t i = 0; i < k; ++i) {
            const std::uint64_t u = vars[i];
            std::uint64_t p = A.rowOffsets[u], q = vBegin;
            while (p < A.rowOffsets[u + 1] && q < vEnd) {
                if (A.columnIndices[p] < A.columnIndices[q])
                    ++p;
                else if (A.columnIndices[p] > A.columnIndices[q])
                    ++q;
                else {
                    A.values[p] += A.values[q] * coefs[i];
                    ++p;
                    ++q;
                }
            }
            if (rhs) rhs[u] += coefs[i] * rhs[v];
        }
    }
    for (std::uint64_t e = vBegin; e < vEnd; ++e) A.values[e] = 0.0;
}

void SparseSystemPrint(FILE* stream, const SparseSystem& A) {
    const std::uint64_t n = SparseSystemNumRows(A);
    for (std::uint64_t r = 0; r < n; ++r) {
        std::uint64_t cursor = 0;
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e) {
            for (; cursor < A.columnIndices[e]; ++cursor) std::fputs("     . ", stream);
            std::fprintf(stream, "%#6.3f ", A.values[e]);
            cursor = A.columnIndices[e] + 1;
        }
        std::fputc('\n', stream);
    }
}

bool SparseSystemCheck(const SparseSystem& A) {
    if (A.values.size() != A.columnIndices.size()) {
        std::fprintf(stderr, "SparseSystem error: element size mismatch\n");
        return false;
    }
    if (A.rowOffsets.size() < 2) return true;
    const std::uint64_t elements = A.values.size();
    for (std::size_t r = 0; r + 1 < A.rowOffsets.size(); ++r) {
        if (A.rowOffsets[r + 1] < A.rowOffsets[r]) {
            std::fprintf(stderr, "SparseSystem error: row %d has invalid size (%d)\n", static_cast<int>(r),
                         static_cast<int>(static_cast<std::int64_t>(A.rowOffsets[r + 1] - A.rowOffsets[r])));
            return false;
        }
        if (A.rowOffsets[r + 1] > elements) {
            std::fprintf(stderr, "SparseSystem error: row %d exceeds the maximal number of elts ( %lu > %lu )",
                         static_cast<int>(r), static_cast<unsigned long>(A.rowOffsets[r + 1]),
                         static_cast<unsigned long>(elements));
            return false;
        }
    }
    return true;
}

void SparseCholeskyDecomposition(SparseSystem& L, double* d, CholeskyBuffer* buffer, const SparseSystem& A) {
    const std::uint64_t n = SparseSystemNumRows(A);
    if (n > kSparseCholeskyMaxRows) {
        std::fprintf(stderr, "[Trelix] SparseCholeskyDecomposition error: %llu rows exceed the limit of %llu\n",
                     static_cast<unsigned long long>(n), static_cast<unsigned long long>(kSparseCholeskyMaxRows));
        emptyMatrix(L);
        return;
    }
    CholeskyBuffer& B = *buffer;
    const std::uint64_t nb = (n + 7) / 8, np = 8 * nb, nw = (n + 63) / 64;
    L.rowOffsets.assign(n + 1, 0);
    L.columnIndices.clear();
    L.values.clear();
    B.rowFirstBlock.resize(n + 1);
    B.rowBlocks.clear();
    B.patternBits.assign(nw, 0);
    if (B.columnBlockRows.size() < nb) {
        B.columnBlockRows.resize(nb);
        B.columnBlockValues.resize(nb);
    }
    B.columnBlockCounts.assign(nb, 0);
    B.accumulator.assign(np, 0.0);
    B.pivots.assign(np, 1.0);
    double* acc = B.accumulator.data();
    double* piv = B.pivots.data();
    std::uint64_t* bits = B.patternBits.data();
    std::uint64_t offDiagonal = 0;

    for (std::uint64_t t = 0; t < n; ++t) {
        B.rowFirstBlock[t] = B.rowBlocks.size();
        double p = 0.0;
        std::uint64_t e = A.rowOffsets[t];
        const std::uint64_t end = A.rowOffsets[t + 1];
        const std::uint64_t firstColumn = e < end ? A.columnIndices[e] : t;
        for (; e < end; ++e) {
            const std::uint64_t c = A.columnIndices[e];
            if (c >= t) {
                if (c == t) p = A.values[e];
                break;
            }
            acc[c] = A.values[e];
            bits[c >> 6] |= std::uint64_t(1) << (c & 63);
        }
        const std::uint64_t wordEnd = (t + 63) / 64;
        for (std::uint64_t w = firstColumn >> 6; w < wordEnd; ++w) {
            while (bits[w] != 0) {
                const std::uint64_t column = (w << 6) + lowestBit(bits[w]);
                const std::uint64_t b = column >> 3;
                const unsigned shift = static_cast<unsigned>((b & 7) * 8);
                const double* accBlock = acc + 8 * b;
                std::vector<BlockIdx>& rows = B.columnBlockRows[b];
                AlignedDoubles& values = B.columnBlockValues[b];
                const std::uint64_t count = B.columnBlockCounts[b];
                const BlockIdx* record = rows.data();
                const double* value = values.data();
                for (std::uint64_t m = 0; m < count; ++m, value += 8) {
                    const unsigned rowByte = static_cast<unsigned>((bits[w] >> shift) & 0xFFu);
                    if (blockMask(record[m]) & rowByte) {
                        const std::uint64_t r = blockRow(record[m]);
                        acc[r] -= dot8(accBlock, value);
                        bits[r >> 6] |= std::uint64_t(1) << (r & 63);
                    }
                }
                const unsigned byte = static_cast<unsigned>((bits[w] >> shift) & 0xFFu);
                if (B.rowBlocks.size() >= kEnd || count >= kEnd) {
                    std::fprintf(stderr, "[Trelix] SparseCholeskyDecomposition error: the factor exceeds %llu blocks\n",
                                 static_cast<unsigned long long>(kEnd));
                    emptyMatrix(L);
                    std::fill(B.accumulator.begin(), B.accumulator.end(), 0.0);
                    return;
                }
                B.rowBlocks.emplace_back(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(count));
                if (rows.size() <= count) {
                    rows.resize(std::max<std::size_t>(16, 2 * rows.size()));
                    values.resize(8 * rows.size());
                }
                rows[count] = makeBlock(t, byte);
                double* out = values.data() + 8 * count;
                for (int j = 0; j < 8; ++j) out[j] = accBlock[j] / piv[8 * b + j];
                B.columnBlockCounts[b] = count + 1;
                p -= squaresOverPivots8(accBlock, piv + 8 * b);
                offDiagonal += static_cast<std::uint64_t>(__builtin_popcount(byte));
                std::memset(acc + 8 * b, 0, 8 * sizeof(double));
                const unsigned upTo = shift + 8;
                bits[w] &= upTo >= 64 ? 0 : ~((std::uint64_t(1) << upTo) - 1);
            }
        }
        piv[t] = p;
        d[t] = p;
    }
    B.rowFirstBlock[n] = B.rowBlocks.size();

    L.columnIndices.resize(offDiagonal + n);
    L.values.resize(offDiagonal + n);
    std::uint64_t k = 0;
    for (std::uint64_t t = 0; t < n; ++t) {
        L.rowOffsets[t] = k;
        for (std::uint64_t m = B.rowFirstBlock[t]; m < B.rowFirstBlock[t + 1]; ++m) {
            const auto [b, place] = B.rowBlocks[m];
            const std::uint64_t first = 8 * std::uint64_t(b);
            const double* vals = B.columnBlockValues[b].data() + 8 * std::size_t(place);
            for (unsigned mask = blockMask(B.columnBlockRows[b][place]); mask != 0; mask &= mask - 1) {
                const unsigned j = static_cast<unsigned>(__builtin_ctz(mask));
                L.columnIndices[k] = first + j;
                L.values[k] = vals[j];
                ++k;
            }
        }
        L.columnIndices[k] = t;
        L.values[k] = 1.0;
        ++k;
    }
    L.rowOffsets[n] = k;
}

void SparseSystemPermuteVars(SparseSystem& B, const SparseSystem& A, const std::uint64_t* newIndex,
                             const std::uint64_t* oldIndex) {
    const std::uint64_t n = SparseSystemNumRows(A);
    B.rowOffsets.assign(n + 1, 0);
    B.columnIndices.resize(A.columnIndices.size());
    B.values.resize(A.values.size());
    if (n == 0) return;
    for (std::uint64_t i = 0; i + 1 < n; ++i)
        B.rowOffsets[i + 2] = B.rowOffsets[i + 1] + (A.rowOffsets[oldIndex[i] + 1] - A.rowOffsets[oldIndex[i]]);
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t o = oldIndex[j];
        for (std::uint64_t e = A.rowOffsets[o]; e < A.rowOffsets[o + 1]; ++e) {
            const std::uint64_t r = newIndex[A.columnIndices[e]];
            const std::uint64_t pos = B.rowOffsets[r + 1]++;
            B.columnIndices[pos] = j;
            B.values[pos] = A.values[e];
        }
    }
}

void SparseSystemEliminateLastNVars(SparseSystem& C, SparseSystem& A, std::uint64_t N) {
    const std::uint64_t n = SparseSystemNumRows(A);
    const std::uint64_t m = n - std::min(N, n);
    C.rowOffsets.assign(m + 1, 0);
    C.columnIndices.clear();
    C.values.clear();
    std::uint64_t write = 0;
    std::uint64_t begin = n > 0 ? A.rowOffsets[0] : 0;
    for (std::uint64_t r = 0; r < m; ++r) {
        const std::uint64_t end = A.rowOffsets[r + 1];
        A.rowOffsets[r] = write;
        C.rowOffsets[r] = C.columnIndices.size();
        std::uint64_t e = begin;
        for (; e < end && A.columnIndices[e] < m; ++e) {
            A.columnIndices[write] = A.columnIndices[e];
            A.values[write] = A.values[e];
            ++write;
        }
        for (; e < end; ++e) {
            C.columnIndices.push_back(A.columnIndices[e] - m);
            C.values.push_back(-A.values[e]);
        }
        begin = end;
    }
    A.rowOffsets.resize(m + 1);
    A.rowOffsets[m] = write;
    C.rowOffsets[m] = C.columnIndices.size();
    A.columnIndices.resize(write);
    A.values.resize(write);
}

void SparseSystemSquareSym(SparseSystem& B, CholeskyBuffer* buffer, const SparseSystem& A, const double* weights) {
    const std::uint64_t n = SparseSystemNumRows(A);
    B.rowOffsets.assign(n + 1, 0);
    B.columnIndices.clear();
    B.values.clear();
    if (n == 0) return;
    const std::uint64_t nw = (n + 63) / 64, nc = (nw + 63) / 64;
    buffer->patternBits.assign(nc + nw, 0);
    buffer->accumulator.assign(n, 0.0);
    std::uint64_t* coarse = buffer->patternBits.data();
    std::uint64_t* fine = coarse + nc;
    double* acc = buffer->accumulator.data();
    // Room for every product term up front (a bound on the entries): growing the two arrays entry
    // by entry was a good part of squaring a patch's system.
    std::uint64_t terms = 0;
    for (std::uint64_t e = 0; e < A.rowOffsets[n]; ++e) {
        const std::uint64_t k = A.columnIndices[e];
        terms += A.rowOffsets[k + 1] - A.rowOffsets[k];
    }
    B.columnIndices.reserve(terms);
    B.values.reserve(terms);
    for (std::uint64_t i = 0; i < n; ++i) {
        B.rowOffsets[i] = B.columnIndices.size();
        for (std::uint64_t e = A.rowOffsets[i]; e < A.rowOffsets[i + 1]; ++e) {
            const std::uint64_t k = A.columnIndices[e];
            const double s = weights ? A.values[e] * weights[k] : A.values[e];
            for (std::uint64_t f = A.rowOffsets[k]; f < A.rowOffsets[k + 1]; ++f) {
                const std::uint64_t j = A.columnIndices[f];
                acc[j] += A.values[f] * s;
                fine[j >> 6] |= std::uint64_t(1) << (j & 63);
                coarse[j >> 12] |= std::uint64_t(1) << ((j >> 6) & 63);
            }
        }
        for (std::uint64_t cw = 0; cw < nc; ++cw) {
            while (coarse[cw] != 0) {
                const std::uint64_t fw = (cw << 6) + lowestBit(coarse[cw]);
                coarse[cw] &= coarse[cw] - 1;
                while (fine[fw] != 0) {
                    const std::uint64_t j = (fw << 6) + lowestBit(fine[fw]);
                    fine[fw] &= fine[fw] - 1;
                    B.columnIndices.push_back(j);
                    B.values.push_back(acc[j]);
                    acc[j] = 0.0;
                }
            }
        }
    }
    B.rowOffsets[n] = B.columnIndices.size();
}

}  // namespace orvo::trelix
