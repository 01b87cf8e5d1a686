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

#include "FurNodeTestSupport.h"
#include "FurTestSupport.h"
#include "RibHost.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "arnoldsim/ArnoldSim.h"
#include "mavotest/FdCapture.h"
#include "mavotest/MessageCapture.h"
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
    // The density is set before the groom is saved: a new density regrows the node's strands, and
    // the file must hold the strands the node shows.
    ASSERT_TRUE(plug("masterDensity").setValue(groom().density()));
    ASSERT_TRUE(plug("renderDensityScale").setValue(1.0f));
    ASSERT_TRUE(plug("curveInterpolation").setValue(static_cast<short>(1)));
    const std::string groomFile = dir.file("furShape.mv");
    ASSERT_EQ(YMavoGroomFileIO::write(*userNode(node)->fur(true), groomFile, 6, 0), 0);
    ASSERT_TRUE(plug("groomFilePath").setValue(MString(groomFile.c_str())));
    ymsRibGen* g = ymsMavoRibGenCreate(path);
    ASSERT_NE(g, nullptr);
    const std::string rib = ribhost::writeRib(*g, "furShape", {{1.0}, 0.0, 0.5, {}});
    ASSERT_EQ(g->outputKind, 1);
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

}  // namespace
