/*
 * Edits and inspects whole grooms: selecting strands by index, length or face, straightening
 * kinks, repairing damaged strands, recolouring, and managing density scales and root-enabled
 * flags. The selections return sets of strand indices and change nothing. Operations that edit a
 * groom put their writes between startUpdatingStrands() and stopUpdatingStrands(), whose flags
 * name what changed. Density scales and enabled flags are separate state: normalising the scales
 * leaves the flags alone, and recalculateEnablement() derives them from the scales. Positions
 * given to the position-based operations are in the groom's own space, which worldToFur()
 * produces.
 */
#include "YMavoStrandOperations.h"

#include <orvo/Yhmat3.h>
#include <ygmath/Ymath.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPatchEval.h"
#include "YMavoVertexBuffer.h"


namespace YMavoStrandOperations {

namespace {

// The single-precision 1/255 the density operations read bytes with.
constexpr float kByteFraction = 1.0f / 255.0f;
// The largest float below 0.5: rounding a byte without ever reaching the next one from x.5.
constexpr float kBelowHalf = 0.49999997f;

unsigned char densityByte(const YMavoFur& fur, std::size_t s) {
    return fur.attributes().densityScaleAttr()->value(s).value;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Accepts all of the text or nothing: "3 -1 +7" gives {3, -1, 7}, while "3 4x" fails with an empty
// list and "4x" in bad. Empty or blank text succeeds with an empty list.
bool parseIndexList(const std::string& text, std::vector<int>& out, std::string* bad) {
    out.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i])) ++i;
        if (i == text.size()) break;
        std::size_t end = i;
        while (end < text.size() && !isBlank(text[end])) ++end;
        const std::string piece = text.substr(i, end - i);
        i = end;
        // A sign is skipped before the digit check, so a lone "-" has no digits left and is
        // refused.
        std::size_t k = (piece[0] == '-' || piece[0] == '+') ? 1 : 0;
        bool digits = k < piece.size();
        // strtoll would stop quietly at the first odd character and read "12ab" as 12, so the
        // whole piece is checked first.
        for (std::size_t j = k; j < piece.size() && digits; ++j) digits = piece[j] >= '0' && piece[j] <= '9';
        long long value = 0;
        if (digits) {
            // strtoll sets errno on overflow but does not clear it on success, so an old error
            // would otherwise look like a new one.
            errno = 0;
            char* stop = nullptr;
            value = std::strtoll(piece.c_str(), &stop, 10);
            // 3000000000 fits a long long without an error yet not an int, hence the range test
            // beside errno.
            digits = errno == 0 && value >= INT_MIN && value <= INT_MAX;
        }
        if (!digits) {
            out.clear();
            if (bad) *bad = piece;
            return false;
        }
        out.push_back(static_cast<int>(value));
    }
    return true;
}

std::set<int> invertMask(const std::set<int>& mask, std::size_t count) {
    std::set<int> out;
    // Indices are stored as int, so counting stops after INT_MAX, which keeps the casts below
    // exact. A mask of {1, 3} with count 5 gives {0, 2, 4}; mask entries outside the count have no
    // effect.
    const std::size_t last = std::min<std::size_t>(count, std::size_t(INT_MAX) + 1);
    for (std::size_t i = 0; i < last; ++i)
        if (!mask.count(static_cast<int>(i))) out.insert(out.end(), static_cast<int>(i));
    return out;
}

std::set<int> strandsInLengthRange(const YMavoFur& fur, double minimum, double maximum) {
    std::set<int> out;
    for (const YMavoStrand* s : fur.strands()) {
        const float length = s->length();
        // The range is half open, so adjoining ranges such as 1 to 2 and 2 to 3 do not both claim
        // a strand of length 2.
        if (minimum <= length && length < maximum) out.insert(out.end(), static_cast<int>(s->index()));
    }
    return out;
}

// Only the face number is compared, so strands on different sub-faces of a listed face are all
// selected.
std::set<int> strandsOnFaces(const YMavoFur& fur, const std::set<int>& faces) {
    std::set<int> out;
    for (const YMavoStrand* s : fur.strands())
        if (faces.count(static_cast<int>(s->rootSubdF1Index().face())))
            out.insert(out.end(), static_cast<int>(s->index()));
    return out;
}

std::set<int> strandsReintersectingSurface(const YMavoFur& fur) {
    const YMavoSubd* surface = &fur.subd();
    std::set<int> out;
    // A strand can be hit more than once; the set keeps its index once.
    for (const auto& hit : fur.strandVertexIntersections(&surface, 1, 1)) out.insert(static_cast<int>(hit.first));
    return out;
}

// Turns a power in 0..1 into the cosine of the sharpest bend allowed: 0.5 gives 0, so bends over
// 90 degrees are straightened, and 0.75 gives 0.5, a limit of 60 degrees.
float unkinkThreshold(double power) { return static_cast<float>(2.0 * power - 1.0); }

// Moves kinked inner vertices to the midpoint of their neighbours; the first and last vertices
// stay put. The result counts moves, so a vertex moved twice counts twice.
std::size_t unkinkStrand(Yvec3<float>* p, std::size_t n, float threshold) {
    if (n <= 2) return 0;
    const float m = Ymath<float>::Min;
    // Each replacement moves a vertex onto the midpoint of its neighbours, which converges; the cap
    // only bounds what rounding could keep alive.
    const std::size_t maxChanges = 1000 * n * n;
    std::size_t changes = 0;
    std::size_t i = 1;
    while (i < n - 1) {
        const Yvec3<float> a = p[i] - p[i - 1];
        const Yvec3<float> b = p[i + 1] - p[i];
        // Cosine of the angle between the two segments. The tiny m avoids a division by zero; a
        // segment of no length gives 0, the same as a right angle.
        const float c = y_dot(a / (a.length() + m), b / (b.length() + m));
        // For (0,0), (1,1), (2,0) the cosine is 0, so a threshold of 0.5 moves the middle vertex
        // to (1,0). Above 0.999 the strand counts as straight whatever the threshold.
        if (c < 0.999f && c < threshold) {
            const Yvec3<float> mid = (p[i - 1] + p[i + 1]) * 0.5f;
            // Three coincident points have cosine 0 but already lie on their midpoint. Without the
            // equality test they would be moved again and again until the cap.
            if (!(mid == p[i]) && changes < maxChanges) {
                p[i] = mid;
                ++changes;
                // A move changes the angles at the neighbouring vertices too, including one
                // already passed, so the walk starts over.
                i = 1;
                continue;
            }
        }
        ++i;
    }
    return changes;
}

void unkinkAll(YMavoFur& fur, double power) {
    const std::size_t n = fur.numVerticesPerStrand();
    if (n <= 2) return;
    const float t = unkinkThreshold(power);
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) unkinkStrand(s->vertices(), n, t);
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
}

// Replaces each bad strand's shape with that of the nearest good one, set on the bad strand's own
// surface point. Donors are gathered before any repair, so a repaired strand does not serve as a
// donor and the order of repairs does not matter.
RepairReport fixAll(YMavoFur& fur, bool show) {
    RepairReport report;
    report.numStrands = fur.numStrands();
    const std::size_t n = fur.numVerticesPerStrand();
    YMavoBVH::PointsPartition allGood, enabledGood;
    for (YMavoStrand* s : fur.strands()) {
        unsigned char problems = 0;
        if (s->verify(&problems, false)) {
            allGood.points.emplace_back(s->vertices()[0], static_cast<std::uint32_t>(s->index()));
            if (s->isEnabled())
                enabledGood.points.emplace_back(s->vertices()[0], static_cast<std::uint32_t>(s->index()));
            continue;
        }
        report.bad.push_back(s->index());
        for (int bit = 0; bit < 4; ++bit)
            if (problems & (1u << bit)) {
                // Only the lowest problem bit is counted: bits 1 and 2 together raise counts[1]
                // alone. The counts therefore do not add up to more than the number of bad
                // strands.
                ++report.counts[bit];
                break;
            }
    }
    // With nothing to repair, no edit batch is opened and the colours stay, even when show is set.
    if (report.bad.empty()) return report;

    allGood.build(16);
    enabledGood.build(16);
    const YMavoSubd& surface = fur.subd();
    fur.startUpdatingStrands();
    for (std::size_t index : report.bad) {
        YMavoStrand& s = *fur.strand(index);
        Yvec2<float> uv = s.rootSubdF1Params();
        // Unusable root parameters fall back to the middle of the patch, so the strand still gets
        // a finite root point.
        if (!std::isfinite(uv.x) || !std::isfinite(uv.y)) uv = Yvec2<float>(0.5f, 0.5f);
        const YSubdF1Index f = s.rootSubdF1Index();
        // A root face the surface does not have (a damaged strand's record) has no patch to place it on.
        if (f.face() >= surface.numFaces() || f.subFace() >= surface.faceCornerCount(f.face())) {
            report.unrepaired.push_back(index);
            continue;
        }
        const Yvec3<float> P = YMavoSubdPatchEval(surface, f.face(), f.subFace()).computePoint(uv);
        // An enabled strand borrows only from enabled good strands; a disabled one may borrow from
        // any good strand.
        YMavoBVH::PointsPartition& donors = s.isEnabled() ? enabledGood : allGood;
        YMavoBVH::SearchRecord found;
        // With no donor the strand is listed as unrepaired and skipped before its vertices are
        // touched.
        if (donors.points.empty() || !YMavoBVH::FindNearest(found, donors, donors.bvh, &P.x)) {
            report.unrepaired.push_back(index);
            continue;
        }
        const YMavoStrand& g = *fur.strand(donors.points[std::size_t(found.index)].second);
        s.updateRootSubdMatrix(nullptr);
        Yvec3<float>* v = s.vertices();
        const Yvec3<float>* d = g.vertices();
        // The donor's shape is shifted without being turned: if its root is 2 units from P, its
        // other vertices move by the same 2 units.
        const Yvec3<float> shift = P - d[0];
        v[0] = P;
        for (std::size_t k = 1; k < n; ++k) v[k] = d[k] + shift;
    }
    if (show && n > 0) {
        std::vector<unsigned char> ramp(n);
        // Brightness rises from root to tip: five vertices get 127, 159, 191, 223 and 255. The
        // single-vertex case avoids dividing by zero.
        for (std::size_t j = 0; j < n; ++j)
            ramp[j] = static_cast<unsigned char>(n > 1 ? (unsigned(j) * 128u) / unsigned(n - 1) + 127u : 255u);
        for (YMavoStrand* s : fur.strands()) {
            YMavoVertexBuffer::ColourAndDist* c = s->colours();
            for (std::size_t j = 0; j < n; ++j) c[j].r = 0, c[j].g = ramp[j], c[j].b = 0;
        }
        // Painted after the green pass, so that red wins on bad strands, including those left
        // unrepaired.
        for (std::size_t index : report.bad) {
            YMavoVertexBuffer::ColourAndDist* c = fur.strand(index)->colours();
            for (std::size_t j = 0; j < n; ++j) c[j].r = ramp[j], c[j].g = 0, c[j].b = 0;
        }
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
    return report;
}

std::string repairReportText(const RepairReport& report, const std::string& prefix) {
    // The labels follow the order of the problem bits that fixAll() counts, so the two must change
    // together.
    static const char* const kLabels[4] = {"Strands with bad vertices:", "Strands with bad subd matrix:",
                                           "Strands with collapsed vertices:", "Strands with collapsed subd matrix:"};
    const auto percent = [&](std::size_t x) {
        return report.numStrands ? float(x) * 100.0f / float(report.numStrands) : 0.0f;
    };
    std::ostringstream text;
    text << prefix << "Problems found with " << report.bad.size() << " strands ( " << percent(report.bad.size())
         << "%) -\n";
    for (int bit = 0; bit < 4; ++bit)
        text << kLabels[bit] << report.counts[bit] << " ( " << percent(report.counts[bit]) << "%)\n";
    text << "\n";
    return text.str();
}

void randomlyColourAll(YMavoFur& fur) {
    const std::size_t n = fur.numVerticesPerStrand();
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) {
        // drand48() stays below 1, so the hue stays below 360. It draws from one shared sequence,
        // so the colours depend on the seed and on the strand order.
        const Yvec3<float> hsv(static_cast<float>(drand48() * 360.0), 0.8f, 0.8f);
        const Yvec3<float> rgb = YMavoMath::hsvToRgb(hsv, true);
        YMavoVertexBuffer::ColourAndDist* c = s->colours();
        for (std::size_t j = 0; j < n; ++j) {
            c[j].r = static_cast<unsigned char>(double(rgb.x) * 255.0);
            c[j].g = static_cast<unsigned char>(double(rgb.y) * 255.0);
            c[j].b = static_cast<unsigned char>(double(rgb.z) * 255.0);
        }
    }
    fur.stopUpdatingStrands(YMavoFur::ColoursChanged);
}

// Finds the master density at which the given scale yields the real count per area. For 1000
// strands on area 10, master 50 and scale 0.5, the ratio is 100 / 25 = 4 and the new master 200,
// and 200 * 0.5 = 100.
bool recalculatedMasterDensity(double master, double scale, float area, std::size_t count, double& newMaster,
                               double& ratio) {
    // The negated comparisons also turn away NaN, and both outputs are left untouched on failure.
    if (!(master * scale > 0.0) || !(area > 0.0f)) return false;
    ratio = (double(count) / double(area)) / (master * scale);
    newMaster = master * ratio;
    return true;
}

// Stretches the density scales so that the largest becomes 255, and returns that old maximum as a
// fraction. Bytes 40 and 100 become 102 and 255, and the result is about 0.39.
float normaliseDensityScales(YMavoFur& fur) {
    float D = 0.0f;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) D = std::max(D, float(densityByte(fur, s)) * kByteFraction);
    fur.startUpdatingStrands();
    auto& values = fur.attributes().densityScaleAttr()->values();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        // When all scales are zero there is no maximum to divide by; they are set to full and the
        // function returns 0.
        unsigned char b = 255;
        if (D > 0.0f) {
            const float x = float(values[s].value) * kByteFraction / D * 255.0f + kBelowHalf;
            b = static_cast<unsigned char>(std::min(255.0f, std::max(0.0f, std::trunc(x))));
        }
        values[s].value = b;
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    return D;
}

EnablementChanges recalculateEnablement(YMavoFur& fur) {
    EnablementChanges c;
    c.numStrands = fur.numStrands();
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) {
        // The old flag has to be read before it is overwritten below, or no change would be
        // counted.
        const bool was = s->isRootEnabled();
        const float scale = float(densityByte(fur, s->index())) * kByteFraction;
        const bool now = YMavoFur::StrandIsInDensityScaleDisplayRange(scale, s->index(), c.numStrands);
        s->isRootEnabled(now);
        if (was != now) {
            ++c.changed;
            ++(was ? c.enabledToDisabled : c.disabledToEnabled);
        }
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    return c;
}

// Truncates instead of rounding: 1 of 3 gives 33, and 1 of 200 gives 0 although a strand is
// affected.
int wholePercent(std::size_t x, std::size_t count) {
    if (count == 0) return 0;
    return static_cast<int>(float(x) * 100.0f / float(count));
}

void rootEnableAll(YMavoFur& fur, bool enabled) {
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) s->isRootEnabled(enabled);
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

void reinterpolateDisabled(YMavoFur& fur) {
    // Collected first, so that a single interpolateStrands() call receives all the disabled
    // strands.
    std::vector<YMavoStrand*> disabled;
    for (YMavoStrand* s : fur.strands())
        if (!s->isEnabled()) disabled.push_back(s);
    fur.startUpdatingStrands();
    fur.interpolateStrands(disabled, YMavoFur::ShapePass);
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

Yvec3<float> worldToFur(const YMavoFur& fur, const Yvec3<double>& world) {
    Yhmat3<double> inverse;
    inverse.assign_inverse(fur.surfaceMatrix());
    const Yvec3<double> local = world * inverse;
    return Yvec3<float>(float(local.x), float(local.y), float(local.z));
}

// Turns strands into straight, evenly spaced rays from their roots, away from the position for a
// sign of 1 and towards it for -1. Strands with fewer than two vertices are skipped.
void rebuildFromPosition(YMavoFur& fur, const Yvec3<float>& position, float sign) {
    const float m = Ymath<float>::Min;
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) {
        const std::size_t n = s->numVertices();
        if (n < 2) continue;
        Yvec3<float>* p = s->vertices();
        const Yvec3<float> r = p[0];
        const Yvec3<float> away = r - position;
        // A root exactly at the position gives a zero direction, and the whole strand then
        // collapses onto its root.
        const Yvec3<float> d = away / (away.length() + m);
        // The length is read before the vertices are overwritten. Length 3 with four vertices
        // gives steps of 1, so the tip ends 3 from the root and the length is kept.
        const float step = sign * s->length() / float(n - 1);
        for (std::size_t k = 1; k < n; ++k) p[k] = r + d * (float(k) * step);
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

void enableFromPosition(YMavoFur& fur, const Yvec3<float>& position, float sign) {
    const float m = Ymath<float>::Min;
    fur.startUpdatingStrands();
    for (YMavoStrand* s : fur.strands()) {
        const Yvec3<float> away = s->vertices()[0] - position;
        const Yvec3<float> d = away / (away.length() + m);
        const Yvec3<float>& normal = s->rootSubdMatrix().yAxis;
        // With sign 1, roots whose normal faces away from the position are enabled; with -1, those
        // facing it. A product of exactly zero, as for a root at the position, disables the root
        // under either sign.
        s->isRootEnabled(y_dot(d, normal) * sign > 0.0f);
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
}

}  // namespace YMavoStrandOperations
