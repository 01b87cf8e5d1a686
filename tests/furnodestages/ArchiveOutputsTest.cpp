// The render-export outputs: the strand-vertices action by phase, the serialised strand attributes
// (against the attribute table's own serialisation, padding included), the clump of every strand, the
// intersector list and the skinning nodes.
#include "StagesTestSupport.h"

#include "YMavoStrandAttributes.h"
#include "YmMavoSkinningNodeRecord.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnTransform.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>

#include <mayasim/Session.h>

#include <array>
#include <cstring>

namespace stagestest {
namespace {

// Each test sets inputs on the fur node's plugs and reads the `arch_` outputs back through the
// same plugs, so every check goes through the node's evaluation. The expected values come from
// literals, from the attribute table or from Maya's own paths and matrices. Messages logged during
// a read are part of some results, which is why those tests clear the message list just before
// reading.
class ArchiveOutputsTest : public StagesTest {};

// Phase 0 gives 3 and phase 2 gives 0 whatever the other inputs hold. Phase 1 is where they
// decide: `transformStrands` gives 1, an update file alone gives 2, and neither gives 0.
TEST_F(ArchiveOutputsTest, StrandVerticesActionFollowsPhaseAndInputs) {
    struct Case {
        short phase;
        bool transform;
        const char* updateFile;
        int expected;
    };
    const Case cases[] = {{0, true, "", 3},       {1, true, "", 1},      {1, false, "/tmp/x.ymu", 2},
                          {1, false, "", 0},      {2, true, "/tmp/x", 0}, {0, false, "/tmp/x", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + (c.transform ? " transform " : " still ") + c.updateFile);
        // All three inputs are set in every pass, so no case inherits a value from the one before
        // it.
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        ASSERT_TRUE(plug("transformStrands").setValue(c.transform));
        ASSERT_TRUE(plug("updateFilePath").setValue(MString(c.updateFile)));
        EXPECT_EQ(plug("arch_strandVerticesAction").asInt(), c.expected);
    }
}

// The node's integer array is compared byte for byte with what the attribute table writes
// directly, once in phase 1 and once in phase 0. The plugs are read before the test touches the
// density and width flags, so the node has to choose its attributes for the phase by itself.
TEST_F(ArchiveOutputsTest, SerialisedAttributesMatchTheTableAndCarryNoStaleBytes) {
    expectError(kNoGroomFileToLoad);
    for (short phase : {short(1), short(0)}) {
        SCOPED_TRACE(phase);
        // Six strands: each byte attribute streams seven bytes, so the data does not fill whole words.
        giveGroom(6, 12);
        ASSERT_TRUE(plug("phase").setValue(phase));
        YMavoFur& fur = *furNode->fur(false);
        // Every strand gets a different value, so strands written in the wrong order would show in
        // the comparison.
        for (std::size_t k = 0; k < 6; ++k) fur.attributes().wetnessAttr()->value(k) = YFraction1(10 + k);
        auto* odd = fur.attributes().findAttributeAs<unsigned char>("ZOdd");
        if (!odd) odd = fur.attributes().createAttribute<unsigned char>("ZOdd", 1, 0);
        ASSERT_NE(odd, nullptr);
        odd->setFlags(YMavoStrandAttributes::Serialize);
        // The attribute is sized to the six strands before the loop below writes its values.
        odd->updateNumStrands(6);
        for (std::size_t k = 0; k < 6; ++k) odd->value(k) = static_cast<unsigned char>(200 + k);

        // The groom's own change notice marks the outputs dirty (copying a groom in does not).
        ASSERT_TRUE(plug("internalFurDataHasChanged").setValue(phase == 0));
        MObject data;
        ASSERT_TRUE(plug("arch_serializedStrandAttrData").getValue(data));
        const std::vector<int> words = values(MFnIntArrayData(data).array());
        const MString names = plug("arch_serializedStrandAttrNames").asString();

        // What the table itself writes, into memory filled with a pattern beforehand.
        auto* density = fur.attributes().densityScaleAttr();
        auto* width = fur.attributes().widthScaleAttr();
        const unsigned int densityFlags = density->flags(), widthFlags = width->flags();
        // Phase 0 exports density and width as well, whatever their own flags say. Setting
        // `Serialize` here makes the table's direct output cover the same attributes. The saved
        // flags go back after serialising.
        if (phase == 0) {
            density->setFlags(densityFlags | YMavoStrandAttributes::Serialize);
            width->setFlags(widthFlags | YMavoStrandAttributes::Serialize);
        }
        unsigned long count = 0, bytes = 0;
        // `serialize` writes through raw pointers, so the number of names and the byte total must
        // be known before the three buffers are allocated.
        fur.attributes().getSerializedAttrSize(count, bytes);
        std::vector<std::string> expectedNames(count);
        std::vector<unsigned int> flags(count);
        std::vector<unsigned char> expected(bytes + 8, 0xA5);
        fur.attributes().serialize(expectedNames.data(), flags.data(), expected.data());
        density->setFlags(densityFlags);
        width->setFlags(widthFlags);

        // The byte count is rounded up to whole four-byte words: 14 bytes, for instance, need (14
        // + 3) / 4 = 4 words, which leaves two padding bytes.
        ASSERT_EQ(words.size(), (bytes + 3) / 4);
        std::vector<unsigned char> got(words.size() * 4);
        std::memcpy(got.data(), words.data(), got.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + long(bytes), got.begin()));
        for (std::size_t b = bytes; b < got.size(); ++b) EXPECT_EQ(got[b], 0) << "padding byte " << b;
        // Without this guard the padding loop above could run zero times and pass without testing
        // anything, as it would with four attributes of seven bytes.
        EXPECT_NE(bytes % 4, 0u) << "the case must leave padding";
        std::string joined;
        for (std::size_t i = 0; i < expectedNames.size(); ++i) joined += (i ? ";" : "") + expectedNames[i];
        EXPECT_EQ(std::string(names.asChar()), joined);
        EXPECT_EQ(joined.find("DensityScale") != std::string::npos, phase == 0);
        EXPECT_EQ(density->flags(), densityFlags) << "the flags are restored";
    }
}

// The packed array holds a count followed by that many strand indices, clump after clump. An empty
// clump still uses up an index, so {5, 1} is clump 3. Strands that no clump names get -1.
TEST_F(ArchiveOutputsTest, EveryStrandGetsItsClump) {
    giveGroom(6, 12);
    setIntArray(plug("clumpIndex"), ints({2, 4, 1, 1, 9, 0, 2, 5, 1}));
    mayasim::clearMessages();
    MObject data;
    ASSERT_TRUE(plug("arch_globalStrandClumpIndices").getValue(data));
    // Clumps {4, 1}, {9}, {}, {5, 1}: strand 1 ends in the last clump naming it, 9 is out of range.
    EXPECT_EQ(values(MFnIntArrayData(data).array()), (std::vector<int>{-1, 3, -1, -1, 0, 3}));
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Ignored 1 invalid strand IDs"), std::string::npos) << warnings[0];

    // Records stored anew, as the clump commands store them, are what the next read gives.
    std::vector<std::vector<unsigned long>> clumps = {{5}, {0, 2}};
    ASSERT_TRUE(furNode->clumps(clumps, MString(), nullptr));
    ASSERT_TRUE(plug("arch_globalStrandClumpIndices").getValue(data));
    // The new records replace the old ones completely: strand 5 is now in clump 0, strands 0 and 2
    // are in clump 1, and strands 1 and 4 lose their former clumps.
    EXPECT_EQ(values(MFnIntArrayData(data).array()), (std::vector<int>{1, -1, 1, -1, -1, 0}));
}

// The growth mesh's path and placement, the intersector meshes by cache mode, and the render density.
TEST_F(ArchiveOutputsTest, MeshIntersectorAndDensityOutputs) {
    // The mesh outputs bring the groom up to date first, which finds no surface before a mesh is connected.
    expectError(kNoSurfaceToGrowOn);
    // The lambda uses `EXPECT_TRUE` because gtest's `ASSERT_` macros return without a value and so
    // cannot be used in a function that returns a matrix.
    auto matrixOf = [&](const char* name) {
        MObject data;
        EXPECT_TRUE(plug(name).getValue(data));
        return MFnMatrixData(data).matrix();
    };
    // With no mesh connected the path is empty and both matrices are the identity.
    EXPECT_EQ(std::string(plug("arch_meshDagPath").asString().asChar()), "");
    EXPECT_TRUE(matrixOf("arch_meshBaseXForm").isEquivalent(MMatrix::identity, 0.0));
    EXPECT_TRUE(matrixOf("arch_meshBaseXFormInv").isEquivalent(MMatrix::identity, 0.0));

    const MObject growth = makeGridMesh(2, 2.0, 0.0, 0.0);
    const MObject growthTransform = MFnDagNode(growth).parent(0);
    MFnTransform(growthTransform).setTranslation(MVector(1.0, 2.0, 3.0), MSpace::kTransform);
    // The temporary array lives until the end of the full expression, so its pointer stays valid
    // during the call.
    MFnTransform(growthTransform).setScale(std::array<double, 3>{2.0, 2.0, 2.0}.data());
    connect(plugOf(growth, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
    MDagPath growthPath;
    ASSERT_TRUE(MDagPath::getAPathTo(growth, growthPath));
    EXPECT_EQ(std::string(plug("arch_meshDagPath").asString().asChar()), growthPath.fullPathName().asChar());
    const MMatrix placed = matrixOf("arch_meshBaseXForm");
    EXPECT_TRUE(placed.isEquivalent(growthPath.inclusiveMatrix(), 0.0));
    // Maya matrices act on row vectors, so the translation is in row 3: element (3, 0) is the x
    // offset of 1, and (1, 1) is the y scale of 2.
    EXPECT_EQ(placed(3, 0), 1.0);
    EXPECT_EQ(placed(1, 1), 2.0);
    // The product with the inverse is allowed a small tolerance for rounding, while the placement
    // itself must match exactly.
    EXPECT_TRUE((matrixOf("arch_meshBaseXFormInv") * placed).isEquivalent(MMatrix::identity, 1e-12));

    // Intersectors by physical element, after a gap too; "Apply Cache Only" lists none.
    const MObject first = makeGridMesh(1, 1.0, 0.0, 0.0), second = makeGridMesh(1, 1.0, 1.0, 0.0);
    connect(plugOf(first, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(0));
    // Logical index 3 leaves 1 and 2 unused. The expected count is still 2, and the path list has
    // no empty entries for the gap.
    connect(plugOf(second, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(3));
    const std::string both = std::string(MFnDagNode(first).fullPathName().asChar()) + ";" +
                             MFnDagNode(second).fullPathName().asChar();
    for (short mode : {0, 1, 3}) {
        ASSERT_TRUE(plug("intersectorCacheMode").setValue(mode));
        EXPECT_EQ(plug("arch_intersectorCount").asInt(), 2) << mode;
        EXPECT_EQ(std::string(plug("arch_intersectorDagPathPerMesh").asString().asChar()), both) << mode;
    }
    ASSERT_TRUE(plug("intersectorCacheMode").setValue(short(2)));
    EXPECT_EQ(plug("arch_intersectorCount").asInt(), 0);
    EXPECT_EQ(std::string(plug("arch_intersectorDagPathPerMesh").asString().asChar()), "");

    // Both factors in double precision, the product stored as a float.
    ASSERT_TRUE(plug("masterDensity").setValue(7.3));
    ASSERT_TRUE(plug("renderDensityScale").setValue(0.3));
    // Reading both factors back as doubles repeats the node's arithmetic. Rounding either factor
    // to float first could change the last bit, and this comparison is exact.
    EXPECT_EQ(plug("arch_renderInitialDensity").asFloat(),
              static_cast<float>(plug("renderDensityScale").asDouble() * plug("masterDensity").asDouble()));
}

// The count covers every connected element, while the path list names only those that deliver a
// record. The records and their settings are locals handed over by address, so they must outlive
// every plug read in the test.
TEST_F(ArchiveOutputsTest, SkinningNodesAreListedFromLiveRecordsOnly) {
    YmMavoSkinningNodeSettings settingsA, settingsB;
    YmMavoSkinningNodeRecord a, b;
    a.settings = &settingsA;
    b.settings = &settingsB;
    MObject nodeA = createRecordSource(&a);
    MObject nodeB = createRecordSource(&b);
    // The settings can only be completed now, because the nodes they point to did not exist before
    // the calls above.
    settingsA.node = dynamic_cast<MPxNode*>(MFnDependencyNode(nodeA).userNode());
    settingsB.node = dynamic_cast<MPxNode*>(MFnDependencyNode(nodeB).userNode());
    int notARecord = 0;
    // This source delivers the address of a plain int, which the node has to reject as a record.
    MObject bogus = createRecordSource(&notARecord);
    connect(plugOf(nodeA, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    connect(plugOf(bogus, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(1));
    connect(plugOf(nodeB, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(4));
    mayasim::clearMessages();
    EXPECT_EQ(plug("arch_skinningNodesCount").asInt(), 3);
    const std::string expected = std::string(MFnDagNode(nodeA).fullPathName().asChar()) + ";" +
                                 MFnDagNode(nodeB).fullPathName().asChar();
    EXPECT_EQ(std::string(plug("arch_skinningNodesDagPathPerNode").asString().asChar()), expected);
    // Two outputs were read, yet the bad element is reported only once.
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              (std::vector<std::string>{"Could not fetch skinning node data."}));

    // A first element without a record keeps its place: the list starts with its separator.
    MDGModifier unplug;
    ASSERT_TRUE(unplug.disconnect(plugOf(nodeA, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0)));
    // `disconnect` only queues the change; `doIt` applies it and frees element 0 for the new
    // connection.
    ASSERT_TRUE(unplug.doIt());
    connect(plugOf(bogus, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    connect(plugOf(nodeA, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(2));
    mayasim::clearMessages();
    EXPECT_EQ(plug("arch_skinningNodesCount").asInt(), 4);
    // Elements 0 and 1 have no record, 2 and 4 do. The result has one leading separator, not two:
    // a path is preceded by a separator unless it comes from the first element, and elements
    // without a record add nothing.
    EXPECT_EQ(std::string(plug("arch_skinningNodesDagPathPerNode").asString().asChar()), ";" + expected);
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error),
              (std::vector<std::string>{"Could not fetch skinning node data.", "Could not fetch skinning node data."}));
}

}  // namespace
}  // namespace stagestest
