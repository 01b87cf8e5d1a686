/*
 * Carries a set of braids through the flat array parameters of an Arnold node and turns the set
 * read back into a curves node. The writers lay the braids end to end and add count arrays; the
 * readers check those counts against the arrays, then walk them with running offsets. Both readers
 * take the number of braids from the set, so it must be sized first. Motion lives in the keys of
 * the control-point array alone. For each key createFibers puts that key's curves into the set,
 * rebuilds strands and fibers, and at the end createFibersGuts cuts all keys by the runs of key 0.
 */
#include "TrelixBraidArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/BraidSettings.h"
#include "core/FibersGenerator.h"

using orvo::trelix::BraidSet;
using orvo::trelix::CurveData;
using orvo::trelix::FiberBundle;
using orvo::trelix::FiberProperties;
using orvo::trelix::SingleBraidData;

namespace {

// Indexed by the enum below, so the two must keep the same order. The names are also what saved
// nodes carry and what the procedural's node_parameters declares.
const char* const kSuffixes[10] = {"_cv_counts",      "_knot_counts",   "_cvs",          "_knots",
                                   "_normal_counts",  "_radius_counts", "_normal_values", "_normal_params",
                                   "_radius_values",  "_radius_params"};
// The values double as indices into the View array of deserialize_braid_curvedata, which fetches
// the ten arrays in this order.
enum { CvCounts, KnotCounts, Cvs, Knots, NormalCounts, RadiusCounts, NormalValues, NormalParams, RadiusValues,
       RadiusParams };

/// The sixteen float properties after the fiber count, in their array order.
const char* const kPropertyNames[16] = {
    "fly_away_loop_probability", "fly_away_loop_variance",     "fly_away_tip_probability",
    "fly_away_tip_variance",     "fly_away_tip_length",        "fly_away_tip_clustering",
    "fly_away_tip_cluster_skip_ratio", "fly_away_tip_num_clusters", "fiber_twisting",
    "fiber_width",               "fiber_tip_scale",            "fiber_tip_scale_offset",
    "fiber_tip_retraction",      "fiber_tip_retraction_range", "fiber_tip_cap_extent",
    "fiber_tip_cap_shape"};

/// The curves' random seeds, one INT per braid.
const char* const kSeedParameter = "random_seed";

/// The braid's other shaping properties (curve sampling, tuft, hull, scalp and layout), one entry
/// per braid each: without them the braids would be rebuilt with the library's defaults and grow
/// other fibers than the ones the scene shows. An INT or a FLOAT array by the field's type.
struct ShapeProperty {
    // Both the parameter name on the node and the key by which it is read back; the position in
    // the table does not matter.
    const char* name;
    bool integer;
    // Both accessors speak double, which holds a 32-bit int exactly, so one signature serves INT
    // and FLOAT fields without loss.
    double (*get)(const orvo::trelix::InputBraidData&);
    void (*set)(orvo::trelix::InputBraidData&, double);
};

// Makes one table row. The lambdas capture nothing and therefore convert to the plain function
// pointers of ShapeProperty. The setter casts to the field's own type, so a double of 12.7 stored
// into an int field becomes 12.
#define YT_FIELD(name, integer, field)                                                                     \
    {                                                                                                      \
        name, integer, [](const orvo::trelix::InputBraidData& d) { return static_cast<double>(d.field); }, \
            [](orvo::trelix::InputBraidData& d, double v) { d.field = static_cast<decltype(d.field)>(v); } \
    }
#define YT_INT(name, field) YT_FIELD(name, true, field)
#define YT_REAL(name, field) YT_FIELD(name, false, field)
// The single list behind the writer, the reader and braid_shape_parameters: a row added here is
// declared, written and read without further changes. The second macro argument is a member path
// inside InputBraidData, and INT or REAL decides the array type on the node.
const ShapeProperty kShapeProperties[] = {
    YT_REAL("curve_sampling_rate", curveProperties.SamplingRate),
    YT_INT("curve_max_num_samples", curveProperties.MaxNumSamples),
    YT_INT("curve_num_radial_div", curveProperties.NumRadialDiv),
    YT_REAL("curve_tapering", curveProperties.Tapering),
    YT_REAL("curve_freq_scaling", curveProperties.FreqScaling),
    YT_REAL("tuft_tie_start", tuftProperties.TuftTieStart),
    YT_REAL("tuft_tie_len", tuftProperties.TuftTieLen),
    YT_REAL("tuft_tie_radius", tuftProperties.TuftTieRadius),
    YT_REAL("tuft_transition_len", tuftProperties.TuftTransitionLen),
    YT_REAL("tuft_radius", tuftProperties.TuftRadius),
    YT_REAL("tuft_thickness", tuftProperties.TuftThickness),
    YT_REAL("hull_strands_smoothness", hullProperties.StrandsSmoothness),
    YT_REAL("hull_fly_away_loop_offset", hullProperties.FlyAwayLoopOffset),
    YT_REAL("scalp_connection_length", scalpProperties.ScalpConnectionLength),
    YT_INT("layout_num_strands", layoutParameters.NumStrands),
    YT_REAL("layout_knot_size", layoutParameters.KnotSize),
    YT_REAL("layout_knot_offset", layoutParameters.KnotOffset),
    YT_REAL("layout_knot_heterogeneity", layoutParameters.KnotHeterogeneity),
    YT_REAL("layout_braid_radius", layoutParameters.BraidRadius),
    YT_REAL("layout_braid_thickness", layoutParameters.BraidThickness),
    YT_REAL("layout_strands_radius", layoutParameters.StrandsRadius),
    YT_REAL("layout_strands_thickness", layoutParameters.StrandsThickness),
    YT_REAL("layout_strands_heterogeneity_freq", layoutParameters.StrandsHeterogeneityFreq),
    YT_REAL("layout_strands_heterogeneity_range", layoutParameters.StrandsHeterogeneityRange),
};
#undef YT_INT
#undef YT_REAL
#undef YT_FIELD

// Gives the address of property k inside p, valid as long as p lives. The order must match
// kPropertyNames: k = 9 is FiberWidth here and "fiber_width" there. A mismatch would still compile
// and silently swap two properties.
double* PropertyField(FiberProperties& p, int k) {
    double* fields[16] = {&p.FlyAwayLoopProbability,  &p.FlyAwayLoopVariance,        &p.FlyAwayTipProbability,
                          &p.FlyAwayTipVariance,      &p.FlyAwayTipLength,           &p.FlyAwayTipClustering,
                          &p.FlyAwayTipClusterSkipRatio, &p.FlyAwayTipNumClusters,   &p.FiberTwisting,
                          &p.FiberWidth,              &p.FiberTipScale,              &p.FiberTipScaleOffset,
                          &p.FiberTipRetraction,      &p.FiberTipRetractionRange,    &p.FiberTipCapExtent,
                          &p.FiberTipCapShape};
    // There is no range check; the callers loop k from 0 to 15.
    return fields[k];
}

// Builds the full parameter name, for example "refCurve" with Knots gives "refCurve_knots".
std::string Param(const std::string& prefix, int which) {
    return prefix + kSuffixes[which];
}

// Points into the braid itself, so the result lives no longer than the braid. It is null for a
// slot without a braid, which the writers count as zero entries.
const CurveData* CurveOf(const SingleBraidData* b, bool main) {
    return b ? (main ? &b->curve : &b->refCurve) : nullptr;
}

// AiArrayConvert copies the values into a new array, so a local vector may be passed. The array
// then goes to the node through AiNodeSetArray, which takes it over.
AtArray* FloatArray(const std::vector<float>& values) {
    return AiArrayConvert(static_cast<uint32_t>(values.size()), 1, AI_TYPE_FLOAT, values.data());
}

AtArray* IntArray(const std::vector<int>& values) {
    return AiArrayConvert(static_cast<uint32_t>(values.size()), 1, AI_TYPE_INT, values.data());
}

/// An array parameter of the node as (type, elements per key, keys, data), all zero when absent.
struct View {
    const AtArray* array = nullptr;
    uint32_t elements = 0;
    uint8_t keys = 0;
    const void* data = nullptr;
    // An absent array counts as correctly typed. A caller that needs the array to be there has to
    // test the pointer as well.
    bool typed(uint8_t type) const { return array == nullptr || AiArrayGetType(array) == type; }
};

// Looks up pointer and sizes without mapping any data; the readers map the array or read single
// elements when they need them.
View Fetch(const AtNode* node, const std::string& name) {
    View v;
    v.array = AiNodeGetArray(node, AtString(name.c_str()));
    if (v.array) {
        v.elements = AiArrayGetNumElements(v.array);
        v.keys = AiArrayGetNumKeys(v.array);
    }
    return v;
}

/// Every slot's control points of the main or reference curve, braid after braid, as floats.
std::vector<float> CvValues(const BraidSet& braids, bool main, std::size_t total) {
    // The total merely reserves memory; the length of the result comes from the braids. Slots
    // without a braid add nothing, which fits the zero they have in the count array.
    std::vector<float> values;
    values.reserve(total);
    for (std::size_t b = 0; b < braids.getNumBraids(); ++b)
        if (const CurveData* c = CurveOf(braids.getBraid(b), main))
            for (double v : c->cvs) values.push_back(static_cast<float>(v));
    return values;
}

}  // namespace

// Writes the ten arrays of one curve for all slots. The control points get numKeys keys of which
// this call fills the one at key; store_braid_cv_key can fill others of the main curve later.
// Knots, normals and radii have a single key. With key numbers out of range it returns false and
// leaves the node untouched.
bool serialize_braid_curvedata(AtNode* node, const std::string& prefix, const BraidSet& braids, int numKeys,
                               int key) {
    // Arnold holds key counts in 8 bits: more keys would wrap.
    if (numKeys < 1 || numKeys > 255 || key < 0 || key >= numKeys) {
        AiMsgWarning("[TrelixArnoldProcedural] %s: %d motion keys (key %d) cannot be written; at most 255",
                     prefix.c_str(), numKeys, key);
        return false;
    }
    // The prefix picks the curve as well as the array names: whatever is not "mainCurve" writes
    // the reference curve.
    const bool main = prefix == "mainCurve";
    const std::size_t B = braids.getNumBraids();
    // The counts start at 0 and are indexed by slot, so a slot without a braid keeps zeros and the
    // later braids still line up with their own index.
    std::vector<int> cvCounts(B), knotCounts(B), normalCounts(B), radiusCounts(B);
    std::size_t cvTotal = 0, knotTotal = 0, normalTotal = 0, radiusTotal = 0;
    for (std::size_t b = 0; b < B; ++b) {
        const CurveData* c = CurveOf(braids.getBraid(b), main);
        if (!c) continue;
        cvCounts[b] = static_cast<int>(c->cvs.size());
        knotCounts[b] = static_cast<int>(c->knots.size());
        // The number of normals and of radii comes from the parameter arrays, not from the value
        // arrays. The values are fitted to that number further down.
        normalCounts[b] = static_cast<int>(c->normalParams.size());
        radiusCounts[b] = static_cast<int>(c->radiusParams.size());
        cvTotal += c->cvs.size();
        knotTotal += c->knots.size();
        normalTotal += c->normalParams.size();
        radiusTotal += c->radiusParams.size();
    }
    AiNodeSetArray(node, AtString(Param(prefix, CvCounts).c_str()), IntArray(cvCounts));
    AiNodeSetArray(node, AtString(Param(prefix, KnotCounts).c_str()), IntArray(knotCounts));
    AiNodeSetArray(node, AtString(Param(prefix, NormalCounts).c_str()), IntArray(normalCounts));
    AiNodeSetArray(node, AtString(Param(prefix, RadiusCounts).c_str()), IntArray(radiusCounts));

    AtArray* cvs = AiArrayAllocate(static_cast<uint32_t>(cvTotal), static_cast<uint8_t>(numKeys), AI_TYPE_FLOAT);
    std::vector<float> knots(knotTotal), normalValues(3 * normalTotal), normalParams(normalTotal),
        radiusValues(radiusTotal), radiusParams(radiusTotal);
    // The control points are gathered apart from the other values because they go into one key of
    // a keyed array, while the rest goes into arrays of one key.
    const std::vector<float> keyValues = CvValues(braids, main, cvTotal);
    // Running write positions over all braids: k in knots, n in normals and r in radii. A normal
    // takes three floats, so normal n starts at 3 * n.
    std::size_t k = 0, n = 0, r = 0;
    for (std::size_t b = 0; b < B; ++b) {
        const CurveData* c = CurveOf(braids.getBraid(b), main);
        if (!c) continue;
        for (double v : c->knots) knots[k++] = static_cast<float>(v);
        // The lengths are forced to agree: values missing for a parameter are written as 0,
        // surplus values are dropped. With 2 parameters and 4 value components, the second normal
        // becomes (value 3, 0, 0).
        for (std::size_t i = 0; i < c->normalParams.size(); ++i, ++n) {
            for (int a = 0; a < 3; ++a)
                normalValues[3 * n + a] =
                    3 * i + a < c->normalValues.size() ? static_cast<float>(c->normalValues[3 * i + a]) : 0.0f;
            normalParams[n] = static_cast<float>(c->normalParams[i]);
        }
        for (std::size_t i = 0; i < c->radiusParams.size(); ++i, ++r) {
            radiusValues[r] = i < c->radiusValues.size() ? static_cast<float>(c->radiusValues[i]) : 0.0f;
            radiusParams[r] = static_cast<float>(c->radiusParams[i]);
        }
    }
    // Copies one whole key of cvTotal floats. With no control points there is nothing to copy, and
    // the empty array is still set below so that the node carries it.
    if (cvTotal != 0 && cvs) AiArraySetKey(cvs, static_cast<uint8_t>(key), keyValues.data());
    AiNodeSetArray(node, AtString(Param(prefix, Cvs).c_str()), cvs);
    AiNodeSetArray(node, AtString(Param(prefix, Knots).c_str()), FloatArray(knots));
    AiNodeSetArray(node, AtString(Param(prefix, NormalValues).c_str()), FloatArray(normalValues));
    AiNodeSetArray(node, AtString(Param(prefix, NormalParams).c_str()), FloatArray(normalParams));
    AiNodeSetArray(node, AtString(Param(prefix, RadiusValues).c_str()), FloatArray(radiusValues));
    AiNodeSetArray(node, AtString(Param(prefix, RadiusParams).c_str()), FloatArray(radiusParams));
    return true;
}

// Writes one more pose into the control points that serialize_braid_curvedata laid out, in place
// in the node's own array. Just the main curve moves this way. All checks come before the write,
// so when a check fails, false comes back with the reason in why and the keys already stored stay
// as they were.
bool store_braid_cv_key(AtNode* node, const BraidSet& braids, int key, std::string& why) {
    AtArray* cvs = AiNodeGetArray(node, AtString("mainCurve_cvs"));
    const AtArray* counts = AiNodeGetArray(node, AtString("mainCurve_cv_counts"));
    if (!cvs || !counts || AiArrayGetType(cvs) != AI_TYPE_FLOAT || AiArrayGetType(counts) != AI_TYPE_INT) {
        why = "the node has no control-point arrays";
        return false;
    }
    if (key < 0 || key >= AiArrayGetNumKeys(cvs)) {
        why = "key " + std::to_string(key) + " is past the " + std::to_string(AiArrayGetNumKeys(cvs)) + " keys";
        return false;
    }
    // Each key has the size the export fixed: a pose with other braids or other control points
    // would not fit it.
    const std::size_t B = braids.getNumBraids();
    if (AiArrayGetNumElements(counts) != B) {
        why = std::to_string(B) + " braids where the export had " + std::to_string(AiArrayGetNumElements(counts));
        return false;
    }
    std::size_t total = 0;
    // The comparison goes braid by braid, since equal totals are not enough: 16 and 32 values
    // against an export of 32 and 16 also sum to 48, but the reader would cut the block at the
    // wrong place.
    for (std::size_t b = 0; b < B; ++b) {
        const CurveData* c = CurveOf(braids.getBraid(b), true);
        const std::size_t have = c ? c->cvs.size() : 0;
        const int want = AiArrayGetInt(counts, static_cast<uint32_t>(b));
        if (want < 0 || have != static_cast<std::size_t>(want)) {
            why = "braid " + std::to_string(b) + " has " + std::to_string(have) + " control-point values where the export had " +
                  std::to_string(want);
            return false;
        }
        total += have;
    }
    // The counts array and the control-point array are separate parameters, so the sum is compared
    // with the array as well; AiArraySetKey copies as many values as the array has per key.
    if (total != AiArrayGetNumElements(cvs)) {
        why = std::to_string(total) + " control-point values where the array holds " +
              std::to_string(AiArrayGetNumElements(cvs));
        return false;
    }
    // An empty pose that matches an empty export is a success with nothing to write.
    if (total == 0) return true;
    const std::vector<float> values = CvValues(braids, true, total);
    return AiArraySetKey(cvs, static_cast<uint8_t>(key), values.data());
}

// Reads one curve of every slot into the set, which must already have its number of braids. All
// sizes and types are checked first; on a mismatch the set and the motion samples are emptied and
// false is returned, so no half-read braids remain. With several control-point keys,
// data.motionSamples also receives one full curve per braid and key.
bool deserialize_braid_curvedata(AtNode* node, BraidSetAndMotionSamples& data, const std::string& prefix) {
    const bool main = prefix == "mainCurve";
    BraidSet& set = data.braids;
    const std::size_t B = set.getNumBraids();
    View v[10];
    for (int i = 0; i < 10; ++i) v[i] = Fetch(node, Param(prefix, i));
    const View xforms = Fetch(node, "worldXforms");
    // Every count checked against the arrays it indexes before anything is read.
    std::string fault;
    // This order fixes the first index of totals and counts below: 0 control points, 1 knots, 2
    // normals, 3 radii.
    const int countArrays[4] = {CvCounts, KnotCounts, NormalCounts, RadiusCounts};
    for (int c : countArrays)
        if (B > 0 && (!v[c].array || !v[c].typed(AI_TYPE_INT) || v[c].elements < B)) fault = Param(prefix, c);
    // Here just the type is tested. A value array may be absent, and whether that is acceptable
    // depends on the totals worked out below.
    for (int c : {Cvs, Knots, NormalValues, NormalParams, RadiusValues, RadiusParams})
        if (!v[c].typed(AI_TYPE_FLOAT)) fault = Param(prefix, c);
    if (B > 0 && (!xforms.array || !xforms.typed(AI_TYPE_MATRIX) || xforms.elements < B)) fault = "worldXforms";
    std::uint64_t totals[4] = {0, 0, 0, 0};
    // The counts are copied out while their arrays are mapped: they are read again below.
    std::vector<int> counts[4];
    if (fault.empty())
        for (int c = 0; c < 4; ++c) {
            // Without braids the count arrays may be absent, and then there is nothing to map.
            if (B == 0) break;
            const int* mapped = static_cast<const int*>(AiArrayMapConst(v[countArrays[c]].array));
            counts[c].assign(mapped, mapped + B);
            AiArrayUnmapConst(v[countArrays[c]].array);
            for (std::size_t b = 0; b < B; ++b) {
                // Control points come in fours (x, y, z, weight).
                if (counts[c][b] < 0 || (c == 0 && counts[c][b] % 4 != 0)) fault = Param(prefix, countArrays[c]);
                // Summed in 64 bits: two counts of 2000000000 make 4000000000, and tripled for the
                // normal components 12000000000, which 32 bits could not hold. A negative count
                // adds 0, since its cast would be a huge number; the line above has already
                // recorded the fault.
                totals[c] += static_cast<std::uint64_t>(std::max(counts[c][b], 0));
            }
        }
    if (fault.empty()) {
        // Pairs of array index and elements needed per key. Normals need three floats for every
        // parameter; radii need one value and one parameter each.
        const std::uint64_t need[6][2] = {{Cvs, totals[0]},         {Knots, totals[1]},
                                          {NormalValues, 3 * totals[2]}, {NormalParams, totals[2]},
                                          {RadiusValues, totals[3]},  {RadiusParams, totals[3]}};
        for (const auto& n : need)
            if (n[1] > 0 && (!v[n[0]].array || v[n[0]].elements < n[1])) fault = Param(prefix, int(n[0]));
    }
    if (!fault.empty()) {
        AiMsgWarning("[TrelixArnoldProcedural] %s: the braid arrays do not agree (%s); no braids are read",
                     AiNodeGetName(node) ? AiNodeGetName(node) : "", fault.c_str());
        // Emptying the set makes the node render without fibers instead of with wrongly cut ones.
        set.setNumBraids(0);
        data.motionSamples.clear();
        return false;
    }
    if (B == 0) return true;
    // The number of motion keys is that of the control-point array. More than one key makes
    // motionSamples non-empty, and that is the sign by which procedural_init and createFibers
    // recognise motion.
    const uint8_t C = v[Cvs].array ? v[Cvs].keys : 1;
    if (C > 1) data.motionSamples.resize(B);
    // A pointer stays null just when its array is absent, which the check above allows for a total
    // of 0 alone. Its offset then remains 0 as well, and the assign calls below copy an empty
    // range.
    const float* knots = v[Knots].array ? static_cast<const float*>(AiArrayMapConst(v[Knots].array)) : nullptr;
    const float* nv = v[NormalValues].array ? static_cast<const float*>(AiArrayMapConst(v[NormalValues].array)) : nullptr;
    const float* np = v[NormalParams].array ? static_cast<const float*>(AiArrayMapConst(v[NormalParams].array)) : nullptr;
    const float* rv = v[RadiusValues].array ? static_cast<const float*>(AiArrayMapConst(v[RadiusValues].array)) : nullptr;
    const float* rp = v[RadiusParams].array ? static_cast<const float*>(AiArrayMapConst(v[RadiusParams].array)) : nullptr;
    const AtMatrix* M = static_cast<const AtMatrix*>(AiArrayMapConst(xforms.array));
    // One pointer per key, all mapped at once, because the loop below visits every key for each
    // braid. The unmap loop at the end runs as many times as this one maps.
    std::vector<const float*> cvKeys(C, nullptr);
    for (uint8_t k = 0; k < C && v[Cvs].array; ++k)
        cvKeys[k] = static_cast<const float*>(AiArrayMapKeyConst(v[Cvs].array, k));
    // Where the current braid begins in the control-point, knot, normal and radius arrays. They
    // advance by the braid's counts: with control-point counts of 16 and 32, braid 1 starts at
    // float 16. The name "or" is a reserved token in C++ and cannot be used for the last one.
    std::size_t oc = 0, ok = 0, on = 0, orr = 0;
    int counters[4];
    for (std::size_t b = 0; b < B; ++b) {
        for (int c = 0; c < 4; ++c) counters[c] = counts[c][b];
        orvo::trelix::InputBraidData* in = set.editBraidData(b);
        if (!in) break;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) in->worldMatrix[r][c] = M[b].data[r][c];
        CurveData& curve = main ? in->curve : in->refCurve;
        // J counts floats, not points: a count of 16 is 4 control points of x, y, z and weight.
        // The others count knots, normals and radii.
        const std::size_t J = counters[0], K = counters[1], L = counters[2], R = counters[3];
        curve.cvs.resize(J);
        curve.knots.assign(knots + ok, knots + ok + K);
        curve.normalValues.assign(nv + 3 * on, nv + 3 * (on + L));
        curve.normalParams.assign(np + on, np + on + L);
        curve.radiusValues.assign(rv + orr, rv + orr + R);
        curve.radiusParams.assign(rp + orr, rp + orr + R);
        if (C <= 1) {
            for (std::size_t i = 0; i < J; ++i) curve.cvs[i] = cvKeys[0][oc + i];
        } else {
            // The curve in the set serves as the template: knots, normals and radii are already in
            // it, only the control points change, and each key stores a full copy. Afterwards the
            // set's own curve is left at the last key.
            data.motionSamples[b].resize(C);
            for (uint8_t k = 0; k < C; ++k) {
                for (std::size_t i = 0; i < J; ++i) curve.cvs[i] = cvKeys[k][oc + i];
                data.motionSamples[b][k] = curve;
            }
        }
        oc += J;
        ok += K;
        on += L;
        orr += R;
    }
    for (uint8_t k = 0; k < C && v[Cvs].array; ++k) AiArrayUnmapConst(v[Cvs].array);
    for (int c : {Knots, NormalValues, NormalParams, RadiusValues, RadiusParams})
        if (v[c].array) AiArrayUnmapConst(v[c].array);
    AiArrayUnmapConst(xforms.array);
    return true;
}

// Writes what belongs to a braid apart from its curves: placement, fiber count, the sixteen fiber
// properties, the seed and the shaping table. Every array has one element per slot, so index b
// means the same braid in all of them.
void serialize_braid_properties(AtNode* node, const BraidSet& braids) {
    const std::size_t B = braids.getNumBraids();
    AtArray* xforms = AiArrayAllocate(static_cast<uint32_t>(B), 1, AI_TYPE_MATRIX);
    std::vector<int> fibers(B);
    std::vector<std::vector<float>> props(16, std::vector<float>(B));
    for (std::size_t b = 0; b < B; ++b) {
        // A slot without a braid travels as no fibers: zero properties and the identity transform,
        // so that the reader's braid for it (made with the library's defaults) grows nothing.
        const SingleBraidData* d = braids.getBraid(b);
        const orvo::trelix::InputBraidData placement;
        const double(&world)[4][4] = d ? d->worldMatrix : placement.worldMatrix;
        AtMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) m.data[r][c] = static_cast<float>(world[r][c]);
        AiArraySetMtx(xforms, static_cast<uint32_t>(b), m);
        if (!d) continue;
        // A copy, because PropertyField hands out pointers for writing and the braid here is
        // const.
        FiberProperties p = d->fiberProperties;
        fibers[b] = p.NumFibers;
        for (int k = 0; k < 16; ++k) props[k][b] = static_cast<float>(*PropertyField(p, k));
    }
    AiNodeSetArray(node, AtString("worldXforms"), xforms);
    AiNodeSetArray(node, AtString("num_fibers"), IntArray(fibers));
    for (int k = 0; k < 16; ++k) AiNodeSetArray(node, AtString(kPropertyNames[k]), FloatArray(props[k]));
    // The curves' random seeds place the strands and fibers: without them the braids would grow
    // other fibers than the ones the scene shows.
    std::vector<int> seeds(B);
    for (std::size_t b = 0; b < B; ++b)
        if (const SingleBraidData* d = braids.getBraid(b)) seeds[b] = d->curveProperties.RandomSeed;
    AiNodeSetArray(node, AtString(kSeedParameter), IntArray(seeds));
    // A slot without a braid carries the library's defaults, which its reader's braid has anyway.
    const orvo::trelix::InputBraidData defaults;
    for (const ShapeProperty& p : kShapeProperties) {
        // Just one of the two vectors gets a length, the one matching the property's type; the
        // other stays empty and is not written.
        std::vector<int> ints(p.integer ? B : 0);
        std::vector<float> reals(p.integer ? 0 : B);
        for (std::size_t b = 0; b < B; ++b) {
            const SingleBraidData* d = braids.getBraid(b);
            const double value = p.get(d ? *d : defaults);
            if (p.integer)
                ints[b] = static_cast<int>(value);
            else
                reals[b] = static_cast<float>(value);
        }
        AiNodeSetArray(node, AtString(p.name), p.integer ? IntArray(ints) : FloatArray(reals));
    }
}

// Reads the per-braid properties into slots that already exist. The fiber count and the sixteen
// fiber properties are required: if one array is missing, short or of the wrong type, the set is
// emptied and false returned. Seeds and shaping properties are optional and fall back to 0 and to
// the defaults.
bool deserialize_braid_properties(AtNode* node, BraidSet& braids) {
    const std::size_t B = braids.getNumBraids();
    const View fibers = Fetch(node, "num_fibers");
    View props[16];
    // Longer arrays are accepted and their surplus is ignored. With no braids nothing is required
    // at all.
    bool fits = B == 0 || (fibers.array && fibers.typed(AI_TYPE_INT) && fibers.elements >= B);
    for (int k = 0; k < 16; ++k) {
        props[k] = Fetch(node, kPropertyNames[k]);
        fits = fits && (B == 0 || (props[k].array && props[k].typed(AI_TYPE_FLOAT) && props[k].elements >= B));
    }
    if (!fits) {
        AiMsgWarning("[TrelixArnoldProcedural] %s: the fiber property arrays hold fewer entries than braids; no "
                     "braids are read",
                     AiNodeGetName(node) ? AiNodeGetName(node) : "");
        braids.setNumBraids(0);
        return false;
    }
    // Nodes written before the seeds travelled have none: their braids grow with seed 0, as they
    // always rendered. A seed array that does not cover the braids is damaged and read the same way.
    const View seeds = Fetch(node, kSeedParameter);
    // The node type declares the seed array with zero elements, so being present says nothing; the
    // element count tells whether a seed was written.
    const bool seeded = B > 0 && seeds.array && seeds.elements > 0;
    const bool seedsFit = seeded && seeds.typed(AI_TYPE_INT) && seeds.elements >= B;
    if (seeded && !seedsFit) {
        const std::string what = !seeds.typed(AI_TYPE_INT) ? "is not an INT array"
                                                           : "holds " + std::to_string(seeds.elements) + " entries for " +
                                                                 std::to_string(B) + " braids";
        AiMsgWarning("[TrelixArnoldProcedural] %s: %s %s; every braid grows with seed 0",
                     AiNodeGetName(node) ? AiNodeGetName(node) : "", kSeedParameter, what.c_str());
    }
    for (std::size_t b = 0; b < B; ++b) {
        orvo::trelix::InputBraidData* in = braids.editBraidData(b);
        if (!in) break;
        in->fiberProperties.NumFibers = AiArrayGetInt(fibers.array, static_cast<uint32_t>(b));
        for (int k = 0; k < 16; ++k)
            *PropertyField(in->fiberProperties, k) = AiArrayGetFlt(props[k].array, static_cast<uint32_t>(b));
        in->curveProperties.RandomSeed = seedsFit ? AiArrayGetInt(seeds.array, static_cast<uint32_t>(b)) : 0;
    }
    // Nodes written before the shaping properties travelled have none: their braids keep the
    // library's defaults, as they always rendered. An array that does not cover the braids is
    // damaged and read the same way, with a warning.
    for (const ShapeProperty& p : kShapeProperties) {
        const View v = Fetch(node, p.name);
        // An array without elements is the declared default and is passed over in silence. The
        // warning below is kept for arrays that do hold something but cannot serve all braids.
        if (B == 0 || !v.array || v.elements == 0) continue;
        const uint8_t type = p.integer ? AI_TYPE_INT : AI_TYPE_FLOAT;
        if (!v.typed(type) || v.elements < B) {
            const std::string what =
                !v.typed(type)
                    ? std::string("is not ") + (p.integer ? "an INT" : "a FLOAT") + " array"
                    : "holds " + std::to_string(v.elements) + " entries for " + std::to_string(B) + " braids";
            AiMsgWarning("[TrelixArnoldProcedural] %s: %s %s; every braid keeps its default",
                         AiNodeGetName(node) ? AiNodeGetName(node) : "", p.name, what.c_str());
            continue;
        }
        for (std::size_t b = 0; b < B; ++b) {
            orvo::trelix::InputBraidData* in = braids.editBraidData(b);
            if (!in) break;
            const uint32_t i = static_cast<uint32_t>(b);
            if (p.integer) {
                p.set(*in, static_cast<double>(AiArrayGetInt(v.array, i)));
                continue;
            }
            // The values cross as floats: one that is the float of the braid's own (default) value
            // keeps that value exactly, so braids that keep their defaults grow as they always did.
            const float carried = AiArrayGetFlt(v.array, i);
            // As an example, a braid's 0.1 crosses as the float 0.100000001. Casting the 0.1 it
            // already has gives the same float, so the setter is skipped and the double stays 0.1.
            // An arriving 0.25 differs and is stored.
            if (carried != static_cast<float>(p.get(*in))) p.set(*in, static_cast<double>(carried));
        }
    }
    // A hand-edited .ass file is held as a scene is: what is not finite reads as the default, the
    // rest within the settings' limits.
    for (std::size_t b = 0; b < B; ++b)
        if (orvo::trelix::InputBraidData* in = braids.editBraidData(b)) orvo::trelix::AdmitBraidSettings(*in);
    return true;
}

// Lets the procedural declare the same names and types that the reader looks for. The names are
// string literals, so the pointers stay valid.
std::vector<std::pair<const char*, uint8_t>> braid_shape_parameters() {
    std::vector<std::pair<const char*, uint8_t>> out;
    for (const ShapeProperty& p : kShapeProperties)
        out.emplace_back(p.name, p.integer ? AI_TYPE_INT : AI_TYPE_FLOAT);
    return out;
}

// An empty list counts as uniform, so a caller that wants element 0 must test for emptiness
// itself. A NaN anywhere gives false, because NaN equals nothing, itself included.
bool all_same_value(const std::vector<float>& values) {
    if (values.empty()) return true;
    if (std::isnan(values[0])) return false;
    for (float v : values)
        if (!(v == values[0])) return false;
    return true;
}

namespace {

// A tangent of exactly zero marks a vertex that is left out of the curves; ForEachRun cuts the
// fibers at such vertices.
bool Present(const float* t) {
    // A NaN component counts as not zero.
    return !(t[0] == 0.0f && t[1] == 0.0f && t[2] == 0.0f);
}

/// Calls run(first vertex, count) for every run of at least 4 present vertices of every fiber of
/// the bundles, in bundle, strand, fiber and run order.
template <typename Run>
void ForEachRun(const std::vector<std::unique_ptr<FiberBundle>>& bundles, Run run) {
    for (std::size_t slot = 0; slot < bundles.size(); ++slot) {
        const FiberBundle* b = bundles[slot].get();
        if (!b || b->numStrands == 0 || !b->positions || !b->tangents || !b->widths) continue;
        for (std::size_t s = 0; s < b->numStrands; ++s) {
            // Strands may differ in samples per fiber and in fibers. The fibers of a strand lie
            // one after another: with an offset of 100 and 8 samples, fiber 2 starts at vertex
            // 116.
            const std::size_t S = b->samplesPerFiber[s];
            for (std::size_t f = 0; f < b->fibersPerStrand[s]; ++f) {
                const std::size_t base = b->vertexOffsets[s] + f * S;
                std::size_t j = 0;
                // One turn skips the absent vertices and then measures the present ones. With 12
                // samples and a gap at index 3, the first run has 3 vertices and is dropped, and
                // the second covers indices 4 to 11 and is reported with 8. A gap at the end
                // leaves a run of length 0, which is dropped too.
                while (j < S) {
                    while (j < S && !Present(b->tangents[base + j])) ++j;
                    const std::size_t first = j;
                    while (j < S && Present(b->tangents[base + j])) ++j;
                    // A cubic segment needs 4 control points, so a shorter run could not be drawn.
                    if (j - first >= 4) run(slot, base + first, j - first);
                }
            }
        }
    }
}

}  // namespace

// Turns the bundles of all keys into points, counts and radii on the curves node. With no keys,
// more keys than the 8-bit key count holds, or no run in key 0, the node is left unchanged.
void createFibersGuts(AtNode* node, std::vector<std::vector<std::unique_ptr<FiberBundle>>>& keys) {
    if (keys.empty() || keys.size() > 255) return;
    // Key 0 decides the curves: counts, radii and the runs every key is cut by.
    std::vector<std::uint32_t> counts;
    std::vector<std::pair<std::size_t, std::size_t>> runs;  // bundle slot and first vertex
    std::size_t P = 0;
    // Collects the runs first, so that the points array can be allocated once with its final size
    // P.
    ForEachRun(keys[0], [&](std::size_t slot, std::size_t first, std::size_t n) {
        runs.emplace_back(slot, first);
        counts.push_back(static_cast<std::uint32_t>(n));
        P += n;
    });
    if (P == 0) return;
    std::vector<float> radii;
    // A run has at least 4 vertices, so taking 2 per curve from P cannot go below zero.
    radii.reserve(P - 2 * counts.size());
    // The first and last control points of a Catmull-Rom curve just steer its ends, and Arnold
    // takes one radius per point in between. A run of 6 vertices gives 6 points and 4 radii, from
    // vertices 1 to 4. The radius is half the width: 0.2 becomes 0.1.
    for (std::size_t c = 0; c < runs.size(); ++c)
        for (std::size_t i = 1; i + 1 < counts[c]; ++i) radii.push_back(0.5f * keys[0][runs[c].first]->widths[runs[c].second + i]);
    AtArray* points = AiArrayAllocate(static_cast<uint32_t>(P), static_cast<uint8_t>(keys.size()), AI_TYPE_VECTOR);
    for (std::size_t k = 0; k < keys.size() && points; ++k) {
        auto* out = static_cast<AtVector*>(AiArrayMapKey(points, static_cast<uint8_t>(k)));
        // Later keys are cut by key 0's runs: the same bundle slot, strand block and vertices, so
        // every key fills exactly the points key 0 sized. A key whose bundle differs keeps key 0's.
        std::size_t at = 0;
        for (std::size_t c = 0; c < runs.size(); ++c) {
            // The slot and first vertex recorded at key 0 are reused for every key. Tangents of
            // later keys are not looked at, so a vertex that vanishes or appears there cannot
            // change the number of points, which Arnold needs to be equal in all keys.
            const std::size_t slot = runs[c].first;
            const FiberBundle* src = keys[0][slot].get();
            if (k > 0) {
                const FiberBundle* other = slot < keys[k].size() ? keys[k][slot].get() : nullptr;
                // An equal vertex count is what makes the recorded positions valid in the other
                // bundle. When the test fails, the curve stands still at this key, in its key 0
                // position.
                if (other && other->positions && other->numVertices == src->numVertices) src = other;
            }
            // The position at runs on across the curves and ends at P, so the key is filled
            // without gaps.
            for (std::size_t i = 0; i < counts[c]; ++i, ++at) {
                const float* p = src->positions[runs[c].second + i];
                out[at] = AtVector(p[0], p[1], p[2]);
            }
        }
        AiArrayUnmap(points);
    }
    AiNodeSetStr(node, AtString("basis"), AtString("catmull-rom"));
    AiNodeSetStr(node, AtString("wrap_mode"), AtString("nonperiodic"));
    AiNodeSetArray(node, AtString("points"), points);
    AiNodeSetArray(node, AtString("num_points"),
                   AiArrayConvert(static_cast<uint32_t>(counts.size()), 1, AI_TYPE_UINT, counts.data()));
    // A single value on the node replaces a whole array when all radii are equal. The emptiness
    // test protects radii[0], because all_same_value is true for an empty list.
    if (all_same_value(radii) && !radii.empty())
        AiNodeSetFlt(node, AtString("radius"), radii[0]);
    else
        AiNodeSetArray(node, AtString("radius"), FloatArray(radii));
    AiNodeSetStr(node, AtString("mode"), AtString("ribbon"));
}

namespace {

/// What the node holds beside the bundles of every key: the points of every key, one radius a
/// point and a count and a run record a curve.
BraidSet::FiberExportCopies NodeCopies(std::size_t keys) {
    // These are sizes in bytes for the admission in ComputeKeyFibers: 12 for a point of three
    // floats, 4 for a radius, and per curve a 4-byte count plus the pair of slot and first vertex
    // kept in createFibersGuts.
    BraidSet::FiberExportCopies copies;
    copies.keys = static_cast<std::uint32_t>(keys);
    copies.perVertexAndKey = sizeof(AtVector);
    copies.perVertex = sizeof(float);
    copies.perFiber = sizeof(std::uint32_t) + sizeof(std::pair<std::size_t, std::size_t>);
    return copies;
}

/// The fibers of every admitted braid for one key; a braid whose fibers are refused is said so
/// (once, at key 0) and left out. At key 0 the braids are weighed for all `keys` keys together,
/// from key 0's strands, before any fiber is made; later keys make the braids key 0 admitted.
void ComputeKeyFibers(std::vector<std::unique_ptr<FiberBundle>>& bundles, const BraidSet& braids,
                      AtNode* node, std::size_t key, std::size_t keys, std::vector<bool>& admitted) {
    // One generator serves both the admission and the making of the fibers.
    orvo::trelix::FibersGenerator generator;
    std::vector<std::string> refusals;
    for (std::size_t i = 0; i < braids.getNumBraids(); ++i) {
        std::string refusal = braids.strandRefusal(i);
        if (!refusal.empty()) refusals.push_back(std::move(refusal));
    }
    // The caller keeps admitted across the keys. Deciding again at a later key could let a braid
    // in or out halfway, and its bundles would no longer match those of key 0.
    if (key == 0) admitted = braids.admitExportFibers(generator, 0, NodeCopies(keys), &refusals);
    braids.computeAllBraidFibers(bundles, generator, 0, &refusals, &admitted);
    // The refusals gathered at later keys are dropped, so a braid refused in every pose is not
    // reported once per key.
    if (key != 0) return;
    for (const std::string& refusal : refusals)
        AiMsgWarning("[TrelixArnoldProcedural] %s: %s", AiNodeGetName(node), refusal.c_str());
}

}  // namespace

// The still version: one key, made from the strands the set already holds. It does not update
// them, so the caller must have done that, as the overload below does.
void createFibers(AtNode* node, const BraidSet& braids) {
    std::vector<std::vector<std::unique_ptr<FiberBundle>>> keys(1);
    std::vector<bool> admitted;
    ComputeKeyFibers(keys[0], braids, node, 0, 1, admitted);
    createFibersGuts(node, keys);
}

// Draws the braids as read from the node. Without motion samples it brings the strands up to date
// and uses the version above. Otherwise it poses the set once per key and collects all bundles
// before writing the node, since the points array needs every key. The set is changed on the way
// and ends in the pose of the last key.
void createFibers(AtNode* node, BraidSetAndMotionSamples& data) {
    BraidSet& set = data.braids;
    if (data.motionSamples.empty()) {
        set.centerParentFrame();
        set.updateAllEmptyBraidStrands(true, true);
        createFibers(node, set);
        return;
    }
    // The first braid's sample count stands for all; the reader gives every braid the same number.
    // The cap matches the 8-bit key count of Arnold arrays.
    const std::size_t K = std::min<std::size_t>(data.motionSamples[0].size(), 255);
    std::vector<std::vector<std::unique_ptr<FiberBundle>>> keys(K);
    std::vector<bool> admitted;
    for (std::size_t k = 0; k < K; ++k) {
        // All braids take their curve of key k before anything is computed from the set. A braid
        // without a sample for this key keeps the curve it had.
        for (std::size_t b = 0; b < data.motionSamples.size(); ++b) {
            if (k >= data.motionSamples[b].size()) continue;
            orvo::trelix::InputBraidData* in = set.editBraidData(b);
            if (in) in->curve = data.motionSamples[b][k];
        }
        // The order matters: new curves first, then the parent frame, then the strands, then the
        // fibers made from those strands.
        set.centerParentFrame();
        set.updateAllEmptyBraidStrands(true, k == 0);
        ComputeKeyFibers(keys[k], set, node, k, K, admitted);
    }
    // Called once after the loop, because the cut by key 0 applies to all keys together.
    createFibersGuts(node, keys);
}
