/*
 * Moves the strands of a groom with a set of bones by blending, for each bound vertex, its bind
 * position as carried by several weighted bones. Binding fixes the controlled strands, their bind
 * pose and their influences, three stores that have to agree in size and order. The bones are
 * brought into the groom's space, then applySkinning() checks the stores, samples the profile
 * along the strand and hands over to skinStrands(). The strand lists can also be written to and
 * read from a buffer of 32-bit words, and free functions estimate bone transforms from connected
 * points.
 */
#include "YMavoSkinning.h"

#include <orvo/Yhmat3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoSkinningInfluences.h"
#include "detail/YMavoSkinningWords.h"

namespace YMavoSkinning {

using YMavoSkinningDetail::BitsFloat;
using YMavoSkinningDetail::FloatBits;

namespace {

// Guard points of the profile ramp: value 0, interpolation none, at the ends of the float range.
constexpr float kRampGuard = 3.4028235e38f;
// The smallest positive normal float: an empty clump's average then divides to 0.
constexpr float kTinyCount = 1.1754944e-38f;

struct RampPoint {
    float value, position;
    std::int32_t interpolation;
};

// Value at t on the segment from point a to a + 1, so a + 1 must be below count. The code of the
// first point governs the segment: 1 is linear, 2 smoothstep, 3 cubic, and other codes hold the
// value. With smoothstep from 0 to 1, s = 0.25 gives 0.0625 * 2.5, about 0.156.
float RampValue(const RampPoint* pts, std::size_t count, std::size_t a, float t) {
    const RampPoint& A = pts[a];
    const RampPoint& B = pts[a + 1];
    const float span = B.position - A.position;
    // Two points at one position leave no interval to interpolate over: the first one's value holds.
    const float s = span > 0.0f ? (t - A.position) / span : 0.0f;
    switch (A.interpolation) {
        case 1:
            return A.value + s * (B.value - A.value);
        case 2:
            return A.value + (B.value - A.value) * (s * s * (3.0f - 2.0f * s));
        case 3: {
            // A cubic Hermite segment whose end slopes are taken across the neighbouring points.
            // Where the array has no further neighbour, the segment's own end point stands in and
            // the slope becomes one-sided.
            const RampPoint& P = pts[a == 0 ? 0 : a - 1];
            const RampPoint& N = pts[a + 1 == count - 1 ? a + 1 : a + 2];
            const float h = span, dv = B.value - A.value;
            const float dp = B.position - P.position, dn = N.position - A.position;
            const float m0 = dp > 0.0f ? h * (B.value - P.value) / dp : 0.0f;
            const float m1 = dn > 0.0f ? h * (N.value - A.value) / dn : 0.0f;
            return A.value + s * (m0 + s * (3.0f * dv - 2.0f * m0 - m1 + s * (m0 + m1 - 2.0f * dv)));
        }
        default:
            return A.value;
    }
}

// The tent of radial compression: 0 outside (0, 1), rising to 1 at 0.85.
float RadialTent(float g) {
    if (g <= 0.0f || g >= 1.0f) return 0.0f;
    // The smaller of the two lines picks the side: 0.5 gives 0.588 on the rising one, 0.95 gives
    // 0.333 on the falling one.
    return std::min((1.0f - g) * 6.6666665f, g * 1.1764706f);
}

// Quantisation step of one axis: the largest float not above 65536 / range whose product with the
// range truncates to at most 65535.
float QuantisationScale(float range) {
    // The range has to be positive and finite. For a range of 1 the first guess gives a product of
    // exactly 65536, one step too many; lowering the bit pattern by one yields the next smaller
    // float, about 65535.996, and the loop ends.
    float scale = 65536.0f / range;
    while (static_cast<double>(scale * range) >= 65536.0) scale = BitsFloat(FloatBits(scale) - 1u);
    return scale;
}

// Maps a coordinate to 16 bits, rounding down. A flat axis comes with scale 0 and stores 0, which
// reads back as the box minimum. In a box from 0 to 1, 0.5 becomes 32767.
std::uint32_t Quantise(float v, float min, float scale) {
    const float q = (v - min) * scale;
    // A value outside the box (or not a number) cannot come from the box's own vertices.
    if (!(q >= 0.0f)) return 0;
    if (q >= 65535.0f) return 65535;
    return static_cast<std::uint32_t>(q) & 0xFFFFu;
}

#if !defined(__SSE2__)
// cur + (sum over the influences of w (bind M + t) - cur) * sample, over `count` bones (8, 16 or
// 32 bits each) and their weights.
template <class Bone>
inline Yvec3<float> SkinVertex(const YMavoAffineMatrix<float>* bones, const Bone* bone, const float* weight,
                               std::uint32_t count, const Yvec3<float>& bind, const Yvec3<float>& cur,
                               float sample) {
    Yvec3<float> skinned(0.0f, 0.0f, 0.0f);
    for (std::uint32_t i = 0; i < count; ++i) skinned += ApplyAffine(bones[bone[i]], bind) * weight[i];
    return cur + (skinned - cur) * sample;
}
#endif

/// Influences of a cage-bound vertex inside its cage's swept volumes (three triangle corners, two
/// skeleton nodes): the count the pass handles with the loop over the influences unrolled.
constexpr std::uint32_t kCageInfluences = 5;

#if defined(__SSE2__)
/// Floats a bone takes in the apply's copy of the bones: each of the three rows and the
/// translation padded to four, 16-byte aligned, so that each loads in one aligned load.
constexpr std::size_t kPaddedBone = 16;

// cur + (sum over the influences of w (bind M + t) - cur) * sample, with the bones in their padded
// copy: x, y and z sit in the lanes of one register, and each lane does exactly the scalar form's
// operations in the same order, so both give the same bits (the padding lanes never reach x, y or
// z). The influences are `count` bones (8, 16 or 32 bits each) and their weights.
template <class Bone>
inline Yvec3<float> SkinVertexPadded(const float* bones, const Bone* bone, const float* weight,
                                     std::uint32_t count, const Yvec3<float>& bind, const Yvec3<float>& cur,
                                     float sample) {
    const __m128 x = _mm_set1_ps(bind.x), y = _mm_set1_ps(bind.y), z = _mm_set1_ps(bind.z);
    __m128 skinned = _mm_setzero_ps();
    // The weights are used as they come, so they must sum to 1; a smaller sum would draw the
    // vertex towards the origin.
    for (std::uint32_t i = 0; i < count; ++i) {
        // Bones are laid out for row vectors: x times row 0, y times row 1, z times row 2, plus
        // the translation at offset 12. The aligned loads need the array itself to start on a
        // 16-byte boundary.
        const float* a = bones + kPaddedBone * static_cast<std::size_t>(bone[i]);
        __m128 r = _mm_add_ps(_mm_mul_ps(x, _mm_load_ps(a)), _mm_mul_ps(y, _mm_load_ps(a + 4)));
        r = _mm_add_ps(_mm_add_ps(r, _mm_mul_ps(z, _mm_load_ps(a + 8))), _mm_load_ps(a + 12));
        skinned = _mm_add_ps(skinned, _mm_mul_ps(r, _mm_set1_ps(weight[i])));
    }
    const __m128 c = _mm_set_ps(0.0f, cur.z, cur.y, cur.x);
    const __m128 out = _mm_add_ps(c, _mm_mul_ps(_mm_sub_ps(skinned, c), _mm_set1_ps(sample)));
    alignas(16) float o[4];
    _mm_store_ps(o, out);
    return Yvec3<float>(o[0], o[1], o[2]);
}
#endif

}  // namespace

// ---- Construction and settings ----

ControllerInterface::ControllerInterface()
    : m_influences(new YMavoSkinningDetail::InfluenceStore),
      m_deformationProfile{{0.0f, 0.0f, 1}, {1.0f, 0.1f, 1}, {1.0f, 1.0f, 0}},
      m_profileSamples(new ProfileSamples),
      m_controlsToWorld(YMavoAffineMatrix<double>::identity()) {
    m_influences->clear();
}

ControllerInterface::~ControllerInterface() = default;

void ControllerInterface::setRadialCompressionParams(float clingPower, float wetnessBias) {
    // A negative or NaN power becomes 0, which updateRadialCompression() takes as switched off.
    m_clingPower = std::max(0.0f, clingPower);
    m_wetnessBias = wetnessBias;
}

// A triple is value, position and interpolation code. The points keep the given order and sampling
// walks them forwards, so positions must ascend. An empty profile leaves just the zero guards, so
// the samples are 0 and the strands do not move.
void ControllerInterface::setDeformationProfile(const Yvec3<float>* triples, std::size_t n) {
    m_deformationProfile.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const float code = triples[i].z;
        // Codes outside the int range (or not numbers) would be undefined to convert; none is meant.
        const std::int32_t interp =
            (code > -2147483648.0f && code < 2147483648.0f) ? static_cast<std::int32_t>(code) : 0;
        m_deformationProfile[i] = MavoRamp::CV<float>{triples[i].x, triples[i].y, interp};
    }
}

// ---- Queries ----

std::size_t ControllerInterface::verticesPerStrand() const {
    return m_controlledStrands.empty() ? 0 : m_bindPoseStrandCVs.size() / m_controlledStrands.size();
}

// The output pointers may be null. The vertices of strands[k] start at k * vps, in the order of
// the controlled strands and not that of the groom. The pointers refer to the members' own
// storage, so a new binding can invalidate them.
const Yvec3<float>* ControllerInterface::getBindPoseStrandCVs(const std::uint32_t** strands,
                                                              std::size_t* numStrands,
                                                              std::size_t* vps) const {
    if (strands) *strands = m_controlledStrands.data();
    if (numStrands) *numStrands = m_controlledStrands.size();
    if (vps) *vps = verticesPerStrand();
    return m_bindPoseStrandCVs.data();
}

std::size_t ControllerInterface::totalNumBones() const {
    std::size_t total = 0;
    for (std::size_t c = 0, n = getNumClumps(); c < n; ++c) total += numBonesForClump(c);
    return total;
}

// Bones are numbered clump after clump and the strands are grouped the same way, so the first bone
// of a strand's first vertex tells its clump, and reaching bound closes the current one. With
// clumps of 4 and 3 bones and first bones 0, 2 and 5, the third strand passes bound 4, giving
// counts 2 and 1. Strands whose first vertex has no influences add no boundary but are still
// counted, and clumps without strands get 0.
void ControllerInterface::getNumStrandsPerClump(std::uint32_t* counts) const {
    const std::size_t numClumps = getNumClumps();
    if (numClumps == 0) return;
    const std::size_t n = verticesPerStrand();
    const std::size_t numStrands = m_controlledStrands.size();
    std::size_t c = 0, bound = numBonesForClump(0), start = 0;
    const YMavoSkinningDetail::InfluenceStore& store = *m_influences;
    for (std::size_t s = 0; s < numStrands; ++s) {
        const std::size_t j = s * n;
        if (j >= store.numVertices() || store.counts[j] == 0) continue;
        const std::uint32_t b = store.firstBone(j);
        while (b >= bound && c + 1 < numClumps) {
            counts[c] = static_cast<std::uint32_t>(s - start);
            start = s;
            ++c;
            bound += numBonesForClump(c);
        }
    }
    for (; c < numClumps; ++c) {
        counts[c] = static_cast<std::uint32_t>(numStrands - start);
        start = numStrands;
    }
}

// Relies on the controlled strands being grouped by clump, so that the counts alone tell where a
// clump ends. Strands of the groom that are not bound keep 0xFFFFFFFF.
void ControllerInterface::getPerStrandClumpIDs(std::uint32_t* ids, const YMavoFur& fur) const {
    const std::size_t numFurStrands = fur.numStrands();
    std::fill(ids, ids + numFurStrands, 0xFFFFFFFFu);
    std::vector<std::uint32_t> counts(getNumClumps());
    getNumStrandsPerClump(counts.data());
    std::size_t s = 0;
    for (std::size_t c = 0; c < counts.size(); ++c)
        for (std::uint32_t k = 0; k < counts[c] && s < m_controlledStrands.size(); ++k, ++s)
            if (m_controlledStrands[s] < numFurStrands)
                ids[m_controlledStrands[s]] = static_cast<std::uint32_t>(c);
}

template <class T>
YMavoAffineMatrix<T> InverseAffine(const YMavoAffineMatrix<T>& m) {
    // The transposed cofactors over the determinant give the linear part, which must not be
    // singular. The translation is the old one carried through that inverse and negated, as a
    // point p maps to p M + t.
    const T* a = m.data();
    const T c00 = a[4] * a[8] - a[5] * a[7], c01 = a[5] * a[6] - a[3] * a[8], c02 = a[3] * a[7] - a[4] * a[6];
    const T det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    const T inv = T(1) / det;
    YMavoAffineMatrix<T> r;
    T* o = r.data();
    o[0] = c00 * inv;
    o[1] = (a[2] * a[7] - a[1] * a[8]) * inv;
    o[2] = (a[1] * a[5] - a[2] * a[4]) * inv;
    o[3] = c01 * inv;
    o[4] = (a[0] * a[8] - a[2] * a[6]) * inv;
    o[5] = (a[2] * a[3] - a[0] * a[5]) * inv;
    o[6] = c02 * inv;
    o[7] = (a[1] * a[6] - a[0] * a[7]) * inv;
    o[8] = (a[0] * a[4] - a[1] * a[3]) * inv;
    for (int c = 0; c < 3; ++c) o[9 + c] = -(a[9] * o[c] + a[10] * o[3 + c] + a[11] * o[6 + c]);
    return r;
}
template YMavoAffineMatrix<float> InverseAffine(const YMavoAffineMatrix<float>&);
template YMavoAffineMatrix<double> InverseAffine(const YMavoAffineMatrix<double>&);

YMavoAffineMatrix<float> ControllerInterface::getBonesLocalToFurMtx(const YMavoFur& fur) const {
    const Yhmat3<double>& F = fur.surfaceMatrix();
    YMavoAffineMatrix<double> furToWorld;
    double* f = furToWorld.data();
    const double w = F(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) f[3 * r + c] = F(r, c);
    for (int c = 0; c < 3; ++c) f[9 + c] = F(3, c) / w;
    // Controls to world, then world to groom. Composing in double and narrowing at the end keeps
    // small offsets between two distant frames: near 1e7 a float steps by 1, so a difference of
    // 0.25 would be lost.
    const YMavoAffineMatrix<double> m = ComposeAffine(m_controlsToWorld, InverseAffine(furToWorld));
    YMavoAffineMatrix<float> out;
    for (int i = 0; i < 12; ++i) out.data()[i] = static_cast<float>(m.data()[i]);
    return out;
}

// ---- Binding ----

bool ControllerInterface::bindStrands(YMavoFur& fur) {
    // The result is kept as well as returned: after a failed binding applySkinning() refuses to
    // run, even if an earlier binding had succeeded.
    m_bound = updateBindings(fur);
    return m_bound;
}

// Collects the enabled strands whose clump ID is below numClumps, grouped by clump and ascending
// within one, and takes their current positions as the bind pose. The influences are not set here
// and have to be filled afterwards. Without clump IDs it returns false and leaves the controlled
// strands as they were.
bool ControllerInterface::initControlledStrandsFromClumps(std::vector<std::uint32_t>& strandsPerClump,
                                                          std::size_t numClumps, const YMavoFur& fur) {
    strandsPerClump.clear();
    if (!m_clumpIDsForBindings) return false;
    const std::size_t numFurStrands = fur.numStrands();
    const std::vector<unsigned char>& flags = fur.attributes().flagsAttr()->values();
    std::vector<std::uint64_t> keys(numFurStrands);
    for (std::size_t i = 0; i < numFurStrands; ++i) {
        const bool enabled = i < flags.size() && (flags[i] & 0x3) == 0x3;
        const std::uint64_t clump = enabled ? m_clumpIDsForBindings[i] : 0xFFFFFFFFu;
        // Clump in the high half, strand in the low half: clump 2, strand 5 becomes 0x200000005. A
        // plain sort then orders by clump first, and the 0xFFFFFFFF of disabled strands puts them
        // past the cut below.
        keys[i] = clump << 32 | i;
    }
    std::sort(keys.begin(), keys.end());
    std::size_t count = 0;
    while (count < keys.size() && (keys[count] >> 32) < numClumps) ++count;
    const std::size_t n = fur.numVerticesPerStrand();
    strandsPerClump.assign(numClumps, 0);
    m_controlledStrands.resize(count);
    m_bindPoseStrandCVs.resize(count * n);
    m_highestControlledStrand = 0;
    const auto& positions = fur.vertexBuffer().positions;
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t strand = static_cast<std::uint32_t>(keys[k] & 0xFFFFFFFFu);
        ++strandsPerClump[keys[k] >> 32];
        m_controlledStrands[k] = strand;
        m_highestControlledStrand = std::max(m_highestControlledStrand, strand);
        // Indexing by strand * n takes the groom's strands to lie back to back with n vertices
        // each.
        std::copy_n(positions.begin() + static_cast<std::ptrdiff_t>(strand * n), n,
                    m_bindPoseStrandCVs.begin() + static_cast<std::ptrdiff_t>(k * n));
    }
    return true;
}

// Reads tag, version and primitive count in that order. A failed read falls through to the next
// one, which relies on the reader remembering its failure.
bool ControllerInterface::readBindingsHeader(YMavoSkinningDetail::WordReader& in, std::uint32_t tag,
                                             const char* kind, std::uint32_t& count) {
    std::uint32_t word = 0;
    if (in.word(word, "the tag") && word != tag) return in.fail(std::string("the buffer is not a ") + kind);
    if (in.word(word, "the version") && word != 0) return in.fail("unknown version");
    return in.word(count, "the primitive count");
}

// The strand lists come before the clump counts, and the counts are checked against the strands
// just read. The results go to the caller's vectors, so a refused buffer leaves the bindings
// unchanged.
bool ControllerInterface::readBindingsTail(YMavoSkinningDetail::WordReader& in, std::size_t numClumps,
                                           std::vector<std::uint32_t>& strands,
                                           std::vector<Yvec3<float>>& points,
                                           std::vector<std::uint32_t>& strandsPerClump) {
    return in.ok() && readStrandsInfo(in, strands, points) &&
           readClumpCounts(in, numClumps, strands.size(), strandsPerClump);
}

bool ControllerInterface::refuseBuffer(const YMavoSkinningDetail::WordReader& in, const char* who) {
    yMavoMsg << yMavoError << who << " - " << in.reason() << std::endl;
    return false;
}

// Installs lists that have already been checked. strands is left holding the former list, and
// points is emptied with its memory released. The influences stay as they are and must match the
// new strands before the next skinning.
void ControllerInterface::acceptStrandsInfo(std::vector<std::uint32_t>& strands,
                                            std::vector<Yvec3<float>>& points) {
    m_controlledStrands.swap(strands);
    m_bindPoseStrandCVs.assign(points.begin(), points.end());
    std::vector<Yvec3<float>>().swap(points);
    m_highestControlledStrand = 0;
    for (std::uint32_t s : m_controlledStrands) m_highestControlledStrand = std::max(m_highestControlledStrand, s);
}

bool ControllerInterface::readClumpCounts(YMavoSkinningDetail::WordReader& in, std::size_t numClumps,
                                          std::size_t numStrands, std::vector<std::uint32_t>& counts) {
    std::uint32_t k = 0;
    if (!in.word(k, "the clump count")) return false;
    if (k != numClumps) return in.fail("the clump count differs from the controls");
    counts.resize(k);
    if (!in.words(counts.data(), k, "the strands per clump")) return false;
    // Summed in 64 bits: two counts of 0x80000000 would wrap to 0 in 32 bits and pass for an empty
    // binding.
    std::uint64_t total = 0;
    for (std::uint32_t c : counts) total += c;
    if (total != numStrands) return in.fail("the strands per clump do not add up to the bound strands");
    return true;
}

// The controlled strands and bind pose must be in place first, since the vertex count per strand
// is taken from them.
void ControllerInterface::setInfluencesFromSlots(const std::vector<Influence>& slots,
                                                 const std::vector<std::uint8_t>& used,
                                                 std::size_t perVertex) {
    m_influences->fill(slots, used, perVertex, verticesPerStrand());
}

void ControllerInterface::clearInfluences() {
    m_influences->clear();
}

// The lock covers the making of the lists alone. The reference is read after the lock is gone, so
// the influences must not be refilled or cleared while a caller still uses it.
const std::vector<std::uint32_t>& ControllerInterface::getInfluenceOffsets() const {
    std::lock_guard<std::mutex> lock(m_influences->listMutex);
    m_influences->makeLists();
    return m_influences->offsets;
}

const std::vector<Influence>& ControllerInterface::getInfluences() const {
    std::lock_guard<std::mutex> lock(m_influences->listMutex);
    m_influences->makeLists();
    return m_influences->list;
}

// ---- Evaluation ----

bool ControllerInterface::initializeProfileSamples(std::size_t n) const {
    // The buffer is changed from a const method, so two skinning calls on one controller must not
    // overlap. It grows when needed and is otherwise reused; the capacity drops to 0 before
    // allocating, so a failed allocation leaves no stale size behind.
    ProfileSamples& ps = *m_profileSamples;
    if (ps.capacity < n) {
        ps.samples.reset();
        ps.capacity = 0;
        ps.samples.reset(new (std::nothrow) float[n]);
        if (!ps.samples) return false;
        ps.capacity = n;
    }
    std::vector<RampPoint> pts;
    pts.reserve(m_deformationProfile.size() + 2);
    pts.push_back(RampPoint{0.0f, -kRampGuard, 0});
    for (const MavoRamp::CV<float>& cv : m_deformationProfile)
        pts.push_back(RampPoint{cv.value, cv.position, cv.interpolation});
    pts.push_back(RampPoint{0.0f, kRampGuard, 0});
    const std::size_t last = pts.size() - 1;
    const float step = 1.0f / static_cast<float>(n > 2 ? n - 1 : 1);
    // t grows with i from 0 at the root to 1 at the tip, so the segment index moves forwards. It
    // stops one short of the last point because RampValue() reads a + 1. The strict comparison
    // leaves t = 0 in the guard's segment if the first point lies at 0, so the root's sample is 0
    // and it stays put. The default profile with 5 vertices and an envelope of 1 gives 0, 1, 1, 1,
    // 1.
    std::size_t a = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * step;
        while (t > pts[a + 1].position && a + 1 != last) ++a;
        ps.samples[i] = RampValue(pts.data(), pts.size(), a, t) * m_envelope;
    }
    return true;
}

bool ControllerInterface::applySkinning(YMavoFur& fur) const {
    // The checks all come before the first write to the positions, so a refused call leaves the
    // groom as it was.
    if (!m_bound) return false;
    static const char* who = "YMavoSkinning::ControllerInterface::applySkinning()";
    const std::size_t numStrands = m_controlledStrands.size();
    const std::size_t n = fur.numVerticesPerStrand();
    // The bindings may come from a buffer written for another groom: refuse what does not fit.
    if (numStrands != 0 && n != verticesPerStrand()) {
        yMavoMsg << yMavoError << who << " - the strands were bound with " << verticesPerStrand()
                 << " vertices, the groom has " << n << std::endl;
        return false;
    }
    const std::size_t numFurStrands = fur.numStrands();
    // The highest bound strand is kept as the strands are installed: a pass over them here would
    // be a parallel region of its own, whose threads are woken and wait once more per frame. A
    // value kept too high only sends the check to the strands themselves.
    if (numStrands > 0 && m_highestControlledStrand >= numFurStrands)
        for (std::uint32_t s : m_controlledStrands)
            if (s >= numFurStrands) {
                yMavoMsg << yMavoError << who << " - bound strand " << s << " is not in the groom of "
                         << numFurStrands << " strands" << std::endl;
                return false;
            }
    // Influences computed for other strands (the strands information replaced on its own) would
    // be read past their end.
    if (m_influences->numVertices() != numStrands * n) {
        yMavoMsg << yMavoError << who << " - the influences are for " << m_influences->numVertices()
                 << " vertices, the bound strands have " << numStrands * n << std::endl;
        return false;
    }
    // Bones kept as offsets from their strands' bases name the right bones only for those strands.
    if (m_influences->narrowBones() && !m_influences->madeForStrands(numStrands, n)) {
        yMavoMsg << yMavoError << who << " - the influences are for " << m_influences->strands.size()
                 << " strands of " << m_influences->strandVertices << " vertices, the bound strands are "
                 << numStrands << " of " << n << std::endl;
        return false;
    }
    // Bone indices are not checked while skinning, so a bone array shorter than the clumps call
    // for would be read past its end.
    if (m_bones.size() != totalNumBones()) {
        yMavoMsg << yMavoError << who << " - the bones are not up to date (" << m_bones.size() << " of "
                 << totalNumBones() << ")" << std::endl;
        return false;
    }
    if (!initializeProfileSamples(n)) {
        yMavoMsg << yMavoError << who << " - no memory for " << n << " profile samples" << std::endl;
        return false;
    }
#if defined(__SSE2__)
    // The bones in the padded form the pass reads, rebuilt each call (a few kilobytes for a cage):
    // the bones may have been set by any path since the last.
    try {
        m_profileSamples->bones.resize(kPaddedBone * m_bones.size());
    } catch (const std::bad_alloc&) {
        yMavoMsg << yMavoError << who << " - no memory for the copy of " << m_bones.size() << " bones"
                 << std::endl;
        return false;
    }
    float* padded = m_profileSamples->bones.data();
    for (const YMavoAffineMatrix<float>& bone : m_bones) {
        const float* a = bone.data();
        // The matrix holds 12 floats, with the translation as row 3; the copy takes 16, so bone b
        // starts at 16 * b.
        for (std::size_t row = 0; row < 4; ++row, padded += 4) {
            padded[0] = a[3 * row];
            padded[1] = a[3 * row + 1];
            padded[2] = a[3 * row + 2];
            padded[3] = 0.0f;
        }
    }
#endif
    const float* samples = m_profileSamples->samples.get();
    Yvec3<float>* positions = fur.vertexBuffer().positions.data();
    if (m_influences->narrowBones())
        skinStrands(m_influences->bones8.data(), positions, samples, n);
    else if (m_influences->wideBones())
        skinStrands(m_influences->bones32.data(), positions, samples, n);
    else
        skinStrands(m_influences->bones16.data(), positions, samples, n);
    return true;
}

// Blends the bound vertices in place, in parallel over the strands. Threads write to separate
// parts of positions because a strand is listed once, which initControlledStrandsFromClumps()
// yields and readStrandsInfo() enforces; a duplicate would make two threads race on the same
// vertices. The result is mixed with the current position, so a second call moves vertices further
// where the sample lies between 0 and 1.
template <class Bone>
void ControllerInterface::skinStrands(const Bone* boneOf, Yvec3<float>* positions, const float* samples,
                                      std::size_t n) const {
    const YMavoSkinningDetail::InfluenceStore& store = *m_influences;
    const long count = static_cast<long>(m_controlledStrands.size());
    const Yvec3<float>* bind = m_bindPoseStrandCVs.data();
    const std::uint8_t* counts = store.counts.data();
    const float* weights = store.weights.data();
    const YMavoSkinningDetail::StrandInfluences* entries = store.strands.data();
    // Influences installed for other strands (and so without 8-bit bones) are read vertex by vertex.
    const bool wholeStrands = store.madeForStrands(m_controlledStrands.size(), n);
#if defined(__SSE2__)
    const float* bones = m_profileSamples->bones.data();
    constexpr std::size_t stride = kPaddedBone;
#define MAVO_SKIN_VERTEX SkinVertexPadded
#else
    const YMavoAffineMatrix<float>* bones = m_bones.data();
    constexpr std::size_t stride = 1;
#define MAVO_SKIN_VERTEX SkinVertex
#endif
    // Runs of strands handed to threads as they become free: a thread slowed by other work on the
    // machine takes fewer. Every vertex is computed alone, so the split changes no value.
#pragma omp parallel for schedule(dynamic, 1024) if (count >= YMavoSkinningDetail::kParallelStrands)
    for (long s = 0; s < count; ++s) {
        Yvec3<float>* cur = positions + static_cast<std::size_t>(m_controlledStrands[s]) * n;
        const std::size_t first = static_cast<std::size_t>(s) * n;
        if (wholeStrands && entries[s].count != YMavoSkinningDetail::kMixedCounts) {
            // Every vertex of the strand has c influences: its counts need not be read.
            const YMavoSkinningDetail::StrandInfluences e = entries[s];
            const std::uint32_t c = e.count;
            // A vertex bound to nothing stays where it is rather than collapsing to the origin.
            if (c == 0) continue;
            // Bone indices count from the strand's base: index 37 with base 1000 reads bone 1037,
            // which is how 8-bit indices reach beyond the first 256 bones.
            const auto* strandBones = bones + stride * e.base;
            if (c == kCageInfluences) {
                // The common count of the cage's bindings, unrolled.
                for (std::size_t k = 0, i = e.first; k < n; ++k, i += kCageInfluences)
                    cur[k] = MAVO_SKIN_VERTEX(strandBones, boneOf + i, weights + i, kCageInfluences,
                                              bind[first + k], cur[k], samples[k]);
                continue;
            }
            for (std::size_t k = 0, i = e.first; k < n; ++k, i += c)
                cur[k] = MAVO_SKIN_VERTEX(strandBones, boneOf + i, weights + i, c, bind[first + k], cur[k],
                                          samples[k]);
            continue;
        }
        const auto* strandBones = wholeStrands ? bones + stride * entries[s].base : bones;
        // i runs through the packed influences and advances by the count of the vertex just done.
        // A vertex without influences takes no entries, so skipping it without moving i keeps the
        // following ones lined up.
        std::size_t i = wholeStrands ? entries[s].first : store.firstOf(first);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t c = counts[first + k];
            if (c == 0) continue;
            cur[k] =
                MAVO_SKIN_VERTEX(strandBones, boneOf + i, weights + i, c, bind[first + k], cur[k], samples[k]);
            i += c;
        }
    }
#undef MAVO_SKIN_VERTEX
}

// Turns the average wetness of a clump's strands into one compression value per clump. It walks
// the strands as getNumStrandsPerClump() does, so the influences must be set and the strands
// grouped by clump. Strands whose first vertex has no influence do not enter the average.
void ControllerInterface::updateRadialCompression(const YMavoFur& fur) {
    if (m_clingPower <= 0.0f) {
        m_radialCompression.clear();
        return;
    }
    const std::size_t numClumps = getNumClumps();
    m_radialCompression.assign(numClumps, 0.0f);
    if (numClumps == 0) return;
    const std::vector<YFraction1>& wetness = fur.attributes().wetnessAttr()->values();
    const std::size_t n = verticesPerStrand();
    std::size_t c = 0, bound = numBonesForClump(0);
    float sum = 0.0f, count = kTinyCount;
    const YMavoSkinningDetail::InfluenceStore& store = *m_influences;
    for (std::size_t s = 0; s < m_controlledStrands.size(); ++s) {
        const std::size_t j = s * n;
        if (j >= store.numVertices() || store.counts[j] == 0) continue;
        const std::uint32_t b = store.firstBone(j);
        while (b >= bound && c + 1 < numClumps) {
            m_radialCompression[c] = sum / count;
            ++c;
            bound += numBonesForClump(c);
            sum = 0.0f;
            count = kTinyCount;
        }
        const std::uint32_t strand = m_controlledStrands[s];
        const float w = strand < wetness.size() ? static_cast<float>(wetness[strand].value) : 0.0f;
        count += 1.0f;
        // 0.003921569 is 1/255. Two strands with 255 and 51 sum to 1.2, average 0.6 and, without
        // bias, end at 0.706 on the tent.
        sum += w * 0.003921569f;
    }
    for (; c < numClumps; ++c) {
        m_radialCompression[c] = sum / count;
        sum = 0.0f;
        count = kTinyCount;
    }
    // The bias shifts the average before the tent, so a dry clump with a bias of 0.1 still gets
    // 0.118, while a shifted average of 1 or more gets 0.
    for (float& v : m_radialCompression) v = RadialTent(v + m_wetnessBias);
}

// Multiplies the bones in place, so it has to run once after they are computed; a second call
// would apply the matrix again.
void ControllerInterface::transformBonesLocalToFur(const YMavoFur& fur) {
    const YMavoAffineMatrix<float> m = getBonesLocalToFurMtx(fur);
    const long count = static_cast<long>(m_bones.size());
    YMavoAffineMatrix<float>* bones = m_bones.data();
#pragma omp parallel for schedule(static) if (count >= YMavoSkinningDetail::kParallelItems)
    for (long b = 0; b < count; ++b) bones[b] = ComposeAffine(bones[b], m);
}

// ---- Strands information ----

std::size_t ControllerInterface::serializedStrandsInfoBufferSize() const {
    // Three header words, one per strand, 6 for the box, and 3 coordinates per vertex at two to a
    // word, rounded up. Two strands of 3 vertices need 2 + 9 + 9 = 20 words.
    return m_controlledStrands.size() + 9 + (3 * m_bindPoseStrandCVs.size() + 1) / 2;
}

// Writes a zero marker, the strand and vertex counts, the strands, the box and the vertices, in
// the order readStrandsInfo() expects. The cursor ends past the last word, and the buffer must
// hold serializedStrandsInfoBufferSize() words. Positions are cut to 16 bits per axis, so a bind
// pose read back is close to the original but not equal.
void ControllerInterface::serializeStrandsInfo(std::uint32_t*& cursor) const {
    using YMavoSkinningDetail::PutReal;
    using YMavoSkinningDetail::PutWord;
    const std::size_t np = m_bindPoseStrandCVs.size();
    PutWord(cursor, 0);
    PutWord(cursor, static_cast<std::uint32_t>(m_controlledStrands.size()));
    PutWord(cursor, static_cast<std::uint32_t>(np));
    for (std::uint32_t s : m_controlledStrands) PutWord(cursor, s);
    // The inverted start lets the first vertex set both corners. Without vertices the box is
    // written inverted, which the reader accepts for a vertex count of 0.
    Yvec3<float> lo(kRampGuard, kRampGuard, kRampGuard), hi(-kRampGuard, -kRampGuard, -kRampGuard);
    for (const Yvec3<float>& p : m_bindPoseStrandCVs) {
        lo = y_min(lo, p);
        hi = y_max(hi, p);
    }
    for (int a = 0; a < 3; ++a) PutReal(cursor, lo[a]);
    for (int a = 0; a < 3; ++a) PutReal(cursor, hi[a]);
    float scale[3];
    for (int a = 0; a < 3; ++a) {
        const float range = hi[a] - lo[a];
        scale[a] = (range > 0.0f && std::isfinite(range)) ? QuantisationScale(range) : 0.0f;
    }
    const std::size_t values = 3 * np;
    // The coordinates run on across vertices, so a word can pair two of them: word 0 holds x and y
    // of the first vertex, word 1 its z and the x of the second.
    for (std::size_t i = 0; i < values; i += 2) {
        const std::uint32_t q0 = Quantise(m_bindPoseStrandCVs[i / 3][i % 3], lo[i % 3], scale[i % 3]);
        if (i + 1 < values) {
            const std::size_t k = i + 1;
            const std::uint32_t q1 = Quantise(m_bindPoseStrandCVs[k / 3][k % 3], lo[k % 3], scale[k % 3]);
            PutWord(cursor, q0 | q1 << 16);
        } else {
            // The unused high half is written as zero so that buffers compare equal.
            PutWord(cursor, q0);
        }
    }
}

bool ControllerInterface::readStrandsInfo(YMavoSkinningDetail::WordReader& in,
                                          std::vector<std::uint32_t>& strands,
                                          std::vector<Yvec3<float>>& points) {
    std::uint32_t marker = 0, ns = 0, np = 0;
    if (in.word(marker, "the strands information") && marker != 0)
        in.fail("the strands information does not start with 0");
    in.word(ns, "the strands information");
    in.word(np, "the strands information");
    if (in.ok() && ns == 0 && np != 0) in.fail("vertices without strands");
    if (in.ok() && ns != 0 && np % ns != 0)
        in.fail("a vertex count that is not a multiple of the strand count");
    // Every controller keeps at most five influences per vertex behind 32-bit offsets.
    if (in.ok() && std::uint64_t(np) * 5 > 0xFFFFFFFFull) in.fail("too many vertices");
    const std::uint64_t packed = (3 * std::uint64_t(np) + 1) / 2;
    // The words that follow are asked for here, before anything is resized, so a damaged count
    // cannot cause a huge allocation and the direct reads of the vertices below stay inside the
    // buffer.
    if (!in.need(std::uint64_t(ns) + 6 + packed, "the strands information")) return false;
    strands.resize(ns);
    in.words(strands.data(), ns, "the controlled strands");
    std::vector<std::uint32_t> sorted(strands);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return in.fail("a strand is listed twice");
    float box[6];
    for (float& b : box) {
        std::uint32_t w = 0;
        in.word(w, "the bounding box");
        b = BitsFloat(w);
    }
    for (int a = 0; a < 3 && np != 0; ++a)
        if (!std::isfinite(box[a]) || !std::isfinite(box[a + 3]) || box[a] > box[a + 3])
            return in.fail("the bounding box is not a finite box");
    points.resize(np);
    const std::uint32_t* q = in.position();
    const std::size_t values = 3 * std::size_t(np);
    for (std::size_t i = 0; i < values; ++i) {
        const std::uint32_t half = (q[i / 2] >> (16 * (i % 2))) & 0xFFFFu;
        const int a = static_cast<int>(i % 3);
        // 1.5259022e-05 is 1/65535, so 0 gives the lower corner and 65535 the upper one. In a box
        // from 0 to 1 a stored 32767 comes back as about 0.49999.
        points[i / 3][a] = (box[a + 3] - box[a]) * 1.5259022e-05f * static_cast<float>(half) + box[a];
    }
    return in.skip(packed, "the quantised vertices");
}

// Reads into local lists first, so the cursor and the controller change only once the buffer has
// passed. m_bound and the influences are not touched here, so this call alone does not make a new
// controller ready to skin.
bool ControllerInterface::deserializeStrandsInfo(const std::uint32_t*& cursor, std::size_t numWords) {
    YMavoSkinningDetail::WordReader in(cursor, numWords);
    std::vector<std::uint32_t> strands;
    std::vector<Yvec3<float>> points;
    if (!in.ok() || !readStrandsInfo(in, strands, points))
        return refuseBuffer(in, "YMavoSkinning::ControllerInterface::deserializeStrandsInfo()");
    cursor = in.position();
    acceptStrandsInfo(strands, points);
    return true;
}

// ---- Free functions ----

namespace {

using Mat3d = double[3][3];

// The dominant eigenvector of a symmetric matrix by eight squarings, rescaled by 3 / trace after
// the 2nd, 4th and 6th, taking the column with the largest diagonal element.
Yvec3<double> DominantEigenvector(const Mat3d& s) {
    // A squaring doubles the exponent, so m ends up proportional to the 256th power of s: an
    // eigenvalue at 0.9 of the largest shrinks to about 2e-12 of it. The rescaling keeps the
    // entries in range and needs a non-zero trace. What is left is close to a multiple of v v^T,
    // whose columns point along v; the largest diagonal element avoids a column that is nearly
    // zero.
    double m[3][3], t[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[r][c] = s[r][c];
    for (int k = 1; k <= 8; ++k) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) t[r][c] = m[r][0] * m[0][c] + m[r][1] * m[1][c] + m[r][2] * m[2][c];
        double f = 1.0;
        if (k == 2 || k == 4 || k == 6) f = 3.0 / (t[0][0] + t[1][1] + t[2][2]);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m[r][c] = t[r][c] * f;
    }
    const int col = (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) ? 0 : (m[1][1] >= m[2][2] ? 1 : 2);
    const Yvec3<double> v(m[0][col], m[1][col], m[2][col]);
    return v / (v.length() + Ymath<double>::Min);
}

Yvec3<double> MulMat(const Mat3d& c, const Yvec3<double>& a) {
    return Yvec3<double>(c[0][0] * a.x + c[0][1] * a.y + c[0][2] * a.z,
                         c[1][0] * a.x + c[1][1] * a.y + c[1][2] * a.z,
                         c[2][0] * a.x + c[2][1] * a.y + c[2][2] * a.z);
}

}  // namespace

// Fits one transform per point: a rotation that follows how the edges to its neighbours turned
// between rest and current pose, times scale, with a translation that puts the rest point on the
// current one. ngbOffsets needs numPoints + 1 entries, as ComputeBoneNgbs() makes them.
void EstimateBoneXFormsFromPose(YMavoAffineMatrix<float>* xforms, const Yvec3<float>* restPoints,
                                const Yvec3<float>* currentPoints, std::size_t numPoints,
                                const std::uint32_t* ngbOffsets, const std::uint32_t* ngbs, float scale) {
    const long count = static_cast<long>(numPoints);
#pragma omp parallel for schedule(static) if (count >= YMavoSkinningDetail::kParallelItems)
    for (long i = 0; i < count; ++i) {
        const Yvec3<float>& ci = currentPoints[i];
        const Yvec3<float>& ri = restPoints[i];
        const std::uint32_t first = ngbOffsets[i], end = ngbOffsets[i + 1];
        float* o = xforms[i].data();
        // Without neighbours there is no rotation to estimate. Scale 2, rest x = 1 and current x =
        // 5 give a translation of 3, and 1 * 2 + 3 = 5.
        if (first == end) {
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) o[3 * r + c] = r == c ? scale : 0.0f;
            const Yvec3<float> t = ci - ri * scale;
            o[9] = t.x;
            o[10] = t.y;
            o[11] = t.z;
            continue;
        }
        // C sums the products of current and rest edges, with rows in the current pose and columns
        // in the rest pose. S = C^T C then has rest-pose axes as eigenvectors, and C maps them to
        // their directions in the current pose.
        double C[3][3] = {};
        for (std::uint32_t e = first; e < end; ++e) {
            const Yvec3<float> d = currentPoints[ngbs[e]] - ci;
            const Yvec3<float> b = restPoints[ngbs[e]] - ri;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) C[r][c] += double(d[r]) * double(b[c]);
        }
        double S[3][3];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) S[r][c] = C[0][r] * C[0][c] + C[1][r] * C[1][c] + C[2][r] * C[2][c];
        // Adding a multiple of the identity shifts the eigenvalues without changing the
        // eigenvectors. It keeps the trace positive for DominantEigenvector(), even when the
        // neighbours coincide with the point and S is zero.
        double reg = 0.001 * std::max(S[0][0], std::max(S[1][1], S[2][2]));
        if (!(reg > 0.0)) reg = 1.0;
        for (int d = 0; d < 3; ++d) S[d][d] += reg;
        const Yvec3<double> a1 = DominantEigenvector(S);
        // Takes the first eigenvector out of S so that the next search finds the second. S a1 is
        // computed beforehand because the loop overwrites S.
        const Yvec3<double> sa1 = MulMat(S, a1);
        for (int r = 0; r < 3; ++r)
            for (int c = r; c < 3; ++c) {
                S[r][c] -= a1[r] * sa1[c];
                S[c][r] = S[r][c];
            }
        const Yvec3<double> a2 = DominantEigenvector(S);
        const Yvec3<double> ca1 = MulMat(C, a1), ca2 = MulMat(C, a2);
        const Yvec3<double> u1 = ca1.length2() > 0.0 ? ca1 / ca1.length() : a1;
        // With edges along one line, C a2 can be zero and has no direction; the second axis is
        // then derived from the first pair.
        const Yvec3<double> u2 =
            ca2.length2() > 0.0 ? ca2 / ca2.length() : YMavoSkinningDetail::SmallestRotation(a1, u1, a2);
        // Both third axes come from cross products, so the two frames have the same handedness and
        // the fit does not become a mirror image.
        const Yvec3<double> a3 = y_cross(a1, a2), u3 = y_cross(u1, u2);
        double M[9];
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                M[3 * r + c] = double(scale) * (a1[r] * u1[c] + a2[r] * u2[c] + a3[r] * u3[c]);
        for (int k = 0; k < 9; ++k) o[k] = static_cast<float>(M[k]);
        // Uses the double values of M, before rounding, to carry the rest point onto the current
        // one.
        for (int c = 0; c < 3; ++c)
            o[9 + c] = static_cast<float>(
                double(ci[c]) - (double(ri.x) * M[c] + double(ri.y) * M[3 + c] + double(ri.z) * M[6 + c]));
    }
}

// Packs the neighbour lists one after another, with ngbOffsets[v] and ngbOffsets[v + 1] bounding
// those of v. One pass counts, a running sum turns counts into starts, and a second pass fills.
// Three bones with edges 0-1 and 1-2 count 1, 2, 1, start at 0, 1, 3 with end 4, and store 1, then
// 0 and 2, then 1. Edges naming a bone out of range are dropped in both passes, which must agree
// or entries would miss their places.
void ComputeBoneNgbs(std::vector<std::uint32_t>& ngbOffsets, std::vector<std::uint32_t>& ngbs,
                     std::size_t numBones, const std::vector<std::uint64_t>& edges) {
    ngbOffsets.assign(numBones + 1, 0);
    auto inRange = [numBones](std::uint64_t e) {
        return (e & 0xFFFFFFFFu) < numBones && (e >> 32) < numBones;
    };
    for (std::uint64_t e : edges) {
        if (!inRange(e)) continue;
        ++ngbOffsets[e & 0xFFFFFFFFu];
        ++ngbOffsets[e >> 32];
    }
    std::uint32_t sum = 0;
    for (std::uint32_t& o : ngbOffsets) {
        const std::uint32_t c = o;
        o = sum;
        sum += c;
    }
    ngbs.resize(sum);
    for (std::uint64_t e : edges) {
        if (!inRange(e)) continue;
        const std::uint32_t lo = static_cast<std::uint32_t>(e & 0xFFFFFFFFu),
                            hi = static_cast<std::uint32_t>(e >> 32);
        ngbs[ngbOffsets[lo]++] = hi;
        ngbs[ngbOffsets[hi]++] = lo;
    }
    // Each start has moved on to the next node's start: shift them back by one place.
    for (std::size_t v = numBones; v > 0; --v) ngbOffsets[v] = ngbOffsets[v - 1];
    ngbOffsets[0] = 0;
}

// unique() drops adjacent equals alone, hence the sort. The pairs 2-5 and 5-2 are different keys,
// so both survive unless edges are packed in one order, and ComputeBoneNgbs() would then list the
// neighbour twice.
void SortUniqueEdges(std::vector<std::uint64_t>& edges) {
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
}

}  // namespace YMavoSkinning
