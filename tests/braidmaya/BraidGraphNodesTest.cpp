// The braid node graph: the link values between controller and layout nodes, the live-object
// check on `inBraid`, the layout parameters and the controller's root strand.
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MPlugArray.h>

#include <cmath>
#include <string>

#include "BraidSessionTest.h"
#include "MayaBraidControlNode.h"
#include "MayaBraidControlNodeInternals.h"
#include "MayaBraidGeneratorNode.h"
#include "MayaBraidLayoutNode.h"
#include "MayaBraidNodeAttrs.h"
#include "core/Strand.h"

namespace {

using braidmayatest::BraidSessionTest;

class BraidGraphNodes : public BraidSessionTest {
protected:
    MObject create(const char* type, const char* name) {
        MStatus status;
        MObject node = mayasim::createNode(type, name, &status);
        EXPECT_TRUE(status) << type;
        return node;
    }
    template <typename Node>
    static Node* User(const MObject& node) {
        return static_cast<Node*>(MFnDependencyNode(node).userNode());
    }
    static std::uint64_t OutBraid(const MObject& node) { return std::uint64_t(Plug(node, "outBraid").asInt64()); }
};

TEST_F(BraidGraphNodes, OutBraidPublishesTheObjectAndFlipsItsLowBitOnEveryEvaluation) {
    MObject layout = create("ymBraidLayout", "layout");
    auto* internals = &User<MayaBraidLayoutNode>(layout)->internals();
    const std::uint64_t first = OutBraid(layout);
    EXPECT_EQ(first & ~std::uint64_t(1), reinterpret_cast<std::uintptr_t>(internals));
    ASSERT_TRUE(mel("setAttr layout.KnotSize 2"));
    const std::uint64_t second = OutBraid(layout);
    EXPECT_EQ(second ^ first, 1u) << "only bit 0 changes";
    ASSERT_TRUE(mel("setAttr layout.KnotOffset 0.5"));
    EXPECT_EQ(OutBraid(layout), first);
    EXPECT_EQ(MayaBraidNodeAttrs::pullOutBraid(layout), internals);
}

TEST_F(BraidGraphNodes, LayoutParametersAreClampedAndTheUnusedCountChangesNothing) {
    MObject layout = create("ymBraidLayout", "layout");
    auto& internals = User<MayaBraidLayoutNode>(layout)->internals();
    // The host refuses values past a hard limit; a connection brings them in, and the layout's
    // setters clamp them.
    EXPECT_FALSE(mel("setAttr layout.NumStrands 12"));
    MObject source = create("ymBraidLayout", "source");
    ASSERT_TRUE(mel("setAttr source.numStrands 12; setAttr source.StrandsRadius 20;"
                    "connectAttr source.numStrands layout.NumStrands; connectAttr source.StrandsRadius layout.KnotSize;"
                    "setAttr layout.numStrands 15; setAttr layout.StrandsThickness 0.5"));
    (void)source;
    EXPECT_EQ(Plug(layout, "NumStrands").asInt(), 12);
    OutBraid(layout);
    EXPECT_EQ(internals.getNumStrands(), 10u);
    EXPECT_EQ(internals.parameters().KnotSize, 10.0);
    EXPECT_EQ(internals.parameters().StrandsThickness, 0.5);
    ASSERT_TRUE(mel("setAttr layout.numStrands 4"));
    OutBraid(layout);
    EXPECT_EQ(internals.getNumStrands(), 10u);
}

TEST_F(BraidGraphNodes, ChildrenComeFromLiveLinksOnlyWithTheirLogicalIndices) {
    MObject parent = create("ymBraidLayout", "parent");
    MObject a = create("ymBraidLayout", "a");
    MObject b = create("ymBraidLayout", "b");
    ASSERT_TRUE(mel("connectAttr a.outBraid parent.inBraid[0]; connectAttr b.outBraid parent.inBraid[4]"));
    auto& children = User<MayaBraidLayoutNode>(parent)->internals().children;
    OutBraid(parent);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].first, 0u);
    EXPECT_EQ(children[0].second, &User<MayaBraidLayoutNode>(a)->internals());
    EXPECT_EQ(children[1].first, 4u);
    EXPECT_EQ(children[1].second, &User<MayaBraidLayoutNode>(b)->internals());

    // A value set by hand names no live object: the element is no link.
    ASSERT_TRUE(mel("setAttr parent.inBraid[2] 123456"));
    OutBraid(parent);
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1].first, 2u);
    EXPECT_EQ(children[1].second, nullptr);

    // The address of a deleted node's object is no link either, even when written back by hand.
    MObject controller = create("ymBraidController", "controller");
    const std::uint64_t stale = reinterpret_cast<std::uintptr_t>(&User<MayaBraidLayoutNode>(b)->internals());
    ASSERT_TRUE(mel("connectAttr a.outBraid controller.inBraid"));
    OutBraid(controller);
    auto& rootChildren = User<MayaBraidControlNode>(controller)->internals().children;
    ASSERT_EQ(rootChildren.size(), 1u);
    EXPECT_EQ(rootChildren[0].second, &User<MayaBraidLayoutNode>(a)->internals());
    ASSERT_TRUE(mel("delete b"));
    mayasim::flushUndo();
    ASSERT_TRUE(mel("setAttr parent.inBraid[4] " + std::to_string(stale)));
    OutBraid(parent);
    for (const auto& child : children) EXPECT_NE(child.second, reinterpret_cast<orvo::trelix::BraidNode*>(stale));

    // A single input below 2, or naming nothing live, clears the controller's children.
    ASSERT_TRUE(mel("disconnectAttr a.outBraid controller.inBraid"));
    OutBraid(controller);
    EXPECT_TRUE(rootChildren.empty());
    ASSERT_TRUE(mel("setAttr controller.inBraid " + std::to_string(stale | 1)));
    OutBraid(controller);
    EXPECT_TRUE(rootChildren.empty());
}

TEST_F(BraidGraphNodes, TheControllerSamplesItsCurveIntoTheRootStrandWithTheTaper) {
    MObject controller = create("ymBraidController", "controller");
    // A straight curve along x.
    MObject curve = makeCurve("root", 8, 1.0, 0.0);
    ASSERT_TRUE(mel("connectAttr rootShape.worldSpace[0] controller.inCurve"));
    // The connection gives the curve its sample attributes and connects them.
    for (const char* name : {"inNormalValues", "inNormalParams", "inRadiusValues", "inRadiusParams"})
        EXPECT_TRUE(Plug(controller, name).isConnected()) << name;
    EXPECT_TRUE(MFnDependencyNode(curve).hasAttribute("NormalValues"));
    ASSERT_TRUE(mel("setAttr controller.radiusStart 2; setAttr controller.radiusEnd 1"));
    OutBraid(controller);
    auto& root = User<MayaBraidControlNode>(controller)->internals();
    EXPECT_FLOAT_EQ(root.radiusStart, 2.0f);
    orvo::trelix::Strand strand;
    root.initializeRootStrand(strand);
    const unsigned n = strand.numSamples;
    ASSERT_EQ(n, root.numSamples);
    double u0, u1;
    MFnNurbsCurve(curve).getKnotDomain(u0, u1);
    EXPECT_EQ(strand.params()[0], u0);
    EXPECT_EQ(strand.params()[n - 1], u1);
    for (unsigned i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(strand.positions()[3 * i + 1], 0.0, 1e-12);
        if (i > 0) { EXPECT_GT(strand.params()[i], strand.params()[i - 1]); }
        // (0, 1, 0) x (1, 0, 0) is (0, 0, -1); the taper goes from 2 to 1 along the samples.
        const double factor = 2.0 + i * double(-1.0f / float(n - 1));
        EXPECT_NEAR(strand.normals()[3 * i + 0], 0.0, 1e-9);
        EXPECT_NEAR(strand.normals()[3 * i + 2], -factor, 1e-9);
    }
}

TEST_F(BraidGraphNodes, TheGeneratorCopiesItsSettingsOnlyWhenIsCleanIsEvaluated) {
    MObject generator = create("ymBraidGenerator", "generatorShape");
    auto* node = User<MayaBraidGeneratorNode>(generator);
    EXPECT_FALSE(node->isBounded());
    EXPECT_FALSE(node->excludeAsLocator());
    EXPECT_TRUE(node->boundingBox().width() == 0 && node->boundingBox().height() == 0);
    auto& in = node->internals();
    EXPECT_EQ(in.getNumStrands(), 0u);
    ASSERT_TRUE(mel("setAttr generatorShape.NumFibers 12.9; setAttr generatorShape.numHairs 40;"
                    "setAttr generatorShape.FiberTipCapShape 0.5; setAttr generatorShape.useFibers 1"));
    // Publishing the link reads no setting.
    OutBraid(generator);
    EXPECT_EQ(in.fiberProperties.NumFibers, 500);
    EXPECT_EQ(in.getNumHairs(), 100u);
    // isClean is dirty after the change, and its evaluation copies the settings and leaves it false.
    MPlug isClean = Plug(generator, "isClean");
    ASSERT_TRUE(isClean.setValue(true));
    ASSERT_TRUE(mel("setAttr generatorShape.hairWidth 0.25"));
    EXPECT_FALSE(isClean.asBool());
    EXPECT_EQ(in.fiberProperties.NumFibers, 12);
    EXPECT_EQ(in.getNumHairs(), 40u);
    EXPECT_EQ(in.fiberProperties.FiberTipCapShape, 0.5);
    EXPECT_TRUE(in.useFibers);
    EXPECT_FLOAT_EQ(in.getFiberWidth(), 0.25f);
    // A generator hangs from a controller through its single input.
    MObject controller = create("ymBraidController", "controller");
    ASSERT_TRUE(mel("connectAttr controller.outBraid generatorShape.inBraid"));
    OutBraid(generator);
    ASSERT_EQ(in.children.size(), 1u);
    EXPECT_EQ(in.children[0].second, &User<MayaBraidControlNode>(controller)->internals());
}

}  // namespace

namespace {

// The host's data block of a node, as the graph hands it to compute.
struct DataBlockOf : MPxNode {
    static auto member() { return &DataBlockOf::forceCache; }
};

// A plug a node's compute does not know (here an input, which no pull asks it for) is refused with
// kUnknownParameter and a line naming the node, the function and the plug; the node's published
// link is not touched.
TEST_F(BraidGraphNodes, ComputeRefusesAPlugItDoesNotKnowAndNamesIt) {
    struct Case {
        const char* type;
        const char* plug;
        const char* says;
    };
    const Case cases[] = {
        {"ymBraidController", "radiusStart", "MayaBraidControlNode::compute() - unrecognised plug:"},
        {"ymBraidGenerator", "numHairs", "MayaBraidGeneratorNode::compute() - unrecognised plug:"},
        {"ymBraidLayout", "KnotSize", "MayaBraidLayoutNode::compute() - unrecognised plug:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string name = std::string(c.type) + "Node";
        MObject object = create(c.type, name.c_str());
        auto* node = static_cast<MPxNode*>(MFnDependencyNode(object).userNode());
        ASSERT_NE(node, nullptr);
        const std::uint64_t link = OutBraid(object);
        MDataBlock block = (node->*DataBlockOf::member())();
        testing::internal::CaptureStderr();
        const MStatus status = node->compute(Plug(object, c.plug), block);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, MS::kUnknownParameter);
        EXPECT_NE(said.find(std::string(c.says) + name + "." + c.plug), std::string::npos) << said;
        EXPECT_EQ(OutBraid(object), link) << "the link is not evaluated again";
    }
}

}  // namespace
