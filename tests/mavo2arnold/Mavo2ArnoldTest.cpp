// The fur node's MtoA translator, end to end and headless: a batch session loads ymMavo from its
// module and grows a fur node on a mesh that bends with Maya's time; the MtoA layer's session loads
// Mavo2Arnold by path and exports the node as MtoA would, for a file export or an interactive
// render; the procedural node it writes is expanded by MavoArnoldProcedural in the Arnold layer.
#include <ai.h>
#include <gtest/gtest.h>
#include <mavotest/FdCapture.h>
#include <mavotest/Process.h>
#include <mavotest/ReadBackArchive.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <maya/MAnimControl.h>
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MIntArray.h>
#include <maya/MMessage.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mtoasim/Session.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RibHost.h"
#include "SampleScene.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "arnoldsim/ArnoldSim.h"
#include "ymsRibGen.h"

namespace {

using V3 = Yvec3<float>;

using mainjob::makeSampleMesh;
using mainjob::nodeGroom;

std::vector<V3> strandPoints(const YMavoFur& f) {
    std::vector<V3> all;
    for (std::size_t i = 0; i < f.numStrands(); ++i)
        all.insert(all.end(), f.strand(i)->vertices(), f.strand(i)->vertices() + f.numVerticesPerStrand());
    return all;
}

// The scene: ymMavo loaded, a fur node on a mesh whose points bend with Maya's time away from frame 1.
class Mavo2ArnoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        universe = AiUniverse();
        std::string error;
        static bool procedural = arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
        ASSERT_TRUE(procedural) << error;
    }
    void TearDown() override {
        if (callback != 0) MMessage::removeCallback(callback);
        MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
        session.resetScene();
        AiUniverseDestroy(universe);
    }

    // Loads ymMavo and grows the node; `saved` saves the scene, which writes the groom file.
    void makeScene(bool saved) {
        ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
        ASSERT_TRUE(MFileIO::setCurrentFile(MString((files.path() + "/scene.ma").c_str())));
        const MObject meshTransform = makeSampleMesh(4);
        ASSERT_TRUE(MDagPath::getAPathTo(meshTransform, meshShape) && meshShape.extendToShape());
        MStatus status;
        fur = mayasim::createNode("ymMavoFurNode", "furShape", &status);
        ASSERT_TRUE(status);
        MFnDependencyNode fn(fur);
        MDGModifier mod;
        const MPlug world = MFnDependencyNode(meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0);
        ASSERT_TRUE(mod.connect(world, fn.findPlug(MString("inputMesh"), true)) && mod.doIt());
        plug("masterDensity").setValue(60.0);
        plug("curveInterpolation").setValue(static_cast<short>(1));
        plug("renderDensityScale").setValue(1.0f);
        const YMavoFur* grown = nodeGroom(fur);
        ASSERT_NE(grown, nullptr);
        ASSERT_GT(grown->numStrands(), 10u);
        if (saved) {
            ASSERT_TRUE(MFileIO::saveAs(MString((files.path() + "/scene.ma").c_str())));
        }
        ASSERT_TRUE(MDagPath::getAPathTo(fur, furPath));
        MFnMesh(meshShape).getPoints(rest);
    }
    // From here the node plays: its strands ride the mesh, which bends with the time.
    void play() {
        plug("phase").setValue(static_cast<short>(1));
        plug("transformStrands").setValue(true);
        MStatus status;
        callback = MDGMessage::addTimeChangeCallback(&Mavo2ArnoldTest::bend, this, &status);
        ASSERT_TRUE(status);
    }
    static void bend(MTime& time, void* data) {
        auto* self = static_cast<Mavo2ArnoldTest*>(data);
        MPointArray moved(self->rest);
        const double dt = time.as(MTime::kFilm) - 1.0;
        for (unsigned i = 0; i < moved.length(); ++i) moved[i].y += 0.8 * dt * (1.0 + 0.5 * moved[i].x);
        MFnMesh(self->meshShape).setPoints(moved);
    }
    // The node's strands at a frame, in world space as the procedural rebuilds them: playing, they
    // live in the mesh's frame, which the surface transformation carries to world space.
    std::vector<V3> strandsAt(double frame) {
        MAnimControl::setCurrentTime(MTime(frame, MTime::kFilm));
        const YMavoFur* f = nodeGroom(fur);
        EXPECT_NE(f, nullptr);
        if (f == nullptr) return {};
        std::vector<V3> all = strandPoints(*f);
        const Yhmat3<double>& m = f->surfaceMatrix();
        for (V3& p : all) {
            double w[4];
            for (int c = 0; c < 4; ++c) w[c] = p.x * m(0, c) + p.y * m(1, c) + p.z * m(2, c) + m(3, c);
            p = V3(float(w[0] / w[3]), float(w[1] / w[3]), float(w[2] / w[3]));
        }
        return all;
    }
    MPlug plug(const char* name) { return MFnDependencyNode(fur).findPlug(MString(name), true); }

    std::unique_ptr<mtoasim::Session> exporter(const mtoasim::Options& options) {
        auto s = std::make_unique<mtoasim::Session>(universe, options);
        std::string error;
        EXPECT_TRUE(s->loadExtension(MAVO2ARNOLD_PATH, error)) << error;
        return s;
    }

    // The curves the procedural emits for `node`, one list of points per motion key. The render archive
    // its args carry reads back first, as the fur node's.
    std::vector<std::vector<AtVector>> expand(AtNode* node) {
        std::vector<std::vector<AtVector>> keys;
        EXPECT_TRUE(mavotest::readsBackConsistently(
            mavotest::readBackArchiveText(AiNodeGetStr(node, AtString("args")).c_str(), AiNodeGetName(node)),
            {furPath.fullPathName().asChar()}));
        const std::string want = std::string(AiNodeGetName(node)) + "/curves";
        for (const arnoldsim::Expansion& e : arnoldsim::render(universe, 1))
            for (const AtNode* n : e.nodes)
                if (n != nullptr && want == AiNodeGetName(n)) keys = pointKeys(n);
        return keys;
    }
    static std::vector<std::vector<AtVector>> pointKeys(const AtNode* n) {
        std::vector<std::vector<AtVector>> keys;
        const AtArray* points = AiNodeGetArray(n, AtString("points"));
        if (points == nullptr) return keys;
        const unsigned count = AiArrayGetNumElements(points);
        const auto* p = static_cast<const AtVector*>(AiArrayMapConst(points));
        for (unsigned k = 0; k < AiArrayGetNumKeys(points); ++k)
            keys.emplace_back(p + std::size_t(k) * count, p + std::size_t(k + 1) * count);
        AiArrayUnmapConst(points);
        return keys;
    }
    // A file export of the node whose archive could not be gathered: the procedural node without
    // args, the reason on standard error and an Arnold warning that names the node. The node, or
    // null when the export made none or another type.
    const AtNode* fileExportWithoutArgs() {
        mtoasim::Options options;
        options.fileExport = true;
        auto exporterSession = exporter(options);
        arnoldsim::clearMessages();
        mavotest::FdCapture err(2);
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        const std::string text = err.finish();
        EXPECT_NE(node, nullptr) << error;
        if (node == nullptr || !AiNodeIs(node, AtString("MavoArnoldProcedural"))) {
            ADD_FAILURE() << "not a MavoArnoldProcedural node";
            return nullptr;
        }
        EXPECT_FALSE(arnoldsim::wasSet(node, "args"));
        EXPECT_NE(text.find("Mavo2ArnoldTranslator::createProcedural: could not set args"), std::string::npos)
            << text;
        bool warned = false;
        for (const arnoldsim::Message& m : arnoldsim::messages())
            warned = warned || (m.severity == 1 && m.text.find("furShape") != std::string::npos &&
                                m.text.find("no args") != std::string::npos);
        EXPECT_TRUE(warned) << "an Arnold warning names the node";
        return node;
    }
    static double largestDifference(const std::vector<AtVector>& got, const std::vector<V3>& want) {
        if (got.size() != want.size()) return 1e30;
        double d = 0.0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            const double e = std::max({std::abs(double(got[i].x) - want[i].x), std::abs(double(got[i].y) - want[i].y),
                          std::abs(double(got[i].z) - want[i].z)});
            d = std::max(d, e);
        }
        return d;
    }

    mayasim::Session session;
    mavotest::TempDir files;
    AtUniverse* universe = nullptr;
    MObject fur;
    MDagPath furPath, meshShape;
    MPointArray rest;
    MCallbackId callback = 0;
};

TEST_F(Mavo2ArnoldTest, TheExtensionWaitsForTheMainPluginThenRegistersTheFurAndBraidTranslators) {
    {
        mtoasim::Session early(universe);
        std::string error;
        EXPECT_FALSE(early.loadExtension(MAVO2ARNOLD_PATH, error));
        EXPECT_NE(error.find("requires the Maya plug-in ymMavo"), std::string::npos) << error;
        EXPECT_TRUE(early.registrations().empty());
    }
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    mtoasim::Session later(universe);
    std::string error;
    ASSERT_TRUE(later.loadExtension(MAVO2ARNOLD_PATH, error)) << error;
    const std::vector<mtoasim::Registration> r = later.registrations();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].mayaType, "ymMavoFurNode");
    EXPECT_EQ(r[0].translatorName, "Mavo2Arnold");  // an empty name takes the extension's
    EXPECT_EQ(r[1].mayaType, "ymBraidCore");
    EXPECT_EQ(r[1].translatorName, "Mavo2Arnold");
    mtoasim::Session bad(universe);
    EXPECT_FALSE(bad.loadExtension(MAVO_ARNOLD_PROCEDURAL_PATH, error));
    EXPECT_NE(error.find("no initializeExtension"), std::string::npos) << error;
}

TEST_F(Mavo2ArnoldTest, FileExportWithMotionBlurCarriesOneArchiveSamplePerMotionStep) {
    makeScene(true);
    play();
    const std::vector<double> frames = {1.0, 1.25, 1.5};
    std::vector<std::vector<V3>> expected;
    for (double f : frames) expected.push_back(strandsAt(f));
    // The mesh bends over the shutter, so each key must come from its own frame.
    ASSERT_EQ(expected[0].size(), expected[2].size());
    float moved = 0.0f;
    for (std::size_t i = 0; i < expected[0].size(); ++i) moved = std::max(moved, std::abs(expected[2][i].y - expected[0][i].y));
    ASSERT_GT(moved, 0.05f);
    MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));

    mtoasim::Options options;
    options.fileExport = true;
    options.motionBlur = mtoasim::kMotionBlurAll;
    options.motionSteps = 3;
    options.motionStart = 0.0;
    options.motionEnd = 0.5;
    auto exporterSession = exporter(options);
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_TRUE(AiNodeIs(node, AtString("MavoArnoldProcedural")));
    EXPECT_STREQ(AiNodeGetName(node), "furShape@mavo");
    EXPECT_GT(std::string(AiNodeGetStr(node, AtString("args")).c_str()).size(), 100u);
    const std::vector<std::string> calls = {"Init", "CreateArnoldNodes", "Export@1", "ExportMotion1@1.25",
                                            "ExportMotion2@1.5"};
    EXPECT_EQ(exporterSession->calls(), calls);
    const AtArray* matrixKeys = AiNodeGetArray(node, AtString("matrix"));
    ASSERT_NE(matrixKeys, nullptr);
    EXPECT_EQ(AiArrayGetNumKeys(matrixKeys), 3u);
    // The procedural rebuilds its strands in world space: its node's transform is the identity.
    const auto* m = static_cast<const AtMatrix*>(AiArrayMapConst(matrixKeys));
    for (unsigned k = 0; k < AiArrayGetNumKeys(matrixKeys); ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(m[k][r][c], r == c ? 1.0f : 0.0f) << "key " << k;
    AiArrayUnmapConst(matrixKeys);
    EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 1.0) << "the session restores Maya's time";

    const std::vector<std::vector<AtVector>> keys = expand(node);
    ASSERT_EQ(keys.size(), frames.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        EXPECT_LT(largestDifference(keys[k], expected[k]), 1e-4) << "motion key " << k << " at frame " << frames[k];
    }
}

// One key either way, and it holds the node's strands at the export frame: for the groom phase
// the export frame is one where the mesh has bent, so the key must hold the groomed strands, not
// the ones the node would play there.
TEST_F(Mavo2ArnoldTest, WithoutMotionBlurOrWhileGroomingOneSampleAtTheExportFrame) {
    makeScene(true);
    play();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "motion blur off" : "groom phase");
        mtoasim::Options options;
        options.fileExport = true;
        options.motionSteps = 3;
        options.motionStart = 0.0;
        options.motionEnd = 0.5;
        options.motionBlur = pass == 0 ? 0 : mtoasim::kMotionBlurAll;
        options.exportFrame = pass == 0 ? 1.0 : 1.5;
        std::vector<V3> playing;
        if (pass == 1) {
            playing = strandsAt(options.exportFrame);
            plug("phase").setValue(static_cast<short>(0));
        }
        const std::vector<V3> atExport = strandsAt(options.exportFrame);
        ASSERT_FALSE(atExport.empty());
        // Grooming, the strands stay where they were groomed while the mesh bends under them: a
        // key of the playing strands would not pass for them.
        if (pass == 1) {
            std::vector<AtVector> asKey;
            for (const V3& p : playing) asKey.push_back(AtVector(p.x, p.y, p.z));
            ASSERT_GT(largestDifference(asKey, atExport), 0.05);
        }
        MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
        auto exporterSession = exporter(options);
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        ASSERT_NE(node, nullptr) << error;
        ASSERT_TRUE(AiNodeIs(node, AtString("MavoArnoldProcedural")));
        const std::vector<std::vector<AtVector>> keys = expand(node);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_LT(largestDifference(keys[0], atExport), 1e-4);
        AiUniverseDestroy(universe);
        universe = AiUniverse();
    }
}

// Curve k is strand k, as the file export's procedural numbers them, so that anything keyed by curve
// index lines up; the enabled-strand list, in its tree's order, would not keep one index.
TEST_F(Mavo2ArnoldTest, InteractiveRenderWritesTheEnabledStrandsAsPlainCurvesInStrandOrder) {
    makeScene(true);  // a valid groom file: still plain curves when rendering interactively
    plug("ribbons").setValue(true);
    plug("tipScale").setValue(1.0);
    const YMavoFur* f = nodeGroom(fur);
    ASSERT_NE(f, nullptr);
    const std::size_t n = f->numVerticesPerStrand(), s = f->numStrands();
    const std::vector<YMavoStrand*>& enabled = const_cast<YMavoFur*>(f)->enabledStrands();
    ASSERT_EQ(enabled.size(), s);
    std::size_t treeKeeps = 0;
    for (std::size_t j = 0; j < s; ++j) treeKeeps += enabled[j]->index() == j ? 1 : 0;
    ASSERT_LT(treeKeeps, s / 2) << "the enabled list must differ from strand order for this test to tell them apart";
    std::vector<V3> shown = strandPoints(*f);
    ASSERT_EQ(shown.size(), s * n);
    auto exporterSession = exporter(mtoasim::Options());
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    ASSERT_TRUE(AiNodeIs(node, AtString("curves")));
    EXPECT_STREQ(AiNodeGetStr(node, AtString("basis")).c_str(), "b-spline");
    EXPECT_STREQ(AiNodeGetStr(node, AtString("wrap_mode")).c_str(), "nonperiodic");
    EXPECT_STREQ(AiNodeGetStr(node, AtString("mode")).c_str(), "thick") << "ribbons on selects thick";
    const AtArray* counts = AiNodeGetArray(node, AtString("num_points"));
    ASSERT_EQ(AiArrayGetNumElements(counts), s);
    const auto* c = static_cast<const uint32_t*>(AiArrayMapConst(counts));
    for (std::size_t j = 0; j < s; ++j) EXPECT_EQ(c[j], n + 2);
    AiArrayUnmapConst(counts);
    const std::vector<std::vector<AtVector>> keys = pointKeys(node);
    ASSERT_EQ(keys.size(), 1u);
    ASSERT_EQ(keys[0].size(), s * (n + 2));
    for (std::size_t j = 0; j < s; ++j) {
        const AtVector* p = &keys[0][j * (n + 2)];
        const V3* want = &shown[j * n];
        for (std::size_t i = 0; i < n + 2; ++i) {
            const V3& w = want[i == 0 ? 0 : (i == n + 1 ? n - 1 : i - 1)];
            EXPECT_EQ(p[i].x, w.x);
            EXPECT_EQ(p[i].y, w.y);
            EXPECT_EQ(p[i].z, w.z);
        }
    }
    EXPECT_FALSE(arnoldsim::wasSet(node, "args"));

    // The curves' transform is the surface transformation: it carries their local points to world.
    const AtMatrix m = AiNodeGetMatrix(node, AtString("matrix"));
    const Yhmat3<double>& surface = f->surfaceMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m[r][c], float(surface(r, c)));

    // The file export of the same node: its procedural's curve k is the interactive curve k.
    std::vector<AtVector> interactive;
    for (std::size_t j = 0; j < s; ++j)
        for (std::size_t i = 1; i <= n; ++i) interactive.push_back(AiM4PointByMatrixMult(m, keys[0][j * (n + 2) + i]));
    mtoasim::Options options;
    options.fileExport = true;
    auto fileSession = exporter(options);
    AtNode* procedural = fileSession->exportNode(furPath, &error);
    ASSERT_NE(procedural, nullptr) << error;
    ASSERT_TRUE(AiNodeIs(procedural, AtString("MavoArnoldProcedural")));
    const std::vector<std::vector<AtVector>> expanded = expand(procedural);
    ASSERT_EQ(expanded.size(), 1u);
    ASSERT_EQ(expanded[0].size(), interactive.size());
    std::vector<V3> asStrands;
    for (const AtVector& p : interactive) asStrands.emplace_back(p.x, p.y, p.z);
    EXPECT_LT(largestDifference(expanded[0], asStrands), 1e-5);
}

// The render density scale is the render's: a file export's procedural grows the groom at the scale times
// the master density (three times the strands at 3), while an interactive render writes the strands as the
// node shows them in Maya, at any scale (so a scale of a million renders the few strands Maya holds there,
// where the procedural refuses the density by name).
TEST_F(Mavo2ArnoldTest, TheRenderDensityScaleGrowsTheProceduralsStrandsAndLeavesTheInteractiveCurvesAsShown) {
    makeScene(true);
    const YMavoFur* f = nodeGroom(fur);
    ASSERT_NE(f, nullptr);
    const std::size_t shown = f->numStrands(), n = f->numVerticesPerStrand();
    const auto curvesAt = [&](double scale, bool file) -> std::size_t {
        EXPECT_TRUE(
            mayasim::executeMel("setAttr furShape.renderDensityScale " + std::to_string(scale), false));
        mtoasim::Options options;
        options.fileExport = file;
        auto exporterSession = exporter(options);
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        EXPECT_NE(node, nullptr) << error;
        if (node == nullptr) return 0;
        if (!file) {
            const AtArray* counts = AiNodeGetArray(node, AtString("num_points"));
            return counts ? AiArrayGetNumElements(counts) : 0;
        }
        const std::vector<std::vector<AtVector>> keys = expand(node);
        return keys.size() == 1 ? keys[0].size() / n : 0;
    };
    EXPECT_EQ(curvesAt(1.0, false), shown);
    EXPECT_EQ(curvesAt(3.0, false), shown) << "the interactive curves are the strands Maya shows";
    EXPECT_EQ(curvesAt(1.0, true), shown);
    const std::size_t tripled = curvesAt(3.0, true);
    EXPECT_GT(tripled, 5 * shown / 2) << "the procedural grows three times the strands";
    EXPECT_LT(tripled, 7 * shown / 2);
    EXPECT_EQ(nodeGroom(fur)->numStrands(), shown) << "the scale leaves the groom Maya shows";
}

// Strands of different width scales, set through MEL: the radii of curve k are strand k's, as
// everything keyed by curve index must be.
TEST_F(Mavo2ArnoldTest, TheRadiiOfCurveKAreThoseOfStrandK) {
    makeScene(false);
    plug("tipScale").setValue(1.0);
    const YMavoFur* f = nodeGroom(fur);
    ASSERT_NE(f, nullptr);
    const std::size_t n = f->numVerticesPerStrand(), s = f->numStrands();
    std::string values;
    for (std::size_t j = 0; j < s; ++j) values += " " + std::to_string(0.2 + 0.8 * double(j % 5) / 4.0);
    ASSERT_TRUE(mayasim::executeMel("select -r furShape; ymMavoStrandAttr -spv WidthScale \"" + values + "\"", false))
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    f = nodeGroom(fur);
    ASSERT_NE(f->strand(0)->widthScale(), f->strand(1)->widthScale());
    auto exporterSession = exporter(mtoasim::Options());
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    const AtArray* radius = AiNodeGetArray(node, AtString("radius"));
    ASSERT_NE(radius, nullptr);
    ASSERT_EQ(AiArrayGetNumElements(radius), s * n);
    const auto* r = static_cast<const float*>(AiArrayMapConst(radius));
    std::size_t wrong = 0;
    for (std::size_t j = 0; j < s; ++j)
        for (std::size_t i = 0; i < n; ++i) wrong += r[j * n + i] == f->width() * f->strand(j)->widthScale() ? 0 : 1;
    AiArrayUnmapConst(radius);
    EXPECT_EQ(wrong, 0u) << "of " << s * n << " radii";
}

TEST_F(Mavo2ArnoldTest, PlayingTheCurvesTransformCarriesTheirPointsToWhereTheNodeShowsThem) {
    makeScene(false);
    play();
    const std::vector<V3> world = strandsAt(1.0);
    auto exporterSession = exporter(mtoasim::Options());
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    const AtMatrix m = AiNodeGetMatrix(node, AtString("matrix"));
    const std::vector<std::vector<AtVector>> keys = pointKeys(node);
    ASSERT_EQ(keys.size(), 1u);
    const YMavoFur* f = nodeGroom(fur);
    const std::size_t n = f->numVerticesPerStrand();
    ASSERT_EQ(keys[0].size(), f->numStrands() * (n + 2));
    // Row vectors: p' = p.x row0 + p.y row1 + p.z row2 + row3. Enabled strands are every strand here.
    std::vector<AtVector> placed;
    for (std::size_t j = 0; j < f->numStrands(); ++j)
        for (std::size_t i = 1; i <= n; ++i) placed.push_back(AiM4PointByMatrixMult(m, keys[0][j * (n + 2) + i]));
    // Curve k is strand k.
    EXPECT_LT(largestDifference(placed, world), 1e-5);
}

// A render archive whose gathering failed (a node in the record phase cannot be archived) leaves
// the procedural node without args, says so on standard error and in the render log, and the
// export goes on to the shader.
TEST_F(Mavo2ArnoldTest, AnArchiveThatFailedLeavesNoArgsAndSaysWhy) {
    makeScene(true);
    plug("phase").setValue(static_cast<short>(2));
    const AtNode* node = fileExportWithoutArgs();
    ASSERT_NE(node, nullptr);
    EXPECT_NE(AiNodeGetPtr(node, AtString("shader")), nullptr);
}

// A fur node the artist keeps out of renders (rendering off, templated, or neither strands nor
// debris shown) is written to the scene file as an empty curves node: a procedural would be given an
// archive that stops before naming the groom, and would fail at render time (on a render farm it
// ends the render).
TEST_F(Mavo2ArnoldTest, AFileExportOfANodeThatRendersNothingWritesAnEmptyCurvesNode) {
    makeScene(true);
    // Each case sets its plugs to `value`, and back afterwards.
    struct Case {
        const char* what;
        std::vector<const char*> plugs;
        bool value;
    };
    const Case cases[] = {
        {"rendering off", {"renderingEnabled"}, false},
        {"templated", {"template"}, true},
        {"neither strands nor debris shown", {"showStrandsInPRMan", "showDebrisInPRMan"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : c.plugs) ASSERT_TRUE(plug(name).setValue(c.value));
        mtoasim::Options options;
        options.fileExport = true;
        auto exporterSession = exporter(options);
        arnoldsim::clearMessages();
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        ASSERT_NE(node, nullptr) << error;
        EXPECT_TRUE(AiNodeIs(node, AtString("curves"))) << AiNodeEntryGetName(AiNodeGetNodeEntry(node));
        for (const char* param : {"args", "points", "num_points", "radius"})
            EXPECT_FALSE(arnoldsim::wasSet(node, param)) << param;
        EXPECT_NE(AiNodeGetPtr(node, AtString("shader")), nullptr) << "the node keeps its shader";
        // Rendering the written scene expands nothing and reports nothing.
        mavotest::FdCapture err(2);
        const std::vector<arnoldsim::Expansion> expanded = arnoldsim::render(universe, 1);
        const std::string text = err.finish();
        EXPECT_TRUE(expanded.empty());
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
        EXPECT_EQ(text.find("Severe issue"), std::string::npos) << text;
        for (const arnoldsim::Message& m : arnoldsim::messages()) EXPECT_EQ(m.severity, 0) << m.text;
        for (const char* name : c.plugs) ASSERT_TRUE(plug(name).setValue(!c.value));
        AiUniverseDestroy(universe);
        universe = AiUniverse();
    }
    // Rendered again, the node is a procedural once more.
    mtoasim::Options options;
    options.fileExport = true;
    auto exporterSession = exporter(options);
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_TRUE(AiNodeIs(node, AtString("MavoArnoldProcedural")));
    EXPECT_FALSE(expand(node).empty());
}

// Playing from an update file that the node does not name, the archive cannot be gathered: the
// export says so and leaves the procedural without args, rather than handing it an archive that
// stopped halfway (the curve shape, CV step, shaders and attached nodes all left at their defaults).
TEST_F(Mavo2ArnoldTest, PlayingFromAnUpdateFileThatIsNotNamedLeavesNoArgsAndSaysWhy) {
    makeScene(true);
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    ASSERT_TRUE(plug("updateFilePath").setValue(MString("")));
    EXPECT_NE(fileExportWithoutArgs(), nullptr);
}

// Arnold arrays count motion keys in eight bits: 300 motion steps give 255 samples and a warning,
// never an array of a wrapped key count.
TEST_F(Mavo2ArnoldTest, MoreMotionStepsThanArnoldKeysAreCappedWithAWarning) {
    makeScene(true);
    play();
    mtoasim::Options options;
    options.fileExport = true;
    options.motionBlur = mtoasim::kMotionBlurAll;
    options.motionSteps = 300;
    options.motionStart = 0.0;
    options.motionEnd = 0.5;
    auto exporterSession = exporter(options);
    arnoldsim::clearMessages();
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    bool warned = false;
    for (const arnoldsim::Message& m : arnoldsim::messages())
        warned = warned || (m.severity == 1 && m.text.find("300 motion steps") != std::string::npos);
    EXPECT_TRUE(warned);
    const AtArray* matrixKeys = AiNodeGetArray(node, AtString("matrix"));
    ASSERT_NE(matrixKeys, nullptr);
    EXPECT_EQ(AiArrayGetNumKeys(matrixKeys), 255u);
    const std::vector<std::vector<AtVector>> keys = expand(node);
    EXPECT_EQ(keys.size(), 255u);
}

// The radius of every vertex, against the taper computed in numpy from the node's settings and the
// strands' width scales; one float when every value is the same. An offset past the last vertex's
// t = (N - 1) / N leaves the taper at 1 everywhere whatever the tip scale, so with the scene's
// equal width scales those rows must take the one-float form, holding the width times the scale.
TEST_F(Mavo2ArnoldTest, RadiusFollowsTheTipTaperOverTipScalesAndOffsets) {
    makeScene(false);
    const struct {
        double tipScale, offset;
        bool oneFloat;  // every vertex's taper is 1
    } cases[] = {{1.0, 0.0, false}, {0.0, 0.0, false}, {0.2, 0.5, false},
                 {2.0, 0.25, false}, {0.5, 0.999, true}, {2.0, 0.999, true}};
    plug("ribbons").setValue(false);
    for (const auto& tc : cases) {
        plug("tipScale").setValue(tc.tipScale);
        plug("tipScaleOffset").setValue(tc.offset);
        const YMavoFur* f = nodeGroom(fur);
        ASSERT_NE(f, nullptr);
        std::ostringstream input;
        input.precision(9);
        input << f->numVerticesPerStrand() << ' ' << f->width() << ' ' << tc.tipScale << ' ' << tc.offset;
        for (std::size_t j = 0; j < f->numStrands(); ++j)
            if (f->strand(j)->isEnabled()) input << ' ' << f->strand(j)->widthScale();
        const auto rows = mavotest::pythonRows(R"(
import sys, numpy as np
v = np.array(sys.stdin.read().split(), dtype=np.float64)
n, width, tip, offset, scales = int(v[0]), np.float32(v[1]), np.float32(v[2]), np.float32(v[3]), v[4:].astype(np.float32)
t = np.arange(n, dtype=np.float32) / np.float32(n)
g = np.where(t > offset, (t - offset) / (np.float32(1) - offset), np.float32(0)).astype(np.float32)
taper = (tip * g + (np.float32(1) - g)).astype(np.float32)
r = (np.float32(width) * scales[:, None] * taper[None, :]).astype(np.float32).ravel()
print(' '.join(repr(float(x)) for x in r))
)",
                                               {}, input.str());
        ASSERT_EQ(rows.size(), 1u);
        const std::vector<double>& want = rows[0];

        mtoasim::Session exporterSession(universe);
        std::string error;
        ASSERT_TRUE(exporterSession.loadExtension(MAVO2ARNOLD_PATH, error)) << error;
        AtNode* node = exporterSession.exportNode(furPath, &error);
        ASSERT_NE(node, nullptr) << error;
        EXPECT_STREQ(AiNodeGetStr(node, AtString("mode")).c_str(), "ribbon");
        bool allEqual = true;
        for (double w : want) allEqual = allEqual && w == want[0];
        const AtArray* radius = AiNodeGetArray(node, AtString("radius"));
        ASSERT_NE(radius, nullptr);
        if (tc.oneFloat) {
            ASSERT_TRUE(allEqual) << "numpy's radii differ, tip scale " << tc.tipScale << " offset " << tc.offset;
            ASSERT_GT(f->numVerticesPerStrand(), 1u);
            ASSERT_LT(double(f->numVerticesPerStrand() - 1) / double(f->numVerticesPerStrand()), tc.offset);
        }
        if (allEqual) {
            ASSERT_EQ(AiArrayGetNumElements(radius), 1u) << "tip scale " << tc.tipScale;
            const float r = *static_cast<const float*>(AiArrayMapConst(radius));
            AiArrayUnmapConst(radius);
            EXPECT_NEAR(r, want[0], 1e-7 * std::abs(want[0]));
            if (tc.oneFloat) {
                // The taper is 1: the radius is the node's width times the (shared) width scale.
                std::size_t first = 0;
                while (first < f->numStrands() && !f->strand(first)->isEnabled()) ++first;
                ASSERT_LT(first, f->numStrands());
                EXPECT_EQ(r, f->width() * f->strand(first)->widthScale());
            }
        } else {
            ASSERT_EQ(AiArrayGetNumElements(radius), want.size()) << "tip scale " << tc.tipScale;
            const auto* r = static_cast<const float*>(AiArrayMapConst(radius));
            for (std::size_t i = 0; i < want.size(); ++i)
                ASSERT_NEAR(r[i], want[i], 1e-6 * (std::abs(want[i]) + 1e-6)) << "value " << i << ", tip scale " << tc.tipScale;
            AiArrayUnmapConst(radius);
        }
        AiUniverseDestroy(universe);
        universe = AiUniverse();
    }
}

TEST_F(Mavo2ArnoldTest, TheShaderIsTheConnectedMaterialOrADefaultHairShader) {
    makeScene(false);
    plug("melaninDensity").setValue(0.75f);
    plug("eumelaninPheomelaninMix").setValue(0.4f);
    {
        auto exporterSession = exporter(mtoasim::Options());
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        ASSERT_NE(node, nullptr) << error;
        auto* shader = static_cast<AtNode*>(AiNodeGetPtr(node, AtString("shader")));
        ASSERT_NE(shader, nullptr);
        EXPECT_TRUE(AiNodeIs(shader, AtString("standard_hair")));
        EXPECT_STREQ(AiNodeGetName(shader), "mavo_standard_hair_furShape");
        EXPECT_FLOAT_EQ(AiNodeGetFlt(shader, AtString("melanin")), 0.75f);
        EXPECT_FLOAT_EQ(AiNodeGetFlt(shader, AtString("melanin_redness")), 0.4f);
        EXPECT_FALSE(AiNodeGetBool(node, AtString("use_light_group")));
    }
    AiUniverseDestroy(universe);
    universe = AiUniverse();
    MStatus status;
    const MObject material = mayasim::createNode("transform", "hairMaterial", &status);
    ASSERT_TRUE(status);
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(MFnDependencyNode(material).findPlug(MString("message"), true), plug("arnoldMaterial")));
    ASSERT_TRUE(mod.doIt());
    auto exporterSession = exporter(mtoasim::Options());
    exporterSession->mapShader("transform", "standard_hair");
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    auto* shader = static_cast<AtNode*>(AiNodeGetPtr(node, AtString("shader")));
    ASSERT_NE(shader, nullptr);
    EXPECT_STREQ(AiNodeGetName(shader), "hairMaterial");
    for (AtNode* n : arnoldsim::nodes(universe))
        EXPECT_STRNE(AiNodeGetName(n), "mavo_standard_hair_furShape") << "no default shader beside the connected one";

    // Without shader export nothing is assigned.
    AiUniverseDestroy(universe);
    universe = AiUniverse();
    mtoasim::Options noShaders;
    noShaders.exportShaders = false;
    auto plain = exporter(noShaders);
    node = plain->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_EQ(AiNodeGetPtr(node, AtString("shader")), nullptr);
}

// The render flags come from the node's own visibility plugs: camera rays from primaryVisibility,
// shadow rays from castsShadows (Arnold's ray bits 0x01 and 0x02).
TEST_F(Mavo2ArnoldTest, RenderFlagsFollowTheNodesVisibilityPlugs) {
    makeScene(false);
    plug("primaryVisibility").setValue(false);
    plug("castsShadows").setValue(false);
    auto exporterSession = exporter(mtoasim::Options());
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    EXPECT_EQ(AiNodeGetByte(node, AtString("visibility")), 255 & ~0x03);
    const std::vector<std::string> calls = {"Init", "CreateArnoldNodes", "Export@1"};
    EXPECT_EQ(exporterSession->calls(), calls) << "no motion steps without motion blur";
}

// A guide-curve deformer names its bind file relative to the scene, and the renderer need not run in
// the scene's folder: the file export carries the file where the scene saved it, so the render holds
// the strands the bent guide curves pull, as the node shows them.
TEST_F(Mavo2ArnoldTest, AFileExportOfAGroomBentByGuideCurvesRendersTheStrandsTheNodeShows) {
    makeScene(false);
    const std::string furTransform = MFnDependencyNode(MFnDagNode(fur).parent(0)).name().asChar();
    // A clump curve per detected clump, and the deformer they drive.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDetectClumps -dc1 6 -mnc " + furTransform, false))
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    ASSERT_TRUE(mayasim::executeMel("ymMavoDeformer -gcd " + furTransform + " strandControlCurves", false))
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    // The save writes the groom and the deformer's bind file beside the scene.
    ASSERT_TRUE(MFileIO::saveAs(MString((files.path() + "/scene.ma").c_str())));
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.phase 1", false));
    const std::vector<V3> played = strandsAt(1.0);
    // Every clump curve bent along +x.
    MSelectionList list;
    while (list.add(("clump_" + std::to_string(list.length())).c_str())) {
    }
    ASSERT_GT(list.length(), 1u);
    for (unsigned c = 0; c < list.length(); ++c) {
        MDagPath path;
        ASSERT_TRUE(list.getDagPath(c, path) && path.extendToShape());
        MFnNurbsCurve curve(path);
        MPointArray cvs;
        ASSERT_TRUE(curve.getCVs(cvs, MSpace::kObject));
        for (unsigned i = 0; i < cvs.length(); ++i) cvs[i].x += 0.1 * i;
        ASSERT_TRUE(curve.setCVs(cvs, MSpace::kObject));
        ASSERT_TRUE(curve.updateCurve());
    }
    const std::vector<V3> shown = strandsAt(1.0);
    std::vector<AtVector> playedKey;
    for (const V3& p : played) playedKey.push_back(AtVector(p.x, p.y, p.z));
    ASSERT_GT(largestDifference(playedKey, shown), 0.05) << "the bent guides must pull the strands";

    mtoasim::Options options;
    options.fileExport = true;
    auto exporterSession = exporter(options);
    std::string error;
    AtNode* node = exporterSession->exportNode(furPath, &error);
    ASSERT_NE(node, nullptr) << error;
    ASSERT_TRUE(AiNodeIs(node, AtString("MavoArnoldProcedural")));
    const std::vector<std::vector<AtVector>> keys = expand(node);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_LT(largestDifference(keys[0], shown), 1e-4);
}

// Playing with its strands transformed, the node keeps its surface in the growth mesh's frame, which
// sits at the mesh's first point; a mesh it is skinned to that does not move leaves the strands
// where they are, and both renders of the archive must show them there too.
TEST_F(Mavo2ArnoldTest, AGroomSkinnedToAStillMeshRendersTheStrandsTheNodeShowsThroughArnoldAndRib) {
    makeScene(false);
    const std::string furTransform = MFnDependencyNode(MFnDagNode(fur).parent(0)).name().asChar();
    // One clump record holding every strand, for the one surface that controls them.
    const std::size_t n = nodeGroom(fur)->numStrands();
    std::string clumps = "setAttr furShape.clumpIndex -type Int32Array " + std::to_string(n + 1) + " " + std::to_string(n);
    for (std::size_t i = 0; i < n; ++i) clumps += " " + std::to_string(i);
    ASSERT_TRUE(mayasim::executeMel(clumps, false));
    MFnDependencyNode(makeSampleMesh(1)).setName("m0");
    ASSERT_TRUE(mayasim::executeMel("select -r " + furTransform + " m0; ymMavoSkinning -cn -n skin -sm surfaces", false))
        << ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Error));
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.cvStep 1", false));
    ASSERT_TRUE(MFileIO::saveAs(MString((files.path() + "/scene.ma").c_str())));
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.phase 1; setAttr furShape.transformStrands 1", false));
    const std::vector<V3> shown = strandsAt(1.0);
    ASSERT_FALSE(shown.empty());
    ASSERT_FALSE(nodeGroom(fur)->surfaceMatrix().isidentity()) << "the surface must live in the mesh's frame";

    const auto rib = [&]() -> std::vector<std::vector<AtVector>> {
        std::string error;
        std::unique_ptr<ymsRibGen> generator(ribhost::findGenerator(furPath, error));
        EXPECT_NE(generator, nullptr) << error;
        if (generator == nullptr) return {};
        std::vector<ribhost::Request> requests;
        const std::string text = ribhost::writeRib(*generator, "furShape", {{1.0}, 0.0, 0.5, {}});
        EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRibText(text, "furShape.rib"),
                                                    {"furShape", furPath.fullPathName().asChar()}));
        EXPECT_TRUE(ribhost::parseRib(text, requests, error)) << error;
        for (const ribhost::Request& q : requests)
            if (q.name == "Procedural" && q.arrays.size() == 3 && q.arrays[1].size() == 2) {
                AtNode* procedural = AiNode(universe, AtString("MavoArnoldProcedural"), AtString("fromRib"));
                AiNodeSetStr(procedural, AtString("args"), AtString(q.arrays[1][1].c_str()));
                return expand(procedural);
            }
        ADD_FAILURE() << "no procedural call in the RIB";
        return {};
    };
    const auto arnold = [&]() -> std::vector<std::vector<AtVector>> {
        mtoasim::Options options;
        options.fileExport = true;
        auto exporterSession = exporter(options);
        std::string error;
        AtNode* node = exporterSession->exportNode(furPath, &error);
        EXPECT_NE(node, nullptr) << error;
        if (node == nullptr || !AiNodeIs(node, AtString("MavoArnoldProcedural"))) return {};
        return expand(node);
    };
    const std::pair<const char*, std::function<std::vector<std::vector<AtVector>>()>> renders[] = {
        {"a file export", arnold}, {"the RIB", rib}};
    for (const auto& [name, render] : renders) {
        SCOPED_TRACE(name);
        const std::vector<std::vector<AtVector>> keys = render();
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_LT(largestDifference(keys[0], shown), 1e-4);
    }
}

}  // namespace
