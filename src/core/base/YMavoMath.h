#pragma once

#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>
#include <orvo/Ymat.h>
#include <orvo/Ymat3.h>
#include <orvo/Yquat.h>
#include <orvo/Yvec2.h>
#include <orvo/Yvec3.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

/// Small geometric helpers shared by the groom core, the tools, the commands and the deformers: debug
/// printing, bad-value tests, matrix axes, frames from tangents, closest points, polylines, decimal rounding
/// and HSV/RGB colours. Matrices follow the row-vector convention of the value types unless a Major argument
/// says otherwise.
class YMavoMath {
public:
    /// Where a matrix keeps its axes and translation.
    enum Major {
        RowMajor = 0,    ///< axes in rows 0 to 2, translation in row 3 (the system's convention)
        ColumnMajor = 1  ///< axes in columns 0 to 2, translation in column 3
    };

    /// Flags of idMatrix().
    enum MatrixFlags {
        Orthogonal = 1,      ///< the axes are mutually orthogonal within the tolerance
        UnitAxes = 2,        ///< every axis has unit length within the tolerance
        UnitDeterminant = 4  ///< the normalised axes have determinant 1 within the tolerance
    };

    /// Debug printing: writes "VALUE: <type> <name> = <value>" to `file` when `enabled`.
    static void print(double value, std::string name, bool enabled, FILE* file);
    static void print(int value, std::string name, bool enabled, FILE* file);
    static void print(const char* value, std::string name, bool enabled, FILE* file);
    template <class T>
    static void print(Ymat3<T> value, std::string name, bool enabled, FILE* file);
    template <class T>
    static void print(Yhmat3<T> value, std::string name, bool enabled, FILE* file);
    template <class T>
    static void print(Yvec3<T> value, std::string name, bool enabled, FILE* file);
    template <class T>
    static void print(Yhvec3<T> value, std::string name, bool enabled, FILE* file);
    template <class T>
    static void print(Ybbox3<T> value, std::string name, bool enabled, FILE* file);

    /// True when any element is not a number or infinite.
    static bool hasBadValues(const Ymat3<float>& m);
    static bool hasBadValues(const Yhmat3<float>& m);
    static bool hasBadValues(const Ymat<float>& m);
    static bool hasBadValues(const Yvec3<float>& v);
    static bool hasBadValues(const Yhvec3<float>& v);
    static bool hasBadValues(const Yvec<float>& v);

    /// The X, Y or Z axis of a matrix: its row (RowMajor) or column (ColumnMajor) 0, 1 or 2.
    template <class T>
    static Yvec3<T> xAxisFromMatrix(const Yhmat3<T>& m, Major major) {
        return axisFromMatrix(m, 0, major);
    }
    template <class T>
    static Yvec3<T> yAxisFromMatrix(const Yhmat3<T>& m, Major major) {
        return axisFromMatrix(m, 1, major);
    }
    template <class T>
    static Yvec3<T> zAxisFromMatrix(const Yhmat3<T>& m, Major major) {
        return axisFromMatrix(m, 2, major);
    }
    /// The translation: row 3 (RowMajor) or column 3 (ColumnMajor).
    template <class T>
    static Yvec3<T> translationFromMatrix(const Yhmat3<T>& m, Major major) {
        return axisFromMatrix(m, 3, major);
    }
    /// Writes an axis into elements 0 to 2 of row or column 0, 1 or 2.
    template <class T>
    static void xAxisToMatrix(const Yvec3<T>& v, Yhmat3<T>& m, Major major) {
        axisToMatrix(v, 0, m, major);
    }
    template <class T>
    static void yAxisToMatrix(const Yvec3<T>& v, Yhmat3<T>& m, Major major) {
        axisToMatrix(v, 1, m, major);
    }
    template <class T>
    static void zAxisToMatrix(const Yvec3<T>& v, Yhmat3<T>& m, Major major) {
        axisToMatrix(v, 2, m, major);
    }
    /// Writes t into m30, m31, m32 whatever the layout.
    template <class T>
    static void translationToMatrix(Yhmat3<T>& m, Yvec3<T> t) {
        axisToMatrix(t, 3, m, RowMajor);
    }
    /// Clears m30, m31, m32.
    template <class T>
    static void zeroTranslationInMatrix(Yhmat3<T>& m) {
        axisToMatrix(Yvec3<T>(T(0), T(0), T(0)), 3, m, RowMajor);
    }

    /// MatrixFlags of m's axes; the determinant of the normalised axes goes to `determinant` when it is not
    /// null.
    static int idMatrix(const Yhmat3<float>& m, float* determinant, float tolerance, Major major);
    /// True, with a report on standard error, when m's axes are not orthogonal or not a rotation.
    static bool badMatrix(const Yhmat3<float>& m, const std::string& label);

    /// A unit vector perpendicular to v; (1, 0, 0) for the zero vector.
    static Yvec3<float> orthogonalUnitVector(const Yvec3<float>& v);
    /// v without its component along `normal`.
    static Yvec3<float> projectVectorOntoPlane(const Yvec3<float>& v, const Yvec3<float>& normal);
    /// The point of the line a-b closest to p (of the segment with `clamp`); its parameter along a->b goes to
    /// `t` when not null. Returns p, leaving `t` alone, when p is on a or a is on b.
    static Yvec3<float> closestPointOnLine(const Yvec3<float>& p, const Yvec3<float>& a,
                                           const Yvec3<float>& b, bool clamp, float* t);
    /// The smallest distance between two segments, or its square when `squared`.
    static float closestDistanceBetweenTwoSegments(const std::pair<Yvec3<float>, Yvec3<float>>& s1,
                                                   const std::pair<Yvec3<float>, Yvec3<float>>& s2,
                                                   bool squared);
    /// Closest approach of the lines p1 + t1 d1 and p2 + t2 d2, `point` on the first; false for parallel
    /// lines (outputs untouched).
    static bool lineIntersections(const Yvec3<double>& p1, const Yvec3<double>& d1, const Yvec3<double>& p2,
                                  const Yvec3<double>& d2, Yvec3<double>& point, double& t1, double& t2);
    /// Twice the signed area of the 2D triangle a, b, c (positive when counter-clockwise).
    static float crossProductFrom2DTriangle(const Yvec2<float>& a, const Yvec2<float>& b,
                                            const Yvec2<float>& c);

    /// A right-handed orthonormal frame from two surface tangents: X halfway between them, Y the surface
    /// normal, Z = X x Y. A zero tv gives a non-finite frame.
    static void surfaceTangentsToCoordinateSystem(const Yvec3<float>& tu, const Yvec3<float>& tv,
                                                  Yvec3<float>& xAxis, Yvec3<float>& yAxis,
                                                  Yvec3<float>& zAxis);
    /// The frame with origin as a homogeneous matrix, laid out as `major` says.
    template <class T>
    static Yhmat3<T> coordinateSystemToTransformationMatrix(const Yvec3<T>& xAxis, const Yvec3<T>& yAxis,
                                                            const Yvec3<T>& zAxis, const Yvec3<T>& origin,
                                                            Major major);
    /// The tangent frame placed at `origin`.
    static Yhmat3<float> surfaceTangentsToTransformationMatrix(const Yvec3<float>& origin,
                                                               const Yvec3<float>& tu, const Yvec3<float>& tv,
                                                               Major major);
    /// The three axes in the rows (RowMajor) or columns (ColumnMajor) of a 3x3 matrix.
    template <class T>
    static Ymat3<T> coordinateSystemToRotationScaleMatrix(const Yvec3<T>& xAxis, const Yvec3<T>& yAxis,
                                                          const Yvec3<T>& zAxis, Major major);
    /// The rotation matrix of q for row vectors (p' = p M) after dividing q by its length, the square root of
    /// its length2(); a quaternion of length 0 (or not a number) is taken as it is, so 0 gives the identity.
    /// Inline: the clump and bend tools build one per vertex in their inner loops.
    template <class T>
    static Ymat3<T> quaternionToRotationMatrix(Yquat<T> q) {
        const T length = std::sqrt(q.length2());
        if (length > 0) q.x /= length, q.y /= length, q.z /= length, q.w /= length;
        const T xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
        const T xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z, wx = q.w * q.x, wy = q.w * q.y,
                wz = q.w * q.z;
        return Ymat3<T>(T(1) - T(2) * (yy + zz), T(2) * (xy + wz), T(2) * (xz - wy),  //
                        T(2) * (xy - wz), T(1) - T(2) * (xx + zz), T(2) * (yz + wx),  //
                        T(2) * (xz + wy), T(2) * (yz - wx), T(1) - T(2) * (xx + yy));
    }
    /// The tangent frame as a 3x3 matrix.
    static Ymat3<float> surfaceTangentsToRotationScaleMatrix(const Yvec3<float>& tu, const Yvec3<float>& tv,
                                                             Major major);
    /// Turns m's frame (row-major, unit Y axis) so that its Y axis points along newY; the translation is
    /// cleared. False, m unchanged, when newY is zero.
    static bool reorientMatrixWithNewYAxis(const Yvec3<float>& newY, Yhmat3<float>& m);

    /// The length of the polyline; 0 for fewer than two points.
    static float chainLength(const std::vector<Yvec3<float>>& points);
    /// Scales the polyline about its first point; false, nothing changed, for fewer than two.
    static bool scaleChain(std::vector<Yvec3<float>>& points, float factor);
    /// Fills `out` (its size is the sample count) with points of the degree-`degree` B-spline whose
    /// control points are `in`, at parameters spread evenly over [0, in.size() - 1]. False, `out`
    /// untouched, when either list has at most `degree` points or the degree is below 1. Defined with the NURBS curve in the
    /// geometry library, which callers of it link.
    static bool resamplePoints(const std::vector<Yvec3<double>>& in, std::vector<Yvec3<double>>& out, int degree);

    /// x printed with `digits` decimals, as printf's "%.*f" writes it.
    static std::string reprecisionFloatToString(float x, int digits);
    /// x rounded to `digits` decimals through its text.
    static float reprecisionFloat(float x, int digits);

    /// RGB of (hue, saturation, value), the hue in degrees or radians, each channel in [0, 1].
    static Yvec3<float> hsvToRgb(const Yvec3<float>& hsv, bool degrees);
    /// (hue, saturation, value) of an RGB colour, the hue in degrees or radians.
    static Yvec3<float> rgbToHsv(const Yvec3<float>& rgb, bool degrees);

private:
    template <class T>
    static Yvec3<T> axisFromMatrix(const Yhmat3<T>& m, int axis, Major major) {
        return major == RowMajor ? Yvec3<T>(m(axis, 0), m(axis, 1), m(axis, 2))
                                 : Yvec3<T>(m(0, axis), m(1, axis), m(2, axis));
    }
    template <class T>
    static void axisToMatrix(const Yvec3<T>& v, int axis, Yhmat3<T>& m, Major major) {
        for (int i = 0; i < 3; ++i) (major == RowMajor ? m(axis, i) : m(i, axis)) = v[i];
    }
};
