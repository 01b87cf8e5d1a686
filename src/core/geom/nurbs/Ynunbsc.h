#pragma once
// Non-rational B-spline curve in three dimensions with double-precision control vertices.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstdint>

#include "nurbs/Yknotseq.h"

// Maya's classes live in a versioned namespace; its own header names them where the SDK is on the include
// path. The geometry library proper is built without Maya and only needs the names for the conversion
// members.
#if __has_include(<maya/MApiNamespace.h>)
#include <maya/MApiNamespace.h>
#else
class MDagPath;
class MDataBlock;
class MDataHandle;
class MFnNurbsCurve;
class MObject;
class MPlug;
class MStatus;
#endif

// B-spline curve: CVs plus a knot sequence whose ncv and degree are the curve's shape.
class Ynunbsc {
public:
    // Caller scratch block for a whole curve: 3 * ncv doubles of CVs, then nknots knots.
    struct alloca_t {
        double* block;
        std::uint32_t bytes;
        std::int32_t ncv;
        std::int32_t nknots;
    };

    Yvec3<double>* cvs = nullptr;
    Yknotseq knotseq;
    // > 0 owned, < 0 borrowed (minus the CVs available), 0 none.
    std::int32_t cvcapacity = 0;

    Ynunbsc() = default;
    Ynunbsc(const Yvec3<double>* c, const double* k, int n, int d) { build(c, k, n, d); }
    Ynunbsc(const Ynunbsc& o) { build(o.cvs, o.knotseq.knots, o.ncv(), o.degree()); }
    explicit Ynunbsc(alloca_t& a) { usealloca(a); }
    Ynunbsc& operator=(const Ynunbsc& o);
    ~Ynunbsc() { _zapcv(); }

    int ncv() const { return knotseq.ncv; }
    int degree() const { return knotseq.degree; }
    const double* knots() const { return knotseq.knots; }
    double* knots() { return knotseq.knots; }
    bool valid() const { return knotseq.ncv > 0 && cvs != nullptr && knotseq.knots != nullptr; }
    Yvec3<double>& CV(int i) { return cvs[i]; }
    const Yvec3<double>& CV(int i) const { return cvs[i]; }

    // Storage and lifecycle.
    // Empties the shape; owned storage is freed, borrowed storage stays attached.
    void zap();
    // Storage for the shape, contents undefined; true when shape or storage changed.
    bool alloc_noinit(int n, int d);
    // As alloc_noinit, keeping the CVs and knots that stay and zero-filling new ones.
    bool alloc(int n, int d);
    // Reserves storage for the shape and leaves the curve empty.
    bool prealloc(int n, int d);
    // Copies CVs and knots; true when anything differed from what was held.
    bool build(const Yvec3<double>* c, const double* k, int n, int d);
    // Borrows the two caller arrays as storage of exactly that shape.
    void adopt(Yvec3<double>* c, double* k, int n, int d);
    // Borrows a caller block for later shapes.
    void usealloca(alloca_t& a);
    // Moves borrowed CVs and knots into owned storage.
    void useheap();
    // Takes over the other curve's storage and shape, leaving it empty.
    void replant(Ynunbsc& o);
    // Exchanges everything with the other curve.
    void swap(Ynunbsc& o);
    // Takes over a knot sequence (and its shape), backing its CVs.
    void replant(Yknotseq& k);
    // Exchanges the knot sequence with k, backing its CVs.
    void swap(Yknotseq& k);

    // Geometry.
    // Transforms every CV as a point (row vector, divided by its weight).
    Ynunbsc& operator*=(const Yhmat3<double>& m);
    // The point at t; outside the domain the end spans extrapolate.
    void calcpoint(Yvec3<double>& pt, double t) const;
    // Point and first derivative per span-normalised parameter; returns the span length.
    double calcpoint(Yvec3<double>& pt, Yvec3<double>& d1, double t) const;
    // Also the second derivative; returns the span length.
    double calcpoint(Yvec3<double>& pt, Yvec3<double>& d1, Yvec3<double>& d2, double t) const;
    // The points at n (preferably ascending) parameters.
    void calcpoints(Yvec3<double>* out, const double* params, int n) const;
    // dst = the degree-1 curve through n samples evenly spaced over the domain.
    void calcpointsuniform(Ynunbsc& dst, int n) const;
    // dst = the degree-1 curve through n samples per span and the end point.
    void calcpointsperspan(Ynunbsc& dst, int n) const;
    // Length of the polyline through the points at the parameters.
    double chordlength(const double* params, int n) const;
    // Length of the polyline through the edit points.
    double chordlength() const;
    // Length of the polyline through n uniform samples.
    double chordlengthuniform(int n) const;
    // Length of the polyline through n samples per span.
    double chordlengthperspan(int n) const;
    // Cumulative polyline lengths at the parameters, as a degree-1 sequence.
    void calcchordlengths(Yknotseq& lengths, const double* params, int n) const;
    // Uniform sample parameters and their cumulative lengths.
    void calcchordlengthsuniform(Yknotseq& lengths, Yknotseq& params, int n) const;
    // Per-span sample parameters and their cumulative lengths.
    void calcchordlengthsperspan(Yknotseq& lengths, Yknotseq& params, int n) const;
    // The same curve run backwards: the new curve at -t is the old one at t.
    void reverse();
    // dst = the sub-curve over span numbers first to last - 1 (flipped: run backwards).
    void extract(Ynunbsc& dst, int first, int last, bool flip) const;
    // Only the knots of that sub-curve.
    void extract(Yknotseq& dst, int first, int last, bool flip) const;
    // Writes src's CVs into this curve from index at (the last first when flipped).
    void inject(const Ynunbsc& src, int at, bool flip);

    // Knot editing: shape-preserving insertion and removal, clamping and unclamping.
    // this = src with the ascending knots x inserted (same shape).
    void addknots(const Ynunbsc& src, const double* x, int n);
    // this = src refined with the interior knots of k it lacks.
    void addknotstomatch(const Ynunbsc& src, const Yknotseq& k);
    // Makes the start clamped (degree equal knots) without changing the shape.
    void clampfirst();
    // Makes the end clamped without changing the shape.
    void clamplast();
    // Clamps both ends.
    void clamp();
    // Unclamps the start, taking the freed knots from k.
    void unclampfirst(const Yknotseq& k);
    // Unclamps the end, taking the freed knots from k.
    void unclamplast(const Yknotseq& k);
    // Unclamps both ends.
    void unclamp(const Yknotseq& k);
    // Removes knot x (last copy r, multiplicity s) num times; averages where over-determined.
    void remknot(double x, int r, int s, int num);
    // Removes knot value x num times.
    void remknot(double x, int num);
    // Removes the knot at index num times.
    void remknot(int index, int num);
    // Removes the ascending knots x: mean of removal from both ends of the list.
    void remknots(const double* x, int n);
    // Removes the interior knots that k lacks.
    void remknotstomatch(const Yknotseq& k);

    // Common knot vector of several curves.
    // Bound on the shape of the union of the curves' knot vectors; false when invalid.
    static bool estimateunion(int* ncv, int* degree, const Ynunbsc* curves, int count);
    // The union of the curves' knot vectors on a common integer scale.
    static void buildunion(Yknotseq& knots, const Ynunbsc* curves, int count, int ncv, int degree);

    // Interpolation: cubic curves through points.
    // Natural cubic through n points at parameters 0 .. n - 1.
    void uniformcubicinterp(const Yvec3<double>* q, int n);
    // Cubic through the points at the parameters with the given second and second-to-last CVs.
    void cubicinterp(const Yvec3<double>* q, const Yvec3<double>& start, const Yvec3<double>& end,
                     const Yknotseq& params);
    // Cubic through the points at the parameters with Bessel end conditions.
    void besselcubicinterp(const Yvec3<double>* q, const Yknotseq& params);
    // Bessel cubic through the points at centripetal parameters in [0, 1].
    void centripetalbesselcubicinterp(const Yvec3<double>* q, int n);
    // Closed C2 cubic through the points; params holds one more value, the closing one.
    void periodiccubicinterp(const Yvec3<double>* q, const Yknotseq& params);
    // Closed cubic at centripetal parameters, the last chord back to the first point.
    void centripetalperiodiccubicinterp(const Yvec3<double>* q, int n);

    // Most points uniformcubicinterp accepts: its closed form overflows beyond.
    static constexpr int MaxUniformInterpPoints = 540;

    // Maya conversion, defined in the Maya-facing geometry library (ymGeomMaya), which its callers link.
    // A matrix that is given and not exactly the identity maps every CV read or written as a point.
    // Reads the curve of the function set in object space; true when anything was written.
    bool frommaya(const MFnNurbsCurve& fn, const Yhmat3<double>* m);
    // Reads a curve object; anything else empties the curve and tells whether it held a shape before.
    bool frommaya(const MObject& o, const Yhmat3<double>* m);
    // Reads the curve at a DAG path; an invalid path or another kind empties the curve as above.
    bool frommaya(const MDagPath& path, const Yhmat3<double>* m);
    // Reads the input curve of a plug unless the curve is valid and the plug clean; true when it read.
    bool frommaya(MDataBlock& b, const MPlug& plug, const Yhmat3<double>* m);
    // As the data-block form, in world space: m becomes the data's geometry transform.
    bool frommayaworld(Yhmat3<double>& m, MDataBlock& b, const MPlug& plug);
    // Creates a rational 3-D Maya curve (every weight 1) under parent, open or periodic.
    MStatus tomaya(MObject& result, MObject& parent, bool periodic, const Yhmat3<double>* m) const;
    // data = a new curve data object owning the created curve.
    MStatus tomaya(MObject& data, bool periodic, const Yhmat3<double>* m) const;
    // Sets the handle to new curve data; a failed creation leaves the handle untouched.
    MStatus tomaya(MDataHandle& h, bool periodic, const Yhmat3<double>* m) const;

    // Internal storage steps.
    bool _alloccv_noinit(int n);
    bool _alloccv(int n);
    bool _prealloccv(int n) { return _alloccv_noinit(n); }
    bool _buildcv(const Yvec3<double>* c, int n, int held);
    void _zapcv();

private:
    int evalspan(double t, int hint) const;
    void fitparams(const Yvec3<double>* q, const Yvec3<double>* start, const Yvec3<double>* end,
                   const double* t, int n);
    void reducedinterp(const Yvec3<double>* q, const Yvec3<double>* start, const Yvec3<double>* end,
                       const double* t, int n);
};
