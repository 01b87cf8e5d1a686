#include <solvers/YLaplPrecond.h>
#include <solvers/detail/YFactorCheck.h>
#include <solvers/detail/YLaplPrecondInternals.h>
#include <solvers/detail/YParallelRows.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace MavoPreconditioner {

namespace {

// b / pivot, or 0 for a zero pivot: a zero pivot only arises for a node whose row is zero (a
// graph without weights has eps = 0), so the pseudo-inverse is the sound value there.
inline double DivPivot(double b, double pivot) {
    return pivot != 0.0 ? b / pivot : 0.0;
}

using YSolvers::internal::ParallelRows;

void SortRows(SparseMtx& m) {
#pragma omp parallel for schedule(dynamic, 256) if (m.rows >= ParallelRows)
    for (long r = 0; r < long(m.rows); ++r)
        std::stable_sort(m.entries + m.rowStart[r], m.entries + m.rowStart[r + 1], CmpNgbNodes);
}

}  // namespace

SparseMtx LaplacianPrec::Internals::initRootMtx(std::size_t n, const Triplet* triplets, std::size_t count) {
    levels.clear();
    levels.push_back(std::make_unique<MtxBuffers>());
    MtxBuffers& root = *levels.back();
    root.diag.assign(n, 0.0);
    root.rowStart.assign(n + 1, 0);
    for (std::size_t t = 0; t < count; ++t) {
        const Triplet& e = triplets[t];
        if (e.row != e.column) ++root.rowStart[std::min(e.row, e.column) + 1];
    }
    for (std::size_t r = 0; r < n; ++r) root.rowStart[r + 1] += root.rowStart[r];
    root.entries.resize(root.rowStart[n]);
    std::vector<uint32_t> fill(root.rowStart.begin(), root.rowStart.end() - 1);
    for (std::size_t t = 0; t < count; ++t) {
        const Triplet& e = triplets[t];
        if (e.row == e.column) continue;
        root.diag[e.row] += e.weight;
        root.diag[e.column] += e.weight;
        root.entries[fill[std::min(e.row, e.column)]++] = NgbNodeData{std::max(e.row, e.column), -e.weight};
    }
    double sum = 0.0;
    for (double d : root.diag) sum += d;
    const double eps = n ? EpsFactor * (sum / double(n)) : 0.0;
    for (double& d : root.diag) d += eps;
    SparseMtx m = root.view();
    SortRows(m);
    return m;
}

// Removes the lightest edge of every triangle, moving its weight onto the edge of middle weight,
// so that the next elimination makes little fill. Row sums (and so the diagonal excess) are kept.
void LaplacianPrec::Internals::pruneGraph(SparseMtx& m) {
    NgbNodeData* e = m.entries;
    double* diag = m.diag;
    uint32_t write = 0;
    uint32_t readBegin = m.rows ? m.rowStart[0] : 0;
    for (uint64_t j = 0; j < m.rows; ++j) {
        // Later rows are still in place; row j's start is rewritten only after it has been read.
        const uint32_t readEnd = m.rowStart[j + 1];
        m.rowStart[j] = write;
        for (uint32_t p = readBegin; p < readEnd; ++p) {
            if (e[p].value == 0.0) continue;
            const uint32_t a = e[p].column;
            uint32_t q = p + 1;
            uint32_t zq = m.rowStart[a];
            const uint32_t ze = m.rowStart[a + 1];
            while (q < readEnd && zq < ze) {
                if (e[q].column < e[zq].column) {
                    ++q;
                } else if (e[q].column > e[zq].column) {
                    ++zq;
                } else {
                    double& x = e[p].value;
                    double& y = e[q].value;
                    double& z = e[zq].value;
                    if (y != 0.0 && z != 0.0) {
                        const uint32_t c = e[q].column;
                        const bool xLight = x >= y;  // values are negative weights
                        double& lt = xLight ? x : y;
                        double& hv = xLight ? y : x;
                        const uint32_t ltEnd = xLight ? a : c;  // far ends seen from j
                        const uint32_t hvEnd = xLight ? c : a;
                        double moved;
                        uint32_t loses, gains;
                        if (z > lt) {  // Z (a, c) is lightest: onto Lt, which shares ltEnd with it
                            moved = z;
                            lt += z;
                            z = 0.0;
                            loses = hvEnd;
                            gains = uint32_t(j);
                        } else if (z > hv) {  // Lt is lightest, Z of middle weight
                            moved = lt;
                            z += lt;
                            lt = 0.0;
                            loses = uint32_t(j);
                            gains = hvEnd;
                        } else {  // Lt is lightest, Hv of middle weight
                            moved = lt;
                            hv += lt;
                            lt = 0.0;
                            loses = ltEnd;
                            gains = hvEnd;
                        }
                        diag[loses] += moved;
                        diag[gains] -= moved;
                        if (x == 0.0) break;
                    }
                    ++q;
                    ++zq;
                }
            }
            e[write++] = e[p];
        }
        readBegin = readEnd;
    }
    if (m.rows) m.rowStart[m.rows] = write;
}

// Picks an independent set by greedy minimum degree and rewrites the level in the order
// kept nodes, eliminated nodes.
void LaplacianPrec::Internals::computePartition(std::vector<uint32_t>& permutation, SparseMtx& kept,
                                                SparseMtx& eliminated, SparseMtx& pivots, MtxBuffers& level) {
    const uint32_t r = uint32_t(level.diag.size());
    const uint32_t* rs = level.rowStart.data();
    const NgbNodeData* ent = level.entries.data();

    // Full adjacency with every stored entry listed in both rows.
    std::vector<uint32_t> degree(r, 0);
    for (uint32_t u = 0; u < r; ++u)
        for (uint32_t p = rs[u]; p < rs[u + 1]; ++p) {
            ++degree[u];
            ++degree[ent[p].column];
        }
    std::vector<uint32_t> adjStart(r + 1, 0);
    for (uint32_t u = 0; u < r; ++u) adjStart[u + 1] = adjStart[u] + degree[u];
    std::vector<uint32_t> adj(adjStart[r]);
    {
        std::vector<uint32_t> fill(adjStart.begin(), adjStart.end() - 1);
        for (uint32_t u = 0; u < r; ++u)
            for (uint32_t p = rs[u]; p < rs[u + 1]; ++p) {
                adj[fill[u]++] = ent[p].column;
                adj[fill[ent[p].column]++] = u;
            }
    }

    // Bucket queue: one circular doubly linked list per degree, appended in node order.
    constexpr uint32_t None = 0xFFFFFFFFu;
    uint32_t maxDegree = 0;
    for (uint32_t d : degree) maxDegree = std::max(maxDegree, d);
    std::vector<uint32_t> head(size_t(maxDegree) + 1, None), next(r), prev(r);
    auto append = [&](uint32_t u) {
        uint32_t& h = head[degree[u]];
        if (h == None) {
            h = u;
            next[u] = prev[u] = u;
        } else {
            const uint32_t tail = prev[h];
            next[tail] = u;
            prev[u] = tail;
            next[u] = h;
            prev[h] = u;
        }
    };
    auto unlink = [&](uint32_t u) {
        uint32_t& h = head[degree[u]];
        if (next[u] == u) {
            h = None;
        } else {
            next[prev[u]] = next[u];
            prev[next[u]] = prev[u];
            if (h == u) h = next[u];
        }
    };
    for (uint32_t u = 0; u < r; ++u) append(u);

    enum : uint8_t { Free = 0, Selected = 1, Kept = 2 };
    std::vector<uint8_t> mark(r, Free);
    uint32_t cur = 0;
    for (;;) {
        while (cur <= maxDegree && head[cur] == None) ++cur;
        if (cur > maxDegree) break;
        const uint32_t s = head[cur];
        unlink(s);
        mark[s] = Selected;
        for (uint32_t i = adjStart[s]; i < adjStart[s + 1]; ++i) {
            const uint32_t h = adj[i];
            if (mark[h] != Free) continue;
            mark[h] = Kept;
            unlink(h);
            for (uint32_t k = adjStart[h]; k < adjStart[h + 1]; ++k) {
                const uint32_t v = adj[k];
                if (mark[v] != Free) continue;
                unlink(v);
                --degree[v];
                append(v);
                cur = std::min(cur, degree[v]);
            }
        }
    }

    // Kept nodes first, then the eliminated ones, each group in node order.
    permutation.resize(r);
    uint32_t numKept = 0;
    for (uint32_t u = 0; u < r; ++u)
        if (mark[u] == Kept) permutation[u] = numKept++;
    uint32_t nextElim = numKept;
    for (uint32_t u = 0; u < r; ++u)
        if (mark[u] == Selected) permutation[u] = nextElim++;
    const uint32_t numElim = r - numKept;

    // Rows of the permuted layout: kept rows keep their kept-kept entries (the kept numbering
    // preserves node order, so rows stay sorted); eliminated rows gather every entry towards
    // kept nodes, whichever row stored it. Eliminated nodes are never adjacent.
    MtxBuffers out;
    out.rowStart.assign(size_t(r) + 1, 0);
    out.diag.resize(r);
    for (uint32_t u = 0; u < r; ++u) {
        out.diag[permutation[u]] = level.diag[u];
        for (uint32_t p = rs[u]; p < rs[u + 1]; ++p) {
            const uint32_t v = ent[p].column;
            if (mark[u] == Kept && mark[v] == Kept)
                ++out.rowStart[permutation[u] + 1];
            else
                ++out.rowStart[permutation[mark[u] == Selected ? u : v] + 1];
        }
    }
    for (uint32_t i = 0; i < r; ++i) out.rowStart[i + 1] += out.rowStart[i];
    out.entries.resize(out.rowStart[r]);
    std::vector<uint32_t> fill(out.rowStart.begin(), out.rowStart.end() - 1);
    for (uint32_t u = 0; u < r; ++u)
        for (uint32_t p = rs[u]; p < rs[u + 1]; ++p) {
            const uint32_t v = ent[p].column;
            if (mark[u] == Kept && mark[v] == Kept) {
                out.entries[fill[permutation[u]]++] = NgbNodeData{permutation[v], ent[p].value};
            } else {
                const bool uElim = mark[u] == Selected;
                const uint32_t row = permutation[uElim ? u : v];
                out.entries[fill[row]++] = NgbNodeData{permutation[uElim ? v : u], ent[p].value};
            }
        }
    std::swap(level.rowStart, out.rowStart);
    std::swap(level.entries, out.entries);
    std::swap(level.diag, out.diag);
#pragma omp parallel for schedule(dynamic, 256) if (numElim >= ParallelRows)
    for (long i = numKept; i < long(r); ++i)
        std::stable_sort(level.entries.begin() + level.rowStart[i],
                         level.entries.begin() + level.rowStart[i + 1], CmpNgbNodes);

    kept = SparseMtx{level.rowStart.data(), level.entries.data(), level.diag.data(), numKept};
    eliminated = SparseMtx{level.rowStart.data() + numKept, level.entries.data(), nullptr, numElim};
    pivots = SparseMtx{nullptr, nullptr, level.diag.data() + numKept, numElim};
}

// Schur complement K - B D^-1 B^T of the eliminated independent set, as the next level matrix.
SparseMtx LaplacianPrec::Internals::computeNextLaplacian(const SparseMtx& kept, const SparseMtx& eliminated,
                                                         const SparseMtx& pivots, int level) {
    const uint32_t k = uint32_t(kept.rows);
    const uint32_t ne = uint32_t(eliminated.rows);

    // Summed coefficients m_iu of every eliminated row (rows are sorted, so repeats are adjacent).
    std::vector<uint32_t> sumStart(size_t(ne) + 1, 0);
    std::vector<NgbNodeData> sums;
    sums.reserve(eliminated.rowStart[ne] - eliminated.rowStart[0]);
    for (uint32_t i = 0; i < ne; ++i) {
        sumStart[i] = uint32_t(sums.size());
        for (uint32_t p = eliminated.rowStart[i]; p < eliminated.rowStart[i + 1]; ++p) {
            const NgbNodeData& x = eliminated.entries[p];
            if (sums.size() > sumStart[i] && sums.back().column == x.column)
                sums.back().value += x.value;
            else
                sums.push_back(x);
        }
    }
    sumStart[ne] = uint32_t(sums.size());

    // For every kept node, its eliminated neighbours with their summed coefficients.
    std::vector<uint32_t> nbStart(size_t(k) + 1, 0);
    for (const NgbNodeData& x : sums) ++nbStart[x.column + 1];
    for (uint32_t u = 0; u < k; ++u) nbStart[u + 1] += nbStart[u];
    std::vector<NgbNodeData> nb(sums.size());
    {
        std::vector<uint32_t> fill(nbStart.begin(), nbStart.end() - 1);
        for (uint32_t i = 0; i < ne; ++i)
            for (uint32_t p = sumStart[i]; p < sumStart[i + 1]; ++p)
                nb[fill[sums[p].column]++] = NgbNodeData{i, sums[p].value};
    }

    // Level l's Schur complement is levels[l]; levels[0] is the root.
    levels.resize(size_t(level));
    levels.push_back(std::make_unique<MtxBuffers>());
    MtxBuffers& out = *levels.back();
    out.diag.resize(k);
    out.rowStart.assign(size_t(k) + 1, 0);
    // Rows are made in blocks of a fixed size, each into its own list (a row depends only on the
    // inputs), and the lists are joined in block order.
    constexpr uint32_t BlockRows = 2048;
    const uint32_t numBlocks = (k + BlockRows - 1) / BlockRows;
    std::vector<std::vector<NgbNodeData>> blocks(numBlocks);
    // Nothing may be thrown out of a parallel region: a failure (out of memory) is kept by block
    // and rethrown after it.
    std::vector<std::exception_ptr> failures(numBlocks);
#pragma omp parallel if (k >= ParallelRows)
    {
        std::vector<uint8_t> marked;
        std::vector<uint32_t> slot;
#pragma omp for schedule(dynamic, 1)
        for (long b = 0; b < long(numBlocks); ++b) {
            try {
                if (marked.size() != k) {
                    marked.assign(k, 0);
                    slot.assign(k, 0);
                }
                std::vector<NgbNodeData>& entries = blocks[std::size_t(b)];
                const uint32_t firstRow = uint32_t(b) * BlockRows;
                const uint32_t endRow = std::min(k, firstRow + BlockRows);
                entries.reserve(kept.rowStart[endRow] - kept.rowStart[firstRow]);
                for (uint32_t u = firstRow; u < endRow; ++u) {
                    const uint32_t rowBegin = uint32_t(entries.size());
                    out.rowStart[u] = rowBegin;  // within the block for now
                    // Repeated kept-block columns stay repeated: the first carries the whole sum.
                    for (uint32_t p = kept.rowStart[u]; p < kept.rowStart[u + 1]; ++p) {
                        const NgbNodeData& x = kept.entries[p];
                        if (marked[x.column]) {
                            entries[slot[x.column]].value += x.value;
                            entries.push_back(NgbNodeData{x.column, 0.0});
                        } else {
                            marked[x.column] = 1;
                            slot[x.column] = uint32_t(entries.size());
                            entries.push_back(x);
                        }
                    }
                    double d = kept.diag[u];
                    for (uint32_t q = nbStart[u]; q < nbStart[u + 1]; ++q) {
                        const uint32_t i = nb[q].column;
                        const double miu = nb[q].value;
                        const double pivot = pivots.diag[i];
                        if (pivot == 0.0) continue;
                        d -= miu * miu / pivot;
                        for (uint32_t p = sumStart[i]; p < sumStart[i + 1]; ++p) {
                            const uint32_t v = sums[p].column;
                            if (v <= u) continue;  // the fill of a pair lives in its smaller node's row
                            const double f = -miu * sums[p].value / pivot;
                            if (marked[v]) {
                                entries[slot[v]].value += f;
                            } else {
                                marked[v] = 1;
                                slot[v] = uint32_t(entries.size());
                                entries.push_back(NgbNodeData{v, f});
                            }
                        }
                    }
                    out.diag[u] = d;
                    for (uint32_t p = rowBegin; p < entries.size(); ++p) marked[entries[p].column] = 0;
                }
            } catch (...) {
                failures[std::size_t(b)] = std::current_exception();
                marked.clear();  // may hold the failed block's marks: made afresh for the next one
            }
        }
    }
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
    std::vector<std::size_t> blockStart(std::size_t(numBlocks) + 1, 0);
    for (uint32_t b = 0; b < numBlocks; ++b) blockStart[b + 1] = blockStart[b] + blocks[b].size();
    out.entries.resize(blockStart[numBlocks]);
#pragma omp parallel for schedule(dynamic, 1) if (k >= ParallelRows)
    for (long b = 0; b < long(numBlocks); ++b) {
        const std::vector<NgbNodeData>& entries = blocks[std::size_t(b)];
        std::copy(entries.begin(), entries.end(), out.entries.begin() + long(blockStart[std::size_t(b)]));
        const uint32_t firstRow = uint32_t(b) * BlockRows;
        const uint32_t endRow = std::min(k, firstRow + BlockRows);
        for (uint32_t u = firstRow; u < endRow; ++u) out.rowStart[u] += uint32_t(blockStart[std::size_t(b)]);
    }
    out.rowStart[k] = uint32_t(out.entries.size());
    SparseMtx m = out.view();
    SortRows(m);
    return m;
}

bool LaplacianPrec::Internals::computeCholesky(const SparseMtx& coarse) {
    const int rows = int(coarse.rows);
    coarseRhs.assign(size_t(rows), 0.0);
    coarseSol.assign(size_t(rows), 0.0);
    coarseDiag.assign(coarse.diag, coarse.diag + rows);
    coarseFactorised = false;
    if (rows == 0) return coarseFactorised = true;
    std::vector<Eigen::Triplet<double, int>> t;
    t.reserve(size_t(rows) + 2 * size_t(coarse.rowStart[rows] - coarse.rowStart[0]));
    for (int u = 0; u < rows; ++u) {
        t.emplace_back(u, u, coarse.diag[u]);
        for (uint32_t p = coarse.rowStart[u]; p < coarse.rowStart[u + 1]; ++p) {
            const int v = int(coarse.entries[p].column);
            t.emplace_back(u, v, coarse.entries[p].value);
            t.emplace_back(v, u, coarse.entries[p].value);
        }
    }
    CoarseMatrix a(rows, rows);
    a.setFromTriplets(t.begin(), t.end());
    coarseSolver.compute(a);
    coarseFactorised = YSolvers::internal::FactorisationUsable(coarseSolver);
    return coarseFactorised;
}

// The forward elimination adds each eliminated row's entries into kept nodes; gathered by kept node
// in the same order, every kept node takes its updates on its own.
void LaplacianPrec::Internals::gatherByKeptNode(SubGraphPartitionData& part, uint32_t numKept) {
    const SparseMtx& e = part.eliminatedRows;
    const uint32_t ne = uint32_t(e.rows);
    part.keptStart.assign(std::size_t(numKept) + 1, 0);
    for (uint32_t i = 0; i < ne; ++i)
        for (uint32_t p = e.rowStart[i]; p < e.rowStart[i + 1]; ++p)
            ++part.keptStart[e.entries[p].column + 1];
    for (uint32_t u = 0; u < numKept; ++u) part.keptStart[u + 1] += part.keptStart[u];
    part.keptTerms.resize(part.keptStart[numKept]);
    std::vector<uint32_t> fill(part.keptStart.begin(), part.keptStart.end() - 1);
    for (uint32_t i = 0; i < ne; ++i)
        for (uint32_t p = e.rowStart[i]; p < e.rowStart[i + 1]; ++p)
            part.keptTerms[fill[e.entries[p].column]++] = NgbNodeData{i, e.entries[p].value};
}

LaplacianPrec::LaplacianPrec() : m_internals(std::make_unique<Internals>()) {}

LaplacianPrec::~LaplacianPrec() = default;

bool LaplacianPrec::initialize(std::size_t n, const Triplet* triplets, std::size_t count) {
    Internals& in = *m_internals;
    SparseMtx cur = in.initRootMtx(n, triplets, count);
    in.numLevels = 0;
    in.work.assign(n, 0.0);
    in.factors.assign(n, 0.0);
    for (SubGraphPartitionData& p : in.partitions) p = SubGraphPartitionData();
    const std::size_t coarsest = std::min<std::size_t>(std::max<std::size_t>(n / 256, 64), 2048);
    // After MaxLevels eliminations the last Schur complement is factorised without pruning.
    for (int it = 0; it < Internals::MaxLevels; ++it) {
        Internals::pruneGraph(cur);
        if (cur.rows <= coarsest) break;
        SubGraphPartitionData& part = in.partitions[in.numLevels];
        SparseMtx kept;
        in.computePartition(part.permutation, kept, part.eliminatedRows, part.pivots, *in.levels.back());
        Internals::gatherByKeptNode(part, uint32_t(kept.rows));
        ++in.numLevels;
        cur = in.computeNextLaplacian(kept, part.eliminatedRows, part.pivots, in.numLevels);
    }
    return in.computeCholesky(cur);
}

void LaplacianPrec::operator()(double* b, std::size_t n) {
    Internals& in = *m_internals;
    if (n == 0 || n != in.work.size()) return;
    double* cur = b;
    double* other = in.work.data();
    // Forward elimination: each level's permuted values land in the other buffer; the eliminated
    // part stays there untouched by deeper levels, which use only the kept prefix.
    for (int l = 0; l < in.numLevels; ++l) {
        const SubGraphPartitionData& part = in.partitions[l];
        const uint32_t r = uint32_t(part.permutation.size());
        const uint32_t ne = uint32_t(part.eliminatedRows.rows);
        const uint32_t k = r - ne;
        const uint32_t* perm = part.permutation.data();
#pragma omp parallel for schedule(static) if (r >= ParallelRows)
        for (long u = 0; u < long(r); ++u) other[perm[u]] = cur[u];
        std::swap(cur, other);
        double* f = in.factors.data();
        const double* pivots = part.pivots.diag;
        // Eliminated rows read only their own value (their entries point at kept nodes).
#pragma omp parallel for schedule(static) if (ne >= ParallelRows)
        for (long i = 0; i < long(ne); ++i) f[i] = DivPivot(cur[k + i], pivots[i]);
        const uint32_t* ks = part.keptStart.data();
        const NgbNodeData* kt = part.keptTerms.data();
#pragma omp parallel for schedule(static, 1024) if (k >= ParallelRows)
        for (long u = 0; u < long(k); ++u)
            for (uint32_t q = ks[u]; q < ks[u + 1]; ++q) cur[u] -= kt[q].value * f[kt[q].column];
    }
    const std::size_t rc = in.coarseRhs.size();
    if (rc) {
        std::copy(cur, cur + rc, in.coarseRhs.begin());
        if (in.coarseFactorised) {
            Eigen::Map<const Eigen::VectorXd> rhs(in.coarseRhs.data(), Eigen::Index(rc));
            Eigen::Map<Eigen::VectorXd> sol(in.coarseSol.data(), Eigen::Index(rc));
            sol = in.coarseSolver.solve(rhs);
        } else {
            for (std::size_t i = 0; i < rc; ++i)
                in.coarseSol[i] = DivPivot(in.coarseRhs[i], in.coarseDiag[i]);
        }
        std::copy(in.coarseSol.begin(), in.coarseSol.end(), cur);
    }
    for (int l = in.numLevels - 1; l >= 0; --l) {
        const SubGraphPartitionData& part = in.partitions[l];
        const uint32_t r = uint32_t(part.permutation.size());
        const uint32_t ne = uint32_t(part.eliminatedRows.rows);
        const uint32_t k = r - ne;
        const SparseMtx& e = part.eliminatedRows;
#pragma omp parallel for schedule(static, 1024) if (ne >= ParallelRows)
        for (long i = 0; i < long(ne); ++i) {
            double s = cur[k + i];
            for (uint32_t p = e.rowStart[i]; p < e.rowStart[i + 1]; ++p)
                s -= e.entries[p].value * cur[e.entries[p].column];
            cur[k + i] = DivPivot(s, part.pivots.diag[i]);
        }
        const uint32_t* perm = part.permutation.data();
#pragma omp parallel for schedule(static) if (r >= ParallelRows)
        for (long u = 0; u < long(r); ++u) other[u] = cur[perm[u]];
        std::swap(cur, other);
    }
}

int LaplacianPrec::numLevels() const {
    return m_internals->numLevels;
}

std::size_t LaplacianPrec::coarseRows() const {
    return m_internals->coarseRhs.size();
}

}  // namespace MavoPreconditioner
