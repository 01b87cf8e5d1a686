#include "nurbs/Yknotseq.h"

#include <orvo/detail/Ystorage.h>

#include <algorithm>
#include <cmath>

#include "nurbs/detail/YnurbsScratch.h"

using ynurbs_internal::Scratch;
using ynurbs_internal::spanratio;

namespace {

// Last index s in [lo, hi] with k[s] <= x (lo when there is none), by bisection.
int bisectbreak(const double* k, int lo, int hi, double x) {
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        while (x < k[mid]) {
            if (lo >= mid) return lo;
            hi = mid;
            mid = (lo + mid) / 2;
        }
        if (x >= k[mid + 1])
            lo = mid + 1;
        else
            return mid;
    }
    return lo;
}

}  // namespace

Yknotseq& Yknotseq::operator=(const Yknotseq& o) {
    if (this != &o) build(o.knots, o.ncv, o.degree);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Storage

void Yknotseq::zap() {
    yvalues_internal::ystorage_release(knots, capacity);
    ncv = degree = 0;
}

bool Yknotseq::alloc_noinit(int n, int d) {
    if (!validshape(n, d)) {
        const bool was = ncv > 0 || degree > 0;
        ncv = degree = 0;
        return was;
    }
    bool changed = n != ncv || d != degree;
    const int need = n + d - 1;
    if (yvalues_internal::ystorage_grow(knots, capacity, need, 0, need)) changed = true;
    ncv = n;
    degree = d;
    return changed;
}

bool Yknotseq::prealloc(int n, int d) {
    const bool changed = alloc_noinit(n, d);
    ncv = degree = 0;
    return changed;
}

bool Yknotseq::alloc(int n, int d) {
    const int oldcount = numknots();
    const double* oldknots = knots;
    const bool changed = alloc_noinit(n, d);
    if (ncv == 0) return changed;
    const int from = knots == oldknots ? std::min(oldcount, numknots()) : 0;
    std::fill(knots + from, knots + numknots(), 0.0);
    return changed;
}

bool Yknotseq::build(const double* k, int n, int d) {
    bool changed = alloc_noinit(n, d);
    if (ncv == 0 || k == nullptr || k == knots) return changed;
    const int count = numknots();
    int i = 0;
    if (!changed)
        while (i < count && knots[i] == k[i]) ++i;
    if (i < count) {
        std::copy(k + i, k + count, knots + i);
        changed = true;
    }
    return changed;
}

int Yknotseq::adopt(double* k, int n, int d) {
    zap();
    knots = nullptr;
    capacity = 0;
    if (k == nullptr || !validshape(n, d)) return 0;
    knots = k;
    capacity = -(n + d - 1);
    ncv = n;
    degree = d;
    return capacity;
}

void Yknotseq::usealloca(alloca_t& a) {
    zap();
    knots = nullptr;
    capacity = 0;
    if (a.block == nullptr || a.count <= 0) return;
    knots = a.block;
    capacity = -a.count;
}

int Yknotseq::useheap() {
    if (capacity >= 0) return capacity;
    yvalues_internal::ystorage_own(knots, capacity, ncv > 0 ? numknots() : 0);
    if (ncv == 0) degree = 0;
    return ncv > 0 ? 1 : 0;
}

void Yknotseq::replant(Yknotseq& o) {
    if (this == &o) return;
    yvalues_internal::ystorage_take(knots, capacity, o.knots, o.capacity);
    ncv = o.ncv;
    degree = o.degree;
    o.ncv = o.degree = 0;
}

void Yknotseq::swap(Yknotseq& o) {
    if (this == &o) return;
    std::swap(knots, o.knots);
    std::swap(capacity, o.capacity);
    std::swap(ncv, o.ncv);
    std::swap(degree, o.degree);
}

// ---------------------------------------------------------------------------------------------
// Filling

void Yknotseq::filluniform(double a, double b) {
    const int spans = ncv - degree;
    for (int i = 0; i < degree; ++i) knots[i] = a;
    for (int i = 1; i < spans; ++i) knots[degree - 1 + i] = a + i * ((b - a) / spans);
    for (int i = ncv - 1; i <= ncv + degree - 2; ++i) knots[i] = b;
}

bool Yknotseq::builduniform(double a, double b, int n, int d) {
    const bool changed = alloc_noinit(n, d);
    if (ncv > 0) filluniform(a, b);
    return changed;
}

bool Yknotseq::copydomain(const Yknotseq& o, int d) {
    const int od = o.degree, spans = o.ncv - o.degree;
    const double s = o.knots[od - 1], e = o.knots[o.ncv - 1];
    const bool changed = alloc_noinit(d + spans, d);
    if (ncv == 0) return changed;
    for (int i = 0; i < d - 1; ++i) knots[i] = s;
    for (int i = 0; i <= spans; ++i) knots[d - 1 + i] = o.knots[od - 1 + i];
    for (int i = 0; i < d - 1; ++i) knots[ncv + i] = e;
    return changed;
}

// ---------------------------------------------------------------------------------------------
// Span search and knot queries

int Yknotseq::findbreak(double x) const {
    return bisectbreak(knots, degree - 1, ncv - 2, x);
}

int Yknotseq::findbreak(double x, int hint) const {
    if (hint < degree - 1 || hint > ncv - 2) return findbreak(x);
    if (x >= knots[hint]) {
        while (hint + 1 <= ncv - 2 && x >= knots[hint + 1]) ++hint;
    } else {
        while (hint > degree - 1 && x < knots[hint]) --hint;
    }
    return hint;
}

namespace {

// Copies of k[s] counted downwards from s.
int multbelow(const double* k, int s) {
    int m = 1;
    for (int i = s; i > 0 && k[i - 1] == k[s]; --i) ++m;
    return m;
}

}  // namespace

int Yknotseq::findbreakmult(double x, int* mult) const {
    const int s = findbreak(x);
    if (mult) *mult = multbelow(knots, s);
    return s;
}

int Yknotseq::findbreakmult(double x, int hint, int* mult) const {
    const int s = findbreak(x, hint);
    if (mult) *mult = multbelow(knots, s);
    return s;
}

int Yknotseq::findbreakext(double x) const {
    const int last = ncv + degree - 2;
    if (x >= knots[last]) return last;
    return bisectbreak(knots, 0, last - 1, x);
}

int Yknotseq::findbreakext(double x, int hint) const {
    const int last = ncv + degree - 2;
    if (hint < 0 || hint > last) return findbreakext(x);
    if (x >= knots[hint]) {
        while (hint + 1 <= last && x >= knots[hint + 1]) ++hint;
    } else {
        while (hint > 0 && x < knots[hint]) --hint;
    }
    return hint;
}

int Yknotseq::multiplicity(int i, int* last) const {
    const int nk = numknots();
    int m = 1;
    for (int j = i; j > 0 && knots[j - 1] == knots[i]; --j) ++m;
    int l = i;
    while (l + 1 < nk && knots[l + 1] == knots[i]) {
        ++l;
        ++m;
    }
    if (last) *last = l;
    return m;
}

int Yknotseq::findstartep(double x) const {
    const int i = bisectbreak(knots, 0, ncv + degree - 2, x);
    return std::max(0, std::min(i - (degree - 1), ncv - degree - 1));
}

int Yknotseq::findendep(double x) const {
    // Index of the first knot >= x; the knot before it is the last below x.
    const int pos = static_cast<int>(std::lower_bound(knots, knots + numknots(), x) - knots);
    return std::max(1, std::min(pos - degree + 1, ncv - degree));
}

double Yknotseq::greville(int i) const {
    double sum = 0.0;
    for (int j = 0; j < degree; ++j) sum += knots[i + j];
    return sum / degree;
}

void Yknotseq::spanfraction(double x, int lo, int hi, int& span, double& f) const {
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (knots[mid] > x)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (knots[lo] >= x) --lo;
    f = spanratio(x - knots[lo], knots[lo + 1] - knots[lo]);
    span = lo;
}

double Yknotseq::mapspan(const Yknotseq& src, int e, double f) const {
    const int tspans = ncv - degree, sspans = src.ncv - src.degree;
    if (tspans == sspans) return (1.0 - f) * knots[degree - 1 + e] + f * knots[degree + e];
    const double h = (e + f) * tspans / sspans;
    int i = static_cast<int>(h);
    double g = h - i;
    if (i >= tspans) {
        i = tspans - 1;
        g = 1.0;
    }
    return (1.0 - g) * knots[degree - 1 + i] + g * knots[degree + i];
}

double Yknotseq::findknotfrac(double x, double a, double b) const {
    if (x <= start()) return a;
    if (x >= end()) return b;
    int lo;
    double f;
    spanfraction(x, degree - 1, ncv - 1, lo, f);
    const double F = (lo - (degree - 1) + f) / (ncv - degree);
    return (1.0 - F) * a + F * b;
}

double Yknotseq::findcorresponding(const Yknotseq& o, double x) const {
    if (x <= o.start()) return start();
    if (x >= o.end()) return end();
    int lo;
    double f;
    o.spanfraction(x, o.degree - 1, o.ncv - 1, lo, f);
    return mapspan(o, lo - (o.degree - 1), f);
}

double Yknotseq::findcorresponding(const Yknotseq& o, double x, int* hint) const {
    if (x <= o.start()) return start();
    if (x >= o.end()) return end();
    const double* k = o.knots;
    int lo = o.degree - 1, hi = o.ncv - 1;
    const int h = hint ? *hint : -1;
    if (h >= lo && h <= hi) {
        if (x > k[h]) {
            // Gallop upwards from the hint until a knot lies above x.
            lo = h + 1;
            if (lo >= hi) {
                lo = h;
            } else if (x < k[h + 1]) {
                lo = h;
                hi = h + 1;
            } else {
                for (int step = 2;; step *= 2) {
                    const int p = h + 1 + step;
                    if (p >= hi) break;
                    if (k[p] > x) {
                        hi = p;
                        break;
                    }
                    lo = p;
                }
            }
        } else {
            hi = h - 1;
            if (hi <= lo) {
                hi = h;
            } else if (x > k[h - 1]) {
                lo = h - 1;
                hi = h;
            } else {
                for (int step = 2;; step *= 2) {
                    const int p = h - 1 - step;
                    if (p <= lo) break;
                    if (k[p] < x) {
                        lo = p;
                        break;
                    }
                    hi = p;
                }
            }
        }
    }
    double f;
    o.spanfraction(x, lo, hi, lo, f);
    if (hint) *hint = lo;
    return mapspan(o, lo - (o.degree - 1), f);
}

// ---------------------------------------------------------------------------------------------
// Basis functions

// Raises row (basis of degree j - 1 on span s) to degree j by the Cox-de Boor recurrence.
void Yknotseq::levelstep(double* row, double x, int s, int j) const {
    row[j] = 0.0;
    for (int r = j - 1; r >= 0; --r) {
        const double old = row[r];
        const double lower = knots[s - r], upper = knots[s + j - r];
        const double a = spanratio(x - lower, upper - lower) * old;
        row[r] = a;
        row[r + 1] += old - a;
    }
}

// Turns row (derivatives of degree q - 1) into the derivatives of degree q, per unit of the
// span-normalised parameter.
void Yknotseq::derivstep(double* row, int s, int q) const {
    const double h = knots[s + 1] - knots[s];
    double prev = 0.0, sum = 0.0;
    for (int e = 0; e < q; ++e) {
        const double c = spanratio(row[e] * h * q, knots[s + q - e] - knots[s - e]);
        row[e] = c - prev;
        prev = c;
        sum += row[e];
    }
    row[q] = -sum;
}

void Yknotseq::basisofdegree(double* row, double x, int s, int q) const {
    row[0] = 1.0;
    for (int j = 1; j <= q; ++j) levelstep(row, x, s, j);
    double sum = 0.0;
    for (int i = 0; i < q; ++i) sum += row[i];
    row[q] = 1.0 - sum;
}

void Yknotseq::calcbasis(double* out, double x, int s) const {
    basisofdegree(out, x, s, degree);
}

void Yknotseq::calcderivd(double* out, double x, int s, int order) const {
    if (order < 1) return calcbasis(out, x, s);
    if (order > degree) {
        std::fill(out, out + degree + 1, 0.0);
        return;
    }
    basisofdegree(out, x, s, degree - order);
    for (int q = degree - order + 1; q <= degree; ++q) derivstep(out, s, q);
}

namespace {

void fixlast(double* row, int d, double total) {
    double sum = 0.0;
    for (int i = 0; i < d; ++i) sum += row[i];
    row[d] = total - sum;
}

}  // namespace

void Yknotseq::calcbasisderiv(double* n, double* d1, double x, int s) const {
    const int p = degree;
    n[0] = 1.0;
    for (int j = 1; j < p; ++j) levelstep(n, x, s, j);
    std::copy(n, n + p, d1);
    derivstep(d1, s, p);
    levelstep(n, x, s, p);
    fixlast(n, p, 1.0);
}

void Yknotseq::calcbasisderiv2(double* n, double* d1, double* d2, double x, int s) const {
    const int p = degree;
    if (p < 2) {
        calcbasisderiv(n, d1, x, s);
        std::fill(d2, d2 + p + 1, 0.0);
        return;
    }
    n[0] = 1.0;
    for (int j = 1; j < p - 1; ++j) levelstep(n, x, s, j);
    std::copy(n, n + p - 1, d2);
    derivstep(d2, s, p - 1);
    levelstep(n, x, s, p - 1);
    std::copy(n, n + p, d1);
    derivstep(d1, s, p);
    derivstep(d2, s, p);
    levelstep(n, x, s, p);
    fixlast(n, p, 1.0);
}

void Yknotseq::extract(Yknotseq& dst, int first, int last, bool flip) const {
    const int n = last - first + degree;
    dst.alloc_noinit(n, degree);
    if (dst.ncv == 0) return;
    const int count = dst.numknots();
    const double* src = knots + first;
    if (!flip) {
        std::copy(src, src + count, dst.knots);
    } else {
        for (int i = 0; i < count; ++i) dst.knots[i] = -src[count - 1 - i];
    }
}

// ---------------------------------------------------------------------------------------------
// Editing

void Yknotseq::reverse() {
    const int count = numknots();
    std::reverse(knots, knots + count);
    for (int i = 0; i < count; ++i) knots[i] = -knots[i];
}

void Yknotseq::remmultdknot() {
    int w = degree - 1;
    for (int i = degree - 1; i <= ncv - 2; ++i)
        if (knots[i] != knots[i + 1]) knots[w++] = knots[i];
    for (int i = 0; i < degree; ++i) knots[w + i] = knots[ncv - 1 + i];
    ncv = w + 1;
}

namespace {

// Knot k of the domain [s, e] mapped linearly onto [a, b]; an empty domain is only moved.
struct LinearMap {
    double scale = 1.0, offset = 0.0;
    LinearMap(double s, double e, double a, double b) {
        if (e != s) {
            scale = (b - a) / (e - s);
            offset = a - s * scale;
        } else {
            offset = a - s;
        }
    }
    double operator()(double k) const { return k * scale + offset; }
};

}  // namespace

void Yknotseq::rescale(double a, double b) {
    const LinearMap map(start(), end(), a, b);
    for (int i = 0; i < numknots(); ++i) knots[i] = map(knots[i]);
}

void Yknotseq::rescalerint(double a, double b) {
    const LinearMap map(start(), end(), a, b);
    for (int i = 0; i < numknots(); ++i) knots[i] = std::nearbyint(map(knots[i]));
}

void Yknotseq::autorescalerint(Yknotseq& k1, Yknotseq& k2) {
    const int spans = std::max(k1.numspans(), k2.numspans());
    const double top = static_cast<double>(spans) * static_cast<double>(LCM);
    k1.rescalerint(0.0, top);
    k2.rescalerint(0.0, top);
}

void Yknotseq::merge(const Yknotseq& k1, const Yknotseq& k2, bool either) {
    const int d = k1.degree;
    const double* a = k1.knots + d;
    const double* b = k2.knots + k2.degree;
    const int na = std::max(0, k1.ncv - 1 - d), nb = std::max(0, k2.ncv - 1 - k2.degree);
    Scratch<double, 256> tmp(static_cast<size_t>(2 * d + na + nb));
    int w = 0;
    for (int i = 0; i < d; ++i) tmp[w++] = k1.knots[i];
    int i = 0, j = 0;
    while (i < na && j < nb) {
        if (a[i] == b[j]) {
            tmp[w++] = a[i];
            ++i;
            ++j;
        } else if (a[i] < b[j]) {
            if (either) tmp[w++] = a[i];
            ++i;
        } else {
            if (either) tmp[w++] = b[j];
            ++j;
        }
    }
    if (either) {
        while (i < na) tmp[w++] = a[i++];
        while (j < nb) tmp[w++] = b[j++];
    }
    for (int e = 0; e < d; ++e) tmp[w++] = k1.knots[k1.ncv - 1 + e];
    const int reserve = either ? k1.ncv + k2.ncv : std::min(k1.ncv, k2.ncv);
    const int n = w - d + 1;
    if (this != &k1 && this != &k2) prealloc(std::max(reserve, n), d);
    build(tmp.data(), n, d);
}

void Yknotseq::buildcommon(const Yknotseq& k1, const Yknotseq& k2) {
    merge(k1, k2, false);
}

void Yknotseq::buildeither(const Yknotseq& k1, const Yknotseq& k2) {
    merge(k1, k2, true);
}

void Yknotseq::commonrescalerint(Yknotseq& k1, Yknotseq& k2) {
    autorescalerint(k1, k2);
    buildcommon(k1, k2);
}

void Yknotseq::eitherrescalerint(Yknotseq& k1, Yknotseq& k2) {
    autorescalerint(k1, k2);
    buildeither(k1, k2);
}

int Yknotseq::findextra(double* out, const Yknotseq& k1, const Yknotseq& k2) {
    const double* a = k1.knots + k1.degree;
    const double* b = k2.knots + k2.degree;
    const int na = std::max(0, k1.ncv - 1 - k1.degree), nb = std::max(0, k2.ncv - 1 - k2.degree);
    int w = 0, i = 0, j = 0;
    while (i < na && j < nb) {
        if (a[i] < b[j]) {
            out[w++] = a[i++];
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    while (i < na) out[w++] = a[i++];
    return w;
}

int Yknotseq::extraforbezier(double* out, const Yknotseq& k) {
    const int d = k.degree;
    int w = 0;
    for (int i = d; i <= k.ncv - 2;) {
        int m = 1;
        while (i + m <= k.ncv - 2 && k.knots[i + m] == k.knots[i]) ++m;
        for (int c = (d - m % d) % d; c > 0; --c) out[w++] = k.knots[i];
        i += m;
    }
    return w;
}
