// The strand-select node's highlight in a frame the host's draw driver renders into the real GL context:
// pixels of the highlight colour lie on the selected strands as the view projects them, and nowhere
// else; nothing is drawn while the node is not selected, and a node with no fur node or two says so.
#include "StrokeSupport.h"

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCamera.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MViewport2Renderer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "GlmReference.h"
#include "YmMavoStrandSelectNode.h"

namespace tooltest {
namespace {

class StrandSelectNodeTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                          YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                          MPxNode::kLocatorNode, &YmMavoStrandSelectNode::drawClassification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            YmMavoStrandSelectNode::drawClassification, "ymStrandSelectNodeDrawOverride",
            ymStrandSelectNodeDrawOverride::creator));
        m_shape = mayasim::createNode(YmMavoStrandSelectNode::typeName);
        connectTo(m_node);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(YmMavoStrandSelectNode::drawClassification,
                                                                "ymStrandSelectNodeDrawOverride");
        StrokeTest::TearDown();
    }
    void connectTo(const MObject& fur) {
        MDGModifier modifier;
        const MPlug array(fur, YmMavoFurNode::ia_fromStrandSelectNodes);
        ASSERT_TRUE(modifier.connect(MPlug(m_shape, YmMavoStrandSelectNode::oa_update),
                                     array.elementByLogicalIndex(array.numElements())));
        ASSERT_TRUE(modifier.doIt());
    }
    void setStrands(const std::vector<int>& strands) {
        MIntArray a;
        for (int s : strands) a.append(s);
        MFnIntArrayData data;
        ASSERT_TRUE(MPlug(m_shape, YmMavoStrandSelectNode::ia_selectedStrands).setValue(data.create(a)));
        // Maya marks the override dirty when an attribute of the node changes; the host leaves that to us.
        MHWRender::MRenderer::setGeometryDrawDirty(m_shape);
    }
    void select(const MObject& object) {
        MSelectionList list;
        list.add(object);
        ASSERT_TRUE(MGlobal::setActiveSelectionList(list));
    }
    MObject transform() const { return MFnDagNode(m_shape).parent(0); }
    static bool isHighlight(const std::array<std::uint8_t, 4>& c) {
        return std::abs(int(c[0]) - 66) <= 1 && c[1] >= 254 && std::abs(int(c[2]) - 163) <= 1;
    }
    // The highlight pixels of a frame of the view, in port coordinates (the image's rows run top down).
    std::vector<std::pair<int, int>> highlightPixels() {
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderView(0, image));
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (isHighlight(image.pixel(x, y))) out.emplace_back(x, image.height - 1 - y);
        return out;
    }
    // The distance in pixels from (x, y) to the nearest segment of the strand, as GLM projects it through
    // the view's orthographic camera (2 units wide, square port; the groom's transform the identity).
    double distanceToStrand(int strand, double x, double y) {
        MFnCamera camera(m_camera);
        const glm::dmat4 view = glm::inverse(glm::translate(glm::dmat4(1.0), glm::dvec3(0.5, 0.5, 10.0)));
        const double half = 0.5 * camera.orthoWidth();
        const glm::dmat4 projection =
            glm::ortho(-half, half, -half, half, camera.nearClippingPlane(), camera.farClippingPlane());
        const std::size_t n = groom().numVerticesPerStrand();
        const std::vector<Yvec3<float>> p = positions();
        const auto port = [&](std::size_t v) {
            return glmref::toPort(glm::dvec3(p[v].x, p[v].y, p[v].z), view, projection, kSize, kSize);
        };
        double best = 1e9;
        for (std::size_t v = 0; v + 1 < n; ++v) {
            const glm::dvec2 a = port(strand * n + v), d = port(strand * n + v + 1) - a, q(x, y);
            const double len = glm::dot(d, d);
            const double t = len > 0 ? std::clamp(glm::dot(q - a, d) / len, 0.0, 1.0) : 0.0;
            best = std::min(best, glm::length(q - (a + t * d)));
        }
        return best;
    }
    MObject m_shape;
};

TEST_F(StrandSelectNodeTest, TheHighlightLiesOnTheSelectedStrandsAndNowhereElse) {
    const std::vector<int> strands{3, 17, int(groom().numStrands()) - 2};
    // An index the fur no longer has (it shrank) is left out.
    std::vector<int> stored = strands;
    stored.push_back(int(groom().numStrands()) + 5);
    setStrands(stored);
    for (const MObject& selected : {transform(), m_shape}) {
        select(selected);
        const std::vector<std::pair<int, int>> pixels = highlightPixels();
        ASSERT_GT(pixels.size(), 5u);
        std::vector<bool> seen(strands.size(), false);
        for (const auto& [x, y] : pixels) {
            double nearest = 1e9;
            for (std::size_t k = 0; k < strands.size(); ++k) {
                const double d = distanceToStrand(strands[k], x + 0.5, y + 0.5);
                nearest = std::min(nearest, d);
                if (d < 1.5) seen[k] = true;
            }
            EXPECT_LT(nearest, 1.5) << "highlight pixel " << x << "," << y << " lies off the selected strands";
        }
        for (std::size_t k = 0; k < strands.size(); ++k) EXPECT_TRUE(seen[k]) << "strand " << strands[k];
    }
}

TEST_F(StrandSelectNodeTest, NothingIsDrawnWhileUnselectedOrWithAnEmptyList) {
    setStrands({3, 4, 5});
    ASSERT_TRUE(MGlobal::clearSelectionList());
    EXPECT_TRUE(highlightPixels().empty()) << "not selected";
    // The fur node alone selected does not show the node's selection either.
    select(MFnDagNode(m_node).parent(0));
    EXPECT_TRUE(highlightPixels().empty());
    select(transform());
    setStrands({});
    EXPECT_TRUE(highlightPixels().empty());
    auto* node = dynamic_cast<YmMavoStrandSelectNode*>(MFnDependencyNode(m_shape).userNode());
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->shapesBuilt()) << "an empty list leaves no GL buffers";
}

TEST_F(StrandSelectNodeTest, ANodeWithoutOneFurNodeSaysSoAndDrawsNothing) {
    auto* node = dynamic_cast<YmMavoStrandSelectNode*>(MFnDependencyNode(m_shape).userNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->furNode(), m_fur);
    setStrands({3, 4, 5});
    select(transform());
    const MObject second = createFurNode("fur2Shape");
    connectTo(second);
    allowError("YmMavoStrandSelectNode::furNode() -- More than one Fur node is connected.");
    EXPECT_EQ(node->furNode(), nullptr);
    // Neither the legacy draw of the selected node nor a frame builds or shows anything (the second fur
    // node, without a mesh, grows nothing when the frame draws it).
    allowError("YMavoFur::grow() - the fur's surface has no faces: no strands grown.");
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(m_shape, path));
    M3dView view = M3dView::active3dView();
    node->draw(view, path, M3dView::kFlatShaded, M3dView::kLead);
    EXPECT_FALSE(node->shapesBuilt());
    EXPECT_TRUE(highlightPixels().empty());
    EXPECT_FALSE(node->shapesBuilt());
    const MObject lonely = mayasim::createNode(YmMavoStrandSelectNode::typeName);
    expectError("YmMavoStrandSelectNode::furNode() -- No Fur nodes are connected.");
    EXPECT_EQ(dynamic_cast<YmMavoStrandSelectNode*>(MFnDependencyNode(lonely).userNode())->furNode(), nullptr);
}

// The attributes as the scene keeps them: the selection stored but hidden, update and time never stored.
TEST_F(StrandSelectNodeTest, TheSelectionIsStoredAndUpdateAndTimeAreNot) {
    EXPECT_TRUE(MPlug(m_shape, YmMavoStrandSelectNode::oa_update).asBool());
    const struct {
        MObject* attribute;
        bool storable, hidden;
    } cases[] = {{&YmMavoStrandSelectNode::oa_update, false, true},
                 {&YmMavoStrandSelectNode::ia_time, false, false},
                 {&YmMavoStrandSelectNode::ia_selectedStrands, true, true},
                 {&YmMavoStrandSelectNode::ia_applySelection, true, false},
                 {&YmMavoStrandSelectNode::ia_furNodeConnection, true, false}};
    for (const auto& c : cases) {
        MFnAttribute fn(*c.attribute);
        EXPECT_EQ(fn.isStorable(), c.storable) << fn.name().asChar();
        EXPECT_EQ(fn.isHidden(), c.hidden) << fn.name().asChar();
    }
    EXPECT_FALSE(MPlug(m_shape, YmMavoStrandSelectNode::ia_applySelection).asBool());
    EXPECT_TRUE(MPlug(m_shape, YmMavoStrandSelectNode::ia_furNodeConnection).asBool());
}

// Switching applySelection on a connected node, and nothing else, re-runs the fur node's masking at its
// next evaluation: on, only the selected strands stay enabled; off, all of them again; on again, masked.
TEST_F(StrandSelectNodeTest, TogglingApplySelectionAloneMasksAndUnmasksAtTheNextEvaluation) {
    setStrands({1, 4, 6});
    m_fur->fur(true);
    MPlug apply(m_shape, YmMavoStrandSelectNode::ia_applySelection);
    auto masked = [&] {
        std::vector<int> out;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            if (!groom().strands()[s]->isMaskEnabled()) out.push_back(int(s));
        return out;
    };
    std::vector<int> others;
    for (std::size_t s = 0; s < groom().numStrands(); ++s)
        if (s != 1 && s != 4 && s != 6) others.push_back(int(s));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(apply.setValue(true));
        m_fur->fur(true);
        EXPECT_EQ(masked(), others);
        ASSERT_TRUE(apply.setValue(false));
        m_fur->fur(true);
        EXPECT_TRUE(masked().empty());
    }
}

}  // namespace
}  // namespace tooltest
