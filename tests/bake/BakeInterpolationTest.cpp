// Playback arithmetic against a double-precision reference in numpy and scipy: linear, sub-frame,
// Catmull-Rom, blend and difference operations per element type, and the rotation operations
// against scipy.spatial.transform (Slerp and rotation vectors).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Ybake/MatrixInterpolation.h"
#include "Ybake/Rotation.h"
#include "Ybake/Scene.h"
#include "mavotest/Process.h"

using namespace Ybake;

namespace {

// Each input line is an operation name, the component count n, four parameters and then the
// operands, n numbers apiece. The script prints one line per input line in the same order, which
// is how the test pairs results with its rows. Its log gives half the rotation angle times the
// axis, so exp doubles the vector before from_rotvec. In catmull the sign flips run in sequence:
// the last one compares h[3] with h[2] as already flipped, so their order matters.
const char* kReference = R"PY(
import sys
import numpy as np
from scipy.spatial.transform import Rotation as R, Slerp

def q(v): return np.array(v, dtype=float)          # x, y, z, w
def log(v):                                          # the branch of the quaternion as it is: w < 0 is a turn past pi
    v = q(v) / np.linalg.norm(v); m = np.linalg.norm(v[:3])
    return v[:3] * (np.arctan2(m, v[3]) / m)
def exp(r): return R.from_rotvec(2.0 * np.asarray(r)).as_quat()
def slerp(a, b, t):
    a = q(a) / np.linalg.norm(a); b = q(b) / np.linalg.norm(b)
    if np.dot(a, b) < 0: b = -b
    return Slerp([0, 1], R.from_quat([a, b]))([t]).as_quat()[0]
def catmull(q0, q1, q2, q3, s):
    h = [q(x) / np.linalg.norm(x) for x in (q0, q1, q2, q3)]
    if np.dot(h[1], h[0]) < 0: h[0] = -h[0]
    if np.dot(h[1], h[2]) < 0: h[2] = -h[2]
    if np.dot(h[2], h[3]) < 0: h[3] = -h[3]
    conj = lambda x: np.array([-x[0], -x[1], -x[2], x[3]])
    mul = lambda p, r: (R.from_quat(p) * R.from_quat(r)).as_quat()
    def logm(x):  # the branch of the quaternion as it is, not its hemisphere
        x = x / np.linalg.norm(x); m = np.linalg.norm(x[:3]); th = np.arctan2(m, x[3])
        return x[:3] * (th / m if m > 0 else 1.0)
    def expm(r):
        th = np.linalg.norm(r)
        return np.concatenate([r * (np.sin(th) / th if th > 0 else 1.0), [np.cos(th)]])
    def hmul(p, r):
        return np.array([p[3]*r[0] + r[3]*p[0] + p[1]*r[2] - r[1]*p[2],
                         p[3]*r[1] + r[3]*p[1] + r[0]*p[2] - p[0]*r[2],
                         p[3]*r[2] + r[3]*p[2] + p[0]*r[1] - r[0]*p[1],
                         p[3]*r[3] - p[0]*r[0] - p[1]*r[1] - p[2]*r[2]])
    def sl(a, b, t):  # plain spherical interpolation, shorter arc
        a = a / np.linalg.norm(a); b = b / np.linalg.norm(b); d = np.dot(a, b)
        if d < 0: b = -b; d = -d
        if d >= 1: return a
        th = np.arccos(d)
        r = (np.sin(th * (1 - t)) * a + np.sin(th * t) * b) / np.sin(th)
        return r / np.linalg.norm(r)
    a = hmul(h[1], expm((logm(hmul(conj(h[0]), h[1])) + logm(hmul(conj(h[1]), h[2]))) / 6.0))
    b = hmul(h[2], expm(-(logm(hmul(conj(h[1]), h[2])) + logm(hmul(conj(h[2]), h[3]))) / 6.0))
    s1, s2, s3 = sl(h[1], a, s), sl(a, b, s), sl(b, h[2], s)
    return sl(sl(s1, s2, s), sl(s2, s3, s), s)

for line in sys.stdin:
    f = line.split()
    op, n = f[0], int(f[1]); v = [float(x) for x in f[2:]]
    par = v[:4]; vals = v[4:]
    parts = [np.array(vals[i*n:(i+1)*n]) for i in range(len(vals) // n)]
    if op == 'lerp':   out = parts[0] * (1 - par[0]) + parts[1] * par[0]
    elif op == 'cr':   out = parts[0]*par[0] + parts[1]*par[1] + parts[2]*par[2] + parts[3]*par[3]
    elif op == 'blend': out = parts[0] + (parts[2] - parts[1]) * par[0]
    elif op == 'delta': out = parts[2] - parts[1]
    elif op == 'bdelta': out = parts[0] + parts[1] * par[0]
    elif op == 'qslerp': out = slerp(parts[0], parts[1], par[0])
    elif op == 'qblend': out = exp(log(parts[0]) + (log(parts[2]) - log(parts[1])) * par[0])
    elif op == 'qdelta': out = exp(log(parts[2]) - log(parts[1]))
    elif op == 'qbdelta': out = exp(log(parts[0]) + log(parts[1]) * par[0])
    elif op == 'qcr':  out = catmull(parts[0], parts[1], parts[2], parts[3], par[0])
    print(' '.join(repr(float(x)) for x in out))
)PY";

// Holds animated attributes of three elements, one per data type under test, and four frames of
// random values that serve as operands. The generator's seed is fixed, so with the same standard
// library a failing row fails again with the same numbers. Adding a type changes the numbers drawn
// after it.
struct Fixture {
    Scene scene;
    Node* node;
    std::vector<DataAttr*> attrs;
    Frame f[4];
    Fixture() {
        scene.beginDataDescription();
        node = new Node(scene, nullptr, "t", "n", 0, nullptr);
        // Relies on the enum values from 0 up to Matrix being consecutive. The two quaternion
        // attributes are created by template below, and matrices have a test of their own.
        for (std::uint32_t t = 0; t < DataAttr::Matrix; ++t)
            attrs.push_back(DataAttr::createOfType(DataAttr::DataType(t), node, DataAttr::dataTypeName(DataAttr::DataType(t)),
                                                   "", 3, AttrFlags::Animated, nullptr));
        attrs.push_back(TypedDataAttr<Yquat<float>>::create(node, "qf", "", 3, AttrFlags::Animated, nullptr));
        attrs.push_back(TypedDataAttr<Yquat<double>>::create(node, "qd", "", 3, AttrFlags::Animated, nullptr));
        // The frames are opened only after the description is closed, since their layout comes
        // from the attributes described.
        scene.endDataDescription();
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-2.0, 2.0);
        for (Frame& fr : f) {
            fr.beginWrite(&scene, AccessAnimated);
            for (DataAttr* a : attrs) fill(*a, fr, rng, u);
        }
    }
    // Integers are spread over -100 to 100, so that 1.234 becomes lround(61.7) = 62; floating
    // types take v as drawn. memcpy writes at a byte offset without requiring p to be aligned for
    // S.
    template <typename S>
    static void put(unsigned char* p, std::size_t k, double v) {
        const S s = std::is_integral<S>::value ? static_cast<S>(std::lround(v * 50)) : static_cast<S>(v);
        std::memcpy(p + k * sizeof(S), &s, sizeof(S));
    }
    // The generator comes in by reference so that each attribute and frame continues the sequence.
    // Passed by value, it would give them the same numbers again.
    static void fill(DataAttr& a, Frame& fr, std::mt19937& rng, std::uniform_real_distribution<double>& u) {
        unsigned char* p = a.address(fr);
        const std::uint32_t bpe = a.getBytesPerElement();
        const bool isInt = a.getDataType() == DataAttr::Int || a.getDataType() == DataAttr::IntVecTwo ||
                           a.getDataType() == DataAttr::IntVector;
        const bool isDouble = a.getDataType() == DataAttr::Double || a.getDataType() == DataAttr::DoubleVecTwo ||
                              a.getDataType() == DataAttr::DoubleVector || a.getDataType() == DataAttr::DoublePoint ||
                              a.getDataType() == DataAttr::DoubleQuaternion;
        // Component count over the three elements: a vector of three floats has 12 bytes, so 3 *
        // 12 / 4 = 9. A type missing from both lists above is treated as 4-byte floats, so a new
        // integer or double type has to be added here, in comps and in the test body.
        const std::size_t comps = 3 * bpe / (isDouble ? 8 : 4);
        for (std::size_t k = 0; k < comps; ++k) {
            if (isInt) put<int>(p, k, u(rng));
            else if (isDouble) put<double>(p, k, u(rng));
            else put<float>(p, k, u(rng));
        }
    }
};

/// Components of element i of an attribute, widened to double.
std::vector<double> comps(const DataAttr& a, const Frame& fr, std::uint32_t i) {
    const unsigned char* p = a.address(fr) + i * a.getBytesPerElement();
    const DataAttr::DataType t = a.getDataType();
    const bool isInt = t == DataAttr::Int || t == DataAttr::IntVecTwo || t == DataAttr::IntVector;
    const bool isDouble = t == DataAttr::Double || t == DataAttr::DoubleVecTwo || t == DataAttr::DoubleVector ||
                          t == DataAttr::DoublePoint || t == DataAttr::DoubleQuaternion;
    // Widening int and float to double is exact, so the reference receives the same operand values
    // as the library. The type lists must agree with those in fill, or the bytes are read back as
    // another type.
    const std::size_t n = a.getBytesPerElement() / (isDouble ? 8 : 4);
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (isInt) { int v; std::memcpy(&v, p + 4 * k, 4); out[k] = v; }
        else if (isDouble) { double v; std::memcpy(&v, p + 8 * k, 8); out[k] = v; }
        else { float v; std::memcpy(&v, p + 4 * k, 4); out[k] = v; }
    }
    return out;
}

}  // namespace

// Runs the library operations first, writing operands to one text stream and results to rows, and
// then starts Python once for the whole batch. Each attribute gives fifteen rows: five operations
// on three elements.
TEST(BakeInterpolation, MatchesNumpyAndScipyReference) {
    ASSERT_TRUE(mavotest::haveProgram(mavotest::systemPython()));
    const float t = 0.3f, x = 0.65f;
    const float s = 0.4f;
    // Catmull-Rom weights for s = 0.4: about -0.072, 0.696, 0.424 and -0.048, which sum to 1. The
    // rotation reference takes s itself while catmullRom is given only the weights, so both have
    // to come from the same s.
    const float c[4] = {-s * s * s / 2 + s * s - s / 2, 1.5f * s * s * s - 2.5f * s * s + 1,
                        -1.5f * s * s * s + 2 * s * s + s / 2, s * s * s / 2 - s * s / 2};
    std::ostringstream in;
    struct Row {
        std::vector<double> got;
        double tol;
        std::string what;
    };
    std::vector<Row> rows;
    // Appends one script line and its row together, which keeps the two lists in step. The script
    // takes four parameters before the operands, so absent ones are padded with 0; without the
    // padding, operand values would be read as parameters.
    auto emit = [&](const char* op, const std::vector<double>& par, const std::vector<std::vector<double>>& parts,
                    const std::vector<double>& got, double tol, const std::string& what) {
        in << op << " " << parts[0].size();
        for (int k = 0; k < 4; ++k) in << " " << (k < static_cast<int>(par.size()) ? par[k] : 0.0);
        for (const auto& p : parts)
            for (double v : p) in << " " << v;
        in << "\n";
        rows.push_back({got, tol, what});
    };
    // Seventeen significant digits bring a double back unchanged from text. This has to be set
    // before the first emit, or operands would be cut to the default six digits.
    in.precision(17);
    Fixture fx;
    for (std::size_t ai = 0; ai < fx.attrs.size(); ++ai) {
        DataAttr& a = *fx.attrs[ai];
        const DataAttr::DataType type = a.getDataType();
        const bool quat = type == DataAttr::Quaternion || type == DataAttr::DoubleQuaternion;
        const bool isInt = type == DataAttr::Int || type == DataAttr::IntVecTwo || type == DataAttr::IntVector;
        const bool dbl = type == DataAttr::Double || type == DataAttr::DoubleVecTwo || type == DataAttr::DoubleVector ||
                         type == DataAttr::DoublePoint || type == DataAttr::DoubleQuaternion;
        // Single-precision weights bound the accuracy even of double data; integers round to whole numbers.
        const double tol = isInt ? 0.5 + 1e-6 : (dbl && !quat ? 1e-6 : 2e-5);
        // The comparison at the end recognises rotations by the word Quaternion in this name.
        const std::string name = DataAttr::dataTypeName(type);
        for (std::uint32_t i = 0; i < 3; ++i) {
            auto at = [&](int k) { return comps(a, fx.f[k], i); };
            // The operands of element i, read before the operations below write anything.
            const std::vector<std::vector<double>> in4 = {at(0), at(1), at(2), at(3)};
            Frame o;
            // The operations write their result into their first frame, and apart from delta the
            // reference also takes that frame as an operand. So o starts again from frame 0 each
            // time; otherwise blend would work on the result of interpolate. The calls take no
            // element index, and only element i is read back here.
            auto run = [&](auto fn) {
                o = fx.f[0];
                fn();
                return comps(a, o, i);
            };
            if (quat) {
                emit("qslerp", {t}, {in4[0], in4[1]}, run([&] { a.interpolate(&o, &fx.f[1], t); }), tol, name + " slerp");
                emit("qblend", {x}, {in4[0], in4[1], in4[2]}, run([&] { a.blend(&o, &fx.f[1], &fx.f[2], x); }), tol,
                     name + " blend");
                // The difference runs from frame 1 to frame 2 in logarithm space. Frame 0 does not
                // affect the expected value; it is sent so that the sources arrive as parts 1 and
                // 2, where the script looks for them.
                emit("qdelta", {}, {in4[0], in4[1], in4[2]}, run([&] { a.delta(&o, &fx.f[1], &fx.f[2]); }), tol,
                     name + " delta");
                emit("qbdelta", {x}, {in4[0], in4[1]}, run([&] { a.blendDelta(&o, &fx.f[1], x); }), tol,
                     name + " blendDelta");
                // Here the reference is a chain of nested spherical interpolations around two
                // inner control rotations, not a weighted sum, and the tolerance is 1e-4 instead
                // of 2e-5.
                emit("qcr", {s}, in4, run([&] { a.catmullRom(&o, &fx.f[1], &fx.f[2], &fx.f[3], c); }), 1e-4,
                     name + " catmullRom");
            } else {
                emit("lerp", {t}, {in4[0], in4[1]}, run([&] { a.interpolate(&o, &fx.f[1], t); }), tol, name + " lerp");
                // Four weighted terms are allowed four times the tolerance. For integers that is 4
                // * 0.500001, about two whole units.
                emit("cr", {c[0], c[1], c[2], c[3]}, in4, run([&] { a.catmullRom(&o, &fx.f[1], &fx.f[2], &fx.f[3], c); }),
                     tol * 4, name + " catmullRom");
                // Integers may be a whole unit away from the exact value here, twice what a single
                // rounding to the nearest integer needs.
                emit("blend", {x}, {in4[0], in4[1], in4[2]}, run([&] { a.blend(&o, &fx.f[1], &fx.f[2], x); }),
                     isInt ? 1.0 + 1e-6 : tol, name + " blend");
                // No weight is involved, so integers have to match exactly: 1e-5 leaves no room
                // for a difference of 1.
                emit("delta", {}, {in4[0], in4[1], in4[2]}, run([&] { a.delta(&o, &fx.f[1], &fx.f[2]); }), 1e-5,
                     name + " delta");
                emit("bdelta", {x}, {in4[0], in4[1]}, run([&] { a.blendDelta(&o, &fx.f[1], x); }),
                     isInt ? 1.0 + 1e-6 : tol, name + " blendDelta");
            }
        }
    }
    const auto ref = mavotest::pythonRows(kReference, {}, in.str());
    // Stops before ref is indexed if the script ended early and gave fewer lines than there are
    // rows.
    ASSERT_EQ(ref.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        ASSERT_EQ(ref[r].size(), rows[r].got.size()) << rows[r].what;
        // A rotation and its negation are the same rotation.
        double err = 0, errNeg = 0;
        // Both signs are judged over the whole row, not per component, so a quaternion with only
        // some components negated still fails.
        for (std::size_t k = 0; k < ref[r].size(); ++k) {
            err = std::max(err, std::fabs(ref[r][k] - rows[r].got[k]));
            errNeg = std::max(errNeg, std::fabs(ref[r][k] + rows[r].got[k]));
        }
        // Only rotations get the choice of sign; a vector that comes out negated has to fail.
        const bool isQuat = rows[r].what.find("Quaternion") != std::string::npos;
        EXPECT_LE(isQuat ? std::min(err, errNeg) : err, rows[r].tol) << rows[r].what << " row " << r;
    }
}

// The expected values are literals, so this test runs without Python, unlike the other two here.
TEST(BakeInterpolation, SubFramesAndEdgeValues) {
    Scene scene;
    // Set before the attribute is described and the frame opened, as the frame size checked below
    // is multiplied by it.
    scene.subFrameCount = 3;
    scene.beginDataDescription();
    Node* n = new Node(scene, nullptr, "t", "n", 0, nullptr);
    auto* v = TypedDataAttr<float>::create(n, "v", "v", 0,
                                           AttrFlags::Animated | AttrFlags::VariableSize | AttrFlags::SubFrames, nullptr);
    scene.endDataDescription();
    Frame f;
    f.beginWrite(&scene, AccessAnimated);
    // The attribute was created with count 0 and VariableSize, so its element count is given per
    // frame, here 2.
    ASSERT_TRUE(f.setVariableAttr(v, 2, 0));
    // This also guards the memcpy below, which writes 24 bytes into the frame.
    ASSERT_EQ(f.getFrameSize(), 3u * 2u * 4u) << "three sub-frames of two floats";
    // Stored sub-frame after sub-frame: {0, 10}, {1, 11}, {2, 12}.
    const float vals[6] = {0, 10, 1, 11, 2, 12};
    std::memcpy(f.getData(), vals, sizeof vals);
    v->interpolateSubFrame(&f, &f, 1, 2, 0.25f);  // in place, sub-frame 0 written
    // Sub-frames 1 and 2 at 0.25 give 1 * 0.75 + 2 * 0.25 = 1.25 and 11 * 0.75 + 12 * 0.25 =
    // 11.25. get without a sub-frame argument reads sub-frame 0, where the result was written.
    EXPECT_FLOAT_EQ(v->get(f, 0), 1.25f);
    EXPECT_FLOAT_EQ(v->get(f, 1), 11.25f);
    // The second weight is 1 - (1 - t), not t.
    EXPECT_EQ(1.0f - (1.0f - 0.1f), 0.100000024f);

    // A frame that does not hold the elements is refused, not walked past its end.
    Frame small;
    small.beginWrite(&scene, AccessAnimated);
    // One element, where f holds two.
    small.setVariableAttr(v, 1, 0);
    EXPECT_THROW(v->interpolate(&f, &small, 0.5f), InternalException);
    // With three sub-frames the valid indices are 0 to 2, so 7 has to be refused as well.
    EXPECT_THROW(v->interpolateSubFrame(&f, &f, 0, 7, 0.5f), InternalException);

    // Rotation edge values.
    const Yvec3<float> l = y_log(Yquat<float>(0, 0, 0, 1));
    // The identity does not give exactly zero. EXPECT_FLOAT_EQ allows 4 units in the last place,
    // so a result of 0 would fail this check.
    EXPECT_FLOAT_EQ(l.x, 4.3015946e-09f);
    // Comparing with 0 could not tell -0.0f from 0.0f, so the sign bit is tested directly.
    EXPECT_TRUE(std::signbit(y_log(Yquat<float>(0, 0, -0.0f, 1)).z));
    // w = -1 is the same rotation as the identity, but the logarithm keeps the quaternion's own
    // branch and gives a large vector instead of one near 0.
    const Yvec3<float> full = y_log(Yquat<float>(0, 0, 0, -1));
    EXPECT_FLOAT_EQ(full.x, 1.8137994f);
    // Length 2 and w = 0 make an unnormalised half turn about z. The result is half the rotation
    // angle, pi / 2, and the length does not enter into it.
    const Yvec3<double> half = y_log(Yquat<double>(0, 0, 2, 0));
    EXPECT_NEAR(half.z, M_PI / 2, 1e-12);
    const Yquat<float> e = y_exp(Yvec3<float>(0, 0, 0));
    EXPECT_FLOAT_EQ(e.w, 1.0f);
    EXPECT_FLOAT_EQ(e.x, 4.3015946e-09f);
    // Normalising by a zero length would give NaN, which compares unequal to 0 and would fail
    // here.
    const Yquat<double> z = y_slerp(Yquat<double>(0, 0, 0, 0), Yquat<double>(0, 0, 0, 0), 0.5);
    EXPECT_EQ(z.w, 0.0) << "zero quaternions stay zero";
}

// Both precisions of y_lerp are compared with a reference that splits each matrix into
// translation, rotation and symmetric stretch, interpolates the rotation by slerp and the other
// two linearly, and multiplies them together again. Interpolating the matrix elements directly
// would give other values between the ends, because a weighted average of two rotation matrices is
// in general not a rotation.
TEST(BakeInterpolation, MatricesAgainstScipyPolarDecomposition) {
    ASSERT_TRUE(mavotest::haveProgram(mavotest::systemPython()));
    // Each input line holds t and two row-major 4x4 matrices, 33 numbers in total, with the
    // translation in the last matrix row.
    const char* script = R"PY(
import sys
import numpy as np
from scipy.linalg import polar
from scipy.spatial.transform import Rotation as R, Slerp
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    t = v[0]; A = np.array(v[1:17]).reshape(4, 4); B = np.array(v[17:33]).reshape(4, 4)
    def parts(H):
        u, p = polar(H[:3, :3], side='right')      # H3 = u p, u orthogonal, p symmetric
        return H[3, :3] / H[3, 3], R.from_matrix(u.T), p   # row-vector matrices: rotation transposed
    ta, ra, pa = parts(A); tb, rb, pb = parts(B)
    rot = Slerp([0, 1], R.concatenate([ra, rb]))([t])[0].as_matrix().T
    out = np.zeros((4, 4)); out[:3, :3] = rot @ (pa * (1 - t) + pb * t)
    out[3, :3] = ta * (1 - t) + tb * t; out[3, 3] = 1
    print(' '.join(repr(float(x)) for x in out.reshape(16)))
)PY";
    // The axis has unit length by construction: ax = 0.6 gives (0.6, 0.8, 0). S is symmetric and,
    // for the arguments used below, positive definite, as the stretch factor of a polar
    // decomposition has to be.
    auto make = [](double angle, double ax, double sx, double shear, double tx) {
        // Row-vector transform: scale-shear then rotation about a tilted axis, then translation.
        const Yquat<double> q(std::sin(angle / 2) * ax, std::sin(angle / 2) * std::sqrt(1 - ax * ax), 0,
                              std::cos(angle / 2));
        const double S[9] = {sx, shear, 0, shear, 1.2, 0.1, 0, 0.1, 0.8};
        Yhmat3<double> h = y_reassemble(Yvec3<double>(tx, -1, 2), q, S);
        return h;
    };
    const Yhmat3<double> A = make(0.4, 0.6, 1.5, 0.2, 3), B = make(2.1, 0.3, 0.7, -0.1, -2);
    std::ostringstream in;
    in.precision(17);
    // t = 0 has to give A back. 0.8f is printed with 17 digits, so Python receives the float's
    // actual value and not 0.8.
    const float ts[] = {0.0f, 0.25f, 0.5f, 0.8f};
    for (float t : ts) {
        in << t;
        for (double e : A.m) in << " " << e;
        for (double e : B.m) in << " " << e;
        in << "\n";
    }
    const auto ref = mavotest::pythonRows(script, {}, in.str());
    ASSERT_EQ(ref.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        const Yhmat3<double> d = y_lerp(A, B, ts[k]);
        Yhmat3<float> Af, Bf;
        // The float matrices are rounded copies while the reference comes from the double ones, so
        // they are held to 2e-5 instead of 1e-9.
        for (int e = 0; e < 16; ++e) Af.m[e] = float(A.m[e]), Bf.m[e] = float(B.m[e]);
        const Yhmat3<float> f = y_lerp(Af, Bf, ts[k]);
        for (int e = 0; e < 16; ++e) {
            EXPECT_NEAR(d.m[e], ref[k][e], 1e-9) << "double, t " << ts[k] << " element " << e;
            EXPECT_NEAR(f.m[e], ref[k][e], 2e-5) << "float, t " << ts[k] << " element " << e;
        }
    }
    // Through the attribute: the interpolate operation of a matrix attribute is y_lerp per element.
    Scene scene;
    scene.beginDataDescription();
    Node* n = new Node(scene, nullptr, "t", "n", 0, nullptr);
    auto* m = TypedDataAttr<Yhmat3<double>>::create(n, "xf", "xf", 1, AttrFlags::Animated, nullptr);
    scene.endDataDescription();
    Frame fa, fb;
    fa.beginWrite(&scene, AccessAnimated);
    fb.beginWrite(&scene, AccessAnimated);
    m->set(fa, 0, A);
    m->set(fb, 0, B);
    // The result replaces A in fa. It is compared with ref[1], the row for ts[1] = 0.25, so
    // reordering ts breaks this check.
    m->interpolate(&fa, &fb, 0.25f);
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(m->get(fa, 0).m[e], ref[1][e], 1e-9) << e;
}
