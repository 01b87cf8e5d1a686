// ymMavoStrandAttr run from MEL: parsing (one operation per call, multi-use -flood in order, modifiers
// alone), the property operations with their results and messages, the refusals that protect the groom,
// the transfer between two fur nodes, and masks from a property reaching the fur node ranked.
#include <gtest/gtest.h>

#include <maya/MDoubleArray.h>

#include "CommandTestSupport.h"
#include "YMavoStrandAttributes.h"

namespace {

class StrandAttrCommandTest : public commandtest::CommandTest {
protected:
    std::string hostErrors() {
        std::string out;
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) out += e + "\n";
        return out;
    }
    std::string hostWarnings() {
        std::string out;
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Warning)) out += e + "\n";
        return out;
    }
    std::string select() { return "select -r " + transformName() + "; "; }
    YMavoStrandAttributes& table() { return groom().attributes(); }
};

TEST_F(StrandAttrCommandTest, OneOperationPerCallAndHelp) {
    const std::string head = "ymMavoStrandAttr\n\n    Add or remove attributes on the strands.\n\n"
                             "    Use with selected Fur node(s).\n\nFlags -\n\n    -help/-h\n";
    struct Row {
        const char* flags;
        bool ok;
        bool help;
        bool conflict;
    };
    const Row rows[] = {
        {"", true, false, false},
        {"-type float -dimension 3", true, false, false},
        {"-widthPerVertex", true, false, false},
        {"-help -addProp A -type float", true, true, false},
        {"-addProp A -remProp A -type float", false, true, true},
        {"-computeLength -flood A 1", false, true, true},
        {"-computeLength -isolateFlyAways 0.1", false, true, true},
        {"-findFlyAways 2 -isolateFlyAways 0.1", false, true, true},
        {"-noSuchFlag", false, true, false},
    };
    const std::size_t before = table().size();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        mayasim::clearMessages();
        EXPECT_EQ(bool(mel(select() + "ymMavoStrandAttr " + row.flags)), row.ok);
        const std::vector<std::string> shown = hostInfos();
        ASSERT_EQ(shown.size(), row.help ? 1u : 0u);
        if (row.help) {
            EXPECT_EQ(shown[0].substr(0, head.size()), head);
        }
        EXPECT_EQ(hostErrors().find("Only one operation can be executed at a time.") != std::string::npos,
                  row.conflict);
    }
    EXPECT_EQ(table().size(), before);
}

TEST_F(StrandAttrCommandTest, PropertiesAreAddedReadWrittenClonedAndFlooded) {
    const std::size_t N = groom().numStrands();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp A -type float -dimension 3"));
    EXPECT_NE(hostInfos().back().find("Created attribute 'A'."), std::string::npos);
    MCommandResult r;
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -getPropValues A", r));
    MDoubleArray values;
    ASSERT_TRUE(r.getResult(values));
    EXPECT_EQ(values.length(), 3 * N);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -getPropFlags A", r));
    int flags = 0;
    ASSERT_TRUE(r.getResult(flags));
    EXPECT_EQ(flags, 21);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -setPropFlags A 0"));
    EXPECT_EQ(table().findAttribute("A")->flags(), 0u);
    // The same name again: a warning; a type that is not one of the four: an error before any change.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp A -type int"));
    EXPECT_NE(hostWarnings().find("Ignoring attribute 'A'."), std::string::npos);
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -addProp B -type Float"));
    EXPECT_NE(hostErrors().find("Unknown type: \"Float\"."), std::string::npos);
    EXPECT_EQ(table().findAttribute("B"), nullptr);
    // A dimension of 0 or past the bound is refused.
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -addProp B -type float -dimension 0"));
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -addProp B -type float -dimension -1"));
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -addProp B -type float -dimension 100000"));
    EXPECT_EQ(table().findAttribute("B"), nullptr);

    // Values from a text: one too few fails, extras are ignored, integers truncate towards zero.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp I -type int"));
    std::string numbers;
    for (std::size_t s = 0; s < N; ++s) numbers += s == 0 ? "1.9 " : s == 1 ? "-1.9 " : std::to_string(s) + " ";
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -setPropValues I \"1 2\""));
    EXPECT_NE(hostErrors().find("Could not import values from string."), std::string::npos);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -setPropValues I \"" + numbers + " 99 98\""));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -getPropValues I", r));
    MIntArray intValues;
    ASSERT_TRUE(r.getResult(intValues));
    ASSERT_EQ(intValues.length(), N);
    EXPECT_EQ(intValues[0], 1);
    EXPECT_EQ(intValues[1], -1);
    EXPECT_EQ(intValues[5], 5);

    // Clone onto a new name, then refusals.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -cloneProperty I J"));
    EXPECT_NE(hostInfos().back().find("Creating new attribute: J"), std::string::npos);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -getPropValues J", r));
    MIntArray cloned;
    ASSERT_TRUE(r.getResult(cloned));
    EXPECT_EQ(ints(cloned), ints(intValues));
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -cloneProperty I A"));
    EXPECT_NE(hostErrors().find("Attribute dimension mismatch."), std::string::npos);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp F -type float"));
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -cloneProperty F I"));
    EXPECT_NE(hostErrors().find("Attribute type mismatch."), std::string::npos);
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -getPropValues Nope"));
    EXPECT_NE(hostErrors().find("Could not find attribute: Nope"), std::string::npos);

    // Two floods in one call, in order; the disabled strand keeps its value; a name missing warns.
    groom().strand(3)->isRootEnabled(false);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -flood F 0.5 -flood A \"1 2 3\" -flood Missing 1"));
    const auto* f = table().findAttributeAs<float>("F");
    for (std::size_t s = 0; s < N; ++s) EXPECT_EQ(f->value(s), s == 3 ? 0.0f : 0.5f) << s;
    const auto* a = table().findAttributeAs<float>("A");
    for (std::size_t s = 0; s < N; ++s)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(a->value(s, c), s == 3 ? 0.0f : 1.0f) << s << " " << c;
    EXPECT_NE(hostWarnings().find("Fur node '" + shapeName() + "' has no attribute named 'Missing'."),
              std::string::npos);

    // Two fur nodes for a single-node operation; none at all.
    const MObject other = secondFurNode();
    const std::string two = "select -r " + transformName() + " " +
                            std::string(MFnDagNode(MFnDagNode(other).parent(0)).name().asChar()) + "; ";
    EXPECT_FALSE(mel(two + "ymMavoStrandAttr -getPropFlags A"));
    EXPECT_NE(hostErrors().find("More than 1 fur node have been selected."), std::string::npos);
    EXPECT_FALSE(mel("select -cl; ymMavoStrandAttr -getPropFlags A"));
    EXPECT_NE(hostErrors().find("No fur node has been selected."), std::string::npos);
}

TEST_F(StrandAttrCommandTest, BuiltInPropertiesStayAndOthersGo) {
    for (const char* name : {"Flags", "DensityScale", "RootSubdMatrix", "RootSubdF1Index"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -remProp " + name));
        ASSERT_NE(table().findAttribute(name), nullptr);
    }
    // The groom still works on them: growth re-reads every built-in.
    ASSERT_TRUE(plug("masterDensity").setValue(60.0));
    pull();
    EXPECT_GT(groom().numStrands(), 30u);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp Q -type double"));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -remProp Q"));
    EXPECT_EQ(table().findAttribute("Q"), nullptr);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -remProp NoSuchName"));
}

TEST_F(StrandAttrCommandTest, TransferNeedsTwoFurNodesAndFillsTheOneWithout) {
    EXPECT_FALSE(mel(select() + "ymMavoStrandAttr -transferProperties A"));
    EXPECT_NE(hostErrors().find("Need at least 2 fur nodes."), std::string::npos);
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp A -type float"));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -flood A 2.5"));
    const MObject other = secondFurNode();
    const std::string two = "select -r " + transformName() + " " +
                            std::string(MFnDagNode(MFnDagNode(other).parent(0)).name().asChar()) + "; ";
    ASSERT_TRUE(mel(two + "ymMavoStrandAttr -transferProperties \"A, A\""));
    YMavoFur& second = *userNode(other)->fur(false);
    const auto* a = second.attributes().findAttributeAs<float>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->flags(), table().findAttribute("A")->flags());
    for (const YMavoStrand* s : second.strands())
        if (s->isEnabled()) {
            EXPECT_EQ(a->value(s->index()), 2.5f) << s->index();
        }
    std::string many;
    for (int i = 0; i < 64; ++i) many += "P" + std::to_string(i) + " ";
    EXPECT_FALSE(mel(two + "ymMavoStrandAttr -transferProperties \"" + many + "\""));
}

TEST_F(StrandAttrCommandTest, LengthsAndMasksFromAPropertyReachTheRankedFurNode) {
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -computeLength"));
    const auto* length = table().findAttributeAs<float>("Length");
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->flags(), 49u);
    for (const YMavoStrand* s : groom().strands()) EXPECT_EQ(length->value(s->index()), s->length());
    // Give each strand its own value and rank the lowest quarter.
    auto* v = const_cast<YMavoStrandAttributes::Attribute<float>*>(length);
    const std::size_t N = groom().numStrands();
    for (std::size_t s = 0; s < N; ++s) v->value(s) = float((s * 7) % N);
    // The fur node is named as an object while the selection holds nothing: the mask still reaches it.
    ASSERT_TRUE(mel("select -cl; ymMavoStrandAttr -maskFromAttrLow Length 0.25 " + shapeName()));
    std::vector<int> expected;
    std::vector<std::pair<float, int>> pairs;
    for (std::size_t s = 0; s < N; ++s) pairs.emplace_back(v->value(s), int(s));
    std::sort(pairs.begin(), pairs.end());
    std::set<int> lowest;
    for (std::size_t i = 0; i < std::size_t(double(N) * 0.25); ++i) lowest.insert(pairs[i].second);
    EXPECT_EQ(ints(maskStrands()), std::vector<int>(lowest.begin(), lowest.end()));
    EXPECT_TRUE(plug("useMaskStrands").asBool());
    // A negative ratio masks nothing in (an empty mask in use), never a wrapped huge count.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -maskFromAttrHigh Length -0.5"));
    EXPECT_EQ(maskStrands().length(), 0u);
    // A property that is not a float leaves the mask as it was.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addProp K -type int"));
    ASSERT_TRUE(mel(select() + "ymMavoStrands -mil \"1 2\""));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -maskFromAttrLow K 0.5"));
    EXPECT_EQ(ints(maskStrands()), (std::vector<int>{1, 2}));
}

}  // namespace

namespace {

TEST_F(StrandAttrCommandTest, DerivedPropertiesFromMel) {
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -findFlyAways 0.5"));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -computeSaliencies 0.5"));
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -computeLocalDensities 0.3"));
    for (const char* name : {"FlyAwayness", "Saliency", "LocalDensity", "LocalDensityGradient"})
        EXPECT_NE(table().findAttribute(name), nullptr) << name;
    const auto* f = table().findAttributeAs<float>("FlyAwayness");
    bool positive = false;
    for (const YMavoStrand* s : groom().strands()) positive = positive || f->value(s->index()) > 0.0f;
    EXPECT_TRUE(positive);
    // The fly-aways isolated: a tenth of the enabled strands, the lowest values.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -isolateFlyAways 0.1"));
    EXPECT_EQ(maskStrands().length(), groom().numStrands() / 10);
}

}  // namespace
