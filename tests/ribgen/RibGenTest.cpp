// A fur node holding a groom, gathered into its render archive, written as RIB by its generator
// through a RIB host, and rendered from the same archive by MavoArnoldProcedural.
#include <ai.h>
#include <gtest/gtest.h>
#include <maya/MAnimControl.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

#include "FurNodeTestSupport.h"
#include "FurTestSupport.h"
#include "RibHost.h"
#include "YBuffer.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YxMavoArchive.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"
#include "mavotest/ReadBackArchive.h"
#include "mavotest/ReadBackCheck.h"
#include "mavotest/TempDir.h"
#include "ymsMavoRibGen.h"

namespace {

using V3 = Yvec3<float>;

class RibGen : public furnodetest::FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode("furShape");
        // The groom the node would have grown: straight strands on a grid, handed over whole.
        YMavoFur source(nullptr, 12);  // the node's default vertex count
        furtest::setGrid(source, 4, 3);
        for (int k = 0; k < 6; ++k) {
            std::vector<YMavoVertex> v = furtest::line(12, V3(0.5f + 0.5f * k, 0.0f, 1.5f), V3(0.0f, 0.2f, 0.05f * k));
            ASSERT_NE(source.addStrand(v, 0x1B, 1.0f, 1.0f), nullptr);  // rooted where its first vertex lies
        }
        source.width(0.03f);
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(node, source));
        ASSERT_TRUE(MDagPath::getAPathTo(node, path));
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(MString(name), true); }
    const YMavoFur& groom() { return *userNode(node)->fur(false); }
    // The node's groom saved to its groom file, as a render needs it, and the node's RIB as the host
    // writes it at one sample; `g` is the node's generator.
    std::string savedRib(ymsRibGen& g) {
        // The density is set before the groom is saved: a new density regrows the node's strands, and
        // the file must hold the strands the node shows.
        EXPECT_TRUE(plug("masterDensity").setValue(groom().density()));
        EXPECT_TRUE(plug("renderDensityScale").setValue(1.0f));
        EXPECT_TRUE(plug("curveInterpolation").setValue(static_cast<short>(1)));
        const std::string groomFile = dir.file("furShape.mv");
        EXPECT_EQ(YMavoGroomFileIO::write(*userNode(node)->fur(true), groomFile, 6, 0), 0);
        EXPECT_TRUE(plug("groomFilePath").setValue(MString(groomFile.c_str())));
        return ribhost::writeRib(g, "furShape", {{1.0}, 0.0, 0.5, {}});
    }

    MObject node;
    MDagPath path;
    mavotest::TempDir dir;
};

TEST_F(RibGen, GroomPhaseGathersSettingsAndStrandVertices) {
    ASSERT_TRUE(plug("cvStep").setValue(2));
    ASSERT_TRUE(plug("curveInterpolation").setValue(static_cast<short>(1)));
    YmMavoArchive a(path);
    ASSERT_TRUE(a.init());
    EXPECT_EQ(a.state(), 0);
    EXPECT_EQ(a.furName, "furShape");
    EXPECT_EQ(a.furPhase, 0);
    EXPECT_EQ(a.furCVStep, 2);
    EXPECT_EQ(a.furRiCurveInterpolation, "RI_LINEAR");
    EXPECT_EQ(a.furStrandVerticesAction, 3);
    const YMavoFur& g = groom();
    ASSERT_EQ(a.furEnabledStrandIndices.size(), g.numStrands());
    const std::size_t v = g.numVerticesPerStrand();
    ASSERT_EQ(a.furEnabledStrandVertices.size(), g.numStrands() * v);
    for (std::size_t i = 0; i < g.numStrands(); ++i)
        for (std::size_t k = 0; k < v; ++k) EXPECT_EQ(a.furEnabledStrandVertices[i * v + k], g.strand(i)->vertices()[k]);
    // Density and width scales travel in the groom phase.
    EXPECT_NE(std::find(a.furSerializedStrandAttrNames.begin(), a.furSerializedStrandAttrNames.end(), "WidthScale"),
              a.furSerializedStrandAttrNames.end());
    a.setMotionModeToUseSamples();
    Ybbox3<float> box(V3(FLT_MAX, FLT_MAX, FLT_MAX), V3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    ASSERT_TRUE(plug("boundingBoxExpansion").setValue(0.5f));
    EXPECT_TRUE(a.sample(0, 3, 0.0f, 0.5f, box));
    EXPECT_EQ(a.numMotionSamples, 1);
    EXPECT_EQ(a.shutterTimeList, std::vector<float>{0.0f});
    EXPECT_EQ(a.furVH0List.size(), 1u);
    EXPECT_FALSE(a.furVH0List[0].empty());
    EXPECT_FLOAT_EQ(box.min.x, g.boundingBox().min.x - a.furBoundingBoxExpansion);
    EXPECT_FLOAT_EQ(box.max.y, g.boundingBox().max.y + a.furBoundingBoxExpansion);
    const Ybbox3<float> before = box;
    EXPECT_TRUE(a.sample(1, 3, 0.0f, 0.5f, box));  // groom phase: later samples record nothing
    EXPECT_EQ(box.min.x, before.min.x);
    EXPECT_EQ(a.timeList.size(), 1u);
}

TEST_F(RibGen, PlayPhaseSpacesShutterTimesAndRefusesWithoutMotionMode) {
    // The play phase reloads the groom, and this node's groom was never saved.
    expectError(mavotest::kNoGroomFileToLoad);
    ASSERT_TRUE(plug("phase").setValue(1));
    ASSERT_TRUE(plug("transformStrands").setValue(true));
    YmMavoArchive a(path);
    ASSERT_TRUE(a.init());
    Ybbox3<float> box;
    mavotest::MessageCapture messages;
    EXPECT_FALSE(a.sample(0, 3, 0.0f, 0.5f, box));
    EXPECT_NE(messages.errors().find("motion mode is not set to 'sample'"), std::string::npos);
    EXPECT_EQ(a.state(), 1);
    YmMavoArchive b(path);
    ASSERT_TRUE(b.init());
    b.setMotionModeToUseSamples();
    for (std::size_t j : {2u, 0u, 1u}) {
        MAnimControl::setCurrentTime(MTime(10.0 + double(j), MTime::kFilm));
        EXPECT_TRUE(b.sample(j, 3, 0.0f, 0.5f, box));
    }
    EXPECT_EQ(b.shutterTimeList, (std::vector<float>{0.0f, 0.25f, 0.5f}));
    EXPECT_EQ(b.timeList, (std::vector<float>{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(b.furVH0List.size(), 3u);
    EXPECT_EQ(b.furStrandVerticesAction, 1);
}

TEST_F(RibGen, RecordPhaseIsRefused) {
    ASSERT_TRUE(plug("phase").setValue(2));
    ymsMavoRibGen g(path);
    mavotest::MessageCapture messages;
    const std::string rib = ribhost::writeRib(g, "furShape", {{1.0}, 0.0, 0.5, {}});
    EXPECT_EQ(g.outputKind, 0);
    EXPECT_TRUE(rib.empty());
    EXPECT_NE(messages.errors().find("cannot archive in record phase."), std::string::npos);
    EXPECT_NE(messages.errors().find("ymsMavoRibGen::Rib() - Ribgen failed. See earlier error."), std::string::npos);
}

// A playing node told to read its strands from an update file it does not name cannot be
// archived: the generator reports it and writes nothing, as for the record phase, instead of a
// procedural whose archive stopped halfway.
TEST_F(RibGen, PlayingFromAnUpdateFileThatIsNotNamedIsRefused) {
    ASSERT_TRUE(plug("phase").setValue(1));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    ASSERT_TRUE(plug("updateFilePath").setValue(MString("")));
    ymsMavoRibGen g(path);
    mavotest::MessageCapture messages;
    const std::string rib = ribhost::writeRib(g, "furShape", {{1.0, 1.25}, 0.0, 0.5, {}});
    EXPECT_EQ(g.state(), 1);
    EXPECT_EQ(g.outputKind, 0);
    EXPECT_TRUE(g.ribData.empty());
    EXPECT_TRUE(rib.empty());
    const std::string errors = messages.errors();
    EXPECT_NE(errors.find("told to read from a Mavo Update file.. but this path is not specified."),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("ymsMavoRibGen::Rib() - Ribgen failed. See earlier error."), std::string::npos)
        << errors;
}

TEST_F(RibGen, FactoryKeepsOneGeneratorPerNode) {
    ymsRibGen* first = ymsMavoRibGenCreate(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ymsMavoRibGenCreate(path), first);
    delete first;
    ymsRibGen* second = ymsMavoRibGenCreate(path);
    ASSERT_NE(second, nullptr);
    delete second;
    MDagPath transform;
    ASSERT_TRUE(MDagPath::getAPathTo(mayasim::createNode("transform"), transform));
    EXPECT_EQ(ymsMavoRibGenCreate(transform), nullptr);
}

// The node keeps its generator in its own slot: the host's factory and the node's hand out the
// same one, a path to the node's transform finds it too, and destroying it frees the slot.
TEST_F(RibGen, NodeSlotHoldsTheGeneratorUntilItIsDestroyed) {
    YmMavoFurNode* fur = userNode(node);
    ASSERT_NE(fur, nullptr);
    EXPECT_EQ(fur->mavoRibGen(), nullptr);
    ymsMavoRibGen* first = YmMavoFurNode::ymsRibGenCreate(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(fur->mavoRibGen(), first);
    EXPECT_EQ(YmMavoFurNode::ymsRibGenCreate(path), first);
    EXPECT_EQ(ymsMavoRibGenCreate(path), static_cast<ymsRibGen*>(first));
    delete first;
    EXPECT_EQ(fur->mavoRibGen(), nullptr);

    MDagModifier dag;
    const MObject transform = dag.createNode(YmMavoFurNode::id);
    ASSERT_TRUE(dag.doIt());
    MDagPath transformPath;
    ASSERT_TRUE(MDagPath::getAPathTo(transform, transformPath));
    MDagPath shapePath(transformPath);
    ASSERT_TRUE(shapePath.extendToShape());
    YmMavoFurNode* other = userNode(shapePath.node());
    ASSERT_NE(other, nullptr);
    ymsMavoRibGen* viaTransform = YmMavoFurNode::ymsRibGenCreate(transformPath);
    ASSERT_NE(viaTransform, nullptr);
    EXPECT_EQ(other->mavoRibGen(), viaTransform);
    EXPECT_EQ(YmMavoFurNode::ymsRibGenCreate(shapePath), viaTransform);
    EXPECT_EQ(fur->mavoRibGen(), nullptr);  // another node's generator is not this node's
    ymsMavoRibGen* second = YmMavoFurNode::ymsRibGenCreate(path);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, viaTransform);
    EXPECT_EQ(fur->mavoRibGen(), second);
    delete viaTransform;
    EXPECT_EQ(other->mavoRibGen(), nullptr);
    EXPECT_EQ(fur->mavoRibGen(), second);
    delete second;
    EXPECT_EQ(fur->mavoRibGen(), nullptr);
}

// The RIB the host writes reads back: one procedural call whose data string is the archive, and a
// bound around the groom. The same string renders in MavoArnoldProcedural to the node's strands.
TEST_F(RibGen, RibAndArnoldRenderTheNodesStrands) {
    ymsRibGen* g = ymsMavoRibGenCreate(path);
    ASSERT_NE(g, nullptr);
    const std::string rib = savedRib(*g);
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(g->outputKind, 1);
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRibText(rib, "furShape.rib"),
                                                {"furShape", path.fullPathName().asChar()}));
    std::vector<ribhost::Request> requests;
    std::string error;
    ASSERT_TRUE(ribhost::parseRib(rib, requests, error)) << error << "\n" << rib;
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].name, "AttributeBegin");
    EXPECT_EQ(requests[3].name, "AttributeEnd");
    const ribhost::Request& proc = requests[2];
    ASSERT_EQ(proc.name, "Procedural");
    ASSERT_EQ(proc.arrays.size(), 3u);
    EXPECT_EQ(proc.arrays[0], std::vector<std::string>{"DynamicLoad"});
    ASSERT_EQ(proc.arrays[1].size(), 2u);
    EXPECT_EQ(proc.arrays[1][0], "yrMavo.so");
    EXPECT_EQ(proc.arrays[1][1], g->ribData);
    ASSERT_EQ(proc.arrays[2].size(), 6u);
    const Ybbox3<float>& b = groom().boundingBox();
    EXPECT_LE(std::stof(proc.arrays[2][0]), b.min.x);
    EXPECT_GE(std::stof(proc.arrays[2][1]), b.max.x);
    EXPECT_LE(std::stof(proc.arrays[2][2]), b.min.y);
    EXPECT_GE(std::stof(proc.arrays[2][3]), b.max.y);
    const std::string args = proc.arrays[1][1];
    delete g;

    std::string loadError;
    static const bool loaded = arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, loadError);
    ASSERT_TRUE(loaded) << loadError;
    AtUniverse* u = AiUniverse();
    AtNode* p = AiNode(u, AtString("MavoArnoldProcedural"), AtString("furShape"));
    AiNodeSetStr(p, AtString("args"), AtString(args.c_str()));
    mavotest::FdCapture err(2);
    const auto out = arnoldsim::render(u, 1);
    err.finish();
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].nodes.size(), 1u);
    const AtArray* points = AiNodeGetArray(out[0].nodes[0], AtString("points"));
    const YMavoFur& gr = groom();
    const std::size_t nv = gr.numVerticesPerStrand();
    ASSERT_EQ(AiArrayGetNumElements(points), gr.numStrands() * nv);
    const auto* q = static_cast<const AtVector*>(AiArrayMapConst(points));
    for (std::size_t i = 0; i < gr.numStrands(); ++i)
        for (std::size_t k = 0; k < nv; ++k) {
            const V3& v = gr.strand(i)->vertices()[k];
            EXPECT_EQ(q[i * nv + k], AtVector(v.x, v.y, v.z)) << i << " " << k;
        }
    AiUniverseDestroy(u);
}

// The read-back check of RIB text and of the render archive its procedural carries: the node's own RIB
// reads back whole, and each damaged copy of it, or RIB of curves and points written by hand, gives its
// exact fault.
TEST_F(RibGen, EachInconsistencyOfAWrittenRibOrRenderArchiveIsAFault) {
    std::unique_ptr<ymsRibGen> g(ymsMavoRibGenCreate(path));
    ASSERT_NE(g, nullptr);
    const std::string rib = savedRib(*g);
    ASSERT_FALSE(HasFailure());
    const std::string data = g->ribData;
    const std::string shape = path.fullPathName().asChar();
    const mavotest::ReadBack sound = mavotest::readBackRibText(rib, "f.rib");
    ASSERT_TRUE(mavotest::readsBackConsistently(sound, {"furShape", shape})) << rib.substr(0, 400);
    EXPECT_EQ(sound.samples, 1u);

    // The node's RIB around another archive text, written as the host writes it.
    const auto procedural = [](const std::string& text, const std::string& bound = "[0 1 0 1 0 1]") {
        std::string quoted;
        for (const char c : text)
            quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return "AttributeBegin\n  Attribute \"identifier\" \"string name\" [\"furShape\"]\n"
               "  Procedural \"DynamicLoad\" [\"yrMavo.so\" \"" +
               quoted + "\"] " + bound + "\nAttributeEnd\n";
    };
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRibText(procedural(data), "f.rib")));
    // The archive read, changed as a damaged writer would leave it, and written again.
    const auto archive = [&](const std::function<void(YxMavoArchive&)>& change) {
        YNameValueMap in(data);
        YxMavoArchive a;
        mavotest::MessageCapture quiet;
        a.deserialize(in, false);
        a.setMotionModeToUseSamples();
        change(a);
        YNameValueMap out;
        EXPECT_TRUE(a.serialize(out));
        return procedural(out.flatString());
    };
    // One entry's value text replaced.
    const auto entry = [&](const std::string& name, const std::string& value) {
        const std::size_t at = data.find(":" + name + "={");
        EXPECT_NE(at, std::string::npos) << name;
        const std::size_t from = at + name.size() + 3;
        return procedural(data.substr(0, from) + value + data.substr(data.find('}', from)));
    };
    YNameValueMap parsed(data);
    const std::string vertices = parsed.find("furEnabledStrandVertices")->second;
    const YBuffer bytes(vertices);
    const std::string curves =
        "Curves \"linear\" [2 3] \"nonperiodic\" \"P\" [0 0 0 1 1 1 0 0 0 1 1 1 2 2 2]";
    const std::string archived = "f.rib: the archive of furShape: " + shape + ": ";

    const struct {
        std::string name, text, fault;
    } cases[] = {
        {"cut inside the archive string", rib.substr(0, rib.size() / 2),
         "f.rib: does not parse as RIB: the string that opens at offset "},
        {"cut before the block closes", rib.substr(0, rib.rfind("AttributeEnd")),
         "f.rib: a Attribute block is not closed: the text is cut short"},
        {"an array left open", "Points \"P\" [0 0 0",
         "f.rib: does not parse as RIB: the array of Points that opens at offset 11 is not closed"},
        {"a bound that is not finite", procedural(data, "[0 1 0 nan 0 1]"),
         "f.rib: Procedural at offset 69: its bound value 3 (nan) is not a finite number"},
        {"a bound of five values", procedural(data, "[0 1 0 1 0]"),
         "f.rib: Procedural at offset 69: its bound holds 5 values, not 6"},
        {"archive text that does not parse", procedural("VERSION={2}:furPhase"),
         "f.rib: the archive of furShape: does not parse as a render archive: ERROR: "
         "YNameValueMap::flatString() - Refused text"},
        {"an archive cut between two entries", procedural(data.substr(0, data.rfind(':'))),
         "f.rib: the archive of furShape: the key timeList is missing: the string is cut short"},
        {"a density that is not finite", entry("furRenderDensity", "nan"),
         "f.rib: the archive of furShape: furRenderDensity holds nan"},
        {"strand vertices cut by a byte",
         entry("furEnabledStrandVertices", YBuffer(bytes.data(), bytes.size() - 1).mimeEncode()),
         "f.rib: the archive of furShape: furEnabledStrandVertices holds " +
             std::to_string(bytes.size() - 1) + " bytes, no whole number of 12-byte elements"},
        {"a strand vertex short", archive([](YxMavoArchive& a) { a.furEnabledStrandVertices.pop_back(); }),
         archived + std::to_string(bytes.size() / 12 - 1) + " strand vertices for " +
             std::to_string(bytes.size() / 144) + " strands of 12 vertices"},
        {"a strand vertex that is not finite",
         archive([](YxMavoArchive& a) { a.furEnabledStrandVertices[13].y = std::nanf(""); }),
         archived + "strand vertex 13 is not finite"},
        {"a groom file that is gone",
         archive([&](YxMavoArchive& a) { a.furGroomFilePath = dir.file("gone.mv"); }),
         archived + "the groom file " + dir.file("gone.mv") + " does not read (status 1)"},
        {"no groom file", entry("furGroomFilePath", ""), archived + "names no groom file"},
        {"guide curves whose points do not fit their counts", archive([](YxMavoArchive& a) {
             a.numGuideCurveDeformerNodes = 1;
             a.guideCurveDeformerNameList = {"gcd"};
             a.guideCurveDeformerDagPathList = {"|gcd"};
             a.deformerData.resize(1);
             a.deformerData[0].nurbsCVCounts = {4, 4};
             a.deformerData[0].nurbsCVs = {std::vector<V3>(7, V3(0.0f, 1.0f, 0.0f))};
         }),
         archived + "guide-curve deformer 0 at sample 0: the CV counts sum to 8 but 7 CVs are held"},
        {"curves whose points do not fit their counts", curves.substr(0, curves.size() - 7) + "]",
         "f.rib: Curves at offset 0: the vertex counts sum to 5 but P holds 12 values"},
        {"widths that do not fit their class", curves + " \"width\" [1 1 1 1]",
         "f.rib: Curves at offset 0: width holds 4 values where its class (varying) asks for 5"},
        {"a cubic curve no basis step fits",
         "Curves \"cubic\" [5] \"nonperiodic\" \"P\" [0 0 0 1 1 1 2 2 2 3 3 3 4 4 4]",
         "f.rib: Curves at offset 0: curve 0 of 5 vertices fits no cubic curve of step 3"},
        {"a point that is not finite", "Points \"P\" [0 0 0 1 inf 1] \"constantwidth\" [0.1]",
         "f.rib: Points at offset 0: P value 4 (inf) is not a finite number"},
        {"points whose widths do not fit", "Points \"P\" [0 0 0 1 1 1] \"width\" [0.1]",
         "f.rib: Points at offset 0: width holds 1 values where its class (varying) asks for 2"},
        {"a variable never declared", "Points \"P\" [0 0 0] \"density\" [1]",
         "f.rib: Points at offset 0: density is not declared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const mavotest::ReadBack read = mavotest::readBackRibText(c.text, "f.rib");
        if (read.faults.empty()) {
            ADD_FAILURE() << "no fault";
            continue;
        }
        EXPECT_EQ(read.faults[0].substr(0, c.fault.size()), c.fault) << read.faults[0];
        EXPECT_EQ(read.faults.size(), 1u) << ::testing::PrintToString(read.faults);
    }
    // Sound curves and points read back with no fault.
    EXPECT_TRUE(mavotest::readsBackConsistently(
        mavotest::readBackRibText(curves + " \"width\" [1 1 1 1 1]", "f.rib")));
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRibText(
        "Basis \"catmull-rom\" 1 \"catmull-rom\" 1\nCurves \"cubic\" [5] \"nonperiodic\" "
        "\"P\" [0 0 0 1 1 1 2 2 2 3 3 3 4 4 4] \"width\" [1 1 1]",
        "f.rib")));
    // An object the export reported that the file does not hold, and an archive file that is not there.
    const ::testing::AssertionResult missing = mavotest::readsBackConsistently(sound, {"furShape", "|other"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("|other: reported by the export, not in the file"),
              std::string::npos);
    EXPECT_EQ(mavotest::readBackArchive(dir.file("none.txt")).faults,
              std::vector<std::string>{dir.file("none.txt") + ": does not open"});
}

// An archive the renderer could not render from is not written: the RIB holds no procedural for the node,
// and a warning names the node and why (the value by its key), where a procedural whose archive poses
// every strand at NaN, or names no groom to read, was written before.
TEST_F(RibGen, AnArchiveTheRendererCannotRenderFromIsNotWrittenAndTheWarningSaysWhy) {
    const float nan = std::nanf("");
    const struct {
        const char* name;
        std::function<void()> change;
        std::string why;
    } cases[] = {
        {"a render density scale that is NaN", [&] { plug("renderDensityScale").setValue(nan); },
         "its furRenderDensity is not a finite number (nan)"},
        {"a tip scale past the float range", [&] { plug("tipScale").setValue(1e300); },
         "its furRenderTipScale is not a finite number (inf)"},
        {"a phase neither groom nor play", [&] { plug("phase").setValue(static_cast<short>(7)); },
         "its phase is neither groom nor play"},
        {"no groom file",
         [&] {
             allowError("YmMavoFurNode::readGroomFile() - subd furShape has no groom file");
             plug("groomFilePath").setValue(MString(""));
         },
         "it names no groom file (the groom was never saved)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ymsRibGen> g(ymsMavoRibGenCreate(path));
        ASSERT_NE(g, nullptr);
        ASSERT_FALSE(savedRib(*g).empty()) << "the node's RIB before the change";
        c.change();
        mavotest::MessageCapture messages;
        const std::string rib = ribhost::writeRib(*g, "furShape", {{1.0}, 0.0, 0.5, {}});
        EXPECT_EQ(g->outputKind, 0);
        EXPECT_TRUE(rib.empty()) << rib.substr(0, 200);
        EXPECT_NE(
            messages.warnings().find("YxMavoArchive::serializeForRender() -- Fur node '" +
                                     std::string(path.fullPathName().asChar()) + "': " + c.why +
                                     "; the render archive is not written and nothing is rendered for it."),
            std::string::npos)
            << messages.warnings();
        ASSERT_TRUE(plug("renderDensityScale").setValue(1.0f));
        ASSERT_TRUE(plug("tipScale").setValue(1.0));
        ASSERT_TRUE(plug("phase").setValue(static_cast<short>(0)));
    }
}

}  // namespace
