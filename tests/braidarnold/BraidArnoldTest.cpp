// The braid procedural on the Arnold host: its node type loaded by path, the braid arrays written
// and read back (counts, offsets, keys, refusals), the fiber emission's cutting into runs, and
// expansion of procedural nodes into curves nodes equal to the braid set's own fibers.
#include <ai.h>
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/ReadBackBraidArgs.h>
#include <mavotest/ReadBackCheck.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TrelixBraidArrays.h"
#include "arnoldsim/ArnoldSim.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"

namespace {

using orvo::trelix::BraidSet;
using orvo::trelix::CurveData;
using orvo::trelix::FiberBundle;

void LoadOnce() {
    static const bool loaded = [] {
        std::string error;
        const bool a = arnoldsim::loadPlugin(TRELIX_ARNOLD_PROCEDURAL_PATH, error);
        EXPECT_TRUE(a) << error;
        const bool b = arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
        EXPECT_TRUE(b) << error;
        return a && b;
    }();
    ASSERT_TRUE(loaded);
}

/// The read-back check of the braid procedural node `n` as its writer left it, holding the braids of
/// the slots `braids`.
void ExpectArgumentsReadBack(const AtNode* n, std::initializer_list<int> braids) {
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackBraidArguments(n),
                                                mavotest::braidObjects(AiNodeGetName(n), braids)));
}

/// The read-back check of every node a render's expansions emitted, curves nodes all.
void ExpectEmittedCurvesReadBack(const std::vector<arnoldsim::Expansion>& expansions) {
    for (const arnoldsim::Expansion& e : expansions)
        for (const AtNode* n : e.nodes)
            EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(n)));
}

bool Logged(int severity, const std::string& text) {
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity == severity && m.text.find(text) != std::string::npos) return true;
    return false;
}

/// A braid curve of n control points along y, offset by dx.
CurveData Curve(std::size_t n, double dx) {
    CurveData c;
    for (std::size_t i = 0; i < n; ++i) {
        const double p[4] = {dx + 0.3 * std::sin(double(i)), 8.0 * i, 0.1 * i, 1.0};
        c.cvs.insert(c.cvs.end(), p, p + 4);
    }
    c.knots.assign(n + 2, 0.0);
    for (std::size_t k = 0; k < n + 2; ++k) c.knots[k] = std::clamp<double>(double(k) - 2.0, 0.0, double(n - 3));
    return c;
}

TEST(BraidProcedural, LoadsAsOneNodeTypeWithItsParameters) {
    LoadOnce();
    const AtNodeEntry* braid = AiNodeEntryLookUp(AtString("TrelixArnoldProcedural"));
    const AtNodeEntry* groom = AiNodeEntryLookUp(AtString("MavoArnoldProcedural"));
    ASSERT_NE(braid, nullptr);
    ASSERT_NE(groom, nullptr);
    EXPECT_EQ(AiNodeEntryGetType(braid), AI_NODE_SHAPE_PROCEDURAL);
    // The groom procedural declares one parameter of its own; both carry the shape parameters.
    EXPECT_EQ(AiNodeEntryGetNumParams(braid) - AiNodeEntryGetNumParams(groom), 64 - 1);
    AtUniverse* u = AiUniverse();
    AtNode* n = AiNode(u, AtString("TrelixArnoldProcedural"), AtString("p"));
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(AiNodeGetInt(n, "num_braids"), 0);
    auto type = [&](const std::string& name) {
        const AtArray* a = AiNodeGetArray(n, name.c_str());
        return a ? int(AiArrayGetType(a)) : -1;
    };
    EXPECT_EQ(type("worldXforms"), AI_TYPE_MATRIX);
    EXPECT_EQ(type("num_fibers"), AI_TYPE_INT);
    EXPECT_EQ(type("random_seed"), AI_TYPE_INT);
    for (const std::string& p : mavotest::braidFiberPropertyArrays()) EXPECT_EQ(type(p), AI_TYPE_FLOAT) << p;
    EXPECT_EQ(mavotest::braidFiberPropertyArrays().size(), 16u);
    // The braids' curve, tuft, hull, scalp and layout properties.
    const auto shape = braid_shape_parameters();
    EXPECT_EQ(shape.size(), 24u);
    for (const auto& [name, t] : shape) EXPECT_EQ(type(name), t) << name;
    EXPECT_EQ(type("layout_num_strands"), AI_TYPE_INT);
    EXPECT_EQ(type("curve_tapering"), AI_TYPE_FLOAT);
    for (const char* prefix : {"mainCurve", "refCurve"}) {
        const std::string p(prefix);
        for (const char* s : {"_cv_counts", "_knot_counts", "_normal_counts", "_radius_counts"})
            EXPECT_EQ(type(p + s), AI_TYPE_INT) << p + s;
        for (const char* s : {"_cvs", "_knots", "_normal_values", "_normal_params", "_radius_values", "_radius_params"})
            EXPECT_EQ(type(p + s), AI_TYPE_FLOAT) << p + s;
    }
    AiUniverseDestroy(u);
}

/// A set of two braids of 5 and 7 control points with normals and radii, and a null third slot.
void TwoBraids(BraidSet& set) {
    for (int b = 0; b < 2; ++b) {
        orvo::trelix::InputBraidData* d = set.editBraidData(b);
        d->curve = Curve(b == 0 ? 5 : 7, 4.0 * b);
        d->refCurve = Curve(b == 0 ? 5 : 7, 4.0 * b + 0.5);
        d->curve.normalParams = {0.0, 1.0};
        d->curve.normalValues = {1, 0, 0, 0, 0, 1};
        d->curve.radiusParams = {0.0, 0.5, 1.0};
        d->curve.radiusValues = {1.0, 0.75, 0.5};
        d->worldMatrix[3][0] = 1.0 + b;
        d->fiberProperties.NumFibers = 100 + b;
        d->fiberProperties.FiberWidth = 0.02 * (b + 1);
    }
    set.setNumBraids(3);
}

TEST(BraidArrays, WrittenArraysReadBackToTheSameCurvesAsFloats) {
    LoadOnce();
    AtUniverse* u = AiUniverse();
    AtNode* n = AiNode(u, AtString("TrelixArnoldProcedural"), AtString("arrays"));
    BraidSet set;
    TwoBraids(set);
    // Three motion keys of the main curves, moved along x by the key.
    for (int key = 0; key < 3; ++key) {
        BraidSet moved;
        TwoBraids(moved);
        for (int b = 0; b < 2; ++b) {
            auto* d = moved.editBraidData(b);
            for (std::size_t i = 0; i < d->curve.cvs.size(); i += 4) d->curve.cvs[i] += 0.25 * key;
        }
        if (key == 0) {
            ASSERT_TRUE(serialize_braid_curvedata(n, "mainCurve", moved, 3, 0));
        } else {
            // The motion export fills the later keys.
            std::vector<float> values;
            for (int b = 0; b < 2; ++b)
                for (double v : moved.getBraid(b)->curve.cvs) values.push_back(static_cast<float>(v));
            ASSERT_TRUE(AiArraySetKey(AiNodeGetArray(n, "mainCurve_cvs"), static_cast<uint8_t>(key), values.data()));
        }
    }
    ASSERT_TRUE(serialize_braid_curvedata(n, "refCurve", set, 1, 0));
    serialize_braid_properties(n, set);
    AiNodeSetInt(n, "num_braids", 3);
    ExpectArgumentsReadBack(n, {0, 1});
    const AtArray* counts = AiNodeGetArray(n, "mainCurve_cv_counts");
    ASSERT_EQ(AiArrayGetNumElements(counts), 3u);
    EXPECT_EQ(AiArrayGetInt(counts, 0), 20);
    EXPECT_EQ(AiArrayGetInt(counts, 1), 28);
    EXPECT_EQ(AiArrayGetInt(counts, 2), 0);  // the null slot
    // ... which carries no fibers and zero properties.
    EXPECT_EQ(AiArrayGetInt(AiNodeGetArray(n, "num_fibers"), 2), 0);
    EXPECT_EQ(AiArrayGetFlt(AiNodeGetArray(n, "fiber_width"), 2), 0.0f);
    EXPECT_EQ(AiArrayGetFlt(AiNodeGetArray(n, "fly_away_tip_num_clusters"), 2), 0.0f);
    const AtArray* cvs = AiNodeGetArray(n, "mainCurve_cvs");
    EXPECT_EQ(AiArrayGetNumElements(cvs), 48u);
    EXPECT_EQ(AiArrayGetNumKeys(cvs), 3u);
    EXPECT_EQ(AiArrayGetFlt(cvs, 20), static_cast<float>(set.getBraid(1)->curve.cvs[0]));
    EXPECT_EQ(AiArrayGetNumElements(AiNodeGetArray(n, "mainCurve_normal_values")), 12u);
    EXPECT_EQ(AiArrayGetFlt(AiNodeGetArray(n, "mainCurve_normal_values"), 3 * 1 + 2), 1.0f);
    EXPECT_EQ(AiArrayGetFlt(AiNodeGetArray(n, "mainCurve_normal_values"), 3 * 2 + 0), 1.0f);  // braid 1 at 3 x 2

    BraidSetAndMotionSamples data;
    data.braids.setNumBraids(static_cast<std::uint64_t>(AiNodeGetInt(n, "num_braids")));
    ASSERT_TRUE(deserialize_braid_curvedata(n, data, "mainCurve"));
    ASSERT_TRUE(deserialize_braid_curvedata(n, data, "refCurve"));
    ASSERT_TRUE(deserialize_braid_properties(n, data.braids));
    ASSERT_EQ(data.motionSamples.size(), 3u);
    for (int b = 0; b < 2; ++b) {
        const auto* got = data.braids.getBraid(b);
        const auto* want = set.getBraid(b);
        ASSERT_NE(got, nullptr);
        ASSERT_EQ(data.motionSamples[b].size(), 3u);
        for (int key = 0; key < 3; ++key) {
            const CurveData& c = data.motionSamples[b][key];
            ASSERT_EQ(c.cvs.size(), want->curve.cvs.size());
            for (std::size_t i = 0; i < c.cvs.size(); ++i)
                ASSERT_EQ(c.cvs[i], double(static_cast<float>(want->curve.cvs[i] + (i % 4 == 0 ? 0.25 * key : 0.0))));
            EXPECT_EQ(c.radiusValues, (std::vector<double>{1.0, 0.75, 0.5}));
        }
        for (std::size_t i = 0; i < want->refCurve.cvs.size(); ++i)
            ASSERT_EQ(got->refCurve.cvs[i], double(static_cast<float>(want->refCurve.cvs[i])));
        EXPECT_EQ(got->refCurve.knots, want->refCurve.knots);
        EXPECT_EQ(got->curve.normalValues, want->curve.normalValues);
        EXPECT_EQ(got->worldMatrix[3][0], 1.0 + b);
        EXPECT_EQ(got->fiberProperties.NumFibers, 100 + b);
        EXPECT_EQ(got->fiberProperties.FiberWidth, double(static_cast<float>(0.02 * (b + 1))));
    }
    // The third slot had no braid and reads back as one without curves.
    ASSERT_NE(data.braids.getBraid(2), nullptr);
    EXPECT_TRUE(data.braids.getBraid(2)->curve.cvs.empty());
    // More keys than Arnold holds are refused.
    arnoldsim::clearMessages();
    EXPECT_FALSE(serialize_braid_curvedata(n, "mainCurve", set, 256, 0));
    EXPECT_TRUE(Logged(1, "256 motion keys"));
    AiUniverseDestroy(u);
}

TEST(BraidArrays, ArraysThatDisagreeWithTheirCountsReadAsNoBraids) {
    LoadOnce();
    AtUniverse* u = AiUniverse();
    AtNode* n = AiNode(u, AtString("TrelixArnoldProcedural"), AtString("broken"));
    BraidSet set;
    TwoBraids(set);
    struct Case {
        const char* what;
        void (*spoil)(AtNode*);
    };
    const Case cases[] = {
        {"a count past its array", [](AtNode* n) { AiArraySetInt(AiNodeGetArray(n, "mainCurve_cv_counts"), 1, 2800); }},
        {"a negative count", [](AtNode* n) { AiArraySetInt(AiNodeGetArray(n, "mainCurve_knot_counts"), 0, -3); }},
        {"a short count array", [](AtNode* n) { AiNodeSetArray(n, "mainCurve_radius_counts", AiArrayAllocate(1, 1, AI_TYPE_INT)); }},
        {"a count array of another type",
         [](AtNode* n) { AiNodeSetArray(n, "mainCurve_normal_counts", AiArrayAllocate(3, 1, AI_TYPE_FLOAT)); }},
        {"short transforms", [](AtNode* n) { AiNodeSetArray(n, "worldXforms", AiArrayAllocate(2, 1, AI_TYPE_MATRIX)); }},
        {"short normals", [](AtNode* n) { AiNodeSetArray(n, "mainCurve_normal_values", AiArrayAllocate(11, 1, AI_TYPE_FLOAT)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(serialize_braid_curvedata(n, "mainCurve", set, 1, 0));
        serialize_braid_properties(n, set);
        c.spoil(n);
        BraidSetAndMotionSamples data;
        data.braids.setNumBraids(3);
        arnoldsim::clearMessages();
        EXPECT_FALSE(deserialize_braid_curvedata(n, data, "mainCurve"));
        EXPECT_EQ(data.braids.getNumBraids(), 0u);
        std::size_t said = 0;
        for (const auto& m : arnoldsim::messages()) said += m.text.find("do not agree") != std::string::npos;
        EXPECT_EQ(said, 1u);
    }
    // More braids announced than the property arrays hold.
    serialize_braid_properties(n, set);
    BraidSet more;
    more.setNumBraids(5);
    EXPECT_FALSE(deserialize_braid_properties(n, more));
    EXPECT_EQ(more.getNumBraids(), 0u);
    AiUniverseDestroy(u);
}

/// The procedural node `name` of TwoBraids' set with three motion keys of its main curves, as the
/// translator writes it (each later key moved along x by a quarter).
AtNode* WrittenBraidNode(AtUniverse* u, const char* name, void (*shape)(BraidSet&) = nullptr) {
    AtNode* n = AiNode(u, AtString("TrelixArnoldProcedural"), AtString(name));
    BraidSet set;
    TwoBraids(set);
    if (shape) shape(set);
    EXPECT_TRUE(serialize_braid_curvedata(n, "mainCurve", set, 3, 0));
    for (int key = 1; key < 3; ++key) {
        BraidSet moved;
        TwoBraids(moved);
        if (shape) shape(moved);
        for (int b = 0; b < 2; ++b) {
            auto* d = moved.editBraidData(b);
            for (std::size_t i = 0; i < d->curve.cvs.size(); i += 4) d->curve.cvs[i] += 0.25 * key;
        }
        std::string why;
        EXPECT_TRUE(store_braid_cv_key(n, moved, key, why)) << why;
    }
    EXPECT_TRUE(serialize_braid_curvedata(n, "refCurve", set, 1, 0));
    serialize_braid_properties(n, set);
    AiNodeSetInt(n, "num_braids", static_cast<int>(set.getNumBraids()));
    return n;
}

/// A FLOAT array of `n` values `v`.
AtArray* Floats(uint32_t n, float v) {
    const std::vector<float> values(n, v);
    return AiArrayConvert(n, 1, AI_TYPE_FLOAT, values.data());
}

// The read-back check of the procedural's arguments: the node the writer leaves reads back whole with
// both braids (the null third slot is no braid), and each damaged copy of it gives its exact fault.
TEST(BraidArrays, EachInconsistencyOfTheProceduralsArgumentsIsAFault) {
    LoadOnce();
    AtUniverse* u = AiUniverse();
    const mavotest::ReadBack sound = mavotest::readBackBraidArguments(WrittenBraidNode(u, "args"));
    EXPECT_TRUE(mavotest::readsBackConsistently(sound, {"args: braid 0", "args: braid 1"}));
    EXPECT_EQ(sound.objects, (std::vector<std::string>{"args: braid 0", "args: braid 1"}));
    EXPECT_EQ(sound.samples, 3u);
    const ::testing::AssertionResult absent = mavotest::readsBackConsistently(sound, {"args: braid 2"});
    EXPECT_FALSE(absent);
    EXPECT_NE(std::string(absent.message()).find("args: braid 2: reported by the export, not in the file"),
              std::string::npos);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const struct Case {
        const char* what;
        std::function<void(AtNode*)> spoil;
        void (*shape)(BraidSet&);
        const char* fault;
    } cases[] = {
        {"a control point value dropped",
         [](AtNode* n) { AiNodeSetArray(n, "mainCurve_cvs", AiArrayAllocate(47, 3, AI_TYPE_FLOAT)); },
         nullptr, "mainCurve_cvs holds 47 values where its counts ask for 48"},
        {"a negative count",
         [](AtNode* n) { AiArraySetInt(AiNodeGetArray(n, "mainCurve_radius_counts"), 0, -3); }, nullptr,
         "mainCurve_radius_counts entry 0 is -3, not a count"},
        {"a count of no whole control point",
         [](AtNode* n) { AiArraySetInt(AiNodeGetArray(n, "mainCurve_cv_counts"), 0, 21); }, nullptr,
         "mainCurve_cv_counts entry 0 is 21, not a whole number of control points (4 values each)"},
        {"a short count array",
         [](AtNode* n) { AiNodeSetArray(n, "refCurve_cv_counts", AiArrayAllocate(2, 1, AI_TYPE_INT)); },
         nullptr, "refCurve_cv_counts holds 2 entries for 3 braids"},
        {"a count array of another type",
         [](AtNode* n) { AiNodeSetArray(n, "mainCurve_normal_counts", Floats(3, 2.0f)); }, nullptr,
         "mainCurve_normal_counts is a FLOAT array, not INT"},
        {"normals short by a value",
         [](AtNode* n) { AiNodeSetArray(n, "mainCurve_normal_values", Floats(11, 0.0f)); }, nullptr,
         "mainCurve_normal_values holds 11 values where its counts ask for 12"},
        {"a control point that is not finite at a later key",
         [&](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "mainCurve_cvs"), 2 * 48 + 5, nan); }, nullptr,
         "mainCurve_cvs value 5 of key 2 is not finite (nan)"},
        {"a weight of 0",
         [](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "mainCurve_cvs"), 48 + 20 + 4 * 2 + 3, 0.0f); },
         nullptr, "mainCurve of braid 1: control point 2 of key 1 has weight 0"},
        {"knots that decrease",
         [](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "refCurve_knots"), 3, -1.0f); }, nullptr,
         "refCurve of braid 0: knot 3 (-1) is less than the knot before it (0)"},
        {"a curve of three control points", [](AtNode*) {},
         [](BraidSet& set) { set.editBraidData(0)->refCurve = Curve(3, 0.5); },
         "refCurve of braid 0: 3 control points, fewer than the 4 of a cubic curve"},
        {"a knot short", [](AtNode*) {},
         [](BraidSet& set) { set.editBraidData(1)->refCurve.knots.pop_back(); },
         "refCurve of braid 1: 8 knots for 7 control points, where a cubic curve has 9"},
        {"reference curves of two motion keys",
         [](AtNode* n) { AiNodeSetArray(n, "refCurve_cvs", AiArrayAllocate(48, 2, AI_TYPE_FLOAT)); }, nullptr,
         "refCurve_cvs holds 2 motion keys where it holds one"},
        {"transforms short",
         [](AtNode* n) { AiNodeSetArray(n, "worldXforms", AiArrayAllocate(2, 1, AI_TYPE_MATRIX)); }, nullptr,
         "worldXforms holds 2 entries for 3 braids"},
        {"a transform that is not finite",
         [&](AtNode* n) {
             AtMatrix m = AiArrayGetMtx(AiNodeGetArray(n, "worldXforms"), 1);
             m[3][1] = inf;
             AiArraySetMtx(AiNodeGetArray(n, "worldXforms"), 1, m);
         },
         nullptr, "worldXforms entry 1 is not finite"},
        {"a negative fiber count", [](AtNode* n) { AiArraySetInt(AiNodeGetArray(n, "num_fibers"), 1, -5); },
         nullptr, "num_fibers entry 1 is -5, not a count"},
        {"a fiber property short", [](AtNode* n) { AiNodeSetArray(n, "fiber_width", Floats(2, 0.1f)); },
         nullptr, "fiber_width holds 2 entries for 3 braids"},
        {"a fiber property that is not finite",
         [&](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "fiber_tip_scale"), 0, inf); }, nullptr,
         "fiber_tip_scale value 0 is not finite (inf)"},
        {"seeds short",
         [](AtNode* n) {
             const int one[1] = {4};
             AiNodeSetArray(n, "random_seed", AiArrayConvert(1, 1, AI_TYPE_INT, one));
         },
         nullptr, "random_seed holds 1 entries for 3 braids"},
        {"a shaping property of another type",
         [](AtNode* n) { AiNodeSetArray(n, "layout_num_strands", Floats(3, 4.0f)); }, nullptr,
         "layout_num_strands is a FLOAT array, not INT"},
        {"a shaping property that is not finite",
         [&](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "curve_tapering"), 2, nan); }, nullptr,
         "curve_tapering value 2 is not finite (nan)"},
        {"a negative braid count", [](AtNode* n) { AiNodeSetInt(n, "num_braids", -1); }, nullptr,
         "num_braids is -1, not a count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A universe a case: each node is named as the sound one.
        AtUniverse* damaged = AiUniverse();
        AtNode* n = WrittenBraidNode(damaged, "args", c.shape);
        c.spoil(n);
        const mavotest::ReadBack read = mavotest::readBackBraidArguments(n);
        AiUniverseDestroy(damaged);
        if (read.faults.empty()) {
            ADD_FAILURE() << "no fault";
            continue;
        }
        EXPECT_EQ(read.faults[0], std::string("args: ") + c.fault);
        EXPECT_EQ(read.faults.size(), 1u) << ::testing::PrintToString(read.faults);
    }
    // Nodes written before the seeds and the shaping properties travelled hold them empty: the
    // procedural reads such a node, and so does the check.
    AtNode* older = WrittenBraidNode(u, "older");
    AiNodeSetArray(older, "random_seed", AiArrayAllocate(0, 1, AI_TYPE_INT));
    for (const auto& [name, type] : braid_shape_parameters())
        AiNodeSetArray(older, name, AiArrayAllocate(0, 1, type));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackBraidArguments(older)));
    EXPECT_EQ(mavotest::readBackBraidArguments(AiNode(u, AtString("curves"), AtString("c"))).faults,
              std::vector<std::string>{"c: is not a TrelixArnoldProcedural node"});
    AiUniverseDestroy(u);
}

/// A bundle of one strand with `fibers` fibers of `samples` vertices, every tangent (1, 0, 0),
/// positions (key, f, j), widths w.
std::unique_ptr<FiberBundle> Bundle(std::size_t fibers, std::size_t samples, float key, float w) {
    auto b = std::make_unique<FiberBundle>();
    b->setBundleSize(1, &fibers, &samples, 7);
    for (std::size_t v = 0; v < b->numVertices; ++v) {
        b->positions[v][0] = key;
        b->positions[v][1] = static_cast<float>(v / samples);
        b->positions[v][2] = static_cast<float>(v % samples);
        b->tangents[v][0] = 1.0f;
        b->tangents[v][1] = b->tangents[v][2] = 0.0f;
        b->widths[v] = w;
    }
    return b;
}

TEST(BraidEmission, FibersAreCutAtZeroTangentsIntoRunsOfFourOrMore) {
    LoadOnce();
    AtUniverse* u = AiUniverse();
    std::vector<std::vector<std::unique_ptr<FiberBundle>>> keys(3);
    for (int k = 0; k < 3; ++k) {
        keys[k].push_back(nullptr);  // a braid without a bundle
        keys[k].push_back(Bundle(3, 10, float(k), 0.2f));
        auto* t = keys[k][1]->tangents;
        for (int c = 0; c < 3; ++c) t[5][c] = 0.0f;                    // fiber 0: runs of 5 and 4
        for (int c = 0; c < 3; ++c) t[10 + 3][c] = t[10 + 7][c] = 0.0f;  // fiber 1: 3, 3, 2: none
        t[20][1] = std::nanf("");                                       // fiber 2: whole, NaN counts
        t[20][0] = 0.0f;
    }
    AtNode* c = AiNode(u, AtString("curves"), AtString("c"));
    createFibersGuts(c, keys);
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(c), {"c"}));
    const AtArray* counts = AiNodeGetArray(c, "num_points");
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(AiArrayGetNumElements(counts), 3u);
    const auto* n = static_cast<const uint32_t*>(AiArrayMapConst(counts));
    EXPECT_EQ(n[0], 5u);
    EXPECT_EQ(n[1], 4u);
    EXPECT_EQ(n[2], 10u);
    AiArrayUnmapConst(counts);
    const AtArray* points = AiNodeGetArray(c, "points");
    ASSERT_EQ(AiArrayGetNumElements(points), 19u);
    ASSERT_EQ(AiArrayGetNumKeys(points), 3u);
    for (uint8_t k = 0; k < 3; ++k) {
        const auto* p = static_cast<const AtVector*>(AiArrayMapKeyConst(points, k));
        EXPECT_EQ(p[0], AtVector(float(k), 0, 0));
        EXPECT_EQ(p[5], AtVector(float(k), 0, 6));   // the second run starts after the cut
        EXPECT_EQ(p[9], AtVector(float(k), 2, 0));   // fiber 1 left no curve
        AiArrayUnmapConst(points);
    }
    // One width everywhere: one radius (the host holds a single value as an array of one).
    const AtArray* single = AiNodeGetArray(c, "radius");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(AiArrayGetNumElements(single), 1u);
    EXPECT_FLOAT_EQ(AiArrayGetFlt(single, 0), 0.1f);
    EXPECT_EQ(std::string(AiNodeGetStr(c, "basis").c_str()), "catmull-rom");
    EXPECT_EQ(std::string(AiNodeGetStr(c, "mode").c_str()), "ribbon");
    // Widths that differ: points - 2 radii per curve.
    keys[0][1]->widths[1] = 0.5f;
    AtNode* d = AiNode(u, AtString("curves"), AtString("d"));
    createFibersGuts(d, keys);
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(d), {"d"}));
    const AtArray* radius = AiNodeGetArray(d, "radius");
    ASSERT_NE(radius, nullptr);
    EXPECT_EQ(AiArrayGetNumElements(radius), 19u - 2 * 3);
    EXPECT_FLOAT_EQ(AiArrayGetFlt(radius, 0), 0.25f);
    // Nothing to emit: nothing written.
    std::vector<std::vector<std::unique_ptr<FiberBundle>>> none(1);
    AtNode* e = AiNode(u, AtString("curves"), AtString("e"));
    createFibersGuts(e, none);
    EXPECT_FALSE(arnoldsim::wasSet(e, "points"));
    EXPECT_FALSE(arnoldsim::wasSet(e, "radius"));
    EXPECT_TRUE(all_same_value({}));
    EXPECT_FALSE(all_same_value({std::nanf(""), std::nanf("")}));
    EXPECT_FALSE(all_same_value({1.0f, 1.0f, 2.0f}));
    AiUniverseDestroy(u);
}

// The read-back check of a curves node of fibers: the node the emission writes reads back whole at
// each of its keys, and each damaged copy of it gives its exact fault.
TEST(BraidEmission, EachInconsistencyOfACurvesNodeIsAFault) {
    LoadOnce();
    // Two keys of one bundle of three fibers of 10 vertices, the second fiber cut into runs of 5
    // and 4: curves of 10, 5, 4 and 10 points; widths that differ give a radius a spanned point.
    const auto written = [](AtUniverse* u) {
        std::vector<std::vector<std::unique_ptr<FiberBundle>>> keys(2);
        for (int k = 0; k < 2; ++k) {
            keys[k].push_back(Bundle(3, 10, float(k), 0.2f));
            for (int c = 0; c < 3; ++c) keys[k][0]->tangents[15][c] = 0.0f;
            keys[k][0]->widths[1] = 0.5f;
        }
        AtNode* c = AiNode(u, AtString("curves"), AtString("fibers"));
        createFibersGuts(c, keys);
        return c;
    };
    AtUniverse* u = AiUniverse();
    const mavotest::ReadBack sound = mavotest::readBackArnoldCurves(written(u));
    EXPECT_TRUE(mavotest::readsBackConsistently(sound, {"fibers"}));
    EXPECT_EQ(sound.samples, 2u);
    AiUniverseDestroy(u);
    const uint32_t three[3] = {10, 3, 16};
    const struct Case {
        const char* what;
        std::function<void(AtNode*)> spoil;
        const char* fault;
    } cases[] = {
        {"a point dropped",
         [](AtNode* n) { AiNodeSetArray(n, "points", AiArrayAllocate(28, 2, AI_TYPE_VECTOR)); },
         "num_points sum to 29 but points hold 28 a key"},
        {"a curve too short for its basis",
         [&](AtNode* n) { AiNodeSetArray(n, "num_points", AiArrayConvert(3, 1, AI_TYPE_UINT, three)); },
         "curve 1 has 3 points, fewer than the 4 a catmull-rom curve needs"},
        {"a point that is not finite at the second key",
         [](AtNode* n) {
             auto* p = static_cast<AtVector*>(AiArrayMapKey(AiNodeGetArray(n, "points"), 1));
             p[7].y = std::nanf("");
             AiArrayUnmap(AiNodeGetArray(n, "points"));
         },
         "point 7 of key 1 is not finite"},
        {"radii that fit no curve", [](AtNode* n) { AiNodeSetArray(n, "radius", Floats(29, 0.1f)); },
         "radius holds 29 values where its curves ask for 1 or 21"},
        {"a negative radius", [](AtNode* n) { AiArraySetFlt(AiNodeGetArray(n, "radius"), 4, -0.1f); },
         "radius 4 is -0.1, not a finite radius"},
        {"counts of another type",
         [&](AtNode* n) {
             const int counts[4] = {10, 5, 4, 10};
             AiNodeSetArray(n, "num_points", AiArrayConvert(4, 1, AI_TYPE_INT, counts));
         },
         "num_points is a INT array, not UINT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AtUniverse* damaged = AiUniverse();
        AtNode* n = written(damaged);
        c.spoil(n);
        const mavotest::ReadBack read = mavotest::readBackArnoldCurves(n);
        AiUniverseDestroy(damaged);
        if (read.faults.empty()) {
            ADD_FAILURE() << "no fault";
            continue;
        }
        EXPECT_EQ(read.faults[0], std::string("fibers: ") + c.fault);
        EXPECT_EQ(read.faults.size(), 1u) << ::testing::PrintToString(read.faults);
    }
}

TEST(BraidProcedural, ExpandsIntoTheBraidSetsOwnFibersOnAnyThreads) {
    LoadOnce();
    AtUniverse* u = AiUniverse();
    // Three nodes with one braid each; the expected fibers from a set built from the float-rounded
    // curves the node carries.
    std::vector<std::vector<float>> expected;
    for (int k = 0; k < 3; ++k) {
        BraidSet set;
        auto* d = set.editBraidData(0);
        d->curve = Curve(6, 2.0 * k);
        d->refCurve = d->curve;
        d->fiberProperties.NumFibers = 120;
        AtNode* p = AiNode(u, AtString("TrelixArnoldProcedural"), AtString(("braids" + std::to_string(k)).c_str()));
        AiNodeSetInt(p, "num_braids", 1);
        ASSERT_TRUE(serialize_braid_curvedata(p, "mainCurve", set, 1, 0));
        ASSERT_TRUE(serialize_braid_curvedata(p, "refCurve", set, 1, 0));
        serialize_braid_properties(p, set);
        ExpectArgumentsReadBack(p, {0});
        AiNodeSetFlt(p, "motion_start", -0.25f);
        AiNodeSetFlt(p, "motion_end", 0.25f);
        BraidSet rounded;
        auto* r = rounded.editBraidData(0);
        for (double v : d->curve.cvs) r->curve.cvs.push_back(double(float(v)));
        for (double v : d->curve.knots) r->curve.knots.push_back(double(float(v)));
        r->refCurve = r->curve;
        // The fiber properties travel as floats too (their reading is pinned above).
        ASSERT_TRUE(deserialize_braid_properties(p, rounded));
        rounded.centerParentFrame();
        rounded.updateAllEmptyBraidStrands(true, true);
        orvo::trelix::FibersGenerator g;
        std::vector<std::unique_ptr<FiberBundle>> bundles;
        rounded.computeAllBraidFibers(bundles, g, 0);
        std::vector<FiberBundle::Curve> curves;
        bundles[0]->getAllCurves(curves, 4, false);
        std::vector<float> points;
        for (const auto& c : curves)
            for (std::size_t i = 0; i < c.second; ++i) points.insert(points.end(), c.first.positions[i], c.first.positions[i] + 3);
        expected.push_back(points);
    }
    // One more at its defaults.
    AiNode(u, AtString("TrelixArnoldProcedural"), AtString("empty"));
    const auto out = arnoldsim::render(u, 4);
    ASSERT_EQ(out.size(), 4u);
    ExpectEmittedCurvesReadBack(out);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(out[k].initResult, 1);
        ASSERT_EQ(out[k].numNodes, 1);
        ASSERT_EQ(out[k].nodes.size(), 1u);
        AtNode* c = out[k].nodes[0];
        ASSERT_NE(c, nullptr);
        const std::string name = AiNodeGetName(out[k].procedural);
        EXPECT_EQ(std::string(AiNodeGetName(c)), name + "/curves");
        EXPECT_EQ(AiNodeGetFlt(c, "motion_start"), AiNodeGetFlt(out[k].procedural, "motion_start"));
        if (k == 3) {
            EXPECT_FALSE(arnoldsim::wasSet(c, "points"));
            continue;
        }
        const AtArray* points = AiNodeGetArray(c, "points");
        ASSERT_NE(points, nullptr);
        ASSERT_EQ(3 * AiArrayGetNumElements(points), expected[k].size());
        const auto* p = static_cast<const float*>(AiArrayMapConst(points));
        EXPECT_EQ(std::memcmp(p, expected[k].data(), expected[k].size() * sizeof(float)), 0);
        AiArrayUnmapConst(points);
    }
    EXPECT_TRUE(Logged(0, "[TrelixArnoldProcedural] initalized BraidSet"));
    EXPECT_TRUE(Logged(0, "[TrelixArnoldProcedural] Cleaned up BraidSet"));
    AiUniverseDestroy(u);
}

/// The fiber points a set grows on its own, every bundle's runs of 4 or more in slot order: what
/// the procedural's curves node must hold for one key.
std::vector<float> OwnFibers(BraidSet& set) {
    set.centerParentFrame();
    set.updateAllEmptyBraidStrands(true, true);
    orvo::trelix::FibersGenerator g;
    std::vector<std::unique_ptr<FiberBundle>> bundles;
    set.computeAllBraidFibers(bundles, g, 0);
    std::vector<float> points;
    for (const auto& bundle : bundles) {
        if (!bundle) continue;
        std::vector<FiberBundle::Curve> curves;
        bundle->getAllCurves(curves, 4, false);
        for (const auto& c : curves)
            for (std::size_t i = 0; i < c.second; ++i)
                points.insert(points.end(), c.first.positions[i], c.first.positions[i] + 3);
    }
    return points;
}

/// Braid `b` of two short ones (6 and 7 control points, 24 fibers), its curves and fiber
/// properties exact in floats, as they cross.
orvo::trelix::InputBraidData* ShortBraid(BraidSet& set, int b) {
    orvo::trelix::InputBraidData* d = set.editBraidData(b);
    d->curve = Curve(6 + b, 3.0 * b);
    for (std::size_t i = 0; i < d->curve.cvs.size(); ++i)
        if (i % 4 != 3) d->curve.cvs[i] = double(float(0.125 * d->curve.cvs[i]));
    d->refCurve = d->curve;
    orvo::trelix::FiberProperties& f = d->fiberProperties;
    f.NumFibers = 24;
    for (double* v : {&f.FlyAwayLoopProbability, &f.FlyAwayLoopVariance, &f.FlyAwayTipProbability,
                      &f.FlyAwayTipVariance, &f.FlyAwayTipClustering, &f.FiberWidth})
        *v = double(float(*v));
    return d;
}

/// The points of the one curves node that expansion `o` emitted, as floats; empty without points.
std::vector<float> EmittedPoints(const arnoldsim::Expansion& o) {
    if (o.nodes.size() != 1) return {};
    const AtArray* points = AiNodeGetArray(o.nodes[0], "points");
    if (points == nullptr) return {};
    const auto* q = static_cast<const float*>(AiArrayMapConst(points));
    std::vector<float> out(q, q + 3 * std::size_t(AiArrayGetNumElements(points)));
    AiArrayUnmapConst(points);
    return out;
}

/// Renders on two threads one procedural a case, named by it, of the two braids of `set` with the
/// arrays `setArrays(node, case)` adds; each expansion with its case.
template <class Case, std::size_t N, class SetArrays>
std::vector<std::pair<const Case*, arnoldsim::Expansion>> RenderCases(AtUniverse* u, const Case (&cases)[N],
                                                                       BraidSet& set, SetArrays setArrays) {
    for (const Case& c : cases) {
        AtNode* p = AiNode(u, AtString("TrelixArnoldProcedural"), AtString(c.name));
        AiNodeSetInt(p, "num_braids", 2);
        EXPECT_TRUE(serialize_braid_curvedata(p, "mainCurve", set, 1, 0));
        EXPECT_TRUE(serialize_braid_curvedata(p, "refCurve", set, 1, 0));
        serialize_braid_properties(p, set);
        ExpectArgumentsReadBack(p, {0, 1});
        setArrays(p, c);
    }
    arnoldsim::clearMessages();
    std::vector<std::pair<const Case*, arnoldsim::Expansion>> out;
    const std::vector<arnoldsim::Expansion> expansions = arnoldsim::render(u, 2);
    ExpectEmittedCurvesReadBack(expansions);
    for (const arnoldsim::Expansion& o : expansions) {
        const std::string name = AiNodeGetName(o.procedural);
        const Case* c = nullptr;
        for (const Case& k : cases)
            if (name == k.name) c = &k;
        out.emplace_back(c, o);
    }
    EXPECT_EQ(out.size(), N);
    return out;
}

TEST(BraidProcedural, EachBraidGrowsWithItsSeedAndNodesWithoutSeedsGrowWithSeedZero) {
    LoadOnce();
    // Two short braids of 6 and 7 control points, seeds 17 and 40213; the curves and the fiber
    // properties are exact in floats, as they cross.
    const auto make = [](BraidSet& set, int seed0, int seed1) {
        for (int b = 0; b < 2; ++b) ShortBraid(set, b)->curveProperties.RandomSeed = b == 0 ? seed0 : seed1;
    };
    BraidSet seeded, unseeded;
    make(seeded, 17, 40213);
    make(unseeded, 0, 0);
    const std::vector<float> withSeeds = OwnFibers(seeded), withoutSeeds = OwnFibers(unseeded);
    ASSERT_FALSE(withSeeds.empty());
    // The seeds change the fibers, so the cases below can tell them apart.
    ASSERT_TRUE(withSeeds.size() != withoutSeeds.size() ||
                std::memcmp(withSeeds.data(), withoutSeeds.data(), withSeeds.size() * sizeof(float)) != 0);

    struct Case {
        const char* name;
        // The seed array put on the node after the writer ran; null keeps the writer's.
        std::function<AtArray*()> seeds;
        bool expectSeeds;
        const char* warning;  // what the warning says after the node's name; null for none
    };
    const int one[1] = {17};
    const float floats[2] = {17.0f, 40213.0f};
    const Case cases[] = {
        {"as written", nullptr, true, nullptr},
        // A node written before the seeds travelled keeps the declared empty array.
        {"absent", [] { return AiArrayAllocate(0, 1, AI_TYPE_INT); }, false, nullptr},
        {"short", [&] { return AiArrayConvert(1, 1, AI_TYPE_INT, one); }, false,
         "random_seed holds 1 entries for 2 braids; every braid grows with seed 0"},
        {"floats", [&] { return AiArrayConvert(2, 1, AI_TYPE_FLOAT, floats); }, false,
         "random_seed is not an INT array; every braid grows with seed 0"},
    };
    AtUniverse* u = AiUniverse();
    const auto out = RenderCases(u, cases, seeded, [](AtNode* p, const Case& c) {
        if (c.seeds) AiNodeSetArray(p, "random_seed", c.seeds());
    });
    for (const auto& [c, o] : out) {
        ASSERT_NE(c, nullptr);
        const std::string name = c->name;
        SCOPED_TRACE(name);
        ASSERT_EQ(o.nodes.size(), 1u);
        const AtArray* points = AiNodeGetArray(o.nodes[0], "points");
        ASSERT_NE(points, nullptr);
        const std::vector<float>& want = c->expectSeeds ? withSeeds : withoutSeeds;
        ASSERT_EQ(3 * AiArrayGetNumElements(points), want.size());
        const auto* q = static_cast<const float*>(AiArrayMapConst(points));
        EXPECT_EQ(std::memcmp(q, want.data(), want.size() * sizeof(float)), 0);
        AiArrayUnmapConst(points);
        EXPECT_EQ(Logged(1, "[TrelixArnoldProcedural] " + name + ": random_seed"), c->warning != nullptr);
        if (c->warning) { EXPECT_TRUE(Logged(1, "[TrelixArnoldProcedural] " + name + ": " + c->warning)); }
    }
    AiUniverseDestroy(u);
}

// The braids' shaping properties (curve sampling and tapering, tuft, hull and layout) travel with
// the node, so that the procedural rebuilds the braids the scene shows; a node without them (as
// written before they travelled) rebuilds the library's defaults, and a damaged array is read the
// same way, with a warning.
TEST(BraidProcedural, EachBraidIsRebuiltWithItsShapingProperties) {
    LoadOnce();
    // Two short braids as in the seed test above; `shaped` moves them off the library's defaults
    // to values exact in floats, as they cross; `strands` is the layout's strand count.
    const auto make = [](BraidSet& set, bool shaped, int strands) {
        for (int b = 0; b < 2; ++b) {
            orvo::trelix::InputBraidData* d = ShortBraid(set, b);
            d->curveProperties.RandomSeed = 17 + b;
            d->layoutParameters.NumStrands = strands;
            if (!shaped) continue;
            d->curveProperties.SamplingRate = 8.0;
            d->curveProperties.Tapering = 0.5;
            d->tuftProperties.TuftRadius = 0.5;
            d->hullProperties.StrandsSmoothness = 0.25;
            d->layoutParameters.BraidRadius = 1.5;
        }
    };
    BraidSet shaped, plain, threeStrands;
    make(shaped, true, 4);
    make(plain, false, 3);
    make(threeStrands, true, 3);
    const std::vector<float> wantShaped = OwnFibers(shaped), wantPlain = OwnFibers(plain),
                             wantThree = OwnFibers(threeStrands);
    ASSERT_FALSE(wantShaped.empty());
    const auto differ = [](const std::vector<float>& a, const std::vector<float>& b) {
        return a.size() != b.size() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) != 0;
    };
    // The properties change the fibers, so the cases below can tell them apart.
    ASSERT_TRUE(differ(wantShaped, wantPlain));
    ASSERT_TRUE(differ(wantShaped, wantThree));

    struct Case {
        const char* name;
        // Arrays put on the node after the writer ran, by parameter name.
        std::vector<std::pair<const char*, std::function<AtArray*()>>> arrays;
        const std::vector<float>* want;
        const char* warning;  // what the warning says after the node's name; null for none
    };
    const int one[1] = {4};
    const float floats[2] = {4.0f, 4.0f};
    // A node written before the properties travelled keeps the declared empty arrays.
    Case absent{"absent", {}, &wantPlain, nullptr};
    for (const auto& [name, type] : braid_shape_parameters())
        absent.arrays.emplace_back(name, [type = type] { return AiArrayAllocate(0, 1, type); });
    const Case cases[] = {
        {"as written", {}, &wantShaped, nullptr},
        absent,
        {"short",
         {{"layout_num_strands", [&] { return AiArrayConvert(1, 1, AI_TYPE_INT, one); }}},
         &wantThree,
         "layout_num_strands holds 1 entries for 2 braids; every braid keeps its default"},
        {"floats",
         {{"layout_num_strands", [&] { return AiArrayConvert(2, 1, AI_TYPE_FLOAT, floats); }}},
         &wantThree,
         "layout_num_strands is not an INT array; every braid keeps its default"},
    };
    AtUniverse* u = AiUniverse();
    const auto out = RenderCases(u, cases, shaped, [](AtNode* p, const Case& c) {
        for (const auto& [name, array] : c.arrays) AiNodeSetArray(p, name, array());
    });
    for (const auto& [c, o] : out) {
        ASSERT_NE(c, nullptr);
        const std::string name = c->name;
        SCOPED_TRACE(name);
        ASSERT_EQ(o.nodes.size(), 1u);
        const std::vector<float> got = EmittedPoints(o);
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(got == *c->want);
        EXPECT_EQ(Logged(1, "[TrelixArnoldProcedural] " + name + ": layout_num_strands"),
                  c->warning != nullptr);
        if (c->warning) {
            EXPECT_TRUE(Logged(1, "[TrelixArnoldProcedural] " + name + ": " + c->warning));
        }
    }
    AiUniverseDestroy(u);
}

// Settings a hand-edited .ass file gives that are not finite are held as a scene's are: each reads as
// the setting's default, and the braids grow the fibers of braids that hold the default there.
TEST(BraidProcedural, SettingsThatAreNotFiniteReadAsTheirDefaults) {
    LoadOnce();
    using orvo::trelix::InputBraidData;
    // Two short braids as in the seed test above; `exact` puts back the library's default of the
    // setting a case types (the fiber properties cross as floats, the shaping properties keep a
    // default exactly, so only the former need it).
    const auto make = [](BraidSet& set, void (*exact)(InputBraidData&)) {
        for (int b = 0; b < 2; ++b) {
            InputBraidData* d = ShortBraid(set, b);
            d->curveProperties.RandomSeed = 17 + b;
            if (exact) exact(*d);
        }
    };
    struct Case {
        const char* name;
        const char* parameter;  // null: the node as written
        float value;
        void (*exact)(InputBraidData&);
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"as written", nullptr, 0, nullptr},
        {"fly-away loop variance NaN", "fly_away_loop_variance", nan,
         [](InputBraidData& d) { d.fiberProperties.FlyAwayLoopVariance = 0.1; }},
        {"fly-away loop probability inf", "fly_away_loop_probability", inf,
         [](InputBraidData& d) { d.fiberProperties.FlyAwayLoopProbability = 0.6; }},
        {"knot size NaN", "layout_knot_size", nan, nullptr},
        {"tapering -inf", "curve_tapering", -inf, nullptr},
        {"braid radius NaN", "layout_braid_radius", nan, nullptr},
        {"strands smoothness NaN", "hull_strands_smoothness", nan, nullptr},
    };
    BraidSet written;
    make(written, nullptr);
    AtUniverse* u = AiUniverse();
    const auto out = RenderCases(u, cases, written, [](AtNode* p, const Case& c) {
        const float values[2] = {c.value, c.value};
        if (c.parameter) AiNodeSetArray(p, c.parameter, AiArrayConvert(2, 1, AI_TYPE_FLOAT, values));
    });
    for (const auto& [c, o] : out) {
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(c->name);
        ASSERT_EQ(o.nodes.size(), 1u);
        const std::vector<float> got = EmittedPoints(o);
        ASSERT_FALSE(got.empty());
        EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](float v) { return std::isfinite(v); }));
        BraidSet held;
        make(held, c->exact);
        EXPECT_TRUE(got == OwnFibers(held));
    }
    AiUniverseDestroy(u);
}

}  // namespace

namespace {

/// The points the procedural nodes of one render emit, and the render's warnings.
std::size_t RenderedPoints(AtUniverse* u) {
    std::size_t points = 0;
    for (const auto& e : arnoldsim::render(u, 1))
        for (AtNode* node : e.nodes)
            if (const AtArray* a = AiNodeGetArray(node, AtString("points")))
                points += AiArrayGetNumElements(a);
    return points;
}

/// A procedural node of one braid of `fibers` fibers whose main curve carries `keys` motion keys,
/// moved along x by a tenth a key.
AtNode* MotionNode(AtUniverse* u, const char* name, int keys, std::int32_t fibers) {
    AtNode* n = AiNode(u, AtString("TrelixArnoldProcedural"), AtString(name));
    BraidSet set;
    auto* d = set.editBraidData(0);
    d->curve = Curve(6, 0.0);
    d->refCurve = d->curve;
    d->fiberProperties.NumFibers = fibers;
    AiNodeSetInt(n, "num_braids", 1);
    EXPECT_TRUE(serialize_braid_curvedata(n, "mainCurve", set, keys, 0));
    for (int key = 1; key < keys; ++key) {
        std::vector<float> values;
        for (std::size_t i = 0; i < d->curve.cvs.size(); ++i)
            values.push_back(static_cast<float>(d->curve.cvs[i] + (i % 4 == 0 ? 0.1 * key : 0.0)));
        EXPECT_TRUE(
            AiArraySetKey(AiNodeGetArray(n, "mainCurve_cvs"), static_cast<uint8_t>(key), values.data()));
    }
    EXPECT_TRUE(serialize_braid_curvedata(n, "refCurve", set, 1, 0));
    serialize_braid_properties(n, set);
    ExpectArgumentsReadBack(n, {0});
    return n;
}

}  // namespace

// The procedural holds every motion key's fibers at once, and is weighed for all its keys before it
// makes the first: under an address-space limit with room for three keys' bundles, a node of one
// motion key expands into its fibers and a node of five keys leaves the braid out with a warning
// naming the node, the braid, its attributes and the bytes; the process lives on.
TEST(BraidProcedural, EveryMotionKeyIsWeighedTogetherAgainstWhatTheProcessMayTake) {
    LoadOnce();
    constexpr std::int32_t kFibers = 20000;
    // The estimate of one key and of five, from the same braid as the node's.
    std::uint64_t one = 0, five = 0;
    {
        AtUniverse* u = AiUniverse();
        BraidSetAndMotionSamples data;
        AtNode* n = MotionNode(u, "probe", 5, kFibers);
        data.braids.setNumBraids(1);
        ASSERT_TRUE(deserialize_braid_curvedata(n, data, "mainCurve"));
        ASSERT_TRUE(deserialize_braid_curvedata(n, data, "refCurve"));
        ASSERT_TRUE(deserialize_braid_properties(n, data.braids));
        data.braids.editBraidData(0)->curve = data.motionSamples[0][0];
        data.braids.centerParentFrame();
        data.braids.updateAllEmptyBraidStrands(true, true);
        orvo::trelix::FibersGenerator g;
        BraidSet::FiberExportCopies copies;
        data.braids.admitExportFibers(g, 0, copies, nullptr, &one);
        copies.keys = 5;
        data.braids.admitExportFibers(g, 0, copies, nullptr, &five);
        AiUniverseDestroy(u);
    }
    ASSERT_GT(one, std::uint64_t(40) << 20);
    ASSERT_GT(five, 3 * one);
    const auto child = [&] {
        // Halfway between one key's bundle and scratch and five keys': three keys' bundles.
        if (!mavotest::limitAddressSpace((one + five) / 2)) std::_Exit(3);
        AtUniverse* u = AiUniverse();
        MotionNode(u, "oneKey", 1, kFibers);
        if (RenderedPoints(u) == 0) std::_Exit(4);
        AiUniverseDestroy(u);
        u = AiUniverse();
        MotionNode(u, "fiveKeys", 5, kFibers);
        arnoldsim::clearMessages();
        if (RenderedPoints(u) != 0) std::_Exit(5);
        if (!Logged(1, "[TrelixArnoldProcedural] fiveKeys") ||
            !Logged(1, "braid 0: 20000 fibers would take") || !Logged(1, "NumFibers 20000") ||
            !Logged(1, "motion keys together")) {
            for (const arnoldsim::Message& m : arnoldsim::messages())
                std::fprintf(stderr, "%s\n", m.text.c_str());
            std::_Exit(6);
        }
        AiUniverseDestroy(u);
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}
