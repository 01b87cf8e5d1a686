/*
 * Keeps a B-spline surface as a CV grid plus one knot sequence per direction, and evaluates,
 * reverses, cuts and patches it. The CV counts live in the knot sequences, so reshape, build and
 * takeknots size the CV array first, while the old counts can still be read, and change the knots
 * afterwards. Two stamps tell versions apart: tvs for counts and knots, dvs for CV values; copies
 * and extracted surfaces carry their source's stamps. Evaluation makes one DirBasis per direction
 * and sums weighted CVs. Calls that take a side map local indices with frameindex and knot ranges
 * with extractdir, so CVs and knots keep the same orientation.
 */
#include "nurbs/Ynunbss.h"

#include <algorithm>

#include "nurbs/detail/YnurbsScratch.h"
#include "nurbs/detail/YnurbsStorage.h"

using ynurbs_internal::Scratch;

// Both counters start at 0 and next() hands out the incremented value, so the first stamp is 1 and
// 0 stays free for "no stamp".
std::atomic<std::uint32_t> Ynubs_tvs::_lasttvs{0};
std::atomic<std::uint32_t> Ynubs_dvs::_lastdvs{0};

namespace {

using V3 = Yvec3<double>;
using Basis = Scratch<double, 16>;
// Signed on purpose: side strides negate these sizes, and an unsigned sizeof would wrap instead of
// going negative.
constexpr long kCvBytes = static_cast<long>(sizeof(V3));
constexpr long kKnotBytes = static_cast<long>(sizeof(double));

// Span of x and the basis of one direction up to the given derivative order. A single-CV
// degree-1 direction has no span: it yields one term of weight 1 at span -1 (CV 0).
struct DirBasis {
    int s = -1;
    int terms = 1;
    double h = 0.0;
    // Entry a weighs CV s + 1 - a, so the highest CV comes first: with degree 3 and s = 2 the
    // entries 0 to 3 belong to CVs 3, 2, 1, 0. With a real span, n1 and n2 are filled only from
    // order 1 and 2 on, so readers must check the order first.
    Basis n, n1, n2;
    DirBasis(const Yknotseq& k, double x, int order, int hint = -1)
        : n(static_cast<size_t>(k.degree + 1)),
          n1(static_cast<size_t>(k.degree + 1)),
          n2(static_cast<size_t>(k.degree + 1)) {
        const int d = k.degree;
        if (k.ncv <= d) {
            // Weight 1 with zero derivatives makes the direction constant; s stays -1, so s + 1 -
            // 0 picks CV 0, and h stays 0.
            n[0] = 1.0;
            n1[0] = n2[0] = 0.0;
            return;
        }
        terms = d + 1;
        // A negative hint means a full search. That also fits the -1 left by a direction without a
        // span when a caller passes the previous s back in.
        s = hint < 0 ? k.findbreak(x) : k.findbreak(x, hint);
        h = k.knots[s + 1] - k.knots[s];
        if (order == 0)
            k.calcbasis(n.data(), x, s);
        else if (order == 1)
            k.calcbasisderiv(n.data(), n1.data(), x, s);
        else
            k.calcbasisderiv2(n.data(), n1.data(), n2.data(), x, s);
    }
};

// Linear CV index of local (i, j) in the frame of a side.
int frameindex(int nu, int nv, int i, int j, int side) {
    switch (side) {
        case 0:
            return i * nv + j;
        case 1:
            return (nu - 1 - j) * nv + i;
        case 2:
            return (nu - 1 - i) * nv + (nv - 1 - j);
        case 3:
            return j * nv + (nv - 1 - i);
        default:
            return 0;
    }
}

// The knots of spans s0 .. s1 - 1 of a direction read in a frame's sense; a direction run
// backwards gives negated, reversed knots, and rev reverses once more.
void extractdir(Yknotseq& out, const Yknotseq& k, int s0, int s1, bool backwards, bool rev) {
    if (!backwards) {
        k.extract(out, s0, s1, rev);
    } else {
        // The number of spans. Counting from the far end turns s0 .. s1 into top - s1 .. top - s0:
        // with 7 CVs of degree 3, top is 4 and the frame's first span (0, 1) is the stored span
        // (3, 4). Passing !rev lets two reversals cancel.
        const int top = k.ncv - k.degree;
        k.extract(out, top - s1, top - s0, !rev);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Transform record

void Ynubs_mat::zap() {
    lwmat.setidentity();
    wlmat.setidentity();
}

// Tests lwmat alone, which relies on wlmat being kept as its inverse by the other setters.
bool Ynubs_mat::setidentity() {
    if (lwmat.isidentity()) return false;
    zap();
    return true;
}

bool Ynubs_mat::setlwmat(const Yhmat3<double>& m) {
    bool same = true;
    // An exact comparison, without tolerance, so the inverse is recomputed only when an entry
    // differs. A NaN entry never compares equal and therefore counts as a change each time.
    for (int i = 0; i < 16; ++i) same = same && lwmat.m[i] == m.m[i];
    if (same) return false;
    lwmat = m;
    wlmat.assign_inverse(m);
    return true;
}

void Ynubs_mat::replant(Ynubs_mat& o) {
    // Without this test, o.zap() below would reset the very matrices that were meant to be kept.
    if (this == &o) return;
    lwmat = o.lwmat;
    wlmat = o.wlmat;
    o.zap();
}

void Ynubs_mat::swap(Ynubs_mat& o) {
    std::swap(lwmat, o.lwmat);
    std::swap(wlmat, o.wlmat);
}

// ---------------------------------------------------------------------------------------------
// Storage

Ynunbss::Ynunbss(const Ynunbss& o) {
    build(o.cvs, o.uknotseq.knots, o.vknotseq.knots, o.nu(), o.nv(), o.du(), o.dv());
    // build draws fresh stamps; overwriting them with the source's marks both surfaces as the same
    // version, so code comparing stamps sees no change.
    tvs = o.tvs;
    dvs = o.dvs;
}

Ynunbss& Ynunbss::operator=(const Ynunbss& o) {
    if (this == &o) return *this;
    build(o.cvs, o.uknotseq.knots, o.vknotseq.knots, o.nu(), o.nv(), o.du(), o.dv());
    tvs = o.tvs;
    dvs = o.dvs;
    return *this;
}

bool Ynunbss::valid() const {
    return cvs != nullptr && uknotseq.knots != nullptr && vknotseq.knots != nullptr && nu() > 0 && nv() > 0;
}

// Clears only counts, degrees and stamps. The array pointers and cvcapacity stay, so a later shape
// can reuse the storage, while valid() turns false through the zero counts.
void Ynunbss::emptyshape() {
    uknotseq.ncv = uknotseq.degree = 0;
    vknotseq.ncv = vknotseq.degree = 0;
    tvs = dvs = 0;
}

void Ynunbss::newstamps() {
    tvs = Ynubs_tvs::next();
    dvs = Ynubs_dvs::next();
}

// Call this before the knot sequences take the new counts, because nu() and nv() are read here as
// the old shape. Only negative counts are refused; a zero count passes through.
bool Ynunbss::_alloccv_noinit(int nu_, int nv_) {
    if (nu_ < 0 || nv_ < 0) {
        emptyshape();
        return false;
    }
    // Borrowed storage also counts as changed when the grid's counts change.
    const bool recounted = cvcapacity < 0 && (nu_ != nu() || nv_ != nv());
    // growcvs must stand first: with recounted on the left, || would skip the sizing just when the
    // shape changes. Going from 4 x 6 to 6 x 4 in borrowed storage keeps 24 CVs but still reports
    // a change.
    return ynurbs_internal::growcvs(cvs, cvcapacity, nu_ * nv_, 0, false) || recounted;
}

bool Ynunbss::_alloccv(int nu_, int nv_) {
    if (nu_ < 0 || nv_ < 0) return _alloccv_noinit(nu_, nv_);
    const bool recounted = cvcapacity < 0 && (nu_ != nu() || nv_ != nv());
    // Passes the old CV count as well, which is right only as long as the knots still describe the
    // old shape.
    return ynurbs_internal::growcvs(cvs, cvcapacity, nu_ * nv_, nu() * nv(), true) || recounted;
}

bool Ynunbss::_buildcv(const V3* c, int count, int held) {
    return ynurbs_internal::copycvs(cvs, c, count, held);
}

void Ynunbss::_zapcv() {
    yvalues_internal::ystorage_release(cvs, cvcapacity);
}

void Ynunbss::zap() {
    _zapcv();
    uknotseq.zap();
    vknotseq.zap();
    tvs = dvs = 0;
}

bool Ynunbss::reshape(int nu_, int nv_, int du_, int dv_, bool zerofill) {
    if (!Yknotseq::validshape(nu_, du_) || !Yknotseq::validshape(nv_, dv_)) {
        // Emptying counts as a change only if there was a usable surface before, so repeated calls
        // with a bad shape report false.
        const bool was = valid();
        emptyshape();
        return was;
    }
    // The CV step runs before the knot steps, since those overwrite the counts it compares with.
    const bool cvchanged = zerofill ? _alloccv(nu_, nv_) : _alloccv_noinit(nu_, nv_);
    const bool uchanged = zerofill ? uknotseq.alloc(nu_, du_) : uknotseq.alloc_noinit(nu_, du_);
    const bool vchanged = zerofill ? vknotseq.alloc(nv_, dv_) : vknotseq.alloc_noinit(nv_, dv_);
    // A stamp of 0 is replaced even when nothing changed: after prealloc or emptyshape the storage
    // may already fit, yet the surface needs a stamp again.
    if (uchanged || vchanged || tvs == 0) tvs = Ynubs_tvs::next();
    if (cvchanged || dvs == 0) dvs = Ynubs_dvs::next();
    return uchanged || vchanged || cvchanged;
}

bool Ynunbss::alloc_noinit(int nu_, int nv_, int du_, int dv_) {
    return reshape(nu_, nv_, du_, dv_, false);
}

bool Ynunbss::alloc(int nu_, int nv_, int du_, int dv_) {
    return reshape(nu_, nv_, du_, dv_, true);
}

bool Ynunbss::prealloc(int nu_, int nv_, int du_, int dv_) {
    // Allocates for real and then drops the shape; emptyshape leaves the arrays attached, so the
    // reserved room survives.
    const bool changed = alloc_noinit(nu_, nv_, du_, dv_);
    emptyshape();
    return changed;
}

bool Ynunbss::build(const V3* c, const double* ku, const double* kv, int nu_, int nv_, int du_, int dv_) {
    if (!Yknotseq::validshape(nu_, du_) || !Yknotseq::validshape(nv_, dv_)) {
        const bool was = valid();
        emptyshape();
        return was;
    }
    // Pointer and count are noted before anything is resized: afterwards nu() * nv() would be the
    // new size, and it could no longer be told whether the array had moved.
    const V3* before = cvs;
    const int held = valid() ? nu() * nv() : 0;
    bool cvchanged = _alloccv_noinit(nu_, nv_);
    const bool uchanged = uknotseq.build(ku, nu_, du_);
    const bool kchanged = vknotseq.build(kv, nv_, dv_) || uchanged;
    // A null c sets shape and knots and leaves the CV values alone; passing the surface's own
    // array needs no copy.
    if (c != nullptr && c != cvs) {
        // A moved array holds nothing worth comparing, so the CVs are copied outright and counted
        // as changed. In an array that stayed put, _buildcv gets the old count and reports whether
        // values differ.
        if (cvs != before) {
            std::copy(c, c + nu_ * nv_, cvs);
            cvchanged = true;
        } else {
            cvchanged = _buildcv(c, nu_ * nv_, held) || cvchanged;
        }
    }
    if (kchanged || tvs == 0) tvs = Ynubs_tvs::next();
    if (cvchanged || dvs == 0) dvs = Ynubs_dvs::next();
    return kchanged || cvchanged;
}

Ynunbss& Ynunbss::operator()(const Yknotseq& ku, const Yknotseq& kv) {
    if (!Yknotseq::validshape(ku.ncv, ku.degree) || !Yknotseq::validshape(kv.ncv, kv.degree)) {
        emptyshape();
        return *this;
    }
    // Sized from the incoming sequences before they are copied, so the old counts are still there
    // to be read.
    const bool cvchanged = _alloccv(ku.ncv, kv.ncv);
    const bool uchanged = uknotseq.build(ku.knots, ku.ncv, ku.degree);
    const bool kchanged = vknotseq.build(kv.knots, kv.ncv, kv.degree) || uchanged;
    if (kchanged || tvs == 0) tvs = Ynubs_tvs::next();
    if (cvchanged || dvs == 0) dvs = Ynubs_dvs::next();
    return *this;
}

void Ynunbss::adopt(V3* c, double* ku, double* kv, int nu_, int nv_, int du_, int dv_) {
    // Owned storage has to be released before the pointers are cleared, or it would leak.
    zap();
    cvs = nullptr;
    cvcapacity = 0;
    if (c == nullptr || ku == nullptr || kv == nullptr || !Yknotseq::validshape(nu_, du_) ||
        !Yknotseq::validshape(nv_, dv_)) {
        uknotseq.adopt(nullptr, 0, 0);
        vknotseq.adopt(nullptr, 0, 0);
        return;
    }
    cvs = c;
    // The minus sign marks the array as borrowed and its size is the room available: a 4 x 5 grid
    // gives -20.
    cvcapacity = -(nu_ * nv_);
    uknotseq.adopt(ku, nu_, du_);
    vknotseq.adopt(kv, nv_, dv_);
    newstamps();
}

// Leaves the surface empty with zero stamps; the block only serves shapes set later, so it must
// outlive this surface or a call to useheap.
void Ynunbss::usealloca(alloca_t& a) {
    zap();
    cvs = nullptr;
    cvcapacity = 0;
    Yknotseq::alloca_t none{nullptr, 0, 0};
    if (a.block == nullptr || a.ncv <= 0 || a.nuknots <= 0 || a.nvknots <= 0) {
        uknotseq.usealloca(none);
        vknotseq.usealloca(none);
        return;
    }
    cvs = reinterpret_cast<V3*>(a.block);
    cvcapacity = -a.ncv;
    // Offsets count in doubles, three per CV. With 256 CVs and 32 knots each way, the u knots
    // start at 768 and the v knots at 800, for 832 doubles in total.
    Yknotseq::alloca_t ua{a.block + 3 * a.ncv, static_cast<std::int32_t>(8 * a.nuknots), a.nuknots};
    Yknotseq::alloca_t va{a.block + 3 * a.ncv + a.nuknots, static_cast<std::int32_t>(8 * a.nvknots),
                          a.nvknots};
    uknotseq.usealloca(ua);
    vknotseq.usealloca(va);
}

void Ynunbss::useheap() {
    yvalues_internal::ystorage_own(cvs, cvcapacity, nu() * nv());
    uknotseq.useheap();
    vknotseq.useheap();
}

void Ynunbss::replant(Ynunbss& o) {
    if (this == &o) return;
    yvalues_internal::ystorage_take(cvs, cvcapacity, o.cvs, o.cvcapacity);
    uknotseq.replant(o.uknotseq);
    vknotseq.replant(o.vknotseq);
    tvs = o.tvs;
    dvs = o.dvs;
    // The source gave its contents away, so it must not keep a stamp that still claims them.
    o.tvs = o.dvs = 0;
}

void Ynunbss::swap(Ynunbss& o) {
    if (this == &o) return;
    std::swap(cvs, o.cvs);
    std::swap(cvcapacity, o.cvcapacity);
    uknotseq.swap(o.uknotseq);
    vknotseq.swap(o.vknotseq);
    std::swap(tvs, o.tvs);
    std::swap(dvs, o.dvs);
}

void Ynunbss::takeknots(Yknotseq& ku, Yknotseq& kv, bool exchange) {
    // The taken sequences fix the shape, so the CVs are sized for their counts.
    const bool cvchanged = _alloccv(ku.ncv, kv.ncv);
    if (exchange) {
        uknotseq.swap(ku);
        vknotseq.swap(kv);
    } else {
        uknotseq.replant(ku);
        vknotseq.replant(kv);
    }
    // The incoming knots are not compared with the old ones, so the topology stamp is renewed on
    // each call.
    tvs = Ynubs_tvs::next();
    if (cvchanged || dvs == 0) dvs = Ynubs_dvs::next();
}

void Ynunbss::replant(Yknotseq& ku, Yknotseq& kv) {
    takeknots(ku, kv, false);
}

void Ynunbss::swap(Yknotseq& ku, Yknotseq& kv) {
    takeknots(ku, kv, true);
}

// ---------------------------------------------------------------------------------------------
// Geometry

Ynunbss& Ynunbss::operator*=(const Yhmat3<double>& m) {
    for (int i = 0; i < nu() * nv(); ++i) cvs[i] *= m;
    return *this;
}

namespace {

// Point and derivatives of a surface from the bases of its two directions.
struct SurfaceSum {
    V3 P, Pu, Pv, Puu, Puv, Pvv;
    // Sums each row over v first, then combines the rows over u, so one pass over the CVs gives
    // the point and the derivatives. The order must not exceed the one both bases were built with;
    // the checks below keep unfilled n1 and n2 from being read.
    SurfaceSum(const Ynunbss& s, const DirBasis& bu, const DirBasis& bv, int order) {
        const V3 zero(0.0, 0.0, 0.0);
        P = Pu = Pv = Puu = Puv = Pvv = zero;
        for (int a = 0; a < bu.terms; ++a) {
            V3 r0 = zero, r1 = zero, r2 = zero;
            const int i = bu.s + 1 - a;
            for (int b = 0; b < bv.terms; ++b) {
                const V3& cv = s.CV(i, bv.s + 1 - b);
                r0 += bv.n[b] * cv;
                if (order > 0) r1 += bv.n1[b] * cv;
                if (order > 1) r2 += bv.n2[b] * cv;
            }
            P += bu.n[a] * r0;
            if (order > 0) {
                Pu += bu.n1[a] * r0;
                Pv += bu.n[a] * r1;
            }
            if (order > 1) {
                Puu += bu.n2[a] * r0;
                Puv += bu.n1[a] * r1;
                Pvv += bu.n[a] * r2;
            }
        }
    }
};

}  // namespace

void Ynunbss::calcpoint(V3& P, double u, double v) const {
    const DirBasis bu(uknotseq, u, 0), bv(vknotseq, v, 0);
    P = SurfaceSum(*this, bu, bv, 0).P;
}

void Ynunbss::calcpoint(V3& P, V3& Pu, V3& Pv, double& hu, double& hv, double u, double v) const {
    const DirBasis bu(uknotseq, u, 1), bv(vknotseq, v, 1);
    const SurfaceSum r(*this, bu, bv, 1);
    P = r.P;
    Pu = r.Pu;
    Pv = r.Pv;
    // The length of the knot span that holds u, or 0 when the direction has a single CV, so test
    // it before dividing.
    hu = bu.h;
    hv = bv.h;
}

void Ynunbss::calcpoint(V3& P, V3& Pu, V3& Pv, V3& Puu, V3& Puv, V3& Pvv, double& hu, double& hv, double u,
                        double v) const {
    const DirBasis bu(uknotseq, u, 2), bv(vknotseq, v, 2);
    const SurfaceSum r(*this, bu, bv, 2);
    P = r.P;
    Pu = r.Pu;
    Pv = r.Pv;
    Puu = r.Puu;
    Puv = r.Puv;
    Pvv = r.Pvv;
    hu = bu.h;
    hv = bv.h;
}

// Sets only the CVs and shape of out. Its knots are left undefined, so they must be supplied
// before out is evaluated in the other direction.
void Ynunbss::calcpoints(Ynunbss& out, const double* t, int n, PARM p) const {
    const int nu_ = nu(), nv_ = nv();
    if (p == PARM_U)
        out.alloc_noinit(n, nv_, 1, dv());
    else
        out.alloc_noinit(nu_, n, du(), 1);
    if (!out.valid()) return;
    const Yknotseq& k = knotseq(p);
    int hint = -1;
    for (int r = 0; r < n; ++r) {
        const DirBasis b(k, t[r], 0, hint);
        // Hands the span just found to the next search, which pays off when neighbouring
        // parameters lie close together.
        hint = b.s;
        if (p == PARM_U) {
            for (int j = 0; j < nv_; ++j) {
                V3 sum(0.0, 0.0, 0.0);
                for (int a = 0; a < b.terms; ++a) sum += b.n[a] * CV(b.s + 1 - a, j);
                out.CV(r, j) = sum;
            }
        } else {
            for (int i = 0; i < nu_; ++i) {
                V3 sum(0.0, 0.0, 0.0);
                for (int a = 0; a < b.terms; ++a) sum += b.n[a] * CV(i, b.s + 1 - a);
                out.CV(i, r) = sum;
            }
        }
    }
    out.tvs = tvs;
    out.dvs = dvs;
}

void Ynunbss::calcpoints(Ynunbss& out, const double* us, const double* vs, int a, int b) const {
    // Estimates the work of each order, since the first pass decides how many rows the second has
    // to handle. For 10 x 4 CVs of degree 3 both ways, with a = 2 and b = 20, v first costs 20 *
    // (30 + 6) = 720 and u first 2 * (12 + 60) = 144, so u goes first.
    const long vfirst = static_cast<long>(b) * (nu() * dv() + a * du());
    const long ufirst = static_cast<long>(a) * (nv() * du() + b * dv());
    // Declared before tmp, so it is still alive when tmp's destructor runs.
    double block[3 * 256 + 64];
    Ynunbss::alloca_t desc{block, sizeof block, 256, 32, 32};
    Ynunbss tmp(desc);
    if (vfirst < ufirst) {
        calcpoints(tmp, vs, b, PARM_V);
        // The first pass left tmp's knots undefined. The direction not yet evaluated still has
        // this surface's CV count, so its knots are borrowed here for the second pass.
        tmp.uknotseq.adopt(uknotseq.knots, nu(), du());
        tmp.calcpoints(out, us, a, PARM_U);
    } else {
        calcpoints(tmp, us, a, PARM_U);
        tmp.vknotseq.adopt(vknotseq.knots, nv(), dv());
        tmp.calcpoints(out, vs, b, PARM_V);
    }
    out.tvs = tvs;
    out.dvs = dvs;
}

void Ynunbss::isoparm(Ynunbsc& c, double t, PARM p) const {
    Ynunbsc dc;
    isoparm(c, dc, t, p);
}

void Ynunbss::isoparm(Ynunbsc& c, Ynunbsc& dc, double t, PARM p) const {
    const PARM other = p == PARM_U ? PARM_V : PARM_U;
    const Yknotseq& ko = knotseq(other);
    const int n = ko.ncv;
    // Order 1 is needed because n1 feeds dc. The sums are stored as they come; b.h is not applied
    // to them.
    const DirBasis b(knotseq(p), t, 1);
    for (Ynunbsc* curve : {&c, &dc}) {
        curve->prealloc(n, ko.degree);
        curve->knotseq = ko;
        curve->_alloccv_noinit(n);
    }
    for (int j = 0; j < n; ++j) {
        V3 s0(0.0, 0.0, 0.0), s1(0.0, 0.0, 0.0);
        for (int a = 0; a < b.terms; ++a) {
            const V3& cv = p == PARM_U ? CV(b.s + 1 - a, j) : CV(j, b.s + 1 - a);
            s0 += b.n[a] * cv;
            s1 += b.n1[a] * cv;
        }
        c.cvs[j] = s0;
        dc.cvs[j] = s1;
    }
}

void Ynunbss::reverse(PARM p) {
    const int nu_ = nu(), nv_ = nv();
    if (p == PARM_U) {
        // Swaps whole rows from both ends inwards; with 5 rows, 0 and 4 then 1 and 3 trade places
        // and row 2 stays. The knots must be reversed as well, or the CVs would no longer match
        // their spans.
        for (int i = 0; i < nu_ / 2; ++i) std::swap_ranges(&CV(i, 0), &CV(i, 0) + nv_, &CV(nu_ - 1 - i, 0));
        uknotseq.reverse();
    } else {
        for (int i = 0; i < nu_; ++i) std::reverse(&CV(i, 0), &CV(i, 0) + nv_);
        vknotseq.reverse();
    }
    newstamps();
}

// ---------------------------------------------------------------------------------------------
// Side addressing

int Ynunbss::numcvonside(int side) const {
    return (side & 1) ? nv() : nu();
}

int Ynunbss::numeponside(int side) const {
    const Yknotseq& k = (side & 1) ? vknotseq : uknotseq;
    // One more than the number of spans: 7 CVs of degree 3 have 4 spans and 5 edit points, at
    // knots 2 to 6.
    return k.ncv - k.degree + 1;
}

const V3* Ynunbss::access(long& si, long& sj, int i, int j, SIDE side) const {
    // The strides are the steps frameindex takes for one more i or j. On SIDE_UMAX, i moves one CV
    // along the row and j moves back a whole row of nv CVs. An unknown side gives zero strides and
    // the first CV.
    const long row = nv() * kCvBytes;
    switch (side) {
        case SIDE_VMIN:
            si = row;
            sj = kCvBytes;
            break;
        case SIDE_UMAX:
            si = kCvBytes;
            sj = -row;
            break;
        case SIDE_VMAX:
            si = -row;
            sj = -kCvBytes;
            break;
        case SIDE_UMIN:
            si = -kCvBytes;
            sj = row;
            break;
        default:
            si = sj = 0;
            return cvs;
    }
    return cvs + frameindex(nu(), nv(), i, j, side);
}

V3* Ynunbss::access(long& si, long& sj, int i, int j, SIDE side) {
    // Shares the read-only version's work; the cast only restores write access that this non-const
    // overload already has.
    return const_cast<V3*>(static_cast<const Ynunbss*>(this)->access(si, sj, i, j, side));
}

const double* Ynunbss::accessknots(long& s, int i, SIDE side) const {
    // Edit points run from knot degree - 1 to knot ncv - 1, so backward sides start at the upper
    // end with a negative stride. The values read are the stored ones, not negated as in an
    // extracted backward sequence.
    switch (side & 3) {
        case 1:
            s = kKnotBytes;
            return vknotseq.knots + dv() - 1 + i;
        case 2:
            s = -kKnotBytes;
            return uknotseq.knots + nu() - 1 - i;
        case 3:
            s = -kKnotBytes;
            return vknotseq.knots + nv() - 1 - i;
        default:
            s = kKnotBytes;
            return uknotseq.knots + du() - 1 + i;
    }
}

// Each local index moves just one of the two pointers, so its stride in the other direction is 0:
// on the u sides i walks v and j walks u, on the v sides the reverse.
void Ynunbss::accessknots(const double*& ku, const double*& kv, long& sui, long& svi, long& suj, long& svj,
                          int i, int j, SIDE side) const {
    const double* u = uknotseq.knots;
    const double* v = vknotseq.knots;
    switch (side) {
        case SIDE_UMAX:
            ku = u + nu() - 1 - j;
            kv = v + dv() - 1 + i;
            sui = 0;
            svi = kKnotBytes;
            suj = -kKnotBytes;
            svj = 0;
            break;
        case SIDE_VMAX:
            ku = u + nu() - 1 - i;
            kv = v + nv() - 1 - j;
            sui = -kKnotBytes;
            svi = 0;
            suj = 0;
            svj = -kKnotBytes;
            break;
        case SIDE_UMIN:
            ku = u + du() - 1 + j;
            kv = v + nv() - 1 - i;
            sui = 0;
            svi = -kKnotBytes;
            suj = kKnotBytes;
            svj = 0;
            break;
        default:
            ku = u + du() - 1 + i;
            kv = v + dv() - 1 + j;
            sui = kKnotBytes;
            svi = 0;
            suj = 0;
            svj = kKnotBytes;
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Extraction and injection

namespace {

// The direction that i runs along in a side's frame, and whether it runs backwards; the same for j.
bool ialongv(int side) {
    return (side & 1) != 0;
}
bool ibackwards(int side) {
    return (side & 2) != 0;
}
bool jbackwards(int side) {
    // Inwards from the UMAX and VMAX sides means towards smaller parameters.
    return side == 1 || side == 2;
}

}  // namespace

void Ynunbss::extract(Yknotseq& k, int s0, int s1, SIDE side, bool rev) const {
    extractdir(k, ialongv(side) ? vknotseq : uknotseq, s0, s1, ibackwards(side), rev);
}

void Ynunbss::extract(Yknotseq& k, SIDE side, bool rev) const {
    const Yknotseq& src = ialongv(side) ? vknotseq : uknotseq;
    extract(k, 0, src.ncv - src.degree, side, rev);
}

void Ynunbss::extract(Ynunbsc& c, int s0, int s1, int j, SIDE side, bool rev) const {
    extract(c.knotseq, s0, s1, side, rev);
    // The count comes from the knots just extracted: m spans of degree d need m + d CVs, so 2
    // spans of a cubic take 5, starting at local index s0. An empty result ends here.
    const int count = c.ncv();
    if (count == 0) return;
    c._alloccv_noinit(count);
    for (int k = 0; k < count; ++k)
        c.cvs[rev ? count - 1 - k : k] = cvs[frameindex(nu(), nv(), s0 + k, j, side)];
}

void Ynunbss::extract(Ynunbsc& c, int j, SIDE side, bool rev) const {
    const Yknotseq& src = ialongv(side) ? vknotseq : uknotseq;
    extract(c, 0, src.ncv - src.degree, j, side, rev);
}

void Ynunbss::extract(Yknotseq& ki, Yknotseq& kj, int i0, int i1, int j0, int j1, SIDE side) const {
    extractdir(ki, ialongv(side) ? vknotseq : uknotseq, i0, i1, ibackwards(side), false);
    extractdir(kj, ialongv(side) ? uknotseq : vknotseq, j0, j1, jbackwards(side), false);
}

// The frame's i becomes u in out and j becomes v, so on odd sides the two directions trade places.
// out must be a different surface, because its knots are rewritten before this surface's counts
// are used.
void Ynunbss::extract(Ynunbss& out, int i0, int i1, int j0, int j1, SIDE side) const {
    extract(out.uknotseq, out.vknotseq, i0, i1, j0, j1, side);
    const int ni = out.nu(), nj = out.nv();
    out._alloccv_noinit(ni, nj);
    for (int a = 0; a < ni; ++a)
        for (int b = 0; b < nj; ++b) out.CV(a, b) = cvs[frameindex(nu(), nv(), i0 + a, j0 + b, side)];
    // The stamps name the source's version, not the range: two different cuts of the same surface
    // carry equal stamps.
    out.tvs = tvs;
    out.dvs = dvs;
}

// The reverse of the sub-surface extract: the same i0, j0 and side put the CVs back where they
// came from. Only CVs are written, so only dvs is renewed. The caller must keep the block inside
// the grid, for instance i0 + g.nu() within numcvonside(side).
void Ynunbss::inject(const Ynunbss& g, int i0, int j0, SIDE side) {
    for (int a = 0; a < g.nu(); ++a)
        for (int b = 0; b < g.nv(); ++b) cvs[frameindex(nu(), nv(), i0 + a, j0 + b, side)] = g.CV(a, b);
    dvs = Ynubs_dvs::next();
}

void Ynunbss::inject(const Ynunbsc& c, int i0, int j, SIDE side, bool rev) {
    const int n = c.ncv();
    for (int k = 0; k < n; ++k) cvs[frameindex(nu(), nv(), i0 + k, j, side)] = c.cvs[rev ? n - 1 - k : k];
    dvs = Ynubs_dvs::next();
}

void Ynunbss::inject(const Ynunbsc& c, int j, SIDE side, bool rev) {
    inject(c, 0, j, side, rev);
    dvs = Ynubs_dvs::next();
}
