// Debris nodes, fur skinning nodes, intersector meshes and clumps gathered into the render archive and
// sampled, and what of them the archive string carries to the render side.
#include "DeformerScene.h"
#include "SkinningSceneOnNode.h"

#include "YBuffer.h"
#include "YMavoHelpers.h"
#include "YMavoSubd.h"
#include "YMavoSubd_IO.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoFurSkinningNode.h"

#include <mavotest/MessageCapture.h>

#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MMatrix.h>
#include <maya/MRampAttribute.h>

#include <mayasim/Scripting.h>

#include <cfloat>
#include <tuple>

namespace stagestest {
namespace {

using V3 = Yvec3<float>;

// Fixture for archive tests on the fur node's other attachments. A test wires nodes to the fur
// node's array plugs, gather runs an archive through init and its samples, and readBack passes the
// result through its string form, so the same expectations can be held against both the gathered
// and the parsed data.
class ArchiveNodesTest : public DeformerSceneTest {
protected:
    MDagPath furPath() {
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(node, path));
        return path;
    }
    // init, then samples 0 to count - 1 at the current time.
    std::unique_ptr<YmMavoArchive> gather(std::size_t count, const std::function<void(std::size_t)>& beforeSample = {}) {
        // The checks in here are EXPECT, not ASSERT, because a fatal gtest assertion can only be
        // used in a function that returns void. After a failed init the sampling therefore still
        // runs, and the caller still gets an archive.
        auto archive = std::make_unique<YmMavoArchive>(furPath());
        EXPECT_TRUE(archive->init());
        archive->setMotionModeToUseSamples();
        for (std::size_t k = 0; k < count; ++k) {
            // The hook runs just before sample k is taken, so whatever it sets on the scene is
            // what that sample reads.
            if (beforeSample) beforeSample(k);
            // Each sample starts from an inverted box, minimum at FLT_MAX and maximum at -FLT_MAX,
            // so that the first point added to it would set both ends.
            Ybbox3<float> box(V3(FLT_MAX, FLT_MAX, FLT_MAX), V3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
            EXPECT_TRUE(archive->sample(k, count, 0.0f, 0.5f, box));
        }
        EXPECT_EQ(archive->state(), 0);
        return archive;
    }
    // The archive as the render side reads it from the string.
    static std::unique_ptr<YxMavoArchive> readBack(const YxMavoArchive& archive) {
        // The data goes through the flat string and a second map rather than being handed over
        // directly, so a value that is gathered but not written, or written but not parsed, shows
        // up as a difference.
        YNameValueMap map;
        EXPECT_TRUE(archive.serialize(map));
        YNameValueMap parsed(map.flatString());
        auto back = std::make_unique<YxMavoArchive>();
        EXPECT_TRUE(back->deserialize(parsed, false));
        return back;
    }
    // Creates a node and connects its source plug to one element of an array plug on the fur node.
    // The index is logical, so tests can leave gaps: elements 0 and 3 may be connected with
    // nothing at 2.
    MObject attach(const MString& type, const char* source, const char* array, unsigned int index) {
        MObject n = mayasim::createNode(type);
        connect(plugOf(n, source), plug(array).elementByLogicalIndex(index));
        return n;
    }
    static std::string nameOf(const MObject& n) { return MFnDependencyNode(n).name().asChar(); }
    // Gives the full DAG path, so it fits DAG nodes only; nameOf works for any dependency node.
    static std::string pathOf(const MObject& n) { return MFnDagNode(n).fullPathName().asChar(); }
};

// Three debris nodes sit at elements 0, 1 and 3, and the templated one in the middle must be left
// out. Node a carries non-default settings to follow through the archive and its string, while b
// shows what stays at "none" or empty.
TEST_F(ArchiveNodesTest, RenderableDebrisNodesTravelWithTheirSettings) {
    const MObject a = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 0);
    const MObject templated = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 1);
    const MObject b = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 3);
    // The template flag is set on the parent transform, not on the debris shape itself, so the
    // archive has to take the state of the parent into account.
    ASSERT_TRUE(plugOf(MFnDagNode(templated).parent(0), "template").setValue(true));
    ASSERT_TRUE(plugOf(a, "deformationStyle").setValue(static_cast<short>(1)));
    // Manual edits only, with three stored additions; the other node ignores its edits.
    const std::string prototypes = debrisPrototypeFolder();
    ASSERT_TRUE(plugOf(a, "mode").setValue(static_cast<short>(1)));
    // The additions are unsorted and hold strand 4 twice. The archive is expected to sort them and
    // keep the duplicate: 4, 9, 4 becomes 4, 4, 9.
    setIntArray(plugOf(a, "addTweaks"), ints({4, 9, 4}));
    ASSERT_TRUE(plugOf(a, "instancingOn").setValue(false));
    ASSERT_TRUE(plugOf(a, "objDirectoryPath").setValue(MString(prototypes.c_str())));
    ASSERT_TRUE(plugOf(b, "objDirectoryPath").setValue(MString(prototypes.c_str())));
    setIntArray(plugOf(b, "addTweaks"), ints({1, 2}));
    ASSERT_TRUE(plugOf(b, "ignoreEdits").setValue(true));
    ASSERT_TRUE(plugOf(a, "seed").setValue(17));
    ASSERT_TRUE(plugOf(a, "yPositionLow").setValue(0.25f));
    ASSERT_TRUE(plugOf(a, "zScaleHigh").setValue(3.5f));
    ASSERT_TRUE(plugOf(a, "renderDensity").setValue(0.75));
    ASSERT_TRUE(plugOf(a, "renderOutputStrandPrimvars").setValue(true));
    ASSERT_TRUE(plugOf(a, "renderOutputGTOChannelPrimvarNames").setValue(MString("P N")));
    ASSERT_TRUE(plugOf(a, "useLocalRotations").setValue(false));
    const std::string aName = nameOf(a);
    // Attributes added by the user are picked up by their rman prefix. One each of double, long
    // and string covers the value types, and notRman must not appear in the gathered text.
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln rmanFwidth -at double " + aName));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln rmanIcount -at long " + aName));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln rmanSlabel -dt \"string\" " + aName));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln notRman -at double " + aName));
    ASSERT_TRUE(plugOf(a, "rmanFwidth").setValue(0.5));
    ASSERT_TRUE(plugOf(a, "rmanIcount").setValue(-4));
    ASSERT_TRUE(plugOf(a, "rmanSlabel").setValue(MString("leaf")));
    // ribNuggets is a multi message attribute, so it holds no value of its own: the archive has to
    // follow the connection and record the name of the node at its other end, here nuggetA.
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln ribNuggets -at message -m " + aName));
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n nuggetA; connectAttr nuggetA.message " + aName +
                                    ".ribNuggets[0]"));
    {
        // addEntries takes parallel arrays, where the elements at one position make up one ramp
        // entry. The archive writes each entry as position, value and interpolation, so the first
        // one added here becomes "0.25 0.5 1 " at the end of the default entries.
        MRampAttribute ramp(plugOf(a, "scaleWeights"));
        MFloatArray positions, values;
        MIntArray interps;
        for (const auto& [p, v, i] : {std::tuple{0.25f, 0.5f, 1}, std::tuple{0.75f, 1.0f, 2}}) {
            positions.append(p);
            values.append(v);
            interps.append(i);
        }
        ramp.addEntries(positions, values, interps);
    }

    const auto archive = gather(1);
    // Records are packed in connection order and do not follow the logical indices: b, connected
    // at element 3, is record 1.
    ASSERT_EQ(archive->numDebrisNodes, 2);
    EXPECT_EQ(archive->debrisNameList, (std::vector<std::string>{aName, nameOf(b)}));
    EXPECT_EQ(archive->debrisDagPathList, (std::vector<std::string>{pathOf(a), pathOf(b)}));
    const YxMavoArchive::DebrisData& r = archive->debrisData[0];
    EXPECT_EQ(r.deformationStyle, 1);
    EXPECT_EQ(r.inputMode, 1);
    EXPECT_FALSE(r.instancingOn);
    EXPECT_EQ(r.objDirectoryPath, prototypes);
    EXPECT_EQ(r.seed, 17);
    EXPECT_EQ(r.yPositionLow, 0.25f);
    EXPECT_EQ(r.zScaleHigh, 3.5f);
    EXPECT_EQ(r.density, 0.75f);
    EXPECT_TRUE(r.outputStrandTokens);
    EXPECT_EQ(r.outputGTOChannelPrimvarNames, "P N");
    EXPECT_FALSE(r.useLocalRotations);
    EXPECT_EQ(r.strandIndices, (std::vector<int>{4, 4, 9}));
    // The entry before a later attribute is followed by ";".
    EXPECT_EQ(r.rmanAttributes, "rmanFwidth=" + YMavoHelpers::doubleToString(0.5) + ";rmanIcount=" +
                                    YMavoHelpers::longToString(-4) + ";rmanSlabel=leaf;");
    EXPECT_EQ(r.tarvoRibNuggetNames, "nuggetA");
    EXPECT_EQ(archive->debrisData[1].tarvoRibNuggetNames, "none");
    // A new node's ramp holds its two entries at 1; the added ones follow.
    EXPECT_EQ(r.scaleWeights, "1 1 1 1 1 1 0.25 0.5 1 0.75 1 2 ");
    EXPECT_EQ(archive->debrisData[1].scaleWeights, "1 1 1 1 1 1 ");
    // Manual edits off: the node's strands are not taken; nothing rman-like: "none".
    EXPECT_TRUE(archive->debrisData[1].strandIndices.empty());
    EXPECT_EQ(archive->debrisData[1].rmanAttributes, "none");

    const auto back = readBack(*archive);
    ASSERT_EQ(back->debrisData.size(), 2u);
    EXPECT_EQ(back->debrisNameList, archive->debrisNameList);
    EXPECT_EQ(back->debrisData[0].deformationStyle, 1);
    EXPECT_EQ(back->debrisData[0].strandIndices, r.strandIndices);
    EXPECT_EQ(back->debrisData[0].rmanAttributes, r.rmanAttributes);
    EXPECT_EQ(back->debrisData[0].density, r.density);
    EXPECT_EQ(back->debrisData[0].objDirectoryPath, r.objDirectoryPath);
    EXPECT_EQ(back->debrisData[0].tarvoRibNuggetNames, "nuggetA");
}

// Real skinning nodes as a user wires them: one on surfaces, bound by the fur node, whose bindings, and
// per sample envelope, pose and profile, the archive takes; one left unbound, which it skips.
TEST_F(ArchiveNodesTest, SkinningNodesGiveTheirControlsAtEverySample) {
    // The scene supplies both the surfaces the node is built on and, through bentPoints, the poses
    // they are moved to later, so the expected control points are known exactly.
    const skintest::Scene scene(skintest::Kind::Surface);
    const MObject a = makeSkinningNodeForScene(scene, "skinA");
    connect(plugOf(a, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    const MObject unbound = attach(YmMavoFurSkinningNodeType::typeName, "skinningNode", "skinningNodes", 3);
    YmMavoSkinningNodeSettings settings;
    settings.skinningMode = 1;
    settings.degree = 3;
    settings.deformationProfile = {{0.5f, 0.0f, 1}, {1.0f, 1.0f, 2}};
    settings.clingPower = 0.5f;
    settings.wetnessBias = -0.25f;
    settings.guidesRerootRatio = 0.75f;
    setSkinningNodeSettings(a, settings);
    // The unbound node still gets a mode of its own, since its record is expected to carry the
    // mode even though it has no bindings or samples.
    ASSERT_TRUE(plugOf(unbound, "skinningMode").setValue(static_cast<short>(2)));
    // The index is moved away and back to 0 before bindSkinCtrl is read. Reading that plug makes
    // the fur node evaluate, and the checks then expect a result of 1 and a bound controller.
    ASSERT_TRUE(plug("deformerIndex").setValue(1000));
    ASSERT_TRUE(plug("deformerIndex").setValue(0));
    ASSERT_EQ(plug("bindSkinCtrl").asInt(), 1);
    const YMavoSkinning::ControllerInterface& controller = *YmMavoFurSkinningNode::furSkinningNode(a)->controller();
    ASSERT_TRUE(controller.isBound());
    // The buffer must be given its full size first, because serializeBindings receives a pointer
    // and no length. These words are the reference for the bindings in the archive, and they are
    // taken before any pose is changed.
    std::vector<std::uint32_t> words(controller.serializedBindingsBufferSize());
    std::uint32_t* cursor = words.data();
    controller.serializeBindings(cursor);
    play();

    std::vector<std::vector<float>> poses;
    // Sample 0 gets envelope 0.5 and the scene bent by 0, sample 1 gets 0.75 and a bend of 0.2.
    // Each pose is kept for the comparison below. A failed ASSERT leaves only this lambda, and
    // gather carries on.
    const auto archive = gather(2, [&](std::size_t k) {
        ASSERT_TRUE(plugOf(a, "envelope").setValue(0.5f + 0.25f * float(k)));
        poses.push_back(scene.bentPoints(0.2f * float(k)));
        moveSkinningNodeShapes(a, poses.back());
    });
    ASSERT_EQ(archive->numSkinningNodes, 2);
    EXPECT_EQ(archive->skinningNodesDagPathPerNode, (std::vector<std::string>{pathOf(a), pathOf(unbound)}));
    const YxMavoArchive::SkinningData& r = archive->skinningData[0];
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.degree, 3);
    EXPECT_EQ(r.bindings, words);
    EXPECT_EQ(r.envelopes, (std::vector<float>{0.5f, 0.75f}));
    // Settings that do not change between samples are still stored once per sample, hence two
    // equal entries.
    EXPECT_EQ(r.clingPower, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(r.wetnessBias, (std::vector<float>{-0.25f, -0.25f}));
    EXPECT_EQ(r.guidesRerootRatio, (std::vector<float>{0.75f, 0.75f}));
    // Each sample's pose: the world points less the first one, which the transformation carries.
    ASSERT_EQ(r.controlCVs.size(), 2u);
    ASSERT_EQ(r.worldXform.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(r.controlCVs[k].size(), poses[k].size());
        // Poses are flat lists of x, y, z, so the first three floats are the first point and i % 3
        // picks the matching axis. The translation is expected in row 3 of the matrix. A point at
        // x = 2.5 with an anchor at x = 2 would be stored as 0.5.
        const float anchor[3] = {poses[k][0], poses[k][1], poses[k][2]};
        for (int c = 0; c < 3; ++c) EXPECT_EQ(r.worldXform[k](3, c), double(anchor[c]));
        EXPECT_EQ(r.worldXform[k](0, 0), 1.0);
        for (std::size_t i = 0; i < poses[k].size(); ++i)
            ASSERT_NEAR(r.controlCVs[k][i], poses[k][i] - anchor[i % 3], 1e-6f) << i;
    }
    ASSERT_EQ(r.defProfiles.size(), 2u);
    // Each profile entry travels as one vector: the entry 0.5, 0, 1 from the settings comes back
    // with its interpolation number as the third component.
    EXPECT_EQ(r.defProfiles[1], (std::vector<V3>{V3(0.5f, 0, 1), V3(1, 1, 2)}));
    // Without bindings a node is skipped: nothing per sample.
    const YxMavoArchive::SkinningData& skipped = archive->skinningData[1];
    EXPECT_EQ(skipped.mode, 2);
    EXPECT_TRUE(skipped.bindings.empty());
    EXPECT_TRUE(skipped.envelopes.empty());

    const auto back = readBack(*archive);
    ASSERT_EQ(back->skinningData.size(), 2u);
    EXPECT_EQ(back->skinningData[0].bindings, r.bindings);
    EXPECT_EQ(back->skinningData[0].envelopes, r.envelopes);
    EXPECT_EQ(back->skinningData[0].clingPower, r.clingPower);
    EXPECT_EQ(back->skinningData[0].wetnessBias, r.wetnessBias);
    EXPECT_EQ(back->skinningData[0].guidesRerootRatio, r.guidesRerootRatio);
    EXPECT_EQ(back->skinningData[0].controlCVs, r.controlCVs);
    EXPECT_EQ(back->skinningData[0].worldXform[1](3, 0), r.worldXform[1](3, 0));
    EXPECT_EQ(back->skinningNodesDagPathPerNode, archive->skinningNodesDagPathPerNode);
}

TEST_F(ArchiveNodesTest, IntersectorMeshesTravelInWorldSpaceOnTheFirstPlaySample) {
    const Box box(0.5);
    const MObject first = makeMesh(box.points, box.faces), second = makeMesh(box.points, box.faces);
    // Moving the parent transform leaves the mesh's own points as they were, so the raised height
    // can reach the archive only through the world-space mesh.
    ASSERT_TRUE(plugOf(MFnDagNode(second).parent(0), "translateY").setValue(2.0));
    // A gap in the array: both meshes count.
    connect(plugOf(first, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(0));
    connect(plugOf(second, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(4));
    ASSERT_TRUE(plug("intersectorDoCut").setValue(true));
    // Needed before gathering: without play the mesh strings stay empty, as the groom phase test
    // below expects.
    play();
    const auto archive = gather(2);
    ASSERT_EQ(archive->numIntersectorMeshes, 2);
    EXPECT_EQ(archive->intersectorDagPathList, (std::vector<std::string>{pathOf(first), pathOf(second)}));
    EXPECT_TRUE(archive->intersectorDoCut);
    EXPECT_TRUE(archive->intersectorCachedStrandCuts.empty());

    const auto back = readBack(*archive);
    // Two samples were taken, yet there is one entry per mesh and not one per mesh and sample,
    // which would give four.
    ASSERT_EQ(back->intersectorSubdVH0List.size(), 2u);
    // The mesh read back from the string: the box's faces and its points where the scene has them.
    for (std::size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        YMavoSubd surface;
        const YBuffer topology(back->intersectorSubdTopoList[j]), hull(back->intersectorSubdVH0List[j]);
        ASSERT_TRUE(YMavoSubdIO::TopoFromYSubdBuffer(surface, topology.data(), topology.size()));
        ASSERT_TRUE(YMavoSubdIO::VH0FromYSubdBuffer(surface, hull.data(), hull.size()));
        ASSERT_EQ(surface.numHullVertices(), box.points.size());
        for (std::size_t i = 0; i < box.points.size(); ++i) {
            // Only the second mesh is expected 2 higher in y, which also shows that the list order
            // follows the array's.
            const V3 expected(float(box.points[i][0]), float(box.points[i][1] + (j ? 2.0 : 0.0)), float(box.points[i][2]));
            // The decoded hull keeps its first point as its local origin.
            EXPECT_EQ(surface.vh0()[i] + surface.localOrigin, expected) << i;
        }
    }

    // Applying the cache only: no meshes travel, the cached cuts do.
    ASSERT_TRUE(plug("intersectorCacheMode").setValue(static_cast<short>(2)));
    // The cached cuts are passed on exactly as stored, with the -1 and the order kept, unlike the
    // debris strand list, which comes out sorted.
    setIntArray(plug("intersectorCachedStrandCuts"), ints({3, -1, 5}));
    // A new archive is made because the cache mode has changed since the first was gathered. It is
    // not sampled: init alone settles the mesh count and the cached cuts.
    YmMavoArchive cached(furPath());
    ASSERT_TRUE(cached.init());
    EXPECT_EQ(cached.numIntersectorMeshes, 0);
    EXPECT_TRUE(cached.intersectorDagPathList.empty());
    EXPECT_EQ(cached.intersectorCachedStrandCuts, (std::vector<int>{3, -1, 5}));
}

// Without play the mesh is still counted and keeps its place in both lists, but as an empty
// string, so the lists stay as long as the mesh count.
TEST_F(ArchiveNodesTest, IntersectorMeshesOfTheGroomPhaseStayEmpty) {
    const Box box(0.5);
    const MObject mesh = makeMesh(box.points, box.faces);
    connect(plugOf(mesh, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(0));
    const auto archive = gather(1);
    ASSERT_EQ(archive->numIntersectorMeshes, 1);
    EXPECT_EQ(archive->intersectorSubdTopoList, std::vector<std::string>{""});
    EXPECT_EQ(archive->intersectorSubdVH0List, std::vector<std::string>{""});
}

TEST_F(ArchiveNodesTest, EveryStrandCarriesItsClumpWhenAsked) {
    const std::size_t n = nodeFur().numStrands();
    // The clumps below use strands 3 and 5, so the groom must have them, along with others that
    // belong to no clump.
    ASSERT_GT(n, 6u);
    // Strand 5 is a member of both clumps and n + 10 lies beyond the last strand, so one call
    // covers a duplicate and an index out of range.
    ASSERT_TRUE(furNode->clumps({{3, 5}, {5, n + 10}}, MString(), nullptr));
    EXPECT_TRUE(gather(1)->furGlobalStrandClumpIndices.empty()) << "only with the output switched on";
    ASSERT_TRUE(plug("outputGlobalStrandClumpIndicesToken").setValue(true));
    // The list has one entry per strand: the position of its clump in the call above, or -1 for a
    // strand in no clump.
    std::vector<int> expected(n, -1);
    expected[3] = 0;
    expected[5] = 1;  // a later clump wins; a member past the strands is no strand
    const auto archive = gather(1);
    EXPECT_EQ(archive->furGlobalStrandClumpIndices, expected);
    EXPECT_EQ(readBack(*archive)->furGlobalStrandClumpIndices, expected);
}

}  // namespace
}  // namespace stagestest
