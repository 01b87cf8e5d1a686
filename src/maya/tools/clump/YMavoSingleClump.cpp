/*
 * Lays out one clump about its central curve: the scattered member roots are packed into a disc at
 * the curve's start, rotation frames are carried along the curve's samples, and each member gets
 * offsets turned by those frames. calculateUnweightedShapes sorts the members, has
 * updateCurveRelatedAttributes rebuild axes, packed roots and frames, then blends each strand from
 * its own root offset to its packed one. members and packedRoots share their indices, so the sort
 * has to come before the packing. Curve data arrives in world space and passes through the inverse
 * of surfaceMatrix, while the members' shapes are used as they are.
 */
#include "YMavoSingleClump.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "YMavoClumpRotation.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YRandomizer.h"
#include "nurbs/Ynunbsc.h"

namespace {

using V3 = Yvec3<double>;

// The zero default is relied on: mul and the covariance sum add into a fresh matrix without
// clearing it.
struct M3 {
    double a[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

M3 mul(const M3& x, const M3& y) {
    M3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.a[i][j] += x.a[i][k] * y.a[k][j];
    return r;
}

// The dominant eigenvector by repeated squaring: a scaled 32nd power of the matrix, whose largest
// diagonal entry picks the column.
V3 dominantAxis(const M3& cov) {
    // With eigenvalues 2 and 1 the weaker direction ends up 2^32 times smaller, so the columns are
    // nearly multiples of the dominant eigenvector. A zero matrix gives a zero axis.
    M3 A = mul(cov, cov);
    for (int step = 0; step < 4; ++step) {
        // Dividing by the squared diagonal keeps the powers within the range of a double; the
        // direction is unchanged, as the entries share one factor.
        const double scale = A.a[0][0] * A.a[0][0] + A.a[1][1] * A.a[1][1] + A.a[2][2] * A.a[2][2];
        A = mul(A, A);
        if (scale > 0)
            for (auto& row : A.a)
                for (double& v : row) v /= scale;
    }
    int c = A.a[2][2] > A.a[1][1] ? 2 : 1;
    if (!(A.a[0][0] < A.a[c][c])) c = 0;
    V3 axis(A.a[0][c], A.a[1][c], A.a[2][c]);
    const double l = axis.length();
    if (l > 0) axis /= l;
    return axis;
}

// The identity minus e times its transpose, for a unit e. Applied on both sides of a covariance it
// removes the spread along e, so the next dominant axis is perpendicular to it.
M3 projector(const V3& e) {
    M3 p;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) p.a[i][j] = (i == j ? 1.0 : 0.0) - e[i] * e[j];
    return p;
}

// Row vector times matrix, with the translation in row 3; the division by w is skipped when w is 0
// or 1.
V3 pointTimes(const V3& p, const Yhmat3<double>& m) {
    double out[4];
    for (int c = 0; c < 4; ++c) out[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
    return out[3] != 0 && out[3] != 1 ? V3(out[0] / out[3], out[1] / out[3], out[2] / out[3])
                                      : V3(out[0], out[1], out[2]);
}

// Leaves out row 3, so a translation has no effect. A scaling matrix changes the length, so the
// result needs normalising.
V3 directionTimes(const V3& d, const Yhmat3<double>& m) {
    return V3(d.x * m(0, 0) + d.y * m(1, 0) + d.z * m(2, 0), d.x * m(0, 1) + d.y * m(1, 1) + d.z * m(2, 1),
              d.x * m(0, 2) + d.y * m(1, 2) + d.z * m(2, 2));
}

MVector toM(const V3& v) { return MVector(v.x, v.y, v.z); }

// Eases from 0 to 1 with flat ends: 0.25 gives 0.15625, 0.5 gives 0.5. A NaN fails the comparison
// and gives 1, which a zero compensationLength relies on at the first sample.
double smoothstep(double f) { return f < 1 ? f * f * (3 - 2 * f) : 1.0; }

// Tied to the shift by 26 below, which leaves 6 bits (64 values), and to the 8 spreading steps,
// which are 45° of 64 sectors.
constexpr int kSectors = 64;
constexpr double kSector = 2 * M_PI / kSectors;

}  // namespace

void yClumpColour(YRandomizer& randomizer, float (&rgb)[3]) {
    rgb[2] = randomizer.value(YRandomizer::Uniform);
    rgb[1] = randomizer.value(YRandomizer::Uniform);
    rgb[0] = randomizer.value(YRandomizer::Uniform);
}

std::size_t YMavoSingleClump::sampleCountWanted() const {
    for (const auto* member : members)
        if (member && member->second) return member->second->currentShape.size();
    return 0;
}

void YMavoSingleClump::fixInGrow(YMavoStrand* strand) const {
    if (!strand) return;
    const std::size_t n = strand->numVertices();
    if (n < 2) return;
    Yvec3<float>* v = strand->vertices();
    const Yvec3<float>& y = strand->rootSubdMatrix().yAxis;
    const V3 normal(y.x, y.y, y.z);
    const V3 root(v[0]);
    // Every vertex strictly above the root's tangent plane is kept; those at or below it are dropped.
    std::vector<V3> kept{root};
    // Sampling n - 1 even parameters keeps the vertex count; the points go to a separate buffer so
    // that an early return leaves the strand untouched.
    for (std::size_t c = 1; c < n; ++c)
        if (y_dot(V3(v[c]) - root, normal) > 0) kept.push_back(V3(v[c]));
    if (kept.size() <= 2) return;
    Ynunbsc curve;
    curve.centripetalbesselcubicinterp(kept.data(), int(kept.size()));
    if (!curve.valid()) return;
    std::vector<Yvec3<float>> fitted(n);
    for (std::size_t j = 1; j < n; ++j) {
        V3 p;
        curve.calcpoint(p, double(j) / double(n - 1));
        fitted[j] = Yvec3<float>(p);
        // Coincident kept points give the curve no parameters: the strand stays as it was.
        if (!std::isfinite(fitted[j].x) || !std::isfinite(fitted[j].y) || !std::isfinite(fitted[j].z)) return;
    }
    std::copy(fitted.begin() + 1, fitted.end(), v + 1);
}

// Members without a record, with an empty shape or with an index beyond the groom's strands are
// left out, so positions in the result need not match those in members. Without a groom the index
// limit is the largest size_t.
std::vector<Yvec3<float>> YMavoSingleClump::getStrandRoots() const {
    std::vector<Yvec3<float>> roots;
    const std::size_t strands = fur ? fur->numStrands() : ~std::size_t(0);
    for (const auto* member : members)
        if (member && member->second && member->first < strands && !member->second->originalShape.empty())
            roots.push_back(member->second->originalShape[0]);
    return roots;
}

void YMavoSingleClump::updateCurveRelatedAttributes(const YMavoClumpCurveSamples& curve,
                                                    const Yhmat3<double>& surfaceMatrix) {
    if (!curve.valid) return;
    Yhmat3<double> Minv;
    Minv.assign_inverse(surfaceMatrix);

    // The member roots; which member they belong to, for the packed positions.
    std::vector<V3> R;
    // Maps a member's position to its entry in R; all bits set marks a member that was skipped.
    std::vector<std::size_t> rootOf(members.size(), ~std::size_t(0));
    V3 N(0, 1, 0);
    bool haveNormal = false;
    const std::size_t strands = fur ? fur->numStrands() : ~std::size_t(0);
    for (std::size_t j = 0; j < members.size(); ++j) {
        const auto* member = members[j];
        if (!member || !member->second || member->first >= strands || member->second->originalShape.empty())
            continue;
        if (!haveNormal) N = member->second->rootNormal, haveNormal = true;
        rootOf[j] = R.size();
        R.push_back(V3(member->second->originalShape[0]));
    }
    V3 c(0, 0, 0);
    for (const V3& r : R) c += r;
    if (!R.empty()) c /= double(R.size());

    V3 e1(1, 0, 0), e2(0, 1, 0), e3(0, 0, 1);
    if (R.size() >= 2) {
        M3 cov;
        for (const V3& r : R) {
            const V3 d = r - c;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) cov.a[i][j] += d[i] * d[j];
        }
        // A small isotropic term in the root's tangent plane keeps a line of roots from having no
        // second axis.
        const double eps = (cov.a[0][0] + cov.a[1][1] + cov.a[2][2]) * 1e-4 / double(R.size());
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) cov.a[i][j] += eps * ((i == j ? 1.0 : 0.0) - N[i] * N[j]);
        // The first axis is the direction of widest root spread, the second the widest one left
        // after it. With fewer than two roots the coordinate axes stay.
        e1 = dominantAxis(cov);
        const M3 P = projector(e1);
        e2 = dominantAxis(mul(mul(P, cov), P));
        e3 = y_cross(e1, e2);
    }

    const V3 P0 = pointTimes(curve.startPoint, Minv);

    // Fallback positions: a lone root keeps its own place with radius 0, and skipped members get
    // the origin.
    packedRoots.assign(members.size(), Yvec3<float>(0, 0, 0));
    for (std::size_t j = 0; j < members.size(); ++j)
        if (rootOf[j] != ~std::size_t(0)) packedRoots[j] = Yvec3<float>(R[rootOf[j]]);
    radius = 0;
    if (R.size() >= 2) {
        struct Polar {
            double rho, phi;
            int s;
        };
        std::vector<Polar> polar;
        int count[kSectors] = {};
        double rmax[kSectors] = {}, theta[kSectors];
        bool raised[kSectors] = {};
        for (const V3& r : R) {
            const V3 d = r - c;
            const double x = y_dot(e1, d), y = y_dot(e2, d);
            const double rho = std::sqrt(x * x + y * y), phi = std::atan2(y, x);
            const double u = (phi + M_PI) / (2 * M_PI);
            // The top 6 bits of the scaled angle are the sector. Truncation puts phi = 0 (u = 0.5)
            // in sector 31, not 32; the remapping below then finds it at the very end of 31, which
            // is the same angle as the start of 32.
            const int s = u >= 1 ? kSectors - 1 : int(std::uint32_t(u * 4294967295.0) >> 26);
            polar.push_back({rho, phi, s});
            ++count[s];
            // A root exactly at the centre has rho 0 and does not raise its sector, which then
            // takes the middle angle below although it is counted.
            if (rho > rmax[s]) rmax[s] = rho, theta[s] = phi, raised[s] = true;
        }
        for (int s = 0; s < kSectors; ++s)
            if (!raised[s]) theta[s] = (s + 0.5) * kSector - M_PI;
        // The envelope spreads from every occupied sector to its neighbours, falling to zero 45° away.
        for (int k = 0; k < kSectors; ++k) {
            if (count[k] == 0) continue;
            for (int dir : {1, -1}) {
                for (int step = 1; step <= 8; ++step) {
                    const int z = ((k + dir * step) % kSectors + kSectors) % kSectors;
                    double delta = dir > 0 ? theta[z] - theta[k] : theta[k] - theta[z];
                    if (delta < 0) delta += 2 * M_PI;
                    // The height falls linearly with angle: half of rmax[k] at 22.5°, nothing at
                    // 45°.
                    const double v = (1 - delta * 4 / M_PI) * rmax[k];
                    // An occupied sector that already stands as high stops the spread; an empty
                    // one does not.
                    if (v > rmax[z]) rmax[z] = v;
                    else if (count[z] > 0) break;
                }
            }
        }
        double area = 0;
        for (int k = 0; k < kSectors; ++k) {
            const int p = (k + kSectors - 1) % kSectors;
            // Twice the area of the triangle between neighbouring envelope points. The sine is
            // periodic, so the step from sector 63 to 0 needs no unwrapping.
            area += std::sin(theta[k] - theta[p]) * rmax[k] * rmax[p];
        }
        area *= 0.5;
        // An envelope that folds over itself has no area to speak of: the count stands in, as for none.
        radius = float(area > 0 ? std::sqrt(area / M_PI) : std::sqrt(double(R.size()) / M_PI));
        double S[kSectors + 1];
        S[0] = -M_PI;
        // Each sector gets a share of the circle by its number of roots: with 4 roots, a sector
        // holding one widens from 5.625° to 90°, and an empty one shrinks to nothing. This evens
        // out the roots around the disc.
        for (int k = 0; k < kSectors; ++k) S[k + 1] = S[k] + count[k] * 2 * M_PI / double(R.size());
        for (std::size_t j = 0; j < members.size(); ++j) {
            if (rootOf[j] == ~std::size_t(0)) continue;
            const Polar& q = polar[rootOf[j]];
            const int s = q.s;
            int m;
            double thetaM;
            // Picks the neighbour on the root's side of the envelope point and unwraps its angle
            // past ±π, so that the interpolation below runs between ordered angles.
            if (theta[s] < q.phi) {
                m = (s + 1) % kSectors;
                thetaM = theta[m] < theta[s] ? theta[m] + 2 * M_PI : theta[m];
            } else {
                m = (s + kSectors - 1) % kSectors;
                thetaM = theta[m] > theta[s] ? theta[m] - 2 * M_PI : theta[m];
            }
            // A root exactly at its sector's envelope angle takes that sector's radius.
            const double b = thetaM != theta[s]
                                 ? rmax[s] + (rmax[m] - rmax[s]) * (q.phi - theta[s]) / (thetaM - theta[s])
                                 : rmax[s];
            // Maps the envelope onto the circle: a root at rho 1 where the envelope is 2 lands at
            // half the radius.
            const double rho = q.rho * double(radius) / std::max(b, DBL_MIN);
            const double phi = S[s] + ((q.phi + M_PI) * kSectors / (2 * M_PI) - s) * (S[s + 1] - S[s]);
            packedRoots[j] = Yvec3<float>(P0 + (e1 * std::cos(phi) + e2 * std::sin(phi)) * rho);
        }
    }

    if (originalCurveLength != 0) curveScale = curve.scaleY;

    const std::size_t count = curve.points.size();
    sampleFrames.clear();
    sampleTangents.clear();
    samplePositions.clear();
    sampleFrames.reserve(count);
    sampleTangents.reserve(count);
    samplePositions.reserve(count);
    const double step = count > 1 ? 1.0 / double(count - 1) : 0.0;
    MQuaternion q;
    MVector alpha(1, 0, 0);
    double omega = 0;
    MVector previous;
    for (std::size_t i = 0; i < count; ++i) {
        const V3 P = pointTimes(curve.points[i], Minv);
        V3 T = i < curve.tangents.size() ? directionTimes(curve.tangents[i], Minv) : V3(0, 0, 0);
        const double l = T.length();
        // A vanishing tangent is replaced by the direction to the point slightly further on,
        // normalised only if that is more than 1e-10 away.
        if (l != 0) {
            T /= l;
        } else if (i < curve.aheadPoints.size()) {
            T = pointTimes(curve.aheadPoints[i], Minv) - P;
            if (T.length2() > 1e-20) T /= T.length();
        }
        const MVector t = toM(T);
        if (i == 0) {
            // Turning e3 to the curve's side keeps the compensating rotation within 90°.
            if (y_dot(T, e3) < 0) e3 = -e3;
            MQuaternion(toM(e3), t).getAxisAngle(alpha, omega);
            omega *= double(compensationMagnitude);
        } else {
            // Adds the smallest turn from the last tangent to this one, so the frames follow the
            // curve's bends without added twist.
            q = q * MQuaternion(previous, t);
        }
        sampleTangents.push_back(t);
        previous = t;
        // The compensation is complete at the fraction compensationLength of the curve. With 5
        // samples and 0.5, sample 1 gets half of omega and sample 2 onwards all of it.
        const double f = double(i) * step / double(compensationLength);
        sampleFrames.push_back(MQuaternion(smoothstep(f) * omega, alpha) * q);
        samplePositions.push_back(Yvec3<float>(P));
    }
    if (!sampleTangents.empty()) firstTangent = sampleTangents.front();
    majorAxis = e1;
    minorAxis = e2;
}

void YMavoSingleClump::calculateUnweightedShapes(const YMavoClumpCurveSamples& curve,
                                                 const Yhmat3<double>& surfaceMatrix) {
    if (members.empty()) return;
    // The members in the order of their strand indices, the order a node read from a file binds them in:
    // the sums over them (their centre, their spread) then add in one order whichever edit gathered them,
    // and give the same float results before saving and after opening.
    const auto byStrand = [](const Member a, const Member b) {
        // Null entries sort to the front; two nulls compare as equal, as std::sort requires.
        if (!a || !b) return b != nullptr && a == nullptr;
        return a->first < b->first;
    };
    if (!std::is_sorted(members.begin(), members.end(), byStrand))
        std::sort(members.begin(), members.end(), byStrand);
    updateCurveRelatedAttributes(curve, surfaceMatrix);
    const double w = rootPoint.w;
    const V3 root = w != 1 && w != 0 ? V3(rootPoint.x / w, rootPoint.y / w, rootPoint.z / w)
                                     : V3(rootPoint.x, rootPoint.y, rootPoint.z);
    // Each sample's frame as a matrix once, for all members.
    std::vector<Ymat3<double>> frames;
    frames.reserve(sampleFrames.size());
    for (const MQuaternion& q : sampleFrames) frames.push_back(YMavoClumpRotation::frameMatrix(q));
    for (std::size_t j = 0; j < members.size(); ++j) {
        auto* member = members[j];
        // An invalid curve leaves the earlier packed roots in place, which may be fewer than the
        // members.
        if (!member || !member->second || j >= packedRoots.size()) continue;
        YMavoClumpedStrand& c = *member->second;
        const std::size_t m = c.originalShape.size();
        // Cleared before the size checks, so a member that is skipped there holds no stale
        // offsets.
        c.unweightedOffsets.clear();
        if (m == 0) continue;
        // A record with more vertices than the curve has samples waits for the vertex count to settle.
        if (m > sampleFrames.size()) continue;
        const V3 d0 = V3(c.originalShape[0]) - root;
        const V3 d1 = V3(packedRoots[j]) - root;
        c.unweightedOffsets.reserve(m);
        // The root's offset is neither packed nor rotated, so packing does not move the root.
        c.unweightedOffsets.push_back(Yvec3<float>(d0));
        const double C = double(m - 1) * double(packingLength);
        // C is the number of segments over which packing builds up. With 9 vertices and
        // packingLength 0.5 it is 4: vertex 2 gets half the magnitude, vertex 4 and later the
        // whole. At C of 1 or less, vertex 1 already gets the whole, and a zero length causes no
        // division by zero.
        const double inv = C > 1 ? 1.0 / C : 1.0;
        for (std::size_t i = 1; i < m; ++i) {
            const double b = double(packingMagnitude) * smoothstep(double(i) * inv);
            const V3 v = d0 + (d1 - d0) * b;
            c.unweightedOffsets.push_back(Yvec3<float>(v * frames[i]));
        }
    }
}
