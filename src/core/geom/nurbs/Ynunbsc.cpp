#include "nurbs/Ynunbsc.h"

#include <algorithm>

#include "nurbs/detail/YnurbsBlocks.h"
#include "nurbs/detail/YnurbsRefine.h"
#include "nurbs/detail/YnurbsScratch.h"
#include "nurbs/detail/YnurbsStorage.h"

using ynurbs_internal::CurveBlock;
using ynurbs_internal::KnotBlock;
using ynurbs_internal::Scratch;

namespace {

using V3 = Yvec3<double>;

// Basis arrays are tiny; 16 entries cover every degree used in practice without the heap.
using Basis = Scratch<double, 16>;

// Sum over k of w[k] * cvs[s + 1 - k], the combination of the CVs of span s.
V3 combine(const double* w, const V3* cvs, int s, int d) {
    V3 r(0.0, 0.0, 0.0);
    for (int k = 0; k <= d; ++k) r += w[k] * cvs[s + 1 - k];
    return r;
}

// Rows of knot refinement on a single CV array.
struct CurveRows {
    V3* out;
    const V3* src;
    void copysrc(int o, int s) { out[o] = src[s]; }
    void copyout(int o, int f) { out[o] = out[f]; }
    void blend(int o, double wa, double wb, double den) { out[o] = (wa * out[o] + wb * out[o + 1]) / den; }
};

// The sample parameters of calcpointsperspan: n per span from its start, then the domain end.
void fillperspan(const Yknotseq& k, double* out, int n) {
    int w = 0;
    for (int s = k.degree - 1; s <= k.ncv - 2; ++s) {
        const double c = k.knots[s], e = k.knots[s + 1];
        for (int j = 0; j < n; ++j) out[w++] = c + j * ((e - c) / n);
    }
    out[w] = k.end();
}

}  // namespace

Ynunbsc& Ynunbsc::operator=(const Ynunbsc& o) {
    if (this != &o) build(o.cvs, o.knotseq.knots, o.ncv(), o.degree());
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Storage

bool Ynunbsc::_alloccv_noinit(int n) {
    if (n == 0) return false;
    if (n < 0) {
        knotseq.ncv = knotseq.degree = 0;
        return false;
    }
    return ynurbs_internal::growcvs(cvs, cvcapacity, n, 0, false);
}

bool Ynunbsc::_alloccv(int n) {
    if (n <= 0) return _alloccv_noinit(n);
    return ynurbs_internal::growcvs(cvs, cvcapacity, n, ncv(), true);
}

bool Ynunbsc::_buildcv(const V3* c, int n, int held) {
    return ynurbs_internal::copycvs(cvs, c, n, held);
}

void Ynunbsc::_zapcv() {
    yvalues_internal::ystorage_release(cvs, cvcapacity);
}

void Ynunbsc::zap() {
    _zapcv();
    knotseq.zap();
}

bool Ynunbsc::alloc_noinit(int n, int d) {
    if (!Yknotseq::validshape(n, d)) return knotseq.alloc_noinit(n, d);
    const bool cvchanged = _alloccv_noinit(n);
    return knotseq.alloc_noinit(n, d) || cvchanged;
}

bool Ynunbsc::alloc(int n, int d) {
    if (!Yknotseq::validshape(n, d)) return knotseq.alloc_noinit(n, d);
    const bool cvchanged = _alloccv(n);
    return knotseq.alloc(n, d) || cvchanged;
}

bool Ynunbsc::prealloc(int n, int d) {
    const bool changed = alloc_noinit(n, d);
    knotseq.ncv = knotseq.degree = 0;
    return changed;
}

bool Ynunbsc::build(const V3* c, const double* k, int n, int d) {
    if (!Yknotseq::validshape(n, d)) return knotseq.alloc_noinit(n, d);
    const int held = ncv();
    const bool storage = _alloccv_noinit(n);
    bool changed = knotseq.build(k, n, d);
    if (c != nullptr && c != cvs) {
        if (storage) {
            std::copy(c, c + n, cvs);
            changed = true;
        } else {
            changed = _buildcv(c, n, held) || changed;
        }
    }
    return changed || storage;
}

void Ynunbsc::adopt(V3* c, double* k, int n, int d) {
    zap();
    cvs = nullptr;
    cvcapacity = 0;
    if (c == nullptr || k == nullptr || !Yknotseq::validshape(n, d)) {
        knotseq.adopt(nullptr, 0, 0);
        return;
    }
    cvs = c;
    cvcapacity = -n;
    knotseq.adopt(k, n, d);
}

void Ynunbsc::usealloca(alloca_t& a) {
    zap();
    cvs = nullptr;
    cvcapacity = 0;
    Yknotseq::alloca_t ka{nullptr, 0, 0};
    if (a.block != nullptr && a.ncv > 0 && a.nknots > 0) {
        // The block holds three doubles per CV, then the knots.
        cvs = reinterpret_cast<V3*>(a.block);
        cvcapacity = -a.ncv;
        ka = Yknotseq::alloca_t{a.block + 3 * a.ncv, static_cast<std::int32_t>(8 * a.nknots), a.nknots};
    }
    knotseq.usealloca(ka);
}

void Ynunbsc::useheap() {
    yvalues_internal::ystorage_own(cvs, cvcapacity, ncv());
    knotseq.useheap();
}

void Ynunbsc::replant(Ynunbsc& o) {
    if (this == &o) return;
    yvalues_internal::ystorage_take(cvs, cvcapacity, o.cvs, o.cvcapacity);
    knotseq.replant(o.knotseq);
}

void Ynunbsc::swap(Ynunbsc& o) {
    if (this == &o) return;
    std::swap(cvs, o.cvs);
    std::swap(cvcapacity, o.cvcapacity);
    knotseq.swap(o.knotseq);
}

void Ynunbsc::replant(Yknotseq& k) {
    // The taken sequence fixes the shape; its CV count is the one that must be backed.
    _alloccv(std::max(k.ncv, ncv()));
    knotseq.replant(k);
}

void Ynunbsc::swap(Yknotseq& k) {
    _alloccv(std::max(k.ncv, ncv()));
    knotseq.swap(k);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Ynunbsc& Ynunbsc::operator*=(const Yhmat3<double>& m) {
    for (int i = 0; i < ncv(); ++i) cvs[i] *= m;
    return *this;
}

int Ynunbsc::evalspan(double t, int hint) const {
    return hint < 0 ? knotseq.findbreak(t) : knotseq.findbreak(t, hint);
}

void Ynunbsc::calcpoint(V3& pt, double t) const {
    const int d = degree();
    if (ncv() <= d) {  // a single-CV degree-1 curve has no span: it is its point
        pt = cvs[0];
        return;
    }
    const int s = knotseq.findbreak(t);
    Basis n(d + 1);
    knotseq.calcbasis(n.data(), t, s);
    pt = combine(n.data(), cvs, s, d);
}

double Ynunbsc::calcpoint(V3& pt, V3& d1, double t) const {
    const int d = degree();
    if (ncv() <= d) {
        pt = cvs[0];
        d1 = V3(0.0, 0.0, 0.0);
        return 0.0;
    }
    const int s = knotseq.findbreak(t);
    Basis n(d + 1), n1(d + 1);
    knotseq.calcbasisderiv(n.data(), n1.data(), t, s);
    pt = combine(n.data(), cvs, s, d);
    d1 = combine(n1.data(), cvs, s, d);
    return knotseq.knots[s + 1] - knotseq.knots[s];
}

double Ynunbsc::calcpoint(V3& pt, V3& d1, V3& d2, double t) const {
    const int d = degree();
    if (ncv() <= d) {
        pt = cvs[0];
        d1 = d2 = V3(0.0, 0.0, 0.0);
        return 0.0;
    }
    const int s = knotseq.findbreak(t);
    Basis n(d + 1), n1(d + 1), n2(d + 1);
    knotseq.calcbasisderiv2(n.data(), n1.data(), n2.data(), t, s);
    pt = combine(n.data(), cvs, s, d);
    d1 = combine(n1.data(), cvs, s, d);
    d2 = combine(n2.data(), cvs, s, d);
    return knotseq.knots[s + 1] - knotseq.knots[s];
}

void Ynunbsc::calcpoints(V3* out, const double* params, int n) const {
    const int d = degree();
    if (ncv() <= d) {
        std::fill(out, out + std::max(n, 0), cvs[0]);
        return;
    }
    Basis b(d + 1);
    int s = -1;
    for (int i = 0; i < n; ++i) {
        s = evalspan(params[i], s);
        knotseq.calcbasis(b.data(), params[i], s);
        out[i] = combine(b.data(), cvs, s, d);
    }
}

void Ynunbsc::calcpointsuniform(Ynunbsc& dst, int n) const {
    if (n < 2) {
        dst.zap();
        return;
    }
    dst.alloc_noinit(n, 1);
    dst.knotseq.filluniform(knotseq.start(), knotseq.end());
    calcpoints(dst.cvs, dst.knotseq.knots, n);
}

void Ynunbsc::calcpointsperspan(Ynunbsc& dst, int n) const {
    if (n < 1) {
        dst.zap();
        return;
    }
    const int count = n * knotseq.numspans() + 1;
    dst.alloc_noinit(count, 1);
    fillperspan(knotseq, dst.knotseq.knots, n);
    calcpoints(dst.cvs, dst.knotseq.knots, count);
}

double Ynunbsc::chordlength(const double* params, int n) const {
    if (n < 2) return 0.0;
    const int d = degree();
    if (ncv() <= d) return 0.0;
    Basis b(d + 1);
    int s = -1;
    double len = 0.0;
    V3 prev(0.0, 0.0, 0.0);
    for (int i = 0; i < n; ++i) {
        s = evalspan(params[i], s);
        knotseq.calcbasis(b.data(), params[i], s);
        const V3 p = combine(b.data(), cvs, s, d);
        if (i > 0) len += (p - prev).length();
        prev = p;
    }
    return len;
}

double Ynunbsc::chordlength() const {
    return chordlength(knotseq.knots + degree() - 1, ncv() - degree() + 1);
}

double Ynunbsc::chordlengthuniform(int n) const {
    if (n < 2) return 0.0;
    KnotBlock<256> block;
    Yknotseq::alloca_t a = block.desc();
    Yknotseq params(a);
    params.builduniform(knotseq.start(), knotseq.end(), n, 1);
    return chordlength(params.knots, n);
}

double Ynunbsc::chordlengthperspan(int n) const {
    if (n <= 0) return 0.0;
    const int count = n * knotseq.numspans() + 1;
    Scratch<double, 256> params(static_cast<size_t>(count));
    fillperspan(knotseq, params.data(), n);
    return chordlength(params.data(), count);
}

void Ynunbsc::calcchordlengths(Yknotseq& lengths, const double* params, int n) const {
    if (n < 2) {
        lengths.zap();
        return;
    }
    lengths.alloc_noinit(n, 1);
    const int d = degree();
    Basis b(d + 1);
    int s = -1;
    V3 prev(0.0, 0.0, 0.0);
    for (int i = 0; i < n; ++i) {
        V3 p = cvs[0];
        if (ncv() > d) {
            s = evalspan(params[i], s);
            knotseq.calcbasis(b.data(), params[i], s);
            p = combine(b.data(), cvs, s, d);
        }
        lengths.knots[i] = i == 0 ? 0.0 : lengths.knots[i - 1] + (p - prev).length();
        prev = p;
    }
}

void Ynunbsc::calcchordlengthsuniform(Yknotseq& lengths, Yknotseq& params, int n) const {
    if (n < 2) {
        lengths.zap();
        params.zap();
        return;
    }
    params.builduniform(knotseq.start(), knotseq.end(), n, 1);
    calcchordlengths(lengths, params.knots, n);
}

void Ynunbsc::calcchordlengthsperspan(Yknotseq& lengths, Yknotseq& params, int n) const {
    if (n <= 0) {
        lengths.zap();
        params.zap();
        return;
    }
    const int count = n * knotseq.numspans() + 1;
    params.alloc_noinit(count, 1);
    fillperspan(knotseq, params.knots, n);
    if (count < 2)
        lengths.zap();
    else
        calcchordlengths(lengths, params.knots, count);
}

void Ynunbsc::reverse() {
    knotseq.reverse();
    std::reverse(cvs, cvs + ncv());
}

void Ynunbsc::extract(Yknotseq& dst, int first, int last, bool flip) const {
    knotseq.extract(dst, first, last, flip);
}

void Ynunbsc::extract(Ynunbsc& dst, int first, int last, bool flip) const {
    knotseq.extract(dst.knotseq, first, last, flip);
    const int n = dst.ncv();
    if (n == 0) return;
    dst._alloccv_noinit(n);
    if (!flip)
        std::copy(cvs + first, cvs + first + n, dst.cvs);
    else
        for (int i = 0; i < n; ++i) dst.cvs[n - 1 - i] = cvs[first + i];
}

void Ynunbsc::inject(const Ynunbsc& src, int at, bool flip) {
    const int n = src.ncv();
    for (int i = 0; i < n; ++i) cvs[at + i] = src.cvs[flip ? n - 1 - i : i];
}

// ---------------------------------------------------------------------------------------------
// Knot insertion

void Ynunbsc::addknots(const Ynunbsc& src, const double* x, int n) {
    if (&src == this) {
        const Ynunbsc copy(src);
        addknots(copy, x, n);
        return;
    }
    if (n < 1) {
        *this = src;
        return;
    }
    const int d = src.degree(), sn = src.ncv();
    alloc_noinit(sn + n, d);
    const int a = src.knotseq.findbreak(x[0]), b = src.knotseq.findbreak(x[n - 1]);
    CurveRows rows{cvs, src.cvs};
    ynurbs_internal::refineknots(src.knotseq.knots, sn, d, x, n, a, b, knotseq.knots, rows);
}

void Ynunbsc::addknotstomatch(const Ynunbsc& src, const Yknotseq& k) {
    Scratch<double, 64> extra(static_cast<size_t>(std::max(1, k.ncv - k.degree)));
    const int m = Yknotseq::findextra(extra.data(), k, src.knotseq);
    if (m == 0)
        *this = src;
    else
        addknots(src, extra.data(), m);
}

// ---------------------------------------------------------------------------------------------
// Clamping and unclamping

void Ynunbsc::clampfirst() {
    const int d = degree();
    if (d < 2) return;
    double* k = knotseq.knots;
    bool clamped = true;
    for (int i = 0; i < d; ++i) clamped = clamped && k[i] == k[d - 1];
    if (clamped) return;
    int last = 0;
    const int m = knotseq.multiplicity(d - 1, &last);
    if (m < d) {
        Scratch<double, 16> xs(static_cast<size_t>(d - m));
        std::fill(xs.data(), xs.data() + (d - m), k[d - 1]);
        CurveBlock<512> block;
        Ynunbsc::alloca_t a = block.shape(ncv() + d - m, d);
        Ynunbsc tmp(a);
        tmp.addknots(*this, xs.data(), d - m);
        // Drop what lies before the first copy of the start value.
        const int f = last + 1 - m;
        build(tmp.cvs + f, tmp.knotseq.knots + f, tmp.ncv() - f, d);
    } else {
        const int f = last - d + 1;
        const int nk = knotseq.numknots();
        std::copy(k + f, k + nk, k);
        std::copy(cvs + f, cvs + ncv(), cvs);
        knotseq.ncv -= f;
    }
}

void Ynunbsc::clamplast() {
    const int d = degree();
    if (d < 2) return;
    const double* k = knotseq.knots;
    bool clamped = true;
    for (int i = 0; i < d; ++i) clamped = clamped && k[ncv() - 1 + i] == k[ncv() - 1];
    if (clamped) return;
    reverse();
    clampfirst();
    reverse();
}

void Ynunbsc::clamp() {
    clampfirst();
    clamplast();
}

void Ynunbsc::unclampfirst(const Yknotseq& t) {
    const int d = degree();
    if (d < 2) return;
    double* k = knotseq.knots;
    for (int i = 1; i <= d - 1; ++i) {
        k[d - 1 - i] = t.knots[d - 1 - i];
        for (int j = i; j >= 1; --j) {
            const double D = k[d - 1 + j] - k[d - 2 - i + j];
            const double g = k[d - 1] - k[d - 2 - i + j];
            if (D - g != 0.0) cvs[j - 1] = (cvs[j - 1] * D - cvs[j] * g) / (D - g);
        }
    }
}

void Ynunbsc::unclamplast(const Yknotseq& t) {
    const int d = degree(), n = ncv();
    if (d < 2) return;
    double* k = knotseq.knots;
    for (int i = 1; i <= d - 1; ++i) {
        k[n - 1 + i] = t.knots[n - 1 + i];
        for (int j = n - i; j <= n - 1; ++j) {
            const double c = k[j + i] - k[j - 1];
            const double e = k[j + i] - k[n - 1];
            if (c - e != 0.0) cvs[j] = (cvs[j] * c - cvs[j - 1] * e) / (c - e);
        }
    }
}

void Ynunbsc::unclamp(const Yknotseq& t) {
    unclampfirst(t);
    unclamplast(t);
}

// ---------------------------------------------------------------------------------------------
// Knot removal

void Ynunbsc::remknot(double x, int r, int s, int num) {
    const int p = degree();
    double* k = knotseq.knots;
    for (int t = 0; t < num; ++t) {
        int i = r - p + 1 - t, j = r - s + 1 + t, m = p - s + 2 * t;
        while (m > t) {
            // Each sweep uses the neighbour it has just recomputed; an empty span keeps its CV.
            const double di = x - k[i - 1];
            if (di != 0.0)
                cvs[i] = (cvs[i] * (k[i + p + t] - k[i - 1]) - cvs[i - 1] * (k[i + p + t] - x)) / di;
            ++i;
            const double dj = k[j + p] - x;
            if (dj != 0.0)
                cvs[j] = (cvs[j] * (k[j + p] - k[j - t - 1]) - cvs[j + 1] * (x - k[j - t - 1])) / dj;
            --j;
            m -= 2;
        }
        if (m < t) {
            const V3 mean = (cvs[i - 1] + cvs[j + 1]) * 0.5;
            cvs[i - 1] = cvs[j + 1] = mean;
        }
    }
    const int nk = knotseq.numknots(), n = ncv();
    std::copy(k + r + 1, k + nk, k + r + 1 - num);
    const int lastout = r + 1 - (s + p + 1) / 2 + num / 2;
    std::copy(cvs + lastout + 1, cvs + n, cvs + lastout + 1 - num);
    knotseq.ncv -= num;
}

void Ynunbsc::remknot(double x, int num) {
    int s = 1;
    const int r = knotseq.findbreakmult(x, &s);
    remknot(knotseq.knots[r], r, s, num);
}

void Ynunbsc::remknot(int index, int num) {
    int r = index;
    const int s = knotseq.multiplicity(index, &r);
    remknot(knotseq.knots[r], r, s, num);
}

void Ynunbsc::remknots(const double* x, int n) {
    if (n < 1) return;
    const int n0 = ncv(), nk0 = knotseq.numknots();
    Scratch<V3, 64> origcv(static_cast<size_t>(n0)), saved(static_cast<size_t>(n0));
    Scratch<double, 128> origk(static_cast<size_t>(nk0));
    std::copy(cvs, cvs + n0, origcv.data());
    std::copy(knotseq.knots, knotseq.knots + nk0, origk.data());
    int hint = 0;
    // Backward pass, each run of equal values removed at once.
    for (int idx = n - 1; idx >= 0;) {
        int c = 1;
        while (idx - c >= 0 && x[idx - c] == x[idx]) ++c;
        int s = 1;
        const int r = knotseq.findbreakmult(x[idx], hint, &s);
        remknot(x[idx], r, s, c);
        hint = r - c;
        idx -= c;
    }
    const int nres = ncv();
    std::copy(cvs, cvs + nres, saved.data());
    std::copy(origcv.data(), origcv.data() + n0, cvs);
    std::copy(origk.data(), origk.data() + nk0, knotseq.knots);
    knotseq.ncv = n0;
    // Forward pass; the two results are averaged where the removal is not exact.
    for (int idx = 0; idx < n;) {
        int c = 1;
        while (idx + c < n && x[idx + c] == x[idx]) ++c;
        int s = 1;
        const int r = knotseq.findbreakmult(x[idx], hint, &s);
        remknot(x[idx], r, s, c);
        hint = r - c;
        idx += c;
    }
    for (int i = 0; i < ncv(); ++i) cvs[i] = (cvs[i] + saved[i]) * 0.5;
}

void Ynunbsc::remknotstomatch(const Yknotseq& k) {
    Scratch<double, 64> extra(static_cast<size_t>(std::max(1, ncv() - degree())));
    const int m = Yknotseq::findextra(extra.data(), knotseq, k);
    remknots(extra.data(), m);
}

// ---------------------------------------------------------------------------------------------
// Union of knot vectors

bool Ynunbsc::estimateunion(int* ncvout, int* degreeout, const Ynunbsc* curves, int count) {
    if (count <= 0) {
        *ncvout = 0;
        *degreeout = 0;
        return false;
    }
    int d = 0, sum = 0;
    for (int i = 0; i < count; ++i) {
        d = std::max(d, curves[i].degree());
        sum += curves[i].ncv();
    }
    *degreeout = d;
    *ncvout = sum - 2 * (count - 1);
    return Yknotseq::validshape(*ncvout, d);
}

void Ynunbsc::buildunion(Yknotseq& knots, const Ynunbsc* curves, int count, int ncv, int degree) {
    if (count < 1) {
        knots.zap();
        return;
    }
    if (count == 1) {
        knots = curves[0].knotseq;
        return;
    }
    KnotBlock<256> b1, b2;
    const int room = std::max(1, ncv + degree - 1);
    Yknotseq::alloca_t a1 = b1.desc(), a2 = b2.desc();
    a1.count = a2.count = std::min(room, 256);
    Yknotseq s1(a1), s2(a2);
    s1 = curves[0].knotseq;
    for (int i = 1; i < count; ++i) {
        if (i > 1) s1 = knots;
        s2 = curves[i].knotseq;
        knots.eitherrescalerint(s1, s2);
    }
}
