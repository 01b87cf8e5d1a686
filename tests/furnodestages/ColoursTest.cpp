// Which colouring the fur node gives its strands: the gradient, the built-in strand states and the index
// with its filter, through the colour stage and the updateStrandColours output.
#include "StagesTestSupport.h"

#include "YMavoFurColour.h"
#include "YMavoStrand.h"

#include <mayasim/Scripting.h>

#include <set>
#include <tuple>

namespace stagestest {
namespace {

using Rgb = std::tuple<int, int, int>;

class ColoursTest : public StagesTest {
protected:
    static constexpr std::size_t kStrands = 10, kVertices = 12;  // the node keeps cvsPerStrand vertices
    void SetUp() override {
        StagesTest::SetUp();
        giveGroom(kStrands, kVertices);
        // Any display property but 0 makes the colour stage recolour.
        ASSERT_TRUE(plug("displayProperty").setValue(static_cast<short>(8)));
    }
    Rgb colour(std::size_t strand, std::size_t vertex) const {
        const auto& c = furNode->fur(false)->vertexBuffer().colours[strand * kVertices + vertex];
        return Rgb(c.r, c.g, c.b);
    }
    std::vector<Rgb> allColours() const {
        std::vector<Rgb> out;
        for (const auto& c : furNode->fur(false)->vertexBuffer().colours) out.emplace_back(c.r, c.g, c.b);
        return out;
    }
    std::vector<Rgb> rootColours() const {
        std::vector<Rgb> out;
        for (std::size_t k = 0; k < kStrands; ++k) out.push_back(colour(k, 0));
        return out;
    }
    void show(const char* property) {
        if (!hasDisplayed) {
            ASSERT_TRUE(mayasim::executeMel("addAttr -ln \"DisplayedProperty\" -dt \"string\" furShape;"));
            hasDisplayed = true;
        }
        ASSERT_TRUE(plug("DisplayedProperty").setValue(MString(property)));
    }
    void setColour(const char* name, float r, float g, float b) {
        MPlug p = plug(name);
        ASSERT_TRUE(p.child(0).setValue(r));
        ASSERT_TRUE(p.child(1).setValue(g));
        ASSERT_TRUE(p.child(2).setValue(b));
    }
    bool hasDisplayed = false;
};

std::size_t distinct(const std::vector<Rgb>& colours) { return std::set<Rgb>(colours.begin(), colours.end()).size(); }

// The colours the groom model gives a groom of the same shape: by per-strand values, or by the gradient
// when there are none.
std::vector<Rgb> expectedColours(const std::vector<int>& values, YMavoColour3<float> root = {},
                                 YMavoColour3<float> tip = {}) {
    YMavoFur reference(nullptr, 12);
    EXPECT_TRUE(reference.resetNumStrands(10));
    if (values.empty()) {
        reference.displayRootColour(root);
        reference.displayTipColour(tip);
        reference.resetStrandColours(true);
    } else {
        YMavoFurColour::ColourStrandsFromAttrValues(reference, values.data(), 1);
    }
    std::vector<Rgb> out;
    for (const auto& c : reference.vertexBuffer().colours) out.emplace_back(c.r, c.g, c.b);
    return out;
}

TEST_F(ColoursTest, GradientFollowsTheRootAndTipColours) {
    setColour("displayRootColour", 1.0f, 0.0f, 0.0f);
    setColour("displayTipColour", 0.0f, 0.0f, 1.0f);
    evaluate();
    EXPECT_EQ(allColours(), expectedColours({}, {1, 0, 0}, {0, 0, 1}));
    setColour("displayTipColour", 0.0f, 1.0f, 0.0f);
    evaluate();
    EXPECT_EQ(allColours(), expectedColours({}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_NE(expectedColours({}, {1, 0, 0}, {0, 0, 1}), expectedColours({}, {1, 0, 0}, {0, 1, 0}));
}

TEST_F(ColoursTest, IndexColoursWithAndWithoutAFilter) {
    show("StrandIndex");
    const std::vector<int> byIndex = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::vector<int> marked = {0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    struct Case {
        int filter;
        const std::vector<int>& values;
    };
    for (const Case& c : {Case{-1, byIndex}, Case{5, marked}, Case{10, byIndex}}) {
        SCOPED_TRACE(c.filter);
        ASSERT_TRUE(plug("strandFilter").setValue(c.filter));
        evaluate();
        EXPECT_EQ(allColours(), expectedColours(c.values));
    }
    EXPECT_NE(expectedColours(byIndex), expectedColours(marked));
}

TEST_F(ColoursTest, BuiltInStatesAndTheWayBackToTheGradient) {
    setColour("displayRootColour", 0.0f, 1.0f, 0.0f);
    setColour("displayTipColour", 0.0f, 0.0f, 0.0f);
    show("IsSeparated");
    evaluate();
    EXPECT_EQ(distinct(rootColours()), 1u) << "nothing separated";
    furNode->fur(false)->strand(2)->isSeparated(true);
    evaluate();
    EXPECT_EQ(allColours(), expectedColours({0, 0, 1, 0, 0, 0, 0, 0, 0, 0}));

    show("CanDeform");
    furNode->fur(false)->strand(7)->canDeform(false);
    evaluate();
    EXPECT_EQ(allColours(), expectedColours({1, 1, 1, 1, 1, 1, 1, 0, 1, 1}));

    // A name nothing colours by brings the gradient back, over the whole groom.
    show("noSuchProperty");
    evaluate();
    EXPECT_EQ(allColours(), expectedColours({}, {0, 1, 0}, {0, 0, 0}));
}

TEST_F(ColoursTest, StageRecoloursOnlyForADisplayProperty) {
    show("StrandIndex");
    ASSERT_TRUE(plug("displayProperty").setValue(static_cast<short>(0)));
    evaluate();
    EXPECT_EQ(distinct(rootColours()), 1u) << "the stage only logs";
    plug("updateStrandColours").asBool();
    EXPECT_EQ(allColours(), expectedColours({0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << "the output recolours";
}

}  // namespace
}  // namespace stagestest
