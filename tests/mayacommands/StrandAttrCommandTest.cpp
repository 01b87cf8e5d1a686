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
    EXPECT_NE(hostErrors().find("The dimension must lie between 1 and"), std::string::npos);
    EXPECT_EQ(table().findAttribute("B"), nullptr);
    // Operations that do not use the dimension ignore it, in range or not.
    for (const char* dimension : {"0", "-1", "100000"}) {
        ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -getPropValues A -dimension " + dimension, r)) << dimension;
        ASSERT_TRUE(r.getResult(values));
        EXPECT_EQ(values.length(), 3 * N);
        EXPECT_TRUE(mel(select() + "ymMavoStrandAttr -getPropFlags A -dimension " + dimension)) << dimension;
    }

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

// The intrinsic rod properties: made with their types, defaults and flags, every strand's root frame
// from its shape and the surface normal, the scalar values kept by a second run, the root angle derived
// from a strand that bends in one plane, and all eight removed again.
TEST_F(StrandAttrCommandTest, IntrinsicPropertiesCarryEachStrandsRootFrame) {
    const std::string node = "'" + std::string(MFnDagNode(m_node).partialPathName().asChar()) + "'.";
    // -updateRootCurvature alone chooses no operation.
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -updateRootCurvature"));
    EXPECT_EQ(table().findAttribute("rootFrame_t"), nullptr);

    // Grown strands stand along their normal, where N x t vanishes: lean each one its own way first,
    // with a slight bend so that the three-point tangent differs from the first segment.
    for (YMavoStrand* s : groom().strands()) {
        const Yvec3<float> normal = s->rootSubdMatrix().yAxis;
        const float a = 0.7f * float(s->index());
        Yvec3<float> lean = y_cross(normal, Yvec3<float>(std::cos(a), 0.35f, std::sin(a)));
        lean = lean / lean.length();
        const Yvec3<float> p0 = s->vertices()[0];
        for (std::size_t k = 0; k < groom().numVerticesPerStrand(); ++k) {
            const float h = 0.1f * float(k);
            s->vertices()[k] = p0 + normal * h + lean * (0.5f * h + 0.3f * h * h);
        }
    }
    mayasim::clearMessages();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addIntrProps"));
    EXPECT_EQ(hostInfos(), std::vector<std::string>{"Updated intrinsic hair properties on node " + node});
    struct Expected {
        const char* name;
        unsigned int typeId;
        float scalarDefault;
    };
    const Expected expected[] = {{"naturalCurvature", 6, 0.2f},       {"naturalTwisting", 6, 0.0f},
                                 {"bendingStiffness", 6, 0.00008f},  {"twistingStiffness", 6, 0.00004f},
                                 {"rootFrame_m1_angle", 6, -1.5707964f}, {"rootFrame_t", 10, 0.0f},
                                 {"rootFrame_m1", 10, 0.0f},         {"rootFrame_m2", 10, 0.0f}};
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto* a = table().findAttribute(e.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->typeId(), e.typeId);
        EXPECT_EQ(a->dim(), 1u);
        EXPECT_EQ(a->flags(), 0x35u) << "groom file, paintable, interpolated, displayable";
        EXPECT_EQ(a->numStrands(), groom().numStrands());
        if (e.typeId == 6) {
            const auto* f = table().findAttributeAs<float>(e.name);
            for (std::size_t i = 0; i < groom().numStrands(); ++i) ASSERT_EQ(f->value(i), e.scalarDefault);
        }
    }
    // With the default angle, m1 is the normalised N x t and m2 = t x m1, t the root tangent
    // 4 p1 - 3 p0 - p2, for every strand, enabled or not.
    const auto* t = table().findAttributeAs<Yvec3<float>>("rootFrame_t");
    const auto* m1 = table().findAttributeAs<Yvec3<float>>("rootFrame_m1");
    const auto* m2 = table().findAttributeAs<Yvec3<float>>("rootFrame_m2");
    for (const YMavoStrand* s : groom().strands()) {
        const Yvec3<float>* p = s->vertices();
        Yvec3<float> tangent = p[1] * 4.0f - p[0] * 3.0f - p[2];
        tangent = tangent / tangent.length();
        const Yvec3<float> N = s->rootSubdMatrix().yAxis;
        Yvec3<float> across = y_cross(N, tangent);
        across = across / across.length();
        const std::size_t i = s->index();
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(t->value(i)[c], tangent[c], 1e-6) << i;
            EXPECT_NEAR(m1->value(i)[c], across[c], 1e-6) << i;
            EXPECT_NEAR(m2->value(i)[c], y_cross(tangent, across)[c], 1e-6) << i;
        }
    }

    // A second run keeps the scalar values and the angles.
    auto* curvature = table().findAttributeAs<float>("naturalCurvature");
    curvature->value(0) = 3.5f;
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -aip"));
    EXPECT_EQ(table().findAttributeAs<float>("naturalCurvature")->value(0), 3.5f);

    // Strand 0 bent in the plane of its normal N and a direction D across it: with the root curvature,
    // m1 is perpendicular to that plane, on the side of e2 x e1, and m2 lies in it. Strand 1 is made
    // straight: its angle stays as it was.
    YMavoStrand* bent = groom().strand(0);
    YMavoStrand* straight = groom().strand(1);
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GE(n, 3u);
    const Yvec3<float> N = bent->rootSubdMatrix().yAxis;
    Yvec3<float> D = y_cross(N, Yvec3<float>(0.3f, 0.1f, 0.9f));
    D = D / D.length();
    const Yvec3<float> root = bent->vertices()[0];
    for (std::size_t k = 0; k < n; ++k) {
        const float h = 0.1f * float(k);
        bent->vertices()[k] = root + N * h + D * (0.8f * h * h);
        straight->vertices()[k] = straight->vertices()[0] + straight->rootSubdMatrix().yAxis * h;
    }
    auto* angle = table().findAttributeAs<float>("rootFrame_m1_angle");
    angle->value(1) = 0.25f;
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -addIntrProps -updateRootCurvature"));
    const Yvec3<float> m1Bent = table().findAttributeAs<Yvec3<float>>("rootFrame_m1")->value(0);
    const Yvec3<float> m2Bent = table().findAttributeAs<Yvec3<float>>("rootFrame_m2")->value(0);
    const Yvec3<float> planeNormal = y_cross(N, D);
    const Yvec3<float>* p = bent->vertices();
    const Yvec3<float> e1 = (p[1] - p[0]) / (p[1] - p[0]).length(), e2 = (p[2] - p[1]) / (p[2] - p[1]).length();
    EXPECT_NEAR(std::fabs(y_dot(m1Bent, planeNormal)), 1.0, 1e-4) << "m1 across the bending plane";
    EXPECT_GT(y_dot(m1Bent, y_cross(e2, e1)), 0.0f) << "on the side of the curvature vectors";
    EXPECT_NEAR(y_dot(m2Bent, planeNormal), 0.0, 1e-4) << "m2 in the plane";
    EXPECT_EQ(angle->value(1), 0.25f) << "a straight strand keeps its angle";
    const Yvec3<float> m1Straight = table().findAttributeAs<Yvec3<float>>("rootFrame_m1")->value(1);
    const Yvec3<float> ts = table().findAttributeAs<Yvec3<float>>("rootFrame_t")->value(1);
    EXPECT_NEAR(y_dot(m1Straight, ts), 0.0, 1e-5) << "its frame is turned by the kept angle about the tangent";

    mayasim::clearMessages();
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -remIntrProps"));
    for (const Expected& e : expected) EXPECT_EQ(table().findAttribute(e.name), nullptr) << e.name;
    ASSERT_TRUE(mel(select() + "ymMavoStrandAttr -rip"));
    EXPECT_EQ(hostInfos(), (std::vector<std::string>{"Deleted intrinsic hair properties on node " + node,
                                                     "Deleted intrinsic hair properties on node " + node}));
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
