// The braid core node's MtoA translator, end to end and headless: a batch session loads ymMavo and
// connects braid curves to a core node; the MtoA layer's session exports it for a file export (a
// TrelixArnoldProcedural node, expanded in the Arnold layer) or an interactive render (plain
// curves of the fibers generated in Maya).
#include <ai.h>
#include <gtest/gtest.h>
#include <maya/MAnimControl.h>
#include <maya/MDGMessage.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MMessage.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mtoasim/Session.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "arnoldsim/ArnoldSim.h"
#include "mavotest/ReadBackBraidArgs.h"
#include "mavotest/ReadBackCheck.h"

namespace {

/// What a curves node carries: points per motion key, counts, radii.
struct Curves {
    std::vector<std::vector<AtVector>> keys;
    std::vector<unsigned> counts;
    std::vector<float> radii;
};

Curves ReadCurves(const AtNode* n) {
    Curves c;
    if (const AtArray* points = AiNodeGetArray(n, AtString("points"))) {
        const unsigned count = AiArrayGetNumElements(points);
        const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
        for (unsigned k = 0; k < AiArrayGetNumKeys(points); ++k)
            c.keys.emplace_back(p + std::size_t(k) * count, p + std::size_t(k + 1) * count);
        AiArrayUnmapConst(points);
    }
    if (const AtArray* counts = AiNodeGetArray(n, AtString("num_points"))) {
        const auto* p = static_cast<const uint32_t*>(AiArrayMapConst(counts));
        c.counts.assign(p, p + AiArrayGetNumElements(counts));
        AiArrayUnmapConst(counts);
    }
    if (const AtArray* radii = AiNodeGetArray(n, AtString("radius")))
        for (unsigned i = 0; i < AiArrayGetNumElements(radii); ++i) c.radii.push_back(AiArrayGetFlt(radii, i));
    return c;
}

std::vector<float> Floats(const AtNode* n, const char* name, unsigned key = 0) {
    std::vector<float> out;
    const AtArray* a = AiNodeGetArray(n, AtString(name));
    if (a == nullptr || key >= AiArrayGetNumKeys(a)) return out;
    const unsigned count = AiArrayGetNumElements(a);
    const auto* p = static_cast<const float*>(AiArrayMapConst(a)) + std::size_t(key) * count;
    out.assign(p, p + count);
    AiArrayUnmapConst(a);
    return out;
}

std::vector<int> Ints(const AtNode* n, const char* name) {
    std::vector<int> out;
    if (const AtArray* a = AiNodeGetArray(n, AtString(name)))
        for (unsigned i = 0; i < AiArrayGetNumElements(a); ++i) out.push_back(AiArrayGetInt(a, i));
    return out;
}

unsigned Keys(const AtNode* n, const char* name) {
    const AtArray* a = AiNodeGetArray(n, AtString(name));
    return a ? AiArrayGetNumKeys(a) : 0;
}

bool Warned(const std::string& text) {
    for (const arnoldsim::Message& m : arnoldsim::messages())
        if (m.severity == 1 && m.text.find(text) != std::string::npos) return true;
    return false;
}

// Public: the time callbacks of the tests reach it through a pointer.
class BraidTranslatorTest : public ::testing::Test {
public:
    void SetUp() override {
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        std::string error;
        static bool procedural = arnoldsim::loadPlugin(TRELIX_ARNOLD_PROCEDURAL_PATH, error);
        ASSERT_TRUE(procedural) << error;
        ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
        MStatus status;
        core = mayasim::createNode("ymBraidCore", "braidShape", &status);
        ASSERT_TRUE(status);
        ASSERT_TRUE(MDagPath::getAPathTo(core, corePath));
    }
    void TearDown() override {
        if (callback != 0) MMessage::removeCallback(callback);
        MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
        sessions.clear();
        session.resetScene();
        for (AtUniverse* u : universes) AiUniverseDestroy(u);
    }

    /// A cubic curve shape of `cvs` points rising along y and swaying in x, under a transform named
    /// `name`, its root at (x0, 0, z0).
    MObject makeCurve(const char* name, unsigned cvs, double x0, double z0) {
        MPointArray points;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(x0 + 0.3 * std::sin(0.9 * k), 1.2 * k, z0 + 0.1 * k));
        MDoubleArray knots;
        const unsigned spans = cvs - 3;
        for (unsigned k = 0; k < cvs + 2; ++k) knots.append(k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0));
        MFnTransform fnTransform;
        MObject transform = fnTransform.create();
        fnTransform.setName(name);
        MStatus status;
        MFnNurbsCurve fn;
        MObject shape = fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, transform, &status);
        EXPECT_TRUE(status);
        MFnDependencyNode(shape).setName(MString(name) + "Shape");
        return shape;
    }
    bool mel(const std::string& text) { return bool(mayasim::executeMel(text)); }
    /// Two braids: curves of 6 and 8 control points.
    void twoBraids() {
        curves.push_back(makeCurve("c0", 6, 0.0, 0.0));
        curves.push_back(makeCurve("c1", 8, 3.0, 1.0));
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1"));
        // Few fibers keep the exports small.
        for (const MObject& c : curves) setNumFibers(c, 12);
    }
    static void setNumFibers(const MObject& curve, int n) {
        MStatus status;
        MPlug p = MFnDependencyNode(curve).findPlug("NumFibers", true, &status);
        ASSERT_TRUE(status);
        p.setValue(n);
    }
    /// No fly-aways on the curves.
    void withoutFlyAways() {
        for (const MObject& c : curves)
            for (const char* name : {"FlyAwayLoopProbability", "FlyAwayTipProbability"}) {
                MStatus status;
                MPlug p = MFnDependencyNode(c).findPlug(name, true, &status);
                ASSERT_TRUE(status) << name;
                p.setValue(0.0);
            }
    }
    /// Fixed random seeds on the curves, in their order (a connection draws a fresh one).
    void setSeeds(const std::vector<int>& seeds) {
        for (std::size_t i = 0; i < curves.size() && i < seeds.size(); ++i) {
            MStatus status;
            MPlug p = MFnDependencyNode(curves[i]).findPlug("RandomSeed", true, &status);
            ASSERT_TRUE(status);
            p.setValue(seeds[i]);
        }
    }
    static double largestDifference(const std::vector<AtVector>& a, const std::vector<AtVector>& b) {
        if (a.size() != b.size()) return 1e30;
        double d = 0.0;
        for (std::size_t i = 0; i < a.size(); ++i)
            d = std::max({d, std::abs(double(a[i].x) - b[i].x), std::abs(double(a[i].y) - b[i].y),
                          std::abs(double(a[i].z) - b[i].z)});
        return d;
    }
    MPlug plug(const char* name) { return MFnDependencyNode(core).findPlug(MString(name), true); }
    /// The fibers a procedural expanded are the ones the interactive render wrote: one key, the same
    /// curves and radii; the curves cross as single-precision floats.
    static void expectSameFibers(const Curves& rendered, const Curves& interactive) {
        ASSERT_EQ(rendered.keys.size(), 1u);
        ASSERT_FALSE(interactive.keys.empty());
        EXPECT_EQ(rendered.counts, interactive.counts);
        EXPECT_LT(largestDifference(rendered.keys[0], interactive.keys[0]), 2e-4);
        ASSERT_EQ(rendered.radii.size(), interactive.radii.size());
        for (std::size_t i = 0; i < interactive.radii.size(); ++i)
            ASSERT_NEAR(rendered.radii[i], interactive.radii[i], 1e-6) << i;
    }

    /// From here the curves sway with Maya's time: every control point moves by (dt, 0, 0.5 dt).
    void sway() {
        for (const MObject& c : curves) {
            MPointArray p;
            MFnNurbsCurve(c).getCVs(p);
            rest.push_back(p);
        }
        MStatus status;
        callback = MDGMessage::addTimeChangeCallback(&BraidTranslatorTest::moved, this, &status);
        ASSERT_TRUE(status);
    }
    static void moved(MTime& time, void* data) {
        auto* self = static_cast<BraidTranslatorTest*>(data);
        const double dt = time.as(MTime::kFilm) - 1.0;
        for (std::size_t i = 0; i < self->curves.size() && i < self->rest.size(); ++i) {
            MPointArray p(self->rest[i]);
            for (unsigned k = 0; k < p.length(); ++k) p[k] += MVector(dt, 0.0, 0.5 * dt);
            MFnNurbsCurve fn(self->curves[i]);
            fn.setCVs(p);
            fn.updateCurve();
        }
        if (self->onTime) self->onTime(time.as(MTime::kFilm));
    }

    AtUniverse* universe() {
        universes.push_back(AiUniverse());
        return universes.back();
    }
    std::unique_ptr<mtoasim::Session> exporter(AtUniverse* u, const mtoasim::Options& options) {
        auto s = std::make_unique<mtoasim::Session>(u, options);
        std::string error;
        EXPECT_TRUE(s->loadExtension(MAVO2ARNOLD_PATH, error)) << error;
        return s;
    }
    /// The curves the braid procedural emits for `node`, read back first.
    static Curves expand(AtUniverse* u, const AtNode* node) {
        const std::string want = std::string(AiNodeGetName(node)) + "/curves";
        for (const arnoldsim::Expansion& e : arnoldsim::render(u, 1))
            for (const AtNode* n : e.nodes)
                if (n != nullptr && want == AiNodeGetName(n)) {
                    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(n), {want}));
                    return ReadCurves(n);
                }
        return Curves();
    }
    /// The read-back check of the procedural node a file export wrote, which holds the braids of the
    /// slots `braids`.
    static void expectArguments(const AtNode* node, std::initializer_list<int> braids = {0, 1}) {
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackBraidArguments(node),
                                                    mavotest::braidObjects(AiNodeGetName(node), braids)));
    }
    /// The procedural node a file export writes for the scene as it is, into a universe of its own
    /// (`u`), read back with the braids of the slots `braids`; the export session lives as long as
    /// the test.
    AtNode* fileExport(AtUniverse*& u, std::initializer_list<int> braids = {0, 1}) {
        mtoasim::Options options;
        options.fileExport = true;
        u = universe();
        sessions.push_back(exporter(u, options));
        AtNode* node = sessions.back()->exportNode(corePath);
        if (node != nullptr) expectArguments(node, braids);
        return node;
    }
    /// The node the interactive path writes for the scene as it is, read back.
    Curves interactive() {
        mtoasim::Options options;
        AtUniverse* u = universe();
        auto s = exporter(u, options);
        AtNode* node = s->exportNode(corePath);
        EXPECT_NE(node, nullptr);
        if (node == nullptr) return Curves();
        EXPECT_TRUE(
            mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(node), {AiNodeGetName(node)}));
        return ReadCurves(node);
    }
    mayasim::Session session;
    MObject core;
    MDagPath corePath;
    std::vector<MObject> curves;
    std::vector<MPointArray> rest;
    std::vector<AtUniverse*> universes;
    std::vector<std::unique_ptr<mtoasim::Session>> sessions;
    MCallbackId callback = 0;
    void (*onTime)(double) = nullptr;
    bool connectedLate = false;
};

TEST_F(BraidTranslatorTest, AnInteractiveRenderWritesTheFibersAsCatmullRomCurvesWithoutBraidArrays) {
    twoBraids();
    mtoasim::Options options;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(AiNodeIs(node, AtString("curves")));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackArnoldCurves(node), {AiNodeGetName(node)}));
    EXPECT_STREQ(AiNodeGetStr(node, AtString("basis")).c_str(), "catmull-rom");
    EXPECT_STREQ(AiNodeGetStr(node, AtString("mode")).c_str(), "ribbon");
    const Curves c = ReadCurves(node);
    ASSERT_EQ(c.keys.size(), 1u);
    ASSERT_FALSE(c.counts.empty());
    std::size_t points = 0;
    for (unsigned n : c.counts) {
        EXPECT_GE(n, 4u);
        points += n;
    }
    EXPECT_EQ(points, c.keys[0].size());
    EXPECT_EQ(AiNodeGetArray(node, AtString("mainCurve_cvs")), nullptr);
    EXPECT_FALSE(arnoldsim::wasSet(node, "num_braids"));
}

TEST_F(BraidTranslatorTest, AFileExportCarriesTheBraidArraysAndExpandsToTheInteractiveFibers) {
    twoBraids();
    // The curves' seeds place their strands and fibers; with seed 0 both braids would grow other
    // fibers (checked below, so that the comparison can tell seeds apart).
    setSeeds({0, 0});
    const Curves unseeded = interactive();
    setSeeds({17, 40213});
    const Curves plain = interactive();
    ASSERT_FALSE(plain.counts.empty());
    EXPECT_TRUE(unseeded.counts != plain.counts || largestDifference(unseeded.keys[0], plain.keys[0]) > 1e-2);

    mtoasim::Options options;
    options.fileExport = true;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    arnoldsim::clearMessages();
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(AiNodeIs(node, AtString("TrelixArnoldProcedural")));
    expectArguments(node);
    bool logged = false;
    for (const arnoldsim::Message& m : arnoldsim::messages())
        logged = logged || m.text == "[Trelix2Arnold] Exporting braidShape";
    EXPECT_TRUE(logged);
    EXPECT_EQ(AiNodeGetInt(node, AtString("num_braids")), 2);
    EXPECT_EQ(Ints(node, "mainCurve_cv_counts"), (std::vector<int>{24, 32}));
    EXPECT_EQ(Ints(node, "refCurve_cv_counts").size(), 2u);
    EXPECT_EQ(Keys(node, "mainCurve_cvs"), 1u);
    EXPECT_EQ(Keys(node, "refCurve_cvs"), 1u);
    EXPECT_EQ(Ints(node, "num_fibers"), (std::vector<int>{12, 12}));
    EXPECT_EQ(Ints(node, "random_seed"), (std::vector<int>{17, 40213}));
    EXPECT_EQ(AiArrayGetNumElements(AiNodeGetArray(node, AtString("worldXforms"))), 2u);
    // The first braid's first control point, as the curve holds it (world space, weight 1).
    MPointArray c0;
    MFnNurbsCurve(curves[0]).getCVs(c0, MSpace::kObject);
    const std::vector<float> cvs = Floats(node, "mainCurve_cvs");
    ASSERT_EQ(cvs.size(), 56u);
    EXPECT_FLOAT_EQ(cvs[0], float(c0[0].x));
    EXPECT_FLOAT_EQ(cvs[1], float(c0[0].y));
    EXPECT_FLOAT_EQ(cvs[3], 1.0f);

    // The procedural regenerates the fibers the interactive render wrote from the same braid set;
    // the curves cross as single-precision floats.
    expectSameFibers(expand(u, node), plain);
}

// A braid shaped away from the library's defaults (its curve sampling and tapering, tuft and hull)
// renders from a file export as the scene shows it: the procedural rebuilds each braid with the
// curve's own properties, not with the defaults.
TEST_F(BraidTranslatorTest, AFileExportOfShapedBraidsExpandsToTheInteractiveFibers) {
    twoBraids();
    setSeeds({17, 40213});
    const Curves defaults = interactive();
    struct Setting {
        const char* plug;
        const char* parameter;
        double value;
    };
    const Setting settings[] = {{"SamplingRate", "curve_sampling_rate", 9.0},
                                {"NumRadialDiv", "curve_num_radial_div", 7.0},
                                {"Tapering", "curve_tapering", 0.3},
                                {"FreqScaling", "curve_freq_scaling", 0.5},
                                {"TuftTieLen", "tuft_tie_len", 0.3},
                                {"TuftRadius", "tuft_radius", 0.5},
                                {"StrandsSmoothness", "hull_strands_smoothness", 0.2},
                                {"FlyAwayLoopOffset", "hull_fly_away_loop_offset", 5.0}};
    for (const MObject& c : curves)
        for (const Setting& s : settings) {
            MStatus status;
            MPlug p = MFnDependencyNode(c).findPlug(s.plug, true, &status);
            ASSERT_TRUE(status) << s.plug;
            ASSERT_TRUE(p.setValue(s.value)) << s.plug;
        }
    const Curves shaped = interactive();
    ASSERT_FALSE(shaped.counts.empty());
    ASSERT_TRUE(shaped.counts != defaults.counts ||
                largestDifference(shaped.keys[0], defaults.keys[0]) > 1e-2)
        << "the settings change the fibers the scene shows";

    AtUniverse* u = nullptr;
    AtNode* node = fileExport(u);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(AiNodeIs(node, AtString("TrelixArnoldProcedural")));
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.parameter);
        const AtArray* a = AiNodeGetArray(node, AtString(setting.parameter));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(AiArrayGetNumElements(a), 2u);
        for (uint32_t b = 0; b < 2; ++b) {
            const double carried =
                AiArrayGetType(a) == AI_TYPE_INT ? double(AiArrayGetInt(a, b)) : double(AiArrayGetFlt(a, b));
            EXPECT_FLOAT_EQ(float(carried), float(setting.value)) << "braid " << b;
        }
    }
    expectSameFibers(expand(u, node), shaped);
}

TEST_F(BraidTranslatorTest, ThreeMotionStepsFillOneControlPointKeyEach) {
    twoBraids();
    withoutFlyAways();
    sway();
    mtoasim::Options options;
    options.fileExport = true;
    options.motionSteps = 3;
    options.motionBlur = mtoasim::kMotionBlurAll;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    // Export runs at the middle step (the export frame), ExportMotion at the two others.
    const std::vector<std::string> calls = s->calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Export@1"), 1);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("ExportMotion", 0) == 0; }), 2);
    ASSERT_EQ(Keys(node, "mainCurve_cvs"), 3u);
    EXPECT_EQ(Keys(node, "refCurve_cvs"), 1u);
    EXPECT_EQ(Keys(node, "matrix"), 3u);
    const std::vector<float> k1 = Floats(node, "mainCurve_cvs", 1);
    for (unsigned key = 0; key < 3; ++key) {
        SCOPED_TRACE(key);
        const std::vector<float> k = Floats(node, "mainCurve_cvs", key);
        ASSERT_EQ(k.size(), 56u);
        const float dt = -0.25f + 0.25f * key;
        for (std::size_t i = 0; i < k.size(); i += 4) {
            EXPECT_NEAR(k[i], k1[i] + dt, 1e-5);
            EXPECT_NEAR(k[i + 1], k1[i + 1], 1e-5);
            EXPECT_NEAR(k[i + 2], k1[i + 2] + 0.5f * dt, 1e-5);
        }
    }
    // The procedural emits one point key per step, each the fibers of that step's braids in that
    // step's parent frame, which the node's matrix key of the step carries to world space: a
    // translation of the curves moves every fiber point by as much.
    const Curves rendered = expand(u, node);
    ASSERT_EQ(rendered.keys.size(), 3u);
    ASSERT_FALSE(rendered.keys[0].empty());
    const AtArray* matrices = AiNodeGetArray(node, AtString("matrix"));
    const auto* M = static_cast<const AtMatrix*>(AiArrayMapConst(matrices));
    const auto world = [&](unsigned key, std::size_t i) {
        return AiM4PointByMatrixMult(M[key], rendered.keys[key][i]);
    };
    for (unsigned key = 0; key < 3; ++key) {
        const float dt = -0.25f + 0.25f * key;
        double worst = 0.0;
        for (std::size_t i = 0; i < rendered.keys[key].size(); ++i) {
            const AtVector a = world(key, i), b = world(1, i);
            worst = std::max({worst, std::abs(double(a.x - b.x - dt)), std::abs(double(a.y - b.y)),
                              std::abs(double(a.z - b.z - 0.5f * dt))});
        }
        EXPECT_LT(worst, 2e-3) << key;
    }
    AiArrayUnmapConst(matrices);
}

TEST_F(BraidTranslatorTest, AStepWhoseBraidsDifferFromTheExportIsRefusedForItsKeyWithAWarning) {
    twoBraids();
    sway();
    // A third curve, connected only after the export frame: the last step has three braids.
    curves.push_back(makeCurve("c2", 7, -3.0, 0.0));
    static BraidTranslatorTest* self = nullptr;
    self = this;
    onTime = [](double frame) {
        if (frame > 1.1 && !self->connectedLate) {
            self->connectedLate = true;
            EXPECT_TRUE(self->mel("ymMavoConnectCurveToBraid braidShape c2"));
        }
    };
    mtoasim::Options options;
    options.fileExport = true;
    options.motionSteps = 3;
    options.motionBlur = mtoasim::kMotionBlurAll;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    arnoldsim::clearMessages();
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    ASSERT_TRUE(connectedLate);
    EXPECT_TRUE(Warned("motion step 2 is not exported (3 braids where the export had 2)"));
    EXPECT_FALSE(Warned("motion step 0"));
    // The array keeps the export's size; the refused key holds the pose of the export.
    const AtArray* cvs = AiNodeGetArray(node, AtString("mainCurve_cvs"));
    EXPECT_EQ(AiArrayGetNumElements(cvs), 56u);
    EXPECT_EQ(Floats(node, "mainCurve_cvs", 2), Floats(node, "mainCurve_cvs", 1));
    EXPECT_NE(Floats(node, "mainCurve_cvs", 0), Floats(node, "mainCurve_cvs", 1));
    EXPECT_EQ(AiNodeGetInt(node, AtString("num_braids")), 2);
    // It still renders, with three keys of one size.
    const Curves rendered = expand(u, node);
    ASSERT_EQ(rendered.keys.size(), 3u);
    EXPECT_EQ(rendered.keys[2].size(), rendered.keys[0].size());
}

TEST_F(BraidTranslatorTest, AStepWhoseControlPointCountDiffersIsRefusedForItsKey) {
    twoBraids();
    sway();
    // Braid 1 is given a longer curve after the export frame.
    curves.push_back(makeCurve("c1long", 10, 3.0, 1.0));
    static BraidTranslatorTest* self = nullptr;
    self = this;
    onTime = [](double frame) {
        if (frame > 1.1 && !self->connectedLate) {
            self->connectedLate = true;
            EXPECT_TRUE(self->mel("ymMavoDisconnectCurveFromBraid c1"));
            EXPECT_TRUE(self->mel("ymMavoConnectCurveToBraid braidShape c1long"));
        }
    };
    mtoasim::Options options;
    options.fileExport = true;
    options.motionSteps = 3;
    options.motionBlur = mtoasim::kMotionBlurAll;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    arnoldsim::clearMessages();
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    ASSERT_TRUE(connectedLate);
    EXPECT_TRUE(Warned("motion step 2 is not exported (braid 1 has 40 control-point values where the export had 32)"));
    EXPECT_EQ(AiArrayGetNumElements(AiNodeGetArray(node, AtString("mainCurve_cvs"))), 56u);
    EXPECT_EQ(Floats(node, "mainCurve_cvs", 2), Floats(node, "mainCurve_cvs", 1));
}

TEST_F(BraidTranslatorTest, MotionStepsBeyondArnoldsKeysAreCappedWithAWarning) {
    twoBraids();
    mtoasim::Options options;
    options.fileExport = true;
    options.motionSteps = 300;
    options.motionBlur = mtoasim::kMotionBlurAll;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    arnoldsim::clearMessages();
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    EXPECT_TRUE(Warned("300 motion steps are more than the 255 keys"));
    EXPECT_EQ(Keys(node, "mainCurve_cvs"), 255u);
    EXPECT_EQ(AiArrayGetNumElements(AiNodeGetArray(node, AtString("mainCurve_cvs"))), 56u);
    EXPECT_FALSE(Warned("is not exported"));
}

TEST_F(BraidTranslatorTest, AnEmptyBraidSlotTravelsAsNoFibers) {
    curves.push_back(makeCurve("c0", 6, 0.0, 0.0));
    curves.push_back(makeCurve("c1", 8, 3.0, 1.0));
    curves.push_back(makeCurve("c2", 7, -3.0, 0.0));
    ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape c0 c1 c2"));
    for (const MObject& c : curves) setNumFibers(c, 12);
    ASSERT_TRUE(mel("ymMavoDisconnectCurveFromBraid c1"));
    setSeeds({5, 6, 9});
    const Curves plain = interactive();
    ASSERT_FALSE(plain.counts.empty());

    AtUniverse* u = nullptr;
    AtNode* node = fileExport(u, {0, 2});
    ASSERT_NE(node, nullptr);
    const int braids = AiNodeGetInt(node, AtString("num_braids"));
    ASSERT_EQ(braids, 3);
    EXPECT_EQ(Ints(node, "mainCurve_cv_counts"), (std::vector<int>{24, 0, 28}));
    EXPECT_EQ(Ints(node, "refCurve_cv_counts")[1], 0);
    EXPECT_EQ(Ints(node, "num_fibers"), (std::vector<int>{12, 0, 12}));
    EXPECT_EQ(Ints(node, "random_seed"), (std::vector<int>{5, 0, 9}));
    for (const char* p : {"fly_away_loop_probability", "fiber_width", "fiber_tip_scale", "fiber_tip_cap_shape"})
        EXPECT_EQ(Floats(node, p)[1], 0.0f) << p;
    // The null slot grows nothing on either path.
    const Curves rendered = expand(u, node);
    EXPECT_EQ(rendered.counts, plain.counts);
    ASSERT_EQ(rendered.keys.size(), 1u);
    EXPECT_LT(largestDifference(rendered.keys[0], plain.keys[0]), 2e-4);
}

TEST_F(BraidTranslatorTest, TheMatrixIsTheNodeTransformTimesTheBraidSetsParentFrame) {
    twoBraids();
    MObject transform = MFnDagNode(core).parent(0);
    MFnTransform fnTransform(transform);
    ASSERT_TRUE(fnTransform.setTranslation(MVector(0.5, -1.0, 2.0), MSpace::kTransform));
    ASSERT_TRUE(fnTransform.setRotation(MEulerRotation(0.3, 0.2, -0.4)));
    ASSERT_TRUE(MDagPath::getAPathTo(core, corePath));
    mtoasim::Options options;
    options.fileExport = true;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    // The parent frame: no rotation, its origin at the mean of every control point in world space.
    Eigen::Matrix4d frame = Eigen::Matrix4d::Identity();
    std::size_t n = 0;
    for (const MObject& c : curves) {
        MPointArray p;
        MFnNurbsCurve(c).getCVs(p, MSpace::kObject);  // the curves' transforms are the identity
        for (unsigned k = 0; k < p.length(); ++k, ++n) frame.block<1, 3>(3, 0) += Eigen::RowVector3d(p[k].x, p[k].y, p[k].z);
    }
    frame.block<1, 3>(3, 0) /= double(n);
    const MMatrix world = corePath.inclusiveMatrix();
    Eigen::Matrix4d dag;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) dag(r, c) = world(r, c);
    const Eigen::Matrix4d want = dag * frame;
    const AtMatrix got = AiNodeGetMatrix(node, AtString("matrix"));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], want(r, c), 1e-5) << r << c;
}

TEST_F(BraidTranslatorTest, TheDefaultHairShaderCarriesTheNodesMelaninAndIsReusedByASecondExport) {
    twoBraids();
    plug("melaninDensity").setValue(0.6);
    plug("pheomelaninEumelaninMix").setValue(0.3);
    mtoasim::Options options;
    options.fileExport = true;
    AtUniverse* u = universe();
    auto s = exporter(u, options);
    AtNode* node = s->exportNode(corePath);
    ASSERT_NE(node, nullptr);
    expectArguments(node);
    auto* shader = static_cast<AtNode*>(AiNodeGetPtr(node, AtString("shader")));
    ASSERT_NE(shader, nullptr);
    EXPECT_TRUE(AiNodeIs(shader, AtString("standard_hair")));
    EXPECT_STREQ(AiNodeGetName(shader), "trelix_standard_hair_braidShape");
    EXPECT_FLOAT_EQ(AiNodeGetFlt(shader, AtString("melanin")), 0.6f);
    EXPECT_FLOAT_EQ(AiNodeGetFlt(shader, AtString("melanin_redness")), 0.3f);
    ASSERT_TRUE(s->updateNode(corePath));
    EXPECT_EQ(AiNodeGetPtr(node, AtString("shader")), shader);
    std::size_t hairShaders = 0;
    for (const AtNode* n : arnoldsim::nodes(u)) hairShaders += AiNodeIs(n, AtString("standard_hair"));
    EXPECT_EQ(hairShaders, 1u);
}

// The fly-away tips as a user's seeds draw them: the braided curves' seeds and fiber counts typed in
// MEL, then MtoA's render and file exports over three motion keys, every point read back. A tip's bend
// comes from a uniform draw through the inverse error function; a draw within half a float step of 1
// (about one in 2^25: two braids of 1.1 million fibers meet one at about one seed pair in 60) must
// bend the tip, not make its points NaN. The count and seeds below give such a draw.
TEST_F(BraidTranslatorTest, TipDrawsNextToOneBendTheTipWithFinitePointsInEveryExport) {
    ASSERT_TRUE(
        mel("curve -d 3 -p 0 0 0 -p 1 0.3 0 -p 2 0 0 -p 3 0.3 0 -p 4 0 0 -n c0;"
            "curve -d 3 -p 0 0 1 -p 1 0.3 1 -p 2 0 1 -p 3 0.3 1 -p 4 0 1 -n c1;"
            "ymMavoConnectCurveToBraid braidShape c0 c1;"
            "setAttr curveShape1.RandomSeed 500356; setAttr curveShape2.RandomSeed 500357;"
            "setAttr curveShape1.NumFibers 100000; setAttr curveShape2.NumFibers 100000"));
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file" : "render");
        mtoasim::Options options;
        options.fileExport = file;
        options.motionBlur = mtoasim::kMotionBlurAll;
        options.motionSteps = 3;
        AtUniverse* u = universe();
        auto s = exporter(u, options);
        AtNode* node = s->exportNode(corePath);
        ASSERT_NE(node, nullptr);
        const Curves curves = file ? expand(u, node) : ReadCurves(node);
        ASSERT_EQ(curves.keys.size(), file ? 3u : 1u);
        std::size_t nonFinite = 0;
        for (const std::vector<AtVector>& key : curves.keys) {
            // Every fiber is written, a few points each.
            EXPECT_GT(key.size(), 200000u);
            for (const AtVector& p : key)
                nonFinite += !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z);
        }
        EXPECT_EQ(nonFinite, 0u);
    }
}

}  // namespace

// A braid whose fibers or samples would take more than a braid may, or whose hull smoothing would
// take more work (a densely sampled braid at the largest smoothness), is left out of both export
// paths with a warning that names it, its count and the bytes or the work; the other braid exports
// as before, and undoing the edit brings the braid back.
TEST_F(BraidTranslatorTest, ABraidPastTheMemoryBoundIsLeftOutWithAWarningAndTheOtherStays) {
    struct Case {
        const char* edit;
        const char* count;
        const char* measure = "bytes";
    };
    const Case cases[] = {
        {"setAttr c1Shape.NumFibers 2000000000", "2000000000 fibers would take"},
        {"setAttr c1Shape.SamplingRate 1e9; setAttr c1Shape.MaxNumSamples 2000000000",
         "2000000000 samples would take"},
        {"setAttr c1Shape.StrandsSmoothness 20; setAttr c1Shape.SamplingRate 1e4; "
         "setAttr c1Shape.MaxNumSamples 100000",
         "hulls of ", "ray-segment meetings"},
    };
    twoBraids();
    withoutFlyAways();
    setSeeds({3, 5});
    const Curves both = interactive();
    ASSERT_FALSE(both.counts.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        arnoldsim::clearMessages();
        ASSERT_TRUE(mel(c.edit));
        const Curves one = interactive();
        EXPECT_TRUE(Warned(std::string("braid 1: ") + c.count))
            << "the warning names the braid and its count";
        EXPECT_TRUE(Warned(c.measure));
        // Braid 0's fibers come first: what is left is exactly them.
        ASSERT_FALSE(one.counts.empty());
        ASSERT_LT(one.counts.size(), both.counts.size());
        EXPECT_TRUE(std::equal(one.counts.begin(), one.counts.end(), both.counts.begin()));
        ASSERT_EQ(one.keys.size(), 1u);
        ASSERT_LE(one.keys[0].size(), both.keys[0].size());
        EXPECT_EQ(
            largestDifference(one.keys[0], std::vector<AtVector>(both.keys[0].begin(),
                                                                 both.keys[0].begin() + one.keys[0].size())),
            0.0);

        // The procedural of a file export refuses the braid the same way.
        AtUniverse* u = nullptr;
        AtNode* node = fileExport(u);
        ASSERT_NE(node, nullptr);
        arnoldsim::clearMessages();
        const Curves rendered = expand(u, node);
        EXPECT_TRUE(Warned(std::string("braid 1: ") + c.count));
        EXPECT_EQ(rendered.counts, one.counts);

        // The edit was one line of MEL: one undo takes it back.
        ASSERT_TRUE(mel("undo"));
        const Curves back = interactive();
        EXPECT_EQ(back.counts, both.counts);
    }
}
