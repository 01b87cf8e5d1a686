/*
 * Builds small non-uniform curves and compares their evaluation, storage, sampling, extraction,
 * knot editing, clamping and knot-vector union with independent answers or with values worked out
 * by hand. The shared cases go from curveCases through makeCurve into Ynunbsc objects, and cvsOf,
 * knotsOf and sample turn those back into vectors for maxDiff or plain equality. Two tests send
 * the same data to a Python script assembled by tckScript and read scipy's numbers back as one
 * flat array. Many results are compared exactly, so a change that only reorders arithmetic can
 * fail here; the others have small tolerances.
 */
#include <gtest/gtest.h>
#include <nurbs/Ynunbsc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "NurbsTestUtil.h"

namespace {

using nurbstest::flatten;
using nurbstest::numbers;
using nurbstest::python;
using nurbstest::V3;

// The knot list leaves out the two outermost knots of the textbook form: n CVs of degree d go with
// n + d - 1 knots, so a clamped cubic repeats its end knot three times, not four. The domain runs
// from knots[d - 1] to knots[n - 1]; for the unclamped cubic that is 0 to 6, with -3, -1.5, 7 and
// 9 outside it.
struct CurveCase {
    const char* name;
    std::vector<double> knots;
    int degree;
};

// A clamped and an unclamped cubic and a clamped quadratic, with distinct non-uniform spans.
const std::vector<CurveCase>& curveCases() {
    // Built on the first call and kept for the whole run, so the returned reference and the name
    // pointers stay valid.
    static const std::vector<CurveCase> cases = {
        {"clamped cubic", {0, 0, 0, 1, 2.5, 3, 4.5, 6, 6, 6}, 3},
        {"unclamped cubic", {-3, -1.5, 0, 1, 2.5, 3, 4.5, 6, 7, 9}, 3},
        {"clamped quadratic", {0, 0, 1, 2.5, 3, 4.5, 6, 6}, 2},
    };
    return cases;
}

// Each CV depends on its index alone, so testCVs(6) is the start of testCVs(8). The coordinates
// follow three different formulas, which makes swapped axes or shifted indices show up in the
// numbers.
std::vector<V3> testCVs(int n) {
    std::vector<V3> cv;
    for (int i = 0; i < n; ++i)
        cv.emplace_back(std::cos(0.9 * i) * (1 + i), 0.3 * i * i - 2.0, std::sin(1.7 * i));
    return cv;
}

Ynunbsc makeCurve(const CurveCase& c) {
    // Solves knots = n + degree - 1 for n: 10 knots at degree 3 give 8 CVs, 8 knots at degree 2
    // give 7.
    const int n = static_cast<int>(c.knots.size()) - c.degree + 1;
    const std::vector<V3> cv = testCVs(n);
    return Ynunbsc(cv.data(), c.knots.data(), n, c.degree);
}

// Copies the CVs out, so the vector stays usable after the curve is edited, emptied or moved.
std::vector<V3> cvsOf(const Ynunbsc& c) {
    return std::vector<V3>(c.cvs, c.cvs + c.ncv());
}
std::vector<double> knotsOf(const Ynunbsc& c) {
    return std::vector<double>(c.knots(), c.knots() + c.knotseq.numknots());
}

// Largest distance between CVs or points of equal index. A size mismatch is recorded as a failure
// but does not stop the test, so the loop is bounded by both sizes.
double maxDiff(const std::vector<V3>& a, const std::vector<V3>& b) {
    EXPECT_EQ(a.size(), b.size());
    double m = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) m = std::max(m, (a[i] - b[i]).length());
    return m;
}

// Points of the curve at n parameters across its domain.
std::vector<V3> sample(const Ynunbsc& c, int n) {
    std::vector<V3> out(n);
    for (int i = 0; i < n; ++i) {
        // n must be at least 2, because n - 1 divides. With n = 101 on a domain of 0 to 6 the step
        // is 0.06 and both ends are sampled.
        const double t = c.knotseq.start() + (c.knotseq.end() - c.knotseq.start()) * i / (n - 1);
        c.calcpoint(out[i], t);
    }
    return out;
}

// Puts a common header before the body: L[0] is the degree, L[1] the knots and L[2] the flattened
// CVs, while L[3] is left to the body. Scipy expects n + d + 1 knots, so the first and last knot
// are each doubled; the clamped cubic's 10 knots become 12 for its 8 CVs.
std::string tckScript(const std::string& body) {
    return std::string(nurbstest::pyPrelude()) +
           "d = int(L[0][0]); k = L[1]; c = L[2].reshape(-1, 3)\n"
           "t = np.concatenate(([k[0]], k, [k[-1]]))\n" +
           body;
}

}  // namespace

TEST(NurbsCurve, EvaluationMatchesScipy) {
    const std::string script = tckScript(
        "xs = L[3]; b = si.BSpline(t, c, d)\n"
        "out([np.concatenate([b(x), b(x, nu=1), b(x, nu=2)]) for x in xs])\n");
    for (const CurveCase& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        const Ynunbsc c = makeCurve(cc);
        std::vector<double> xs;
        // On the domain 0 to 6 the step is 0.2, which lands on the knots 1 and 3. The quadratic's
        // second derivative jumps there, so the match also depends on both sides evaluating the
        // same one of the two adjoining spans.
        for (int i = 0; i <= 30; ++i)
            xs.push_back(c.knotseq.start() + (c.knotseq.end() - c.knotseq.start()) * i / 30);
        const std::vector<double> ref = python(
            script, {std::to_string(cc.degree), numbers(cc.knots), numbers(flatten(cvsOf(c))), numbers(xs)});
        // Nine numbers per parameter: point, first and second derivative, three coordinates each.
        // The check is fatal because the loop below indexes ref without bounds.
        ASSERT_EQ(ref.size(), xs.size() * 9);
        std::vector<V3> pts(xs.size());
        c.calcpoints(pts.data(), xs.data(), static_cast<int>(xs.size()));
        for (size_t i = 0; i < xs.size(); ++i) {
            V3 p, d1, d2, q, e1;
            // The returned h is the length of the span holding the parameter, and d1 and d2 are
            // derivatives by the fraction of that span. Dividing by h and h * h converts them to
            // scipy's parameter derivatives; on the span from 1 to 2.5, h is 1.5 and d2 is divided
            // by 2.25.
            const double h = c.calcpoint(p, d1, d2, xs[i]);
            EXPECT_EQ(c.calcpoint(q, e1, xs[i]), h);
            const V3 want[3] = {V3(ref[9 * i], ref[9 * i + 1], ref[9 * i + 2]),
                                V3(ref[9 * i + 3], ref[9 * i + 4], ref[9 * i + 5]),
                                V3(ref[9 * i + 6], ref[9 * i + 7], ref[9 * i + 8])};
            EXPECT_LT((p - want[0]).length(), 1e-11) << xs[i];
            EXPECT_LT((pts[i] - want[0]).length(), 1e-11) << xs[i];
            EXPECT_LT((q - want[0]).length(), 1e-11) << xs[i];
            EXPECT_LT((d1 / h - want[1]).length(), 1e-10) << xs[i];
            EXPECT_LT((e1 / h - want[1]).length(), 1e-10) << xs[i];
            EXPECT_LT((d2 / (h * h) - want[2]).length(), 1e-9) << xs[i];
        }
    }
}

TEST(NurbsCurve, EndsLinesAndTransforms) {
    // A clamped curve starts and ends exactly on its end CVs.
    const Ynunbsc c = makeCurve(curveCases()[0]);
    V3 p;
    c.calcpoint(p, c.knotseq.start());
    EXPECT_EQ(p, c.cvs[0]);
    c.calcpoint(p, c.knotseq.end());
    EXPECT_EQ(p, c.cvs[c.ncv() - 1]);

    // Degree 1 through two CVs: the linear blend, no curvature.
    const V3 two[2] = {V3(1, 2, 3), V3(5, 0, -1)};
    const double k2[2] = {0.0, 2.0};
    const Ynunbsc line(two, k2, 2, 1);
    V3 d1, d2;
    // 0.5 lies a quarter of the way along the span from 0 to 2, hence weights 0.75 and 0.25 and
    // the point (2, 1.5, 2). d1 is the whole CV difference (4, -2, -4), since it is taken by the
    // span fraction.
    const double h = line.calcpoint(p, d1, d2, 0.5);
    EXPECT_EQ(h, 2.0);
    EXPECT_LT((p - (two[0] * 0.75 + two[1] * 0.25)).length(), 1e-15);
    EXPECT_LT((d1 - (two[1] - two[0])).length(), 1e-15);
    EXPECT_EQ(d2, V3(0, 0, 0));

    // A span of length 2 gives twice the parameter derivative.
    const double k3[6] = {0, 0, 0, 2, 2, 2};
    const V3 cub[4] = {V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0), V3(3, 0, 0)};
    const Ynunbsc c3(cub, k3, 4, 3);
    EXPECT_EQ(c3.calcpoint(p, d1, 1.0), 2.0);
    EXPECT_NEAR(d1.x, 3.0, 1e-14);  // dC/dt = 1.5

    // Translation moves every CV; a weight in the last column divides.
    Ynunbsc moved = c;
    Yhmat3<double> m;
    // CVs are multiplied as row vectors, so the translation sits in row 3. The entries left alone
    // must act as an identity for the sums below to hold.
    m(3, 0) = 1.0;
    m(3, 1) = -2.0;
    m(3, 2) = 0.5;
    moved *= m;
    for (int i = 0; i < c.ncv(); ++i) EXPECT_EQ(moved.cvs[i], c.cvs[i] + V3(1.0, -2.0, 0.5));
    Yhmat3<double> w;
    w(3, 3) = 2.0;
    Ynunbsc halved = c;
    halved *= w;
    EXPECT_EQ(halved.cvs[3], c.cvs[3] / 2.0);

    // Reversing twice gives back the same curve exactly; once, the parameter is negated.
    Ynunbsc r = c;
    // Reversal also negates the knots, so the domain 0 to 6 becomes -6 to 0 and the point at 2.2
    // is found at -2.2.
    r.reverse();
    V3 a, b;
    c.calcpoint(a, 2.2);
    r.calcpoint(b, -2.2);
    EXPECT_LT((a - b).length(), 1e-12);
    r.reverse();
    EXPECT_EQ(cvsOf(r), cvsOf(c));
    EXPECT_EQ(knotsOf(r), knotsOf(c));
}

TEST(NurbsCurve, StorageAndChangeFlags) {
    const Ynunbsc c = makeCurve(curveCases()[0]);
    Ynunbsc d;
    // build returns whether the stored curve changed, so the second call with identical input
    // gives false.
    EXPECT_TRUE(d.build(c.cvs, c.knots(), c.ncv(), 3));
    EXPECT_FALSE(d.build(c.cvs, c.knots(), c.ncv(), 3));
    std::vector<V3> changed = cvsOf(c);
    // A shift this small must still count as a change: the comparison has no tolerance.
    changed[4].y += 1e-9;
    EXPECT_TRUE(d.build(changed.data(), c.knots(), c.ncv(), 3));
    // A cubic needs at least 4 CVs, so 3 are rejected. The result is true because eight CVs were
    // dropped.
    EXPECT_TRUE(d.build(c.cvs, c.knots(), 3, 3));  // invalid: empties, had a shape
    EXPECT_EQ(d.ncv(), 0);

    // A stack block stays attached through zap and serves shapes that fit; a larger one moves to the heap.
    double block[3 * 7 + 9];
    Ynunbsc::alloca_t a{block, sizeof block, 7, 9};
    Ynunbsc s(a);
    // A negative capacity marks storage the curve uses but does not own; its size is the number of
    // CVs that fit.
    EXPECT_EQ(s.cvcapacity, -7);
    s.alloc(6, 3);
    EXPECT_EQ(reinterpret_cast<double*>(s.cvs), block);
    EXPECT_EQ(s.knots(), block + 21);
    s.zap();
    EXPECT_EQ(reinterpret_cast<double*>(s.cvs), block);
    s.alloc_noinit(7, 3);
    EXPECT_EQ(reinterpret_cast<double*>(s.cvs), block);
    // 8 CVs with 10 knots exceed the block's 7 and 9, so the curve takes heap storage and its
    // capacity turns positive.
    s.build(c.cvs, c.knots(), c.ncv(), 3);
    EXPECT_GT(s.cvcapacity, 0);
    EXPECT_EQ(cvsOf(s), cvsOf(c));

    // alloc keeps the CVs that stay and zero-fills the rest.
    Ynunbsc g = c;
    g.alloc(c.ncv() + 3, 3);
    EXPECT_EQ(g.cvs[2], c.cvs[2]);
    EXPECT_EQ(g.cvs[c.ncv() + 2], V3(0, 0, 0));

    Ynunbsc h;
    // replant hands the contents over and leaves the source empty with a null CV pointer, unlike
    // the copies made elsewhere in this test.
    h.replant(g);
    EXPECT_EQ(g.ncv(), 0);
    EXPECT_EQ(g.cvs, nullptr);
    EXPECT_EQ(h.ncv(), c.ncv() + 3);
    h.useheap();
    Ynunbsc borrowed;
    std::vector<V3> cv = cvsOf(c);
    std::vector<double> kn = knotsOf(c);
    // adopt points the curve at the caller's arrays without copying, so cv and kn must outlive
    // that use. useheap then gives the curve its own copy, which is why the pointer differs while
    // the values agree.
    borrowed.adopt(cv.data(), kn.data(), c.ncv(), 3);
    EXPECT_EQ(borrowed.cvcapacity, -c.ncv());
    borrowed.useheap();
    EXPECT_NE(borrowed.cvs, cv.data());
    EXPECT_EQ(cvsOf(borrowed), cv);
}

// A curve on a fresh stack block holds no CVs until it is built: what the block held before is not taken
// for the new CVs where it compares equal (a -0.0 left there stays no 0.0 of the curve).
TEST(NurbsCurve, ABuildOnAFreshBlockWritesEveryCV) {
    const std::vector<V3> cvs = {V3(0.0, 0.0, 0.0), V3(1.0, 0.0, 0.0), V3(2.0, 1.0, 0.0), V3(3.0, 0.0, 0.0)};
    const double knots[] = {0.0, 0.0, 0.0, 1.0, 1.0, 1.0};
    double block[3 * 4 + 6];
    // -0.0 == 0.0 holds, so only the sign bit can tell whether a zero coordinate was really
    // written; the checks below use signbit for that reason.
    std::fill(std::begin(block), std::end(block), -0.0);
    Ynunbsc::alloca_t a{block, sizeof block, 4, 6};
    Ynunbsc s(a);
    s.build(cvs.data(), knots, 4, 3);
    ASSERT_EQ(reinterpret_cast<double*>(s.cvs), block);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(std::signbit(s.cvs[i].x)) << i;
        EXPECT_FALSE(std::signbit(s.cvs[i].y)) << i;
        EXPECT_FALSE(std::signbit(s.cvs[i].z)) << i;
    }
    // Built again from the same CVs it reports no change, and from a moved one a change.
    EXPECT_FALSE(s.build(cvs.data(), knots, 4, 3));
    std::vector<V3> moved = cvs;
    moved[2].y = 2.0;
    EXPECT_TRUE(s.build(moved.data(), knots, 4, 3));
    EXPECT_EQ(s.cvs[2], V3(2.0, 2.0, 0.0));
}

TEST(NurbsCurve, SamplingAndChordLengths) {
    const Ynunbsc c = makeCurve(curveCases()[1]);
    Ynunbsc dst;
    // The result is a degree 1 curve with one knot per CV: each knot is the parameter at which its
    // CV was sampled. Fewer than two samples make no curve, so asking for 1 empties dst.
    c.calcpointsuniform(dst, 2);
    ASSERT_EQ(dst.ncv(), 2);
    EXPECT_EQ(dst.knots()[0], c.knotseq.start());
    EXPECT_EQ(dst.knots()[1], c.knotseq.end());
    V3 p;
    c.calcpoint(p, c.knotseq.end());
    EXPECT_EQ(dst.cvs[1], p);
    c.calcpointsuniform(dst, 1);
    EXPECT_EQ(dst.ncv(), 0);

    const std::vector<V3> cv = testCVs(6);
    const double kk[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    const Ynunbsc three(cv.data(), kk, 6, 3);
    // Three spans of 4 steps share their joints, giving 3 * 4 + 1 = 13 points. Index 5 is one step
    // into the second span: 1 + 1/4 = 1.25.
    three.calcpointsperspan(dst, 4);
    ASSERT_EQ(dst.ncv(), 13);
    EXPECT_EQ(dst.degree(), 1);
    EXPECT_EQ(dst.knots()[12], 3.0);
    EXPECT_EQ(dst.knots()[5], 1.25);
    three.calcpoint(p, 1.25);
    EXPECT_EQ(dst.cvs[5], p);
    three.calcpointsperspan(dst, 0);
    EXPECT_EQ(dst.ncv(), 0);

    // Chord lengths of a straight polyline are its segment lengths.
    const V3 poly[4] = {V3(0, 0, 0), V3(3, 0, 0), V3(3, 4, 0), V3(3, 4, 12)};
    const double pk[4] = {0, 1, 2, 3};
    const Ynunbsc pl(poly, pk, 4, 1);
    EXPECT_DOUBLE_EQ(pl.chordlength(), 19.0);
    // Four uniform samples fall on the parameters 0, 1, 2 and 3, which are the corners. Other
    // counts could cut a corner and come out shorter than 3 + 4 + 12 = 19.
    EXPECT_DOUBLE_EQ(pl.chordlengthuniform(4), 19.0);
    EXPECT_DOUBLE_EQ(pl.chordlengthperspan(3), 19.0);
    EXPECT_EQ(pl.chordlengthuniform(1), 0.0);
    Yknotseq lengths, params;
    // Seven samples over 0 to 3 step by 0.5. Entry 2 is at parameter 1, after the first segment of
    // length 3, and entry 3 is at 1.5.
    pl.calcchordlengthsuniform(lengths, params, 7);
    ASSERT_EQ(lengths.ncv, 7);
    EXPECT_DOUBLE_EQ(lengths.knots[2], 3.0);
    EXPECT_DOUBLE_EQ(lengths.knots[6], 19.0);
    EXPECT_DOUBLE_EQ(params.knots[3], 1.5);
    // Two steps per span again give 7 entries. Entry 5 is at 2.5, halfway along the last segment:
    // 3 + 4 + 6 = 13.
    pl.calcchordlengthsperspan(lengths, params, 2);
    ASSERT_EQ(lengths.ncv, 7);
    EXPECT_DOUBLE_EQ(lengths.knots[5], 13.0);
    pl.calcchordlengthsperspan(lengths, params, 0);
    EXPECT_EQ(lengths.ncv, 0);
    EXPECT_EQ(params.ncv, 0);

    // Long uniform sampling goes beyond the stack scratch and still measures the same curve.
    EXPECT_NEAR(c.chordlengthuniform(5000), c.chordlengthperspan(900), 1e-4 * c.chordlengthuniform(5000));
}

TEST(NurbsCurve, ExtractAndInject) {
    const Ynunbsc c = makeCurve(curveCases()[0]);  // 8 CVs, 5 spans
    Ynunbsc sub;
    sub.prealloc(6, 3);
    // The span range is half-open: spans 1, 2 and 3 cover the parameters 1 to 4.5, and three cubic
    // spans need 3 + 3 = 6 CVs.
    c.extract(sub, 1, 4, false);
    ASSERT_EQ(sub.ncv(), 6);
    for (double t : {1.0, 1.7, 2.5, 3.9, 4.5}) {
        V3 a, b;
        c.calcpoint(a, t);
        sub.calcpoint(b, t);
        EXPECT_LT((a - b).length(), 1e-12) << t;
    }
    Ynunbsc flipped;
    c.extract(flipped, 1, 4, true);
    for (double t : {1.0, 2.5, 4.5}) {
        V3 a, b;
        c.calcpoint(a, t);
        flipped.calcpoint(b, -t);
        EXPECT_LT((a - b).length(), 1e-12) << t;
    }
    Ynunbsc target = c;
    // flipped holds the CVs in reverse order, and the true flag reverses them again on the way in.
    // They land where they came from, so the equality is exact.
    target.inject(flipped, 1, true);
    EXPECT_EQ(cvsOf(target), cvsOf(c));
}

TEST(NurbsCurve, KnotInsertionMatchesScipy) {
    // scipy's FITPACK insert, one coordinate at a time, is the reference.
    const std::string script = tckScript(
        "x = L[3][0]; m = int(L[3][1])\n"
        "res = []\n"
        "for dim in range(3):\n"
        "    tt, cc, kk = si.insert(x, (t, c[:, dim], d), m)\n"
        "    res.append(cc[:len(tt) - d - 1])\n"
        "out(tt[1:-1]); out(np.array(res).T)\n");
    for (const CurveCase& cc : curveCases()) {
        const Ynunbsc c = makeCurve(cc);
        // Each pair is a parameter and a count: a new knot once, a second copy of the existing
        // knot 2.5, and a new knot twice.
        for (const std::vector<double>& ins : {std::vector<double>{1.7, 1}, {2.5, 1}, {3.2, 2}}) {
            SCOPED_TRACE(std::string(cc.name) + " at " + std::to_string(ins[0]) + " x" +
                         std::to_string(ins[1]));
            const std::vector<double> ref = python(script, {std::to_string(cc.degree), numbers(cc.knots),
                                                            numbers(flatten(cvsOf(c))), numbers(ins)});
            const int m = static_cast<int>(ins[1]);
            const std::vector<double> xs(m, ins[0]);
            Ynunbsc r;
            r.addknots(c, xs.data(), m);
            ASSERT_EQ(r.ncv(), c.ncv() + m);
            const int nk = r.knotseq.numknots();
            // The script prints the new knots without the doubled ends, then the CVs row by row,
            // so CV i starts at nk + 3 * i.
            ASSERT_EQ(ref.size(), static_cast<size_t>(nk + 3 * r.ncv()));
            for (int i = 0; i < nk; ++i) EXPECT_EQ(r.knots()[i], ref[i]) << i;
            for (int i = 0; i < r.ncv(); ++i) {
                const V3 want(ref[nk + 3 * i], ref[nk + 3 * i + 1], ref[nk + 3 * i + 2]);
                EXPECT_LT((r.cvs[i] - want).length(), 1e-12) << i;
            }
            // Insert then remove gives the curve back.
            Ynunbsc back = r;
            back.remknot(ins[0], m);
            ASSERT_EQ(back.ncv(), c.ncv());
            EXPECT_EQ(knotsOf(back), knotsOf(c));
            EXPECT_LT(maxDiff(cvsOf(back), cvsOf(c)), 1e-11);
        }
    }
}

TEST(NurbsCurve, RefinementKeepsTheShape) {
    for (const CurveCase& cc : curveCases()) {
        SCOPED_TRACE(cc.name);
        const Ynunbsc c = makeCurve(cc);
        const double xs[5] = {0.5, 1.0, 2.75, 2.75, 5.5};  // a new copy of an existing knot among them
        Ynunbsc r;
        r.addknots(c, xs, 5);
        EXPECT_LT(maxDiff(sample(r, 101), sample(c, 101)), 1e-12);
        Ynunbsc back = r;
        back.remknots(xs, 5);
        EXPECT_EQ(knotsOf(back), knotsOf(c));
        EXPECT_LT(maxDiff(cvsOf(back), cvsOf(c)), 1e-10);

        // Refining to a sequence inserts exactly the knots the curve lacks.
        Ynunbsc matched;
        // Multiplicity counts: c already has 1.0 once and r has it twice, so one more copy goes
        // in, along with both copies of 2.75.
        matched.addknotstomatch(c, r.knotseq);
        EXPECT_EQ(knotsOf(matched), knotsOf(r));
        EXPECT_LT(maxDiff(cvsOf(matched), cvsOf(r)), 1e-12);
        Ynunbsc reduced = r;
        reduced.remknotstomatch(c.knotseq);
        EXPECT_LT(maxDiff(cvsOf(reduced), cvsOf(c)), 1e-10);
        Ynunbsc copy;
        copy.addknots(c, xs, 0);
        EXPECT_EQ(cvsOf(copy), cvsOf(c));
    }
}

TEST(NurbsCurve, RemovingKnotsThatAreNotRemovableAveragesBothOrders) {
    const Ynunbsc c = makeCurve(curveCases()[0]);
    const double a = c.knots()[4], b = c.knots()[6];  // 2.5 and 4.5
    Ynunbsc up = c, down = c, both = c;
    up.remknot(a, 1);
    up.remknot(b, 1);
    down.remknot(b, 1);
    down.remknot(a, 1);
    const double xs[2] = {a, b};
    // Removing a knot the shape really needs changes the CVs, so the order of removal matters.
    // remknots avoids favouring one order by averaging the two results, while the remaining knots
    // are the same either way.
    both.remknots(xs, 2);
    ASSERT_EQ(both.ncv(), c.ncv() - 2);
    EXPECT_EQ(knotsOf(both), knotsOf(up));
    EXPECT_GT(maxDiff(cvsOf(up), cvsOf(down)), 1e-3);  // the two orders really differ
    for (int i = 0; i < both.ncv(); ++i)
        EXPECT_LT((both.cvs[i] - (up.cvs[i] + down.cvs[i]) * 0.5).length(), 1e-12);

    // remknot by knot index finds the multiplicity itself.
    Ynunbsc byIndex = c;
    // The int argument selects the overload taking a knot index, whereas the double a selects the
    // one taking a knot value. Index 4 holds 2.5, which is a.
    byIndex.remknot(4, 1);
    EXPECT_EQ(cvsOf(byIndex), [&] {
        Ynunbsc v = c;
        v.remknot(a, 1);
        return cvsOf(v);
    }());
}

TEST(NurbsCurve, ClampingAndUnclamping) {
    // An unclamped uniform cubic: clamping keeps its points and starts it on its first CV.
    std::vector<double> k;
    // Knots -2 to 7 give 8 CVs a domain of 0 to 5. Clamping replaces the two knots beyond each end
    // with copies of the end knot, so the CV count stays at 8.
    for (int i = 0; i < 10; ++i) k.push_back(i - 2.0);
    const std::vector<V3> cv = testCVs(8);
    const Ynunbsc c(cv.data(), k.data(), 8, 3);
    Ynunbsc cl = c;
    cl.clampfirst();
    EXPECT_LT(maxDiff(sample(cl, 61), sample(c, 61)), 1e-12);
    V3 p;
    c.calcpoint(p, c.knotseq.start());
    EXPECT_LT((cl.cvs[0] - p).length(), 1e-13);
    EXPECT_EQ(cl.knots()[0], c.knotseq.start());
    EXPECT_EQ(cl.knots()[2], c.knotseq.start());
    cl.clamplast();
    EXPECT_LT(maxDiff(sample(cl, 61), sample(c, 61)), 1e-12);
    c.calcpoint(p, c.knotseq.end());
    EXPECT_LT((cl.cvs[cl.ncv() - 1] - p).length(), 1e-13);
    EXPECT_EQ(cl.ncv(), 8);

    // Clamping a clamped curve changes nothing.
    Ynunbsc again = cl;
    again.clamp();
    EXPECT_EQ(cvsOf(again), cvsOf(cl));
    EXPECT_EQ(knotsOf(again), knotsOf(cl));

    // Unclamping with the old knots restores the CVs.
    Ynunbsc un = cl;
    un.unclamp(c.knotseq);
    EXPECT_EQ(knotsOf(un), knotsOf(c));
    EXPECT_LT(maxDiff(cvsOf(un), cvsOf(c)), 1e-11);

    // A start knot that already has full multiplicity after stray leading knots.
    const std::vector<double> k2 = {-1, 0, 0, 0, 1, 2, 3, 3, 3};
    // The domain starts at knots[2] = 0, which already occurs three times, so the first CV has no
    // influence on it. Clamping drops that CV together with the knot -1, leaving 6 CVs and 8
    // knots.
    const Ynunbsc lead(cv.data(), k2.data(), 7, 3);
    Ynunbsc trimmed = lead;
    trimmed.clampfirst();
    EXPECT_EQ(trimmed.ncv(), 6);
    EXPECT_EQ(knotsOf(trimmed), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_LT(maxDiff(sample(trimmed, 31), sample(lead, 31)), 1e-12);
}

TEST(NurbsCurve, UnionOfKnotVectors) {
    const std::vector<V3> cv = testCVs(6);
    const double k4[6] = {0, 0, 0, 1, 1, 1};
    const double k6[8] = {0, 0, 0, 1, 2, 3, 3, 3};
    const Ynunbsc curves[2] = {Ynunbsc(cv.data(), k4, 4, 3), Ynunbsc(cv.data(), k6, 6, 3)};
    int ncv = 0, degree = 0;
    // The estimate is only room enough: it gives 8 CVs here, and the union built below needs 6.
    EXPECT_TRUE(Ynunbsc::estimateunion(&ncv, &degree, curves, 2));
    EXPECT_EQ(ncv, 8);
    EXPECT_EQ(degree, 3);
    EXPECT_FALSE(Ynunbsc::estimateunion(&ncv, &degree, curves, 0));
    EXPECT_EQ(degree, 0);
    Yknotseq u;
    // The domains 0 to 1 and 0 to 3 are stretched to one common range, three spans of
    // Yknotseq::LCM each, before knots are merged. Ends therefore coincide although the curves'
    // own parameters differ.
    Ynunbsc::buildunion(u, curves, 2, ncv, degree);
    ASSERT_EQ(u.ncv, 6);  // the three-span curve's knots cover the one-span curve's
    EXPECT_EQ(u.end(), 3.0 * Yknotseq::LCM);
    EXPECT_EQ(u.knots[3], 1.0 * Yknotseq::LCM);

    const double k3[7] = {0, 0, 0, 0.5, 2, 2, 2};
    const Ynunbsc three[3] = {curves[0], curves[1], Ynunbsc(cv.data(), k3, 5, 3)};
    // 0.5 of 2 is a quarter, and a quarter of 3 is 0.75, which falls before the knot at 1. That
    // one extra knot raises the CV count from 6 to 7.
    Ynunbsc::buildunion(u, three, 3, 12, 3);
    // The third curve's knot 0.5 of [0, 2] lands at a quarter of the common scale.
    EXPECT_EQ(u.ncv, 7);
    EXPECT_EQ(u.end(), 3.0 * Yknotseq::LCM);
    EXPECT_EQ(u.knots[3], 0.75 * Yknotseq::LCM);
}
