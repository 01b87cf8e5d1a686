// Node, selection-string, plug and text helpers.
#include <gtest/gtest.h>

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxNode.h>
#include <mayasim/Arrays.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoMsg.h"
#include "YMavoMsgRouting.h"
#include "YmMavoHelpers.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace YmMavoHelpers;

// One row of the table: the text to parse, then the return value, node name, component kind and
// expanded index list that parseSelectionString must give for it.
struct SelectionCase {
    const char* text;
    bool result;
    const char* node;
    ComponentType type;
    std::vector<int> indices;
};

// Success and an empty index list are separate answers: "f[5:2]" runs backwards and "vtx]3[" has
// its brackets swapped, yet both return true with no indices. An index that is no number reads as
// 0, and numbers outside the int range are clamped to it, so [2147483646:99999999999] yields just
// two indices. A refused range still reports its node and component kind.
TEST(HelpersTextTest, SelectionStringsGiveNodeKindAndRange) {
    const std::vector<SelectionCase> cases = {
        {"pCube1.vtx[3]", true, "pCube1", kComponentVertex, {3}},
        {"pCube1.vtx[2:4]", true, "pCube1", kComponentVertex, {2, 3, 4}},
        {"pCube1.vtxFace[1]", true, "pCube1", kComponentVertexFace, {1}},
        {"pCube1.map[0:1]", true, "pCube1", kComponentUV, {0, 1}},
        {"pCube1.e[12]", true, "pCube1", kComponentEdge, {12}},
        {"pCube1", true, "pCube1", kComponentNone, {}},
        {"pCube1.f[5:2]", true, "pCube1", kComponentFace, {}},
        {"ns:pCube1.f[7]", true, "ns:pCube1", kComponentFace, {7}},
        {"pCube1.vtx[x]", true, "pCube1", kComponentVertex, {0}},
        {"pCube1.vtx]3[", true, "pCube1", kComponentVertex, {}},
        {"pCube1.vtx[2147483646:99999999999]", true, "pCube1", kComponentVertex, {2147483646, 2147483647}},
        {"pCube1.vtx[-99999999999:-2147483647]", true, "pCube1", kComponentVertex, {-2147483647 - 1, -2147483647}},
        // Ranges past the bound name nothing (the whole int range would be 2^32 indices).
        {"pCube1.vtx[-2147483648:2147483647]", false, "pCube1", kComponentVertex, {}},
        {"pCube1.f[0:67108864]", false, "pCube1", kComponentFace, {}},
        {"", false, "", kComponentNone, {}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Each output starts with a leftover value, so a row passes only if the parser overwrites
        // all three. The empty text, for example, has to turn "stale" into "", kComponentEdge into
        // kComponentNone and the one-entry list into an empty one, although the call returns
        // false.
        MString node("stale");
        ComponentType type = kComponentEdge;
        MIntArray indices;
        indices.append(99);
        EXPECT_EQ(parseSelectionString(c.text, node, &type, &indices), c.result);
        EXPECT_STREQ(node.asChar(), c.node);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(mayasim::values(indices), c.indices);
    }
    MString node;
    // Callers that want just the node name may pass null for the kind and the indices.
    EXPECT_TRUE(parseSelectionString("pCube1.vtx[1:3]", node, nullptr, nullptr));
    EXPECT_STREQ(node.asChar(), "pCube1");
}

TEST(HelpersTextTest, NumberListsAndIntegerArraysRoundTrip) {
    // The fourth number is 2^32 + 5. The text keeps its low 32 bits, so it is written as 5 and
    // reads back as 5, while 2147483647 survives unchanged.
    std::vector<unsigned long> numbers = {3, 17, 5, (1ul << 32) + 5, 2147483647ul};
    MString text;
    ASSERT_TRUE(packNumbersIntoString(numbers, text));
    EXPECT_STREQ(text.asChar(), ":3:17:5:5:2147483647:");
    // The 42 must be gone afterwards: unpacking replaces the vector's content and does not append
    // to it.
    std::vector<unsigned long> back = {42};
    ASSERT_TRUE(unpackNumbersFromString(back, text));
    EXPECT_EQ(back, (std::vector<unsigned long>{3, 17, 5, 5, 2147483647ul}));
    std::vector<unsigned long> none;
    // An empty list packs to a lone ":", and unpacking that succeeds and empties the vector, which
    // still holds five numbers from above.
    ASSERT_TRUE(packNumbersIntoString(none, text));
    EXPECT_STREQ(text.asChar(), ":");
    ASSERT_TRUE(unpackNumbersFromString(back, text));
    EXPECT_TRUE(back.empty());

    MIntArray values;
    for (int v : {4, -7, 0, 12}) values.append(v);
    // The separator goes between values only, with none before the first or after the last, and
    // may be longer than one character.
    MString joined = intArrayToString(values, ", ");
    EXPECT_STREQ(joined.asChar(), "4, -7, 0, 12");
    MString plain("4,-7,0,12");
    MIntArray read;
    // As with unpacking, the value already in the array has to disappear when the text is read.
    read.append(1);
    stringToIntArray(plain, ",", read);
    EXPECT_EQ(mayasim::values(read), (std::vector<int>{4, -7, 0, 12}));
}

TEST(HelpersTextTest, HsvToRgbMatchesTheStandardConversion) {
    struct Case {
        float hsv[3];
        float rgb[3];
    };
    // Hue is in degrees, saturation and value run from 0 to 1. For {210, 0.5, 1}, 210 / 60 = 3.5
    // selects sector 3 with fraction 0.5, so red is 1 - 0.5 = 0.5, green is 1 - 0.5 * 0.5 = 0.75
    // and blue is the value, 1. With saturation 0 the hue drops out and all channels equal the
    // value.
    const Case cases[] = {
        {{0, 1, 1}, {1, 0, 0}},           {{90, 1, 1}, {0.5f, 1, 0}},        {{210, 0.5f, 1}, {0.5f, 0.75f, 1}},
        {{150, 0, 0.3f}, {0.3f, 0.3f, 0.3f}}, {{300, 1, 0.5f}, {0.5f, 0, 0.5f}}, {{359, 1, 1}, {1, 0, 1.0f / 60}},
    };
    for (const Case& c : cases) {
        float hsv[3] = {c.hsv[0], c.hsv[1], c.hsv[2]};
        float rgb[3] = {-1, -1, -1};
        hsvToRgb(hsv, rgb);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c.rgb[k], 1e-6) << c.hsv[0] << " " << k;
    }
    // A hue beyond 360 has no fixed colour here; the test asks only that no channel is NaN or
    // negative. The -1 start values also expose a channel that was never written.
    float hsv[3] = {400, 1, 1}, rgb[3] = {-1, -1, -1};
    hsvToRgb(hsv, rgb);
    for (float v : rgb) EXPECT_FALSE(std::isnan(v) || v < 0.0f);
}

// A minimal node with an array input, a plain output and a mesh input, enough to make the
// connections the helpers look at. It computes nothing. The static attribute objects are filled by
// initialize(), so the type has to be registered before a test passes them to a helper.
class ArrayNode : public MPxNode {
public:
    static void* creator() { return new ArrayNode; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        inputs = fn.create("inputs", "ins", MFnNumericData::kFloat, 0.0);
        // setArray acts on the attribute the function set made last, so it has to come before the
        // next create(), or "output" would become the array.
        fn.setArray(true);
        output = fn.create("output", "out", MFnNumericData::kFloat, 0.0);
        MFnTypedAttribute typed;
        inputMesh = typed.create("inputMesh", "msh", MFnData::kMesh);
        addAttribute(inputMesh);
        addAttribute(inputs);
        return addAttribute(output);
    }
    static MObject inputs, output, inputMesh;
};
MObject ArrayNode::inputs, ArrayNode::output, ArrayNode::inputMesh;

class HelpersSceneTest : public ::testing::Test {
protected:
    // Routing is attached first so that the helpers' warnings reach the messages the tests read.
    // Clearing them comes last, so each test starts from an empty list whatever the setup itself
    // reported.
    void SetUp() override {
        yMavoAttachMessageRouting();
        ASSERT_TRUE(mayasim::registerNode("helperArrayNode", MTypeId(0x7FF10), ArrayNode::creator, ArrayNode::initialize));
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }
    mayasim::Session m_session;
};

TEST_F(HelpersSceneTest, FreeArrayElementSkipsConnectedOnes) {
    const MObject target = mayasim::createNode("helperArrayNode", "target");
    MPlug element;
    // With nothing connected, element 0 is offered; once 0 and 1 have incoming connections, the
    // next free logical index is 2.
    ASSERT_TRUE(findValidPlugElement(target, ArrayNode::inputs, element));
    EXPECT_EQ(element.logicalIndex(), 0u);
    const MObject a = mayasim::createNode("helperArrayNode", "a");
    const MObject b = mayasim::createNode("helperArrayNode", "b");
    ASSERT_TRUE(mayasim::executeMel("connectAttr a.output target.inputs[0]; connectAttr b.output target.inputs[1];", false));
    ASSERT_TRUE(findValidPlugElement(target, ArrayNode::inputs, element));
    EXPECT_EQ(element.logicalIndex(), 2u);
    (void)a;
    (void)b;
}

TEST_F(HelpersSceneTest, NameSearchesFindByNameAndTypeAndWarnOtherwise) {
    const MObject first = mayasim::createNode("helperArrayNode", "alpha");
    MObject found;
    ASSERT_TRUE(findDGNodeByName("alpha", &found));
    EXPECT_TRUE(found == first);
    ASSERT_TRUE(findDGNodeByNameAndType("alpha", "helperArrayNode", &found));
    EXPECT_TRUE(found == first);
    MStatus status;
    EXPECT_TRUE(findDGNodeByNameAndTypeId("alpha", MTypeId(0x7FF10), status) == first);
    EXPECT_TRUE(status);
    // The name matches but the type id differs by one. The answer is a null object with a
    // successful status, so callers must test the object and not the status.
    EXPECT_TRUE(findDGNodeByNameAndTypeId("alpha", MTypeId(0x7FF11), status).isNull());
    EXPECT_TRUE(status) << "finding nothing is no failure";

    // found still holds the node from the earlier search, so the null check that follows proves a
    // failed search resets it.
    EXPECT_FALSE(findDGNodeByNameAndType("alpha", "transform", &found));
    EXPECT_TRUE(found.isNull());
    EXPECT_FALSE(findDagNodeByName("alpha", &found)) << "not a DAG node";
    // The list is compared as a whole, which also shows that the type id search that found nothing
    // above gave no warning.
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              (std::vector<std::string>{
                  "YmMavoHelpers::findDGNodeByNameAndType() -- Could not find node 'alpha' of type 'transform'",
                  "YmMavoHelpers::findDagNodeByName() -- Could not find node 'alpha'"}));

    const MObject mesh = mayasim::createNode("mesh", "baseShape");
    ASSERT_TRUE(findDagNodeByNameAndType("baseShape", "mesh", &found));
    EXPECT_TRUE(found == mesh);
}

TEST_F(HelpersSceneTest, TheFurNodesMeshIsTheNodeFeedingItsInputMesh) {
    MObject fur = mayasim::createNode("helperArrayNode", "fur");
    MDagPath path;
    EXPECT_FALSE(findMeshNodeFromFurNode(fur, path));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{"YmMavoHelpers::findMeshNodeFromFurNode() Fur node is not connected to a mesh"});
    // A null fur node is refused as well. The warning list was compared before this call, so the
    // test leaves open what, if anything, it reports.
    MObject none;
    EXPECT_FALSE(findMeshNodeFromFurNode(none, path));

    const MObject mesh = mayasim::createNode("mesh", "growthShape");
    ASSERT_TRUE(mayasim::executeMel("connectAttr growthShape.outMesh fur.inputMesh", false));
    ASSERT_TRUE(findMeshNodeFromFurNode(fur, path));
    // The path ends at the mesh shape itself, not at the transform above it.
    EXPECT_TRUE(path.node() == mesh);
}

}  // namespace
