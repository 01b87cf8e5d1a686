/*
 * Places one debris prototype on one strand, either moved as a rigid body or bent along the
 * strand's curve. shapeToStrand settles the position along the strand and passes control to
 * shapeRigid, which leaves its result in m_transformMat and the record's frame, or to
 * shapeFlexible, which leaves bent points and normals in one buffer beside an identity transform.
 * The getters read that buffer and return null when it does not fit the style or the prototype.
 * The particle record supplies the offset, a per-particle scale and an optional fixed position;
 * its default id comes from a counter shared by the whole process.
 */
#include "YMavoDebrisInstance.h"

#include <orvo/Yhvec3.h>
#include <ygmath/Ymath.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "YMavoDebrisSubdKit.h"
#include "YMavoMath.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "nurbs/YBasisCurveConvert.h"

// ---- Channels ----

YMavoGTOChannelPrimvar::YMavoGTOChannelPrimvar(const std::string& name, const Yvec3<float>& value)
    : m_type(FloatTriple), m_name(name), m_values{value.x, value.y, value.z} {}

YMavoGTOChannelPrimvar::YMavoGTOChannelPrimvar(const std::string& name, float value)
    : m_type(Float), m_name(name), m_values{value} {}

// A float holds integers exactly only up to 16777216 in magnitude, so 16777217 is kept as
// 16777216. The type still says Integer.
YMavoGTOChannelPrimvar::YMavoGTOChannelPrimvar(const std::string& name, int value)
    : m_type(Integer), m_name(name), m_values{static_cast<float>(value)} {}

// ---- Particle record ----

std::atomic<std::int32_t> YMavoDebrisInstanceGTOData::s_nextParticleID{0};

// Each default-made record uses up an id, even when the caller overwrites it at once, so the ids
// in use can have gaps.
YMavoDebrisInstanceGTOData::YMavoDebrisInstanceGTOData() : particleID(takeParticleID()) {}

std::int32_t YMavoDebrisInstanceGTOData::takeParticleID() {
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    // Relaxed order is enough because the counter guards no other data. A failed exchange loads
    // the present value into id, so each retry starts from what another thread left there. With
    // the counter at 7 the caller gets 7 and the counter becomes 8.
    std::int32_t id = s_nextParticleID.load(std::memory_order_relaxed);
    // Stops at the last id rather than wrapping: a negative id means "none" to the writer.
    while (id < last && !s_nextParticleID.compare_exchange_weak(id, id + 1, std::memory_order_relaxed)) {
    }
    return id;
}

// With the counter at 5, id 9 raises it to 10 and id 2 leaves it at 5. A negative id asks for 0 at
// most, so it never moves the counter, which starts at 0.
void YMavoDebrisInstanceGTOData::reserveParticleID(std::int32_t id) {
    // Adding 1 to the largest int32 would be signed overflow, so that id asks only for itself.
    const std::int32_t wanted = id < std::numeric_limits<std::int32_t>::max() ? id + 1 : id;
    std::int32_t current = s_nextParticleID.load(std::memory_order_relaxed);
    while (current < wanted &&
           !s_nextParticleID.compare_exchange_weak(current, wanted, std::memory_order_relaxed)) {
    }
}

// ---- Instance ----

YMavoDebrisInstance::YMavoDebrisInstance(int strandID, int strandDebrisID, int prototypeID,
                                         YMavoStrand* strand, YMavoDebrisSubdKit* prototype,
                                         const YMavoDebrisInstanceGTOData* record)
    : m_strandID(strandID),
      m_strandDebrisID(strandDebrisID),
      m_prototypeID(prototypeID),
      m_strand(strand),
      m_prototypeSubdKit(prototype) {
    // Without a record the default one stays, with its fresh id, zero offset and unit scale.
    if (record) m_gtoData = *record;
}

// The members are listed by hand, so a new one has to be added here too, or copies would hold its
// default. The defaulted assignment and moves pick it up by themselves.
YMavoDebrisInstance::YMavoDebrisInstance(const YMavoDebrisInstance& other)
    : m_strandID(other.m_strandID),
      m_strandDebrisID(other.m_strandDebrisID),
      m_prototypeID(other.m_prototypeID),
      m_strand(other.m_strand),
      m_prototypeSubdKit(other.m_prototypeSubdKit),
      m_vertexID(other.m_vertexID),
      m_deformationStyle(other.m_deformationStyle),
      m_transformMat(other.m_transformMat),
      m_flexibleDebrisVertices(other.m_flexibleDebrisVertices) {
    // The member's own default record has taken a particle id; the copy's values replace it.
    m_gtoData = other.m_gtoData;
}

std::uint32_t YMavoDebrisInstance::numFlexibleVertices() const {
    return m_prototypeSubdKit ? m_prototypeSubdKit->numLevel1Points() : 0u;
}

// The style is tested as well as the buffer, because shaping to another style without a strand
// returns before the old points are released.
const Yvec3<float>* YMavoDebrisInstance::getFlexibleDebrisVertices() const {
    if (m_deformationStyle != YMavoDebrisFlexible || m_flexibleDebrisVertices.empty()) return nullptr;
    return m_flexibleDebrisVertices.data();
}

// The size is compared with the prototype's present point count, since the prototype can be
// swapped or refilled after shaping. With 26 points the buffer must hold 52 entries, and the
// normals start at entry 26.
const Yvec3<float>* YMavoDebrisInstance::getFlexibleDebrisNormals() const {
    const Yvec3<float>* v = getFlexibleDebrisVertices();
    if (!v || m_flexibleDebrisVertices.size() < 2u * numFlexibleVertices()) return nullptr;
    return v + numFlexibleVertices();
}

namespace {

constexpr float DegreesToRadians = 0.017453292f;

// The three rotations are laid out for row vectors, as in v * M: a row is where that axis goes, so
// 90 degrees here takes Y to Z.
Yhmat3<float> rotationX(float degrees) {
    float s, c;
    sincosf(degrees * DegreesToRadians, &s, &c);
    return Yhmat3<float>(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
}

Yhmat3<float> rotationY(float degrees) {
    float s, c;
    sincosf(degrees * DegreesToRadians, &s, &c);
    return Yhmat3<float>(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

Yhmat3<float> rotationZ(float degrees) {
    float s, c;
    sincosf(degrees * DegreesToRadians, &s, &c);
    return Yhmat3<float>(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// The strand's root frame without its translation (fourth column 0, 0, 0, 1).
Yhmat3<float> rootFrame(const YMavoStrand& strand) {
    const YMavoAffineMatrix<float>& r = strand.rootSubdMatrix();
    Yhmat3<float> m;
    m.setrow(0, r.xAxis);
    m.setrow(1, r.yAxis);
    m.setrow(2, r.zAxis);
    YMavoMath::zeroTranslationInMatrix(m);
    return m;
}

// A vertex coordinate the strand lookups can take: positions from files or limits may be any
// float, and converting a NaN or a huge value to an index is undefined.
float boundedVertexCoordinate(float v) {
    constexpr float limit = 1073741824.0f;  // 2^30, far beyond any strand
    // Tested first, because comparisons with NaN are false and the clamp below would let it
    // through.
    if (std::isnan(v)) return 0.0f;
    return v < -limit ? -limit : (v > limit ? limit : v);
}

}  // namespace

void YMavoDebrisInstance::shapeToStrand(YMavoDebrisDeformationStyle style, float tPosition,
                                        const Yvec3<float>& rotation, const Yvec3<float>& scale,
                                        const Yvec3<float>* rootXVector, bool useLocalRotations) {
    // A fresh cache makes this call compute the strand frames or prototype normals for itself, so
    // it cannot pick up stale ones.
    ShapingCache cache;
    shapeToStrand(style, tPosition, rotation, scale, rootXVector, useLocalRotations, cache);
}

void YMavoDebrisInstance::shapeToStrand(YMavoDebrisDeformationStyle style, float tPosition,
                                        const Yvec3<float>& rotation, const Yvec3<float>& scale,
                                        const Yvec3<float>* rootXVector, bool useLocalRotations,
                                        ShapingCache& cache) {
    m_deformationStyle = style;
    // The recorded position wins on each call: with the flag set and 0.3 recorded, an argument of
    // 0.8 still shapes at 0.3. Without the flag the argument is stored but the flag stays clear,
    // so the next call's argument counts again.
    if (m_gtoData.presenceFlags & YMavoDebrisInstanceGTOData::HasTPosition) tPosition = m_gtoData.tPosition;
    m_gtoData.tPosition = tPosition;
    if (!m_strand) return;
    if (style == YMavoDebrisRigid) {
        shapeRigid(tPosition, rotation, scale, rootXVector, useLocalRotations, cache);
    } else if (style == YMavoDebrisFlexible) {
        shapeFlexible(tPosition, rotation, scale, cache);
    }
}

void YMavoDebrisInstance::shapeRigid(float tPosition, const Yvec3<float>& rotation, const Yvec3<float>& scale,
                                     const Yvec3<float>* rootXVector, bool useLocalRotations,
                                     ShapingCache& cache) {
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Yvec3<float>>().swap(m_flexibleDebrisVertices);
    const std::size_t n = m_strand->numVertices();
    // For 11 vertices, tPosition 0.25 gives 2.5, halfway between vertices 2 and 3. The member
    // keeps the unbounded value; the lookups get the bounded one.
    m_vertexID = static_cast<float>(n - 1) * tPosition;
    const float coordinate = boundedVertexCoordinate(m_vertexID);

    Yhmat3<float> frame;
    if (useLocalRotations) {
        // Once the cache is valid rootXVector is not looked at again, so one cache must serve a
        // single strand and root vector.
        if (!cache.framesValid) {
            m_strand->calculateFrameVectors(cache.xVectors, cache.tangents, rootXVector);
            cache.framesValid = true;
        }
        // Truncated toward zero; a coordinate past the tip is reported by the lookup.
        const float whole = std::trunc(coordinate);
        const std::size_t vertex = whole <= 0.0f ? 0u : static_cast<std::size_t>(whole);
        frame = m_strand->frameMatrix(cache.xVectors, cache.tangents, vertex);
    } else {
        frame = rootFrame(*m_strand);
    }
    YMavoMath::translationToMatrix(frame, m_strand->positionOnStrand(coordinate, false));
    // Stored before the offset and scale come in, because the particle reader inverts this frame
    // to turn a world offset into a local one.
    m_gtoData.frame = frame;

    const Yvec3<float>& pp = m_gtoData.scalePP;
    Yhmat3<float> offset;
    offset.settranslation(m_gtoData.offset);
    Yhmat3<float> m;
    m.setidentity();
    m(0, 0) = scale.x * pp.x;
    m(1, 1) = scale.y * pp.y;
    m(2, 2) = scale.z * pp.z;
    // For row vectors the products act from left to right: scale, turn about X, Y and Z, shift by
    // the offset, then the strand frame. The offset therefore follows the frame's axes: (0, 2, 0)
    // moves the instance by twice the frame's Y row.
    m.assign_prod(m, rotationX(rotation.x));
    m.assign_prod(m, rotationY(rotation.y));
    m.assign_prod(m, rotationZ(rotation.z));
    offset.assign_prod(offset, frame);
    m_transformMat.assign_prod(m, offset);
}

// A point's height picks a place on the strand's curve, and its X and Z are set out from there in
// a frame turned to the tangent. Only the Y rotation is applied, and the record contributes just
// the X and Z of scalePP.
void YMavoDebrisInstance::shapeFlexible(float tPosition, const Yvec3<float>& rotation,
                                        const Yvec3<float>& scale, const ShapingCache& cache) {
    const YMavoDebrisSubdKit* kit = m_prototypeSubdKit;
    if (!kit || kit->surface.vertexIncidenceOffsets.size() < 2 || !kit->surface.hasPositions()) {
        yMavoMsg << yMavoError << "YMavoDebrisInstance::shapeToStrand() - debris instance has no points"
                 << std::endl;
        // Releasing the buffer makes the getters return null instead of the shape from an earlier
        // call.
        std::vector<Yvec3<float>>().swap(m_flexibleDebrisVertices);
        return;
    }
    const std::size_t N = kit->numLevel1Points();
    m_flexibleDebrisVertices.resize(2 * N);
    Yvec3<float>* points = m_flexibleDebrisVertices.data();
    Yvec3<float>* normals = points + N;
    const std::vector<Yvec3<float>>* shared = nullptr;
    if (cache.prototypeNormals) {
        // An entry of another length is passed over, so the copy below always fills exactly the
        // second half of the buffer.
        for (const auto& [k, n] : *cache.prototypeNormals)
            if (k == kit && n.size() == N) shared = &n;
    }
    if (shared) {
        std::copy(shared->begin(), shared->end(), normals);
    } else {
        kit->computeL1Normals(normals);
    }
    // The points come out already in the strand's space, so a remaining rigid transform would move
    // them twice.
    m_transformMat.setidentity();

    // The control polygon gains a mirrored point at each end, so that the uniform B-spline
    // through it starts at the root and ends at the tip.
    const std::size_t n = m_strand->numVertices();
    const Yvec3<float>* P = m_strand->vertices();
    std::vector<Yvec3<double>> E(n + 2);
    for (std::size_t i = 0; i < n; ++i) E[i + 1] = Yvec3<double>(P[i].x, P[i].y, P[i].z);
    // A uniform cubic B-spline starts at (E0 + 4 E1 + E2) / 6. With the root at 0 and the next
    // vertex at 1, the mirrored point is -1 and the curve starts at (-1 + 0 + 1) / 6 = 0, on the
    // root.
    E[0] = 2.0 * E[1] - E[2];
    E[n + 1] = 2.0 * E[n] - E[n - 1];

    // The prototype's height is fitted once: its top lands at most on the tip.
    const float t = tPosition > 0.975f ? 0.975f : tPosition;
    const float maxY = kit->boundingBoxMax.y;
    float sy = scale.y;
    // With maxY 2, sy 0.25 and t 0.6 the top would reach 1.1, so sy becomes 0.2 and the top lands
    // on 1.0. As t is at most 0.975, the test can hold only when maxY is not zero.
    if (maxY * sy + t >= 1.0f) sy = (1.0f - t) / maxY;

    const Yhmat3<float> ry = rotationY(rotation.y);
    const Yhmat3<float> root = rootFrame(*m_strand);
    const Yvec3<float>& pp = m_gtoData.scalePP;
    const Ymat4<double>& B = YBasisCurveConvert::Basis::BSpline;
    const Yvec3<float>* vh1 = kit->surface.vh1();
    const std::size_t lastSegment = n - 2;
    for (std::size_t i = 0; i < N; ++i) {
        const Yvec3<float>& v = vh1[i];
        float s = sy * v.y + t;
        if (std::isnan(s)) s = 0.0f;
        s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
        m_vertexID = static_cast<float>(n - 1) * s;
        std::size_t k = static_cast<std::size_t>(std::floor(m_vertexID));
        // At the tip of a 5-vertex strand the coordinate is 4, which floors to 4; it is pulled
        // back to segment 3 with u = 1. Otherwise E[k + 3] would lie past the end of the padded
        // polygon.
        if (k > lastSegment) k = lastSegment;
        const float u = m_vertexID - static_cast<float>(k);
        const float u2 = u * u;
        const float u3 = u2 * u;
        Yvec3<double> C(0.0, 0.0, 0.0), D(0.0, 0.0, 0.0);
        for (int j = 0; j < 4; ++j) {
            // Rows of B go with falling powers of u and columns with the four control points; g is
            // the derivative of f and gives the tangent.
            const double f = B(0, j) * u3 + B(1, j) * u2 + B(2, j) * u + B(3, j);
            const double g = 3.0 * u2 * B(0, j) + 2.0 * u * B(1, j) + B(2, j);
            C += f * E[k + j];
            D += g * E[k + j];
        }
        D = D / (D.length() + Ymath<double>::Min);

        // Copied afresh for each point because the reorientation changes R in place, and turns
        // must not add up from point to point.
        Yhmat3<float> R = root;
        YMavoMath::reorientMatrixWithNewYAxis(
            Yvec3<float>(static_cast<float>(D.x), static_cast<float>(D.y), static_cast<float>(D.z)), R);
        // Y is zero because the height was already spent on choosing the point on the curve.
        const Yvec3<float> q = Yvec3<float>(scale.x * pp.x * v.x, 0.0f, scale.z * pp.z * v.z) * ry;
        points[i] =
            Yvec3<float>(static_cast<float>(C.x), static_cast<float>(C.y), static_cast<float>(C.z)) + q * R;

        // Normals go through the inverse transpose, which keeps them normal to a sheared surface.
        Yhmat3<float> inverseTranspose;
        inverseTranspose.assign_inverse(R);
        inverseTranspose.assign_transpose(inverseTranspose);
        // Reads the unbent normal and overwrites it with the bent one, which is why shared normals
        // were copied into the buffer first.
        const Yhvec3<float> m = Yhvec3<float>(normals[i] * ry, 1.0f) * inverseTranspose;
        normals[i] = Yvec3<float>(m.x / m.w, m.y / m.w, m.z / m.w);
    }
}
