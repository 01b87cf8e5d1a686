/*
 * Text output for vectors, quaternions, matrices and ranges. Components pass through the Num
 * overloads, which fix the number format by type, and Tuple joins them into a parenthesised list.
 * Matrices are built from one Tuple per row, and multi-dimensional ranges reuse the vector
 * operators for their two ends. Because numbers become strings before they reach the stream, its
 * precision and float flags have no effect on them.
 */
#include "pxr/base/gf/matrix2d.h"
#include "pxr/base/gf/matrix2f.h"
#include "pxr/base/gf/matrix3d.h"
#include "pxr/base/gf/matrix3f.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/matrix4f.h"
#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2h.h"
#include "pxr/base/gf/vec2i.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/vec3i.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4h.h"
#include "pxr/base/gf/vec4i.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"
#include "pxr/base/gf/range1d.h"
#include "pxr/base/gf/range1f.h"
#include "pxr/base/gf/range2d.h"
#include "pxr/base/gf/range2f.h"
#include "pxr/base/gf/range3d.h"
#include "pxr/base/gf/range3f.h"
#include "pxr/base/tf/stringUtils.h"

#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

// Numbers print in their shortest round-trip form, as USD text does.
namespace {
// One overload per component type, so that Tuple can call Num on an element without knowing what
// it is. A new component type needs its own overload here, or the call may convert or become
// ambiguous.
std::string Num(double v) { return TfStringify(v); }
std::string Num(float v) { return TfStringify(v); }
std::string Num(GfHalf v) { return TfStringify(static_cast<float>(v)); }
std::string Num(int v) { return std::to_string(v); }
// The length is passed in because V can be a matrix row as well as a vector, and v is used only
// through indexing. The caller must not pass more than the elements present.
template <class V>
std::string Tuple(const V &v, size_t n) {
    std::string s = "(";
    // The separator goes before each element but the first, so 1, 2, 3 gives "(1, 2, 3)" with
    // nothing trailing.
    for (size_t i = 0; i < n; ++i) s += (i ? ", " : "") + Num(v[i]);
    return s + ")";
}
}  // namespace

// The whole tuple is inserted as one string, so a width set on the stream pads the complete text
// and not its first number.
std::ostream &operator<<(std::ostream &o, GfVec2d const &v) { return o << Tuple(v, 2); }
std::ostream &operator<<(std::ostream &o, GfVec2f const &v) { return o << Tuple(v, 2); }
std::ostream &operator<<(std::ostream &o, GfVec2h const &v) { return o << Tuple(v, 2); }
std::ostream &operator<<(std::ostream &o, GfVec2i const &v) { return o << Tuple(v, 2); }
std::ostream &operator<<(std::ostream &o, GfVec3d const &v) { return o << Tuple(v, 3); }
std::ostream &operator<<(std::ostream &o, GfVec3f const &v) { return o << Tuple(v, 3); }
std::ostream &operator<<(std::ostream &o, GfVec3h const &v) { return o << Tuple(v, 3); }
std::ostream &operator<<(std::ostream &o, GfVec3i const &v) { return o << Tuple(v, 3); }
std::ostream &operator<<(std::ostream &o, GfVec4d const &v) { return o << Tuple(v, 4); }
std::ostream &operator<<(std::ostream &o, GfVec4f const &v) { return o << Tuple(v, 4); }
std::ostream &operator<<(std::ostream &o, GfVec4h const &v) { return o << Tuple(v, 4); }
std::ostream &operator<<(std::ostream &o, GfVec4i const &v) { return o << Tuple(v, 4); }
// The real part comes first, then the three imaginary ones: no rotation prints as "(1, 0, 0, 0)".
// The text is inserted in pieces, so a stream width applies to the opening parenthesis alone.
std::ostream &operator<<(std::ostream &o, GfQuatd const &q) {
    return o << "(" << Num(q.GetReal()) << ", " << Num(q.GetImaginary()[0]) << ", " << Num(q.GetImaginary()[1]) << ", "
             << Num(q.GetImaginary()[2]) << ")";
}
std::ostream &operator<<(std::ostream &o, GfQuatf const &q) {
    return o << "(" << Num(q.GetReal()) << ", " << Num(q.GetImaginary()[0]) << ", " << Num(q.GetImaginary()[1]) << ", "
             << Num(q.GetImaginary()[2]) << ")";
}
std::ostream &operator<<(std::ostream &o, GfQuath const &q) {
    return o << "(" << Num(q.GetReal()) << ", " << Num(q.GetImaginary()[0]) << ", " << Num(q.GetImaginary()[1]) << ", "
             << Num(q.GetImaginary()[2]) << ")";
}
// Rows print in index order, with a space inside the outer parentheses: the identity gives "( (1,
// 0), (0, 1) )". The larger matrices below follow the same layout, and any parser of this text
// depends on it.
std::ostream &operator<<(std::ostream &o, GfMatrix2d const &m) {
    o << "( ";
    for (size_t r = 0; r < 2; ++r) o << (r ? ", " : "") << Tuple(m[r], 2);
    return o << " )";
}
std::ostream &operator<<(std::ostream &o, GfMatrix2f const &m) {
    o << "( ";
    for (size_t r = 0; r < 2; ++r) o << (r ? ", " : "") << Tuple(m[r], 2);
    return o << " )";
}
std::ostream &operator<<(std::ostream &o, GfMatrix3d const &m) {
    o << "( ";
    for (size_t r = 0; r < 3; ++r) o << (r ? ", " : "") << Tuple(m[r], 3);
    return o << " )";
}
std::ostream &operator<<(std::ostream &o, GfMatrix3f const &m) {
    o << "( ";
    for (size_t r = 0; r < 3; ++r) o << (r ? ", " : "") << Tuple(m[r], 3);
    return o << " )";
}
std::ostream &operator<<(std::ostream &o, GfMatrix4d const &m) {
    o << "( ";
    for (size_t r = 0; r < 4; ++r) o << (r ? ", " : "") << Tuple(m[r], 4);
    return o << " )";
}
std::ostream &operator<<(std::ostream &o, GfMatrix4f const &m) {
    o << "( ";
    for (size_t r = 0; r < 4; ++r) o << (r ? ", " : "") << Tuple(m[r], 4);
    return o << " )";
}
// The ends are plain numbers here, so they go through Num directly: 0 to 1 prints as "[0...1]".
std::ostream &operator<<(std::ostream &o, GfRange1d const &r) { return o << "[" << Num(r.GetMin()) << "..." << Num(r.GetMax()) << "]"; }
std::ostream &operator<<(std::ostream &o, GfRange1f const &r) { return o << "[" << Num(r.GetMin()) << "..." << Num(r.GetMax()) << "]"; }
// The ends are vectors, printed by the operators above, as in "[(0, 0)...(1, 1)]".
std::ostream &operator<<(std::ostream &o, GfRange2d const &r) { return o << "[" << r.GetMin() << "..." << r.GetMax() << "]"; }
std::ostream &operator<<(std::ostream &o, GfRange2f const &r) { return o << "[" << r.GetMin() << "..." << r.GetMax() << "]"; }
std::ostream &operator<<(std::ostream &o, GfRange3d const &r) { return o << "[" << r.GetMin() << "..." << r.GetMax() << "]"; }
std::ostream &operator<<(std::ostream &o, GfRange3f const &r) { return o << "[" << r.GetMin() << "..." << r.GetMax() << "]"; }

PXR_NAMESPACE_CLOSE_SCOPE
