#include <algorithm>
#include <vector>

#include "ysubd/Ysubd.h"
#include "ysubd/Ysubd_wn.h"
#include "ysubd/Ysubd_wt.h"
#include "ysubd/detail/sd_scratch.h"

namespace {

constexpr double SW = Ysubd_wt::SWScale;

/// Per-stencil scratch of one table build, grown on the heap as valences need.
struct RuleScratch {
    std::vector<int32_t> idx;
    std::vector<uint32_t> num;
    std::vector<double> w;
    std::vector<Ysubd_f1*> ring;

    void size(size_t n) {
        if (idx.size() < n) {
            idx.resize(n);
            num.resize(n);
            w.resize(n);
        }
    }
};

int32_t vid(const Ysubd_v1* v) {
    return v->index;
}

/// 1 - (1 - x), computed so as the rules state it.
double kept(double x) {
    return 1 - (1 - x);
}

void store(Ysubd_wt& wt, int index, const uint32_t* record, const int32_t* idx) {
    int32_t* ix = wt.alloc_common(index, record);
    std::copy(idx, idx + record[0], ix);
}

void storecopy(Ysubd_wt& wt, int index, int count, uint32_t den, const uint32_t* num, const int32_t* idx) {
    int32_t* ix = wt.alloc_copy(index, count, den, num);
    if (count < 2) count = 1;
    std::copy(idx, idx + count, ix);
}

void storescaled(Ysubd_wt& wt, int index, int count, const double* w, const int32_t* idx) {
    int32_t* ix = wt.alloc_scaled_copy(index, count, w);
    std::copy(idx, idx + count, ix);
}

/// Face point: equal weights over the corners from the face's first corner.
void facepoint(Ysubd_wt& wt, const Ysubd_v1* fp) {
    const int n = fp->count;
    int32_t* ix = wt.alloc_average(fp->index, n);
    const Ysubd_f1* g = fp->first;
    for (int i = 0; i < n; ++i, g = g->fnext) ix[i] = vid(g->vv1);
}

/// Smooth edge records shared for faces of 3 to 5 corners (n <= m).
const uint32_t* sharededge(int n, int m) {
    static const uint32_t* const table[3][3] = {
        {Ysubd_wt_sup::edge33, Ysubd_wt_sup::edge34, Ysubd_wt_sup::edge35},
        {nullptr, Ysubd_wt_sup::edge44, Ysubd_wt_sup::edge45},
        {nullptr, nullptr, Ysubd_wt_sup::edge55}};
    if (n < 3 || m > 5 || n > m) return nullptr;
    return table[n - 3][m - 3];
}

void _ysubd_vh1_from_vh0_ev1(Ysubd_wt& wt, const Ysubd_v1* ep, RuleScratch& s) {
    const int index = ep->index;
    Ysubd_f1* q = ep->first;
    if (ep->boundary) {
        const int32_t idx[2] = {vid(q->vv1), vid(q->fnext->vv1)};
        store(wt, index, Ysubd_wt_sup::midpoint, idx);
        return;
    }
    Ysubd_f1* t = q->twin();
    const Ysubd_f1* a = t->fv1->count < q->fv1->count ? t : q;
    const Ysubd_f1* b = a == q ? t : q;
    const int n = a->fv1->count, m = b->fv1->count;
    const double sharp = q->c01 ? q->c01->valuec0 : 0;
    if (sharp >= 1) {
        const int32_t idx[2] = {vid(a->vv1), vid(b->vv1)};
        store(wt, index, Ysubd_wt_sup::midpoint, idx);
        return;
    }
    const int count = n + m - 2;
    s.size(size_t(count));
    int32_t* idx = s.idx.data();
    int k = 0;
    idx[k++] = vid(a->vv1);
    idx[k++] = vid(b->vv1);
    for (const Ysubd_f1* g = a->fnext->fnext; g != a; g = g->fnext) idx[k++] = vid(g->vv1);
    for (const Ysubd_f1* g = b->fnext->fnext; g != b; g = g->fnext) idx[k++] = vid(g->vv1);

    const uint32_t* rec = sharededge(n, m);
    uint32_t* num = s.num.data();
    uint32_t den;
    if (rec) {
        den = rec[1];
        std::copy(rec + 2, rec + 2 + count, num);
    } else {
        const uint32_t g = Ysubd_wt::gcd(uint32_t(n), uint32_t(m));
        const uint32_t np = uint32_t(n) / g, mp = uint32_t(m) / g;
        den = 4 * uint32_t(n) * mp;
        num[0] = num[1] = (uint32_t(n) + 1) * mp + np;
        for (int i = 2; i < n; ++i) num[i] = mp;
        for (int i = n; i < count; ++i) num[i] = np;
    }
    if (sharp > 0) {
        double* w = s.w.data();
        const double o = SW / double(den) * (1 - sharp);
        const double endw = kept(sharp) * SW / 2;
        for (int i = 0; i < count; ++i) w[i] = double(num[i]) * o;
        w[0] = endw + double(num[0]) * o;
        w[1] = endw + double(num[1]) * o;
        storescaled(wt, index, count, w, idx);
    } else if (rec) {
        store(wt, index, rec, idx);
    } else {
        storecopy(wt, index, count, den, num, idx);
    }
}

/// The last face of a boundary vertex's fan.
Ysubd_f1* lastface(const Ysubd_v1* v) {
    Ysubd_f1* g = v->first;
    for (int i = 1; i < v->count; ++i) g = g->vnext;
    return g;
}

/// The chain neighbour of crease r at vertex v.
const Ysubd_c01* neighbourat(const Ysubd_c01* r, const Ysubd_v1* v) {
    return r->f1->vv1 == v ? r->prev : r->next;
}

void _ysubd_vh1_from_vh0_vv1(Ysubd_wt& wt, const Ysubd_v1* v, RuleScratch& s) {
    const int index = v->index;
    const int32_t self = index;
    if (v->boundary && v->count == 1) {
        store(wt, index, Ysubd_wt_sup::identity, &self);
        return;
    }
    if (v->boundary) {
        const int32_t idx[3] = {self, vid(lastface(v)->fprev->vv1), vid(v->first->fnext->vv1)};
        double sharp = 0;
        if (v->flags & Ysubd_v1::V1_CREASED) {
            const Ysubd_f1* g = v->first->vnext;
            for (int i = 1; i < v->count; ++i, g = g->vnext)
                if (g->c01 && g->c01->valuec0 > sharp) sharp = g->c01->valuec0;
        }
        if (sharp >= 1) {
            store(wt, index, Ysubd_wt_sup::identity, &self);
        } else if (sharp > 0) {
            const double c = SW / 8 * (1 - sharp);
            const double w[3] = {SW * kept(sharp) + 6 * c, c, c};
            storescaled(wt, index, 3, w, idx);
        } else {
            store(wt, index, Ysubd_wt_sup::boundary, idx);
        }
        return;
    }

    // Interior vertex: choose the ring start, then list the vertex, its edge neighbours and the
    // remaining corners of each face.
    const int n = v->count;
    Ysubd_f1* p = v->first;
    {
        const Ysubd_f1* g = v->first;
        int kmin = g->fv1->count, kmax = kmin;
        g = g->vnext;
        for (int i = 1; i < n; ++i, g = g->vnext) {
            const int k = g->fv1->count;
            if (k > kmin && k >= kmax) p = g->vnext;
            kmin = std::min(kmin, k);
            kmax = std::max(kmax, k);
        }
    }
    s.ring.resize(size_t(n));
    int count = 1 + n;
    bool allquads = true;
    {
        Ysubd_f1* g = p;
        for (int i = 0; i < n; ++i, g = g->vnext) {
            s.ring[size_t(i)] = g;
            count += g->fv1->count - 3;
            allquads = allquads && g->fv1->count == 4;
        }
    }
    s.size(size_t(count));
    int32_t* idx = s.idx.data();
    uint32_t* num = s.num.data();
    idx[0] = self;
    for (int i = 0; i < n; ++i) idx[1 + i] = vid(s.ring[size_t(i)]->fnext->vv1);
    {
        int k = 1 + n;
        for (int i = 0; i < n; ++i) {
            const Ysubd_f1* g = s.ring[size_t(i)];
            for (const Ysubd_f1* h = g->fnext->fnext; h != g->fprev; h = h->fnext) idx[k++] = vid(h->vv1);
        }
    }

    const uint32_t* rec = nullptr;
    uint32_t den;
    if (allquads && n >= 3 && n <= 6) {
        static const uint32_t* const shared[4] = {Ysubd_wt_sup::vertex3, Ysubd_wt_sup::vertex4,
                                                  Ysubd_wt_sup::vertex5, Ysubd_wt_sup::vertex6};
        rec = shared[n - 3];
        den = rec[1];
        std::copy(rec + 2, rec + 2 + count, num);
    } else {
        // Common denominator n^2 J with J the lcm of the corner counts, capped to fit 32 bits.
        const uint64_t nn = uint64_t(n) * uint64_t(n);
        const uint64_t L = 0xFFFFFFFFull / nn;
        uint64_t J = 1;
        bool inexact = false;
        for (int i = 0; i < n; ++i) {
            const uint64_t k = uint64_t(s.ring[size_t(i)]->fv1->count);
            const uint64_t l = J / Ysubd_wt::gcd(uint32_t(J), uint32_t(k)) * k;
            if (l > L) {
                J = std::min(std::max(J, k), L);
                inexact = true;
            } else {
                J = l;
            }
        }
        if (inexact) J *= L / J;
        den = uint32_t(nn * J);
        num[0] = uint32_t(uint64_t(n) * uint64_t(n - 2) * J);
        for (int i = 1; i <= n; ++i) num[i] = uint32_t(J);
        for (int i = n + 1; i < count; ++i) num[i] = 0;
        int k = 1 + n;
        for (int i = 0; i < n; ++i) {
            const int corners = s.ring[size_t(i)]->fv1->count;
            const uint32_t qk = uint32_t(J / uint64_t(corners));
            num[0] += qk;
            num[1 + i] += qk;
            num[1 + (i + 1) % n] += qk;
            for (int j = 3; j < corners; ++j) num[k++] += qk;
        }
        if (inexact) Ysubd_wt::adjust_numerators(num, count, den);
    }

    if (v->flags & Ysubd_v1::V1_CREASED) {
        // The two sharpest creases through the vertex: t with its partner (the crease continuing
        // it), and u, the sharpest other one.
        double t = 0, u = 0;
        const Ysubd_c01* best = nullptr;
        int bestpos = -1, partnerpos = -1;
        for (int i = 0; i < n; ++i) {
            const Ysubd_c01* r = s.ring[size_t(i)]->c01;
            if (!r) continue;
            const Ysubd_c01* nb = neighbourat(r, v);
            if (best && r == neighbourat(best, v)) {
                partnerpos = i;
                continue;
            }
            const double e = nb ? (r->valuec0 + nb->valuec0) / 2 : r->valuec0;
            if (e > t) {
                u = t;
                t = e;
                best = r;
                bestpos = i;
                partnerpos = -1;
            } else if (e > u) {
                u = e;
            }
        }
        const bool partner = partnerpos >= 0;
        const double D = double(den);
        double* w = s.w.data();
        auto scaledsmooth = [&](double keep) {
            const double f = SW / D * keep;
            for (int i = 0; i < count; ++i) w[i] = double(num[i]) * f;
        };
        if (u >= 1) {
            store(wt, index, Ysubd_wt_sup::identity, &self);
            return;
        }
        const int32_t ends[3] = {self, idx[1 + (partner ? bestpos : 0)], idx[1 + (partner ? partnerpos : 0)]};
        if (u > 0 && partner && t >= 1) {
            const double c = SW / 8 * (1 - u);
            const double w3[3] = {SW * kept(u) + 6 * c, c, c};
            storescaled(wt, index, 3, w3, ends);
            return;
        }
        if (u > 0 && partner) {
            const double up = kept(u), dp = kept(t - u), c = SW / 8 * dp;
            scaledsmooth(1 - (up + dp));
            w[0] += SW * up + 6 * c;
            w[1 + bestpos] += c;
            w[1 + partnerpos] += c;
            storescaled(wt, index, count, w, idx);
            return;
        }
        if (u > 0) {
            scaledsmooth(1 - u);
            w[0] += SW * kept(u);
            storescaled(wt, index, count, w, idx);
            return;
        }
        if (partner && t >= 1) {
            store(wt, index, Ysubd_wt_sup::boundary, ends);
            return;
        }
        if (partner) {
            const double c = SW / 8 * kept(t);
            scaledsmooth(1 - t);
            w[0] += 6 * c;
            w[1 + bestpos] += c;
            w[1 + partnerpos] += c;
            storescaled(wt, index, count, w, idx);
            return;
        }
    }
    if (rec)
        store(wt, index, rec, idx);
    else
        storecopy(wt, index, count, den, num, idx);
}

// ----- limit masks, composed with the level-1 table -----

void applymask(Ysubd_wt_compose& wc, int row, uint32_t numerator) {
    wc.applyweight(row, numerator);
}
void applymask(Ysubd_wt_compose& wc, int row, double scaledweight) {
    wc.applyscaledweight(row, scaledweight);
}

/// Composes a limit mask over level-1 rows: numerators over B, or scaled weights (B = 0).
template <class W>
void composemask(Ysubd_wt_compose& wc, int index, uint32_t B, const int32_t* rows, const W* a, int n) {
    wc.beginmap(index, B);
    for (int i = 0; i < n; ++i)
        if (rows[i] != index) wc.extendmap(rows[i]);
    wc.usetempalloca(nullptr);
    for (int i = 0; i < n; ++i) applymask(wc, rows[i], a[i]);
    wc.build(index);
}

void _ysubd_vl1_from_vh0_fv1(Ysubd_wt_compose& wc, const Ysubd_v1* fp, RuleScratch& s) {
    const int n = fp->count;
    s.size(size_t(2 * n + 1));
    int32_t* rows = s.idx.data();
    uint32_t* a = s.num.data();
    rows[0] = fp->index;
    a[0] = uint32_t(n) * uint32_t(n);
    const Ysubd_f1* g = fp->first;
    for (int i = 0; i < n; ++i, g = g->fnext) {
        rows[1 + 2 * i] = g->inev1()->index;
        a[1 + 2 * i] = 4;
        rows[2 + 2 * i] = g->vv1->index;
        a[2 + 2 * i] = 1;
    }
    composemask(wc, fp->index, uint32_t(n) * uint32_t(n + 5), rows, a, 2 * n + 1);
}

void _ysubd_vl1_from_vh0_ev1(Ysubd_wt_compose& wc, const Ysubd_v1* ep, RuleScratch& s) {
    (void)s;
    const int index = ep->index;
    Ysubd_f1* q = ep->first;
    if (ep->boundary) {
        const int32_t rows[3] = {index, q->vv1->index, q->fnext->vv1->index};
        const uint32_t a[3] = {4, 1, 1};
        composemask(wc, index, 6, rows, a, 3);
        return;
    }
    const Ysubd_c01* r = q->c01;
    if (r && (r->valuec1[0] > 0 || r->valuec1[1] > 0)) {
        const bool startsharper = r->valuec1[0] >= r->valuec1[1];
        Ysubd_f1* p = startsharper ? r->f1 : r->f1->twin();
        Ysubd_f1* t = p->twin();
        const double sharper = startsharper ? r->valuec1[0] : r->valuec1[1];
        const double other = startsharper ? r->valuec1[1] : r->valuec1[0];
        alignas(8) unsigned char block[2 * 12];
        Ysubd_wn wn;
        wn.numcreases = int16_t(other > 0 ? 2 : 1);
        wn.usealloca(block);
        wn.sharpness[0] = sharper;
        wn.position[0] = 0;
        wn.partner[0] = -1;
        if (other > 0) {
            wn.sharpness[1] = other;
            wn.position[1] = 2;
            wn.partner[0] = 1;
            wn.partner[1] = 0;
        }
        double out[18];
        const double* x = Ysubd_wn::calclimitweights(out, wn, 4);
        const int32_t rows[9] = {index,
                                 p->vv1->index,
                                 t->fv1->index,
                                 t->vv1->index,
                                 p->fv1->index,
                                 t->fnext->ev1->index,
                                 t->fprev->ev1->index,
                                 p->fnext->ev1->index,
                                 p->fprev->ev1->index};
        composemask(wc, index, 0, rows, x, 9);
        return;
    }
    Ysubd_f1* t = q->twin();
    const int32_t rows[9] = {index,
                             q->vv1->index,
                             q->fnext->vv1->index,
                             q->fv1->index,
                             t->fv1->index,
                             q->fprev->ev1->index,
                             q->fnext->ev1->index,
                             t->fprev->ev1->index,
                             t->fnext->ev1->index};
    const uint32_t a[9] = {16, 4, 4, 4, 4, 1, 1, 1, 1};
    composemask(wc, index, 36, rows, a, 9);
}

/// Level-1 sharpness of the half of crease r at vertex v.
double halfat(const Ysubd_c01* r, const Ysubd_v1* v) {
    return r->f1->vv1 == v ? r->valuec1[0] : r->valuec1[1];
}

void _ysubd_vl1_from_vh0_vv1(Ysubd_wt_compose& wc, const Ysubd_v1* v, RuleScratch& s) {
    const int index = v->index;
    if (v->boundary && v->count == 1) {
        const int32_t row = index;
        const uint32_t a = 1;
        composemask(wc, index, 1, &row, &a, 1);
        return;
    }
    if (v->boundary) {
        const int32_t rows[3] = {index, lastface(v)->fprev->ev1->index, v->first->ev1->index};
        double b = 0;
        if (v->flags & Ysubd_v1::V1_CREASED) {
            const Ysubd_f1* g = v->first->vnext;
            for (int i = 1; i < v->count; ++i, g = g->vnext)
                if (g->c01 && halfat(g->c01, v) > b) b = halfat(g->c01, v);
        }
        if (b > 0) {
            double x[3];
            Ysubd_wn::calclimitweights(x, b);
            composemask(wc, index, 0, rows, x, 3);
        } else {
            const uint32_t a[3] = {4, 1, 1};
            composemask(wc, index, 6, rows, a, 3);
        }
        return;
    }

    const int n = v->count;
    s.ring.resize(size_t(n));
    Ysubd_f1* start = v->first;
    int ncreases = 0;
    if (v->flags & Ysubd_v1::V1_CREASED) {
        double best = 0;
        Ysubd_f1* g = v->first;
        for (int i = 0; i < n; ++i, g = g->vnext) {
            if (!g->c01) continue;
            const double h = halfat(g->c01, v);
            if (h > 0) ++ncreases;
            if (h > best) {
                best = h;
                start = g;
            }
        }
    }
    {
        Ysubd_f1* g = start;
        for (int i = 0; i < n; ++i, g = g->vnext) s.ring[size_t(i)] = g;
    }
    s.size(size_t(2 * n + 1));
    int32_t* rows = s.idx.data();
    rows[0] = index;
    for (int i = 0; i < n; ++i) {
        rows[1 + i] = s.ring[size_t(i)]->ev1->index;
        rows[1 + n + i] = s.ring[size_t(i)]->fv1->index;
    }
    if (ncreases == 0) {
        uint32_t* a = s.num.data();
        a[0] = uint32_t(n) * uint32_t(n);
        for (int i = 0; i < n; ++i) {
            a[1 + i] = 4;
            a[1 + n + i] = 1;
        }
        composemask(wc, index, uint32_t(n) * uint32_t(n + 5), rows, a, 2 * n + 1);
        return;
    }

    ysubd_internal::Scratch<double> block(static_cast<size_t>(Ysubd_wn::blockbytes(ncreases) + 7) / 8);
    ysubd_internal::Scratch<const Ysubd_c01*> recs(static_cast<size_t>(ncreases));
    Ysubd_wn wn;
    wn.numcreases = int16_t(ncreases);
    wn.usealloca(block.data());
    int c = 0;
    for (int i = 0; i < n; ++i) {
        const Ysubd_c01* r = s.ring[size_t(i)]->c01;
        if (!r || !(halfat(r, v) > 0)) continue;
        wn.sharpness[c] = halfat(r, v);
        wn.position[c] = int16_t(i);
        recs[size_t(c)] = r;
        ++c;
    }
    for (int i = 0; i < ncreases; ++i) {
        wn.partner[i] = -1;
        const Ysubd_c01* nb = neighbourat(recs[size_t(i)], v);
        for (int j = 0; j < ncreases && nb; ++j)
            if (j != i && recs[size_t(j)] == nb) wn.partner[i] = int16_t(j);
    }
    s.w.resize(std::max(s.w.size(), size_t(2 * (2 * n + 1))));
    const double* x = Ysubd_wn::calclimitweights(s.w.data(), wn, n);
    composemask(wc, index, 0, rows, x, 2 * n + 1);
}

}  // namespace

// ----- Ysubd -----

bool Ysubd::prep_vh1_from_vh0() {
    if (wt_vh1 && wt_vh1->tvs == tvs && tvs.value != 0) return false;
    if (!wt_vh1) wt_vh1 = new Ysubd_wt();
    Ysubd_wt& wt = *wt_vh1;
    wt.alloc(numv1(), numv0, tvs);
    if (wt.numout == 0) return true;
    RuleScratch s;
    const bool linear = (rules & OPFLAG_LINEAR) != 0;
    for (int v = 0; v < numv0; ++v) {
        const Ysubd_v1* vp = &v1array[v];
        if (linear) {
            const int32_t self = v;
            store(wt, v, Ysubd_wt_sup::identity, &self);
        } else {
            _ysubd_vh1_from_vh0_vv1(wt, vp, s);
        }
    }
    for (int f = 0; f < numf0; ++f) facepoint(wt, &v1array[numv0 + f]);
    for (int e = 0; e < nume0; ++e) {
        const Ysubd_v1* ep = &v1array[numv0 + numf0 + e];
        if (linear) {
            const int32_t idx[2] = {vid(ep->first->vv1), vid(ep->first->fnext->vv1)};
            store(wt, ep->index, Ysubd_wt_sup::midpoint, idx);
        } else {
            _ysubd_vh1_from_vh0_ev1(wt, ep, s);
        }
    }
    wt.pack();
    return true;
}

bool Ysubd::prep_vl1_from_vh0() {
    bool built = prep_vh1_from_vh0();
    if (rules & OPFLAG_LINEAR) return built;
    if (wt_vl1 && wt_vl1->tvs == tvs && tvs.value != 0 && !built) return false;
    if (!wt_vl1) wt_vl1 = new Ysubd_wt();
    Ysubd_wt& wt = *wt_vl1;
    wt.alloc(numv1(), numv0, tvs);
    if (wt.numout == 0) return true;
    Ysubd_wt_compose wc(wt, *wt_vh1);
    ysubd_internal::Scratch<int32_t> map(static_cast<size_t>(wc.prepalloca()) / sizeof(int32_t));
    wc.usealloca(map.data());
    wc.init();
    RuleScratch s;
    for (int f = 0; f < numf0; ++f) _ysubd_vl1_from_vh0_fv1(wc, &v1array[numv0 + f], s);
    for (int e = 0; e < nume0; ++e) _ysubd_vl1_from_vh0_ev1(wc, &v1array[numv0 + numf0 + e], s);
    for (int v = 0; v < numv0; ++v) _ysubd_vl1_from_vh0_vv1(wc, &v1array[v], s);
    wt.pack();
    return true;
}

bool Ysubd::calc_vh1_from_vh0(Ysvec<double>& vh1, Ysubd_tdvs& vh1stamps, const Ysvec<double>& vh0,
                              const Ysubd_tdvs& vh0stamps) {
    prep_vh1_from_vh0();
    return wt_vh1->calc(vh1, vh1stamps, vh0, vh0stamps, wt_vh1->numout);
}

bool Ysubd::calc_vl1_from_vh0(Ysvec<double>& vl1, Ysubd_tdvs& vl1stamps, const Ysvec<double>& vh0,
                              const Ysubd_tdvs& vh0stamps) {
    prep_vl1_from_vh0();
    const Ysubd_wt* wt = (rules & OPFLAG_LINEAR) ? wt_vh1 : wt_vl1;
    return wt->calc(vl1, vl1stamps, vh0, vh0stamps, wt->numout);
}

bool Ysubd::calc_vl0_from_vh0(Ysvec<double>& vl0, Ysubd_tdvs& vl0stamps, const Ysvec<double>& vh0,
                              const Ysubd_tdvs& vh0stamps) {
    if (rules & OPFLAG_LINEAR) {
        if (vl0stamps.tvs == tvs.stamp() && vl0stamps.dvs == vh0stamps.dvs && vl0.count == vh0.count)
            return false;
        vl0 = vh0;
        vl0stamps.tvs = tvs.stamp();
        vl0stamps.dvs = vh0stamps.dvs;
        return true;
    }
    prep_vl1_from_vh0();
    return wt_vl1->calc(vl0, vl0stamps, vh0, vh0stamps, numv0);
}
