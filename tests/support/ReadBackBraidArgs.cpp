// The read-back check of the braid procedural's arguments and of the curves nodes the braid render
// paths write (mavotest/ReadBackBraidArgs.h). It holds its own statement of the node's arrays, so that
// a writer and a procedural that drift apart together still fail it.
#include "mavotest/ReadBackBraidArgs.h"

#include <ai.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace mavotest {

namespace {

// Gives the word for a type in the faults of Reading::array, both the type found and the type
// asked for. The five types this check asks for have a case; a check for a further type needs one
// too, or its fault would call the expected type "other".
const char* typeName(uint8_t type) {
    switch (type) {
        case AI_TYPE_INT:
            return "INT";
        case AI_TYPE_UINT:
            return "UINT";
        case AI_TYPE_FLOAT:
            return "FLOAT";
        case AI_TYPE_VECTOR:
            return "VECTOR";
        case AI_TYPE_MATRIX:
            return "MATRIX";
        default:
            return "other";
    }
}

// A stream is used because std::to_string writes a float with six fixed decimals: a weight of
// -1e-09 would read "-0.000000" in a fault, where the stream keeps "-1e-09".
std::string number(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// The braid's shaping properties, one entry a braid: INT or FLOAT by the property.
struct Shaping {
    const char* name;
    uint8_t type;
};
// These arrays are read as optional: an empty one passes, but a missing one or one of another type
// is a fault. The type in an entry also decides whether its values are tested for being finite.
const Shaping kShaping[] = {
    {"curve_sampling_rate", AI_TYPE_FLOAT},
    {"curve_max_num_samples", AI_TYPE_INT},
    {"curve_num_radial_div", AI_TYPE_INT},
    {"curve_tapering", AI_TYPE_FLOAT},
    {"curve_freq_scaling", AI_TYPE_FLOAT},
    {"tuft_tie_start", AI_TYPE_FLOAT},
    {"tuft_tie_len", AI_TYPE_FLOAT},
    {"tuft_tie_radius", AI_TYPE_FLOAT},
    {"tuft_transition_len", AI_TYPE_FLOAT},
    {"tuft_radius", AI_TYPE_FLOAT},
    {"tuft_thickness", AI_TYPE_FLOAT},
    {"hull_strands_smoothness", AI_TYPE_FLOAT},
    {"hull_fly_away_loop_offset", AI_TYPE_FLOAT},
    {"scalp_connection_length", AI_TYPE_FLOAT},
    {"layout_num_strands", AI_TYPE_INT},
    {"layout_knot_size", AI_TYPE_FLOAT},
    {"layout_knot_offset", AI_TYPE_FLOAT},
    {"layout_knot_heterogeneity", AI_TYPE_FLOAT},
    {"layout_braid_radius", AI_TYPE_FLOAT},
    {"layout_braid_thickness", AI_TYPE_FLOAT},
    {"layout_strands_radius", AI_TYPE_FLOAT},
    {"layout_strands_thickness", AI_TYPE_FLOAT},
    {"layout_strands_heterogeneity_freq", AI_TYPE_FLOAT},
    {"layout_strands_heterogeneity_range", AI_TYPE_FLOAT},
};

// One node's reading: each fault prefixed with the node's name.
class Reading {
public:
    // Keeps a reference to `out`, which has to outlive the Reading. A null node name becomes an
    // empty string, because a std::string cannot be built from a null pointer.
    Reading(const AtNode* node, ReadBack& out)
        : m_node(node), m_name(AiNodeGetName(node) ? AiNodeGetName(node) : ""), m_out(out) {}

    void fault(const std::string& what) { m_out.faults.push_back(m_name + ": " + what); }
    const std::string& name() const { return m_name; }

    /// The array `param` of element type `type`, or null with a fault when it is missing or of another
    /// type. `keys` 0 lets it hold any number of motion keys, 1 asks for one.
    const AtArray* array(const std::string& param, uint8_t type, unsigned keys = 1) {
        const AtArray* a = AiNodeGetArray(m_node, AtString(param.c_str()));
        if (a == nullptr) {
            fault(param + " is missing");
            return nullptr;
        }
        if (AiArrayGetType(a) != type) {
            fault(param + " is a " + typeName(AiArrayGetType(a)) + " array, not " + typeName(type));
            return nullptr;
        }
        if (keys == 1 && AiArrayGetNumKeys(a) != 1) {
            fault(param + " holds " + std::to_string(AiArrayGetNumKeys(a)) +
                  " motion keys where it holds one");
            return nullptr;
        }
        return a;
    }
    /// A per-braid array: exactly `braids` entries, or none where `optional`.
    const AtArray* perBraid(const std::string& param, uint8_t type, std::size_t braids,
                            bool optional = false) {
        // Leaves `keys` at its default of 1, so a per-braid array with motion keys is a fault
        // whatever its length.
        const AtArray* a = array(param, type);
        if (a == nullptr) return nullptr;
        const std::size_t n = AiArrayGetNumElements(a);
        // Null has two meanings for the caller: a fault was recorded, or the array is rightly
        // empty (no braids, or optional and left out). A non-null result therefore has exactly
        // `braids` entries, at least one, and can be indexed by braid.
        if (n == braids || (optional && n == 0)) return n == 0 ? nullptr : a;
        fault(param + " holds " + std::to_string(n) + " entries for " + std::to_string(braids) + " braids");
        return nullptr;
    }
    /// The FLOAT values of every key, with a fault for the first that is not finite.
    std::vector<float> floats(const AtArray* a, const std::string& param) {
        std::vector<float> values;
        if (a == nullptr) return values;
        // The element count is that of one key, and the mapped buffer holds the keys one after the
        // other. With 5 elements and 2 keys it has 10 floats, and index 7 is value 2 of key 1. The
        // values are copied so that the array can be unmapped before they are looked at.
        const std::size_t count = AiArrayGetNumElements(a), keys = AiArrayGetNumKeys(a);
        const auto* p = static_cast<const float*>(AiArrayMapConst(a));
        values.assign(p, p + count * keys);
        AiArrayUnmapConst(a);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!std::isfinite(values[i])) {
                // The division by `count` cannot meet a zero, since an array without elements
                // leaves `values` empty and the loop does not run.
                fault(param + " value " + std::to_string(i % count) + keyText(i / count, keys) +
                      " is not finite (" + number(values[i]) + ")");
                break;
            }
        return values;
    }
    // Names the key in a fault only where there is more than one, so that faults on unmoving
    // curves stay short. The weight check and the points check use it too.
    static std::string keyText(std::size_t key, std::size_t keys) {
        return keys > 1 ? " of key " + std::to_string(key) : std::string();
    }

private:
    const AtNode* m_node;
    std::string m_name;
    ReadBack& m_out;
};

// The counts of one curve group ("mainCurve" or "refCurve"), per braid.
struct Counts {
    std::vector<int> cvs, knots, normals, radii;
};

// Works in three passes, each relying on the one before: the count arrays, then the value arrays,
// whose lengths must match the sums of the counts, then each braid's own slice of the values.
// `counts` is filled even when the check stops early, and the caller reads the main curve's counts
// from it.
void checkCurves(Reading& r, const std::string& prefix, std::size_t braids, Counts& counts) {
    std::vector<int>* lists[4] = {&counts.cvs, &counts.knots, &counts.normals, &counts.radii};
    const char* const countNames[4] = {"_cv_counts", "_knot_counts", "_normal_counts", "_radius_counts"};
    bool usable = true;
    for (int c = 0; c < 4; ++c) {
        const std::string param = prefix + countNames[c];
        const AtArray* a = r.perBraid(param, AI_TYPE_INT, braids);
        if (a == nullptr) {
            // With no braids, null is the expected answer for an empty count array, and the value
            // arrays are still checked for being empty. With braids, null means a fault, and the
            // sums below would have no meaning.
            usable = usable && braids == 0;
            continue;
        }
        for (std::size_t b = 0; b < braids; ++b) {
            const int n = AiArrayGetInt(a, static_cast<uint32_t>(b));
            if (n < 0) {
                r.fault(param + " entry " + std::to_string(b) + " is " + std::to_string(n) + ", not a count");
                usable = false;
            } else if (c == 0 && n % 4 != 0) {
                r.fault(param + " entry " + std::to_string(b) + " is " + std::to_string(n) +
                        ", not a whole number of control points (4 values each)");
                usable = false;
            }
            // A bad count is stored as well, so entry b of a list stays the count of braid b. The
            // early return below keeps a negative count out of the sums.
            lists[c]->push_back(n);
        }
    }
    if (!usable) return;
    // Summed in 64 bits, since the total of many int counts can exceed the range of an int.
    std::uint64_t totals[4] = {0, 0, 0, 0};
    for (int c = 0; c < 4; ++c)
        for (int n : *lists[c]) totals[c] += static_cast<std::uint64_t>(n);
    // What each value array must hold per key. Control points are counted in floats already, while
    // normals are counted as vectors: 10 normals ask for 30 values but 10 parameters. Just the
    // control points of "mainCurve" may have any number of motion keys, which is what the 0 asks
    // for.
    const struct {
        const char* suffix;
        std::uint64_t need;
        unsigned keys;
    } values[] = {{"_cvs", totals[0], prefix == "mainCurve" ? 0u : 1u},
                  {"_knots", totals[1], 1},
                  {"_normal_values", 3 * totals[2], 1},
                  {"_normal_params", totals[2], 1},
                  {"_radius_values", totals[3], 1},
                  {"_radius_params", totals[3], 1}};
    std::vector<float> cvs, knots;
    std::size_t cvKeys = 1;
    for (const auto& v : values) {
        const std::string param = prefix + v.suffix;
        const AtArray* a = r.array(param, AI_TYPE_FLOAT, v.keys);
        if (a == nullptr) continue;
        if (AiArrayGetNumElements(a) != v.need) {
            r.fault(param + " holds " + std::to_string(AiArrayGetNumElements(a)) +
                    " values where its counts ask for " + std::to_string(v.need));
            continue;
        }
        std::vector<float> read = r.floats(a, param);
        // Compares pointers, not text. It holds because `v` refers to the entry in `values`
        // itself, so the suffix is the very same pointer.
        if (v.suffix == values[0].suffix) {
            cvs = std::move(read);
            cvKeys = AiArrayGetNumKeys(a);
        } else if (v.suffix == values[1].suffix) {
            knots = std::move(read);
        }
    }
    // Each braid's curve, where its arrays fit: a cubic curve of at least four control points, Maya's
    // knots (control points + 2, not decreasing), weights above 0 at every key.
    const std::size_t cvTotal = static_cast<std::size_t>(totals[0]);
    // Offsets of the current braid within one key of the control points and within the knots. For
    // counts of 16 and 20 values the second braid starts at 16, and the weight of its point 2 at
    // key 1 is at 36 + 16 + 8 + 3 = 63.
    std::size_t oc = 0, ok = 0;
    for (std::size_t b = 0; b < braids; ++b) {
        const std::size_t values4 = static_cast<std::size_t>(counts.cvs[b]), points = values4 / 4,
                          K = static_cast<std::size_t>(counts.knots[b]);
        const std::string braid = prefix + " of braid " + std::to_string(b) + ": ";
        // A braid with no control points is accepted as an empty curve. Otherwise 16 values make 4
        // points, which ask for 6 knots.
        if (points > 0 && points < 4)
            r.fault(braid + std::to_string(points) + " control points, fewer than the 4 of a cubic curve");
        else if (points > 0 && K != points + 2)
            r.fault(braid + std::to_string(K) + " knots for " + std::to_string(points) +
                    " control points, where a cubic curve has " + std::to_string(points + 2));
        // An array that was missing or of the wrong length left its vector empty, so its checks
        // are skipped instead of reading past the end. A filled vector has exactly the summed
        // length, which keeps the indices below in range even if a braid's knot count is wrong for
        // its points.
        if (!knots.empty())
            for (std::size_t k = 1; k < K; ++k)
                if (knots[ok + k] < knots[ok + k - 1]) {
                    r.fault(braid + "knot " + std::to_string(k) + " (" + number(knots[ok + k]) +
                            ") is less than the knot before it (" + number(knots[ok + k - 1]) + ")");
                    break;
                }
        if (!cvs.empty())
            for (std::size_t key = 0; key < cvKeys; ++key)
                for (std::size_t p = 0; p < points; ++p) {
                    const float w = cvs[key * cvTotal + oc + 4 * p + 3];
                    // Written as a negated comparison so that a NaN weight fails too; `w <= 0`
                    // would let it through.
                    if (!(w > 0.0f)) {
                        r.fault(braid + "control point " + std::to_string(p) + Reading::keyText(key, cvKeys) +
                                " has weight " + number(w));
                        // Ends the loop over the keys as well, so a braid reports one bad weight
                        // at most.
                        key = cvKeys;
                        break;
                    }
                }
        // Advanced for a faulty braid too, or the following braids would be read from the wrong
        // place.
        oc += values4;
        ok += K;
    }
}

}  // namespace

const std::vector<std::string>& braidFiberPropertyArrays() {
    static const std::vector<std::string> names = {"fly_away_loop_probability",
                                                   "fly_away_loop_variance",
                                                   "fly_away_tip_probability",
                                                   "fly_away_tip_variance",
                                                   "fly_away_tip_length",
                                                   "fly_away_tip_clustering",
                                                   "fly_away_tip_cluster_skip_ratio",
                                                   "fly_away_tip_num_clusters",
                                                   "fiber_twisting",
                                                   "fiber_width",
                                                   "fiber_tip_scale",
                                                   "fiber_tip_scale_offset",
                                                   "fiber_tip_retraction",
                                                   "fiber_tip_retraction_range",
                                                   "fiber_tip_cap_extent",
                                                   "fiber_tip_cap_shape"};
    return names;
}

// Collects as many faults as it can instead of stopping at the first. It returns early where
// nothing further could be read: no node, a node of another type, or a negative braid count.
ReadBack readBackBraidArguments(const AtNode* node) {
    ReadBack out;
    if (node == nullptr) {
        out.faults.push_back("no braid procedural node to read back");
        return out;
    }
    Reading r(node, out);
    if (!AiNodeIs(node, AtString("TrelixArnoldProcedural"))) {
        r.fault("is not a TrelixArnoldProcedural node");
        return out;
    }
    // Read before the arrays, because every per-braid length is measured against it.
    const int announced = AiNodeGetInt(node, AtString("num_braids"));
    if (announced < 0) {
        r.fault("num_braids is " + std::to_string(announced) + ", not a count");
        return out;
    }
    const std::size_t braids = static_cast<std::size_t>(announced);
    Counts main, ref;
    checkCurves(r, "mainCurve", braids, main);
    checkCurves(r, "refCurve", braids, ref);
    if (const AtArray* xforms = r.perBraid("worldXforms", AI_TYPE_MATRIX, braids))
        for (std::size_t b = 0; b < braids; ++b) {
            const AtMatrix m = AiArrayGetMtx(xforms, static_cast<uint32_t>(b));
            bool finite = true;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) finite = finite && std::isfinite(m[i][j]);
            if (!finite) {
                r.fault("worldXforms entry " + std::to_string(b) + " is not finite");
                break;
            }
        }
    if (const AtArray* fibers = r.perBraid("num_fibers", AI_TYPE_INT, braids))
        for (std::size_t b = 0; b < braids; ++b)
            if (const int n = AiArrayGetInt(fibers, static_cast<uint32_t>(b)); n < 0) {
                r.fault("num_fibers entry " + std::to_string(b) + " is " + std::to_string(n) +
                        ", not a count");
                break;
            }
    for (const std::string& name : braidFiberPropertyArrays())
        r.floats(r.perBraid(name, AI_TYPE_FLOAT, braids), name);
    // Nothing uses the result: the call is made for its faults on type, keys and length, and an
    // empty array is accepted.
    r.perBraid("random_seed", AI_TYPE_INT, braids, true);
    for (const Shaping& s : kShaping) {
        // Null stands for a fault or for an empty optional array; floats() answers both with an
        // empty list and adds no fault of its own.
        const AtArray* a = r.perBraid(s.name, s.type, braids, true);
        if (s.type == AI_TYPE_FLOAT) r.floats(a, s.name);
    }
    out.samples = 1;
    if (const AtArray* cvs = AiNodeGetArray(node, AtString("mainCurve_cvs")))
        out.samples = AiArrayGetNumKeys(cvs);
    // Lists the braids that have control points, under their slot numbers, so an empty braid
    // leaves a gap: counts of 16, 0 and 20 give braids 0 and 2. The list is empty if the count
    // array itself was rejected.
    for (std::size_t b = 0; b < main.cvs.size(); ++b)
        if (main.cvs[b] > 0) out.objects.push_back(braidObjects(r.name(), {static_cast<int>(b)})[0]);
    return out;
}

std::vector<std::string> braidObjects(const std::string& node, std::initializer_list<int> slots) {
    std::vector<std::string> names;
    for (int b : slots) names.push_back(node + ": braid " + std::to_string(b));
    return names;
}

// The points and their counts are checked before the radii, because the number of radii expected
// is summed from the counts. A mismatch returns at once, since later indices rest on it.
ReadBack readBackArnoldCurves(const AtNode* node) {
    ReadBack out;
    if (node == nullptr) {
        out.faults.push_back("no curves node to read back");
        return out;
    }
    Reading r(node, out);
    if (!AiNodeIs(node, AtString("curves"))) {
        r.fault("is not a curves node");
        return out;
    }
    out.objects.push_back(r.name());
    // Points may have any number of motion keys, but the counts and the radii hold one, as a curve
    // keeps its layout over the shutter.
    const AtArray* points = r.array("points", AI_TYPE_VECTOR, 0);
    const AtArray* counts = r.array("num_points", AI_TYPE_UINT);
    if (points == nullptr || counts == nullptr) return out;
    const std::string basis = AiNodeGetStr(node, AtString("basis")).c_str();
    const bool linear = basis == "linear";
    const std::size_t least = linear ? 2 : 4;
    const std::size_t curves = AiArrayGetNumElements(counts);
    // Copied and unmapped at once, so the return inside the loop below cannot leave the array
    // mapped.
    const auto* mapped = static_cast<const uint32_t*>(AiArrayMapConst(counts));
    const std::vector<uint32_t> perCurve(mapped, mapped + curves);
    AiArrayUnmapConst(counts);
    std::uint64_t total = 0, spanned = 0;
    for (std::size_t c = 0; c < curves; ++c) {
        const uint32_t n = perCurve[c];
        // Also keeps the `n - 2` further down from wrapping around, since a cubic curve with fewer
        // than 4 points never reaches it.
        if (n < least) {
            r.fault("curve " + std::to_string(c) + " has " + std::to_string(n) + " points, fewer than the " +
                    std::to_string(least) + " a " + (basis.empty() ? std::string("cubic") : basis) +
                    " curve needs");
            return out;
        }
        total += n;
        spanned += linear ? n : n - 2;
    }
    const std::size_t per = AiArrayGetNumElements(points), keys = AiArrayGetNumKeys(points);
    out.samples = keys;
    // The element count of points is per key, so the sum of the counts is compared with one key's
    // worth, not with the whole buffer.
    if (total != per) {
        r.fault("num_points sum to " + std::to_string(total) + " but points hold " + std::to_string(per) +
                " a key");
        return out;
    }
    const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
    for (std::size_t i = 0; i < per * keys; ++i)
        if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(p[i].z)) {
            // Point i of the flat buffer is point i % per of key i / per. The loop is left by
            // break, not by return, so that the unmapping below still happens.
            r.fault("point " + std::to_string(i % per) + Reading::keyText(i / per, keys) + " is not finite");
            break;
        }
    AiArrayUnmapConst(points);
    const AtArray* radius = r.array("radius", AI_TYPE_FLOAT);
    if (radius == nullptr) return out;
    const std::size_t radii = AiArrayGetNumElements(radius);
    // A single value serves all the curves; otherwise the length has to match the sum built up
    // over the curves.
    if (radii != 1 && radii != spanned) {
        r.fault("radius holds " + std::to_string(radii) + " values where its curves ask for 1 or " +
                std::to_string(spanned));
        return out;
    }
    for (std::size_t i = 0; i < radii; ++i) {
        const float v = AiArrayGetFlt(radius, static_cast<uint32_t>(i));
        // The negated comparison catches NaN and negative values, the second test positive
        // infinity. A radius of 0 passes.
        if (!(v >= 0.0f) || !std::isfinite(v)) {
            r.fault("radius " + std::to_string(i) + " is " + number(v) + ", not a finite radius");
            break;
        }
    }
    return out;
}

}  // namespace mavotest
