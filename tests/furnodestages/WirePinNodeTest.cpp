// The wire-pin tool's pin node on a fur node's groom, through the host.
#include "StagesTestSupport.h"

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoWireBinding.h"
#include "YmMavoWirePinNode.h"

#include <mavotest/AttributeTable.h>
#include <mayasim/Session.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <cstring>
#include <string>

namespace stagestest {
namespace {

namespace wb = YMavoWireBinding;

class WirePinNodeTest : public StagesTest {
protected:
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoWirePinNode::typeName, YmMavoWirePinNode::id,
                                          YmMavoWirePinNode::creator, YmMavoWirePinNode::initialize,
                                          MPxNode::kLocatorNode));
        giveGroom(5, kVertices);
        fur = furNode->fur(false);
        // Strands of different lengths on a row of roots, each bent its own way.
        for (std::size_t k = 0; k < fur->numStrands(); ++k) {
            Yvec3<float>* v = fur->strand(k)->vertices();
            for (std::size_t i = 0; i < kVertices; ++i)
                v[i] = Yvec3<float>(float(k) + 0.02f * float(i * k), 0.25f * float(i) * (1.0f + 0.2f * float(k)),
                                    0.03f * float(i * i));
        }
        MStatus status;
        pin = mayasim::createNode(YmMavoWirePinNode::typeName, "wirePinShape", &status);
        ASSERT_TRUE(status);
        pinNode = dynamic_cast<YmMavoWirePinNode*>(MFnDependencyNode(pin).userNode());
        ASSERT_NE(pinNode, nullptr);
    }
    // A degree-3 wire through strand k's world vertices, connected as the tool connects it.
    MObject addWire(std::size_t k, std::size_t drop = 0) {
        MPointArray points;
        const Yhmat3<double>& m = fur->surfaceMatrix();
        for (std::size_t i = 0; i + drop < kVertices; ++i) {
            const Yvec3<float>& p = fur->strand(k)->vertices()[i];
            const Yhvec3<double> w = Yhvec3<double>(p.x, p.y, p.z, 1.0) * m;
            points.append(MPoint(w.x / w.w, w.y / w.w, w.z / w.w));
        }
        const int degree = 3, spans = int(points.length()) - degree;
        MDoubleArray knots;
        for (int i = 0; i < degree; ++i) knots.append(0.0);
        for (int i = 1; i < spans; ++i) knots.append(double(i));
        for (int i = 0; i < degree; ++i) knots.append(double(spans));
        MFnNurbsCurve fn;
        MStatus status;
        const MObject transform =
            fn.create(points, knots, degree, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        const MObject shape = MFnDagNode(transform).child(0);
        const unsigned index = wireCount++;
        connect(plugOf(shape, "worldSpace").elementByLogicalIndex(0), plugOf(pin, "wireCurve").elementByLogicalIndex(index));
        return shape;
    }
    void linkToFur() { connect(plugOf(pin, "furChanged"), plug("furChanged").elementByLogicalIndex(0)); }
    MStatus pull() {
        MStatus status;
        plugOf(pin, "furChanged").asBool(&status);
        return status;
    }
    void touch() {
        MPlug toggle = plugOf(pin, "selectedStrandsChanged");
        ASSERT_TRUE(toggle.setValue(!toggle.asBool()));
    }
    std::vector<YMavoStrand*> strands(std::initializer_list<std::size_t> ks) {
        std::vector<YMavoStrand*> out;
        for (std::size_t k : ks) out.push_back(fur->strand(k));
        return out;
    }
    std::vector<Yvec3<float>> positions(std::size_t k) const {
        const Yvec3<float>* v = fur->strand(k)->vertices();
        return std::vector<Yvec3<float>>(v, v + kVertices);
    }
    static bool same(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
    }
    std::vector<int> colourBytes(std::size_t k) const {
        std::vector<int> out;
        for (std::size_t i = 0; i < kVertices; ++i) {
            const auto& c = fur->strand(k)->colours()[i];
            out.insert(out.end(), {c.r, c.g, c.b});
        }
        return out;
    }
    std::vector<int> displayGradient() const {
        std::vector<int> out;
        for (std::size_t i = 0; i < kVertices; ++i) {
            const YMavoColour3<float> c =
                wb::gradient(fur->displayRootColour(), fur->displayTipColour(), wb::vertexFraction(i, kVertices));
            out.insert(out.end(), {wb::colourByte(c.r), wb::colourByte(c.g), wb::colourByte(c.b)});
        }
        return out;
    }

    static constexpr std::size_t kVertices = 7;
    YMavoFur* fur = nullptr;
    MObject pin;
    YmMavoWirePinNode* pinNode = nullptr;
    unsigned wireCount = 0;
};

TEST_F(WirePinNodeTest, AttributesFollowTheReferenceTable) {
    EXPECT_EQ(YmMavoWirePinNode::id, MTypeId(0x11570D));
    const std::vector<std::string> expected = {"drawingEnabled", "dummyOut", "drawTips", "densityChanged",
        "fullInfluenceColour", "noInfluenceColour", "wireCurve", "fullControlMode", "strandToVertexMap", "wireNormal",
        "freeze", "draw", "furChanged", "pinRootColor", "pinTipColor", "selectedStrandsChanged", "wireBindings"};
    EXPECT_EQ(mavotest::ownAttributeNames(pin, "drawingEnabled"), expected);
    MFnDependencyNode fn(pin);
    struct Row {
        const char* name;
        const char* shortName;
        bool writable, readable;
    };
    for (const Row& r : {Row{"dummyOut", "duo", false, true}, Row{"drawTips", "dti", true, false},
                         Row{"wireCurve", "wc", true, true}, Row{"strandToVertexMap", "stv", true, true},
                         Row{"furChanged", "fc", false, true}, Row{"pinRootColor", "pinRootColor", true, false}}) {
        const MFnAttribute a(fn.attribute(r.name));
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName) << r.name;
        EXPECT_EQ(a.isWritable(), r.writable) << r.name;
        EXPECT_EQ(a.isReadable(), r.readable) << r.name;
    }
    EXPECT_TRUE(MFnAttribute(fn.attribute("wireBindings")).isHidden());
    EXPECT_TRUE(MFnAttribute(fn.attribute("wireBindings")).isStorable());
}

// Pinned outright to a wire made from the first strand, every strand takes that strand's shape, unturned
// while the wire normal is zero, hung from its own root and scaled to its own length, tinted with the pin
// gradient; with `draw` off the tint goes; `freeze` off puts vertices 1 … n − 1 back.
TEST_F(WirePinNodeTest, StrandsPinnedOutrightTakeTheWiresShape) {
    linkToFur();
    ASSERT_EQ(pinNode->fur(), fur);
    addWire(0);
    std::vector<std::vector<Yvec3<float>>> rest;
    std::vector<float> lengths;
    for (std::size_t k = 0; k < 3; ++k) {
        rest.push_back(positions(k));
        lengths.push_back(fur->strand(k)->length());
    }
    const std::vector<Yvec3<float>> shape = positions(0);
    pinNode->addStrands(strands({0, 1, 2}), false);
    ASSERT_TRUE(pull());
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const std::vector<Yvec3<float>> now = positions(k);
        EXPECT_EQ(std::memcmp(&now[0], &rest[k][0], sizeof now[0]), 0) << "roots never move";
        EXPECT_NEAR(fur->strand(k)->length(), lengths[k], 1e-5f * lengths[k]);
        const float scale = lengths[k] / lengths[0];
        for (std::size_t i = 1; i < kVertices; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(now[i][c] - now[0][c], (shape[i][c] - shape[0][c]) * scale, 2e-5f) << i;
        EXPECT_EQ(colourBytes(k)[0], int(wb::colourByte(0.3f)));
        EXPECT_EQ(colourBytes(k)[3 * kVertices - 1], 255);
    }
    EXPECT_EQ(pinNode->strandIndices(), (std::vector<unsigned long>{0, 1, 2}));

    ASSERT_TRUE(plugOf(pin, "draw").setValue(false));
    ASSERT_TRUE(pull());
    EXPECT_EQ(colourBytes(1), displayGradient());

    const std::vector<Yvec3<float>> shaped = positions(2);
    fur->strand(2)->vertices()[0].z += 0.5f;
    ASSERT_TRUE(plugOf(pin, "freeze").setValue(false));
    ASSERT_TRUE(pull());
    const std::vector<Yvec3<float>> now = positions(2);
    EXPECT_EQ(now[0].z, shaped[0].z + 0.5f) << "freeze off leaves the root";
    for (std::size_t i = 1; i < kVertices; ++i) EXPECT_EQ(std::memcmp(&now[i], &rest[2][i], sizeof now[i]), 0) << i;
}

// Brush dabs measure from a world-space centre to the roots carried into the world, where the tool's search
// measured its radius (a scaled groom weighs the radius in world units too), with weights clamped to [0, 1]
// and a hard edge at fall-off 0; a full remove releases with positions and display colours back.
TEST_F(WirePinNodeTest, BrushDabsPinAndReleaseInTheWorld) {
    Yhmat3<double> m;
    m.r_scale(Yvec3<double>(4.0, 4.0, 4.0));
    m.settranslation(Yvec3<double>(30.0, -2.0, 1.0));
    fur->surfaceMatrix() = m;
    linkToFur();
    addWire(0);
    const std::vector<int> colours3 = colourBytes(3);
    const std::vector<Yvec3<float>> rest3 = positions(3);
    // Strand 3's root, in world space; roots lie 1 apart in the groom's space, 4 in the world.
    const Yvec3<float>& r = fur->strand(3)->vertices()[0];
    const Yhvec3<double> w = Yhvec3<double>(r.x, r.y, r.z, 1.0) * m;
    MPoint centre(w.x, w.y, w.z);
    std::vector<YMavoStrand*> all = strands({0, 1, 2, 3, 4});
    pinNode->addOrRemoveStrands(YmMavoWireMode::kAdd, centre, 0.5f, 0.0f, all);
    YmMavoWireBindings bindings;
    pinNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings.begin()->first, 3u);
    EXPECT_EQ(bindings.begin()->second.influence, 1.0);

    // A band reaching the neighbours (4 world units away) halfway: weight 0.5, never negative for the strands
    // beyond. Measured in the groom's units, the band would cover every strand listed at full weight.
    pinNode->addOrRemoveStrands(YmMavoWireMode::kAdd, centre, 0.5f, 7.0f, all);
    pinNode->getStrandInfluenceData(bindings);
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_NEAR(bindings[2].influence, 0.5, 1e-6);
    EXPECT_NEAR(bindings[4].influence, 0.5, 1e-6);

    pinNode->addOrRemoveStrands(YmMavoWireMode::kRemove, centre, 0.5f, 0.0f, all);
    pinNode->getStrandInfluenceData(bindings);
    EXPECT_EQ(bindings.count(3), 0u);
    EXPECT_TRUE(same(positions(3), rest3));
    EXPECT_EQ(colourBytes(3), displayGradient());
    (void)colours3;
}

// A wire of another control-point count says so and changes no strand; three wires for two listed strands
// in full-control mode is an error (the strand list is never shortened: three entries here, two wires); restoring an empty state empties the pin and moves nothing.
TEST_F(WirePinNodeTest, MismatchesAreReportedAndChangeNothing) {
    linkToFur();
    addWire(0, 2);
    const std::vector<Yvec3<float>> before = positions(1), rest3 = positions(3);
    expectError("Number of CVs in strand does not equalt CVs in input curve");
    pinNode->addStrands(strands({1}), false);
    EXPECT_TRUE(same(positions(1), before));

    pinNode->setStrandInfluenceData({}, true);
    YmMavoWireBindings bindings;
    pinNode->getStrandInfluenceData(bindings);
    EXPECT_TRUE(bindings.empty());
    EXPECT_TRUE(same(positions(1), before));

    addWire(1);
    pinNode->addStrands(strands({2, 3}), true);
    ASSERT_EQ(pinNode->strandIndices().size(), 3u);
    expectError("YmMavoWirePinNode Error: something wrong in full control mode!");
    touch();
    pull();
    EXPECT_TRUE(same(positions(1), before));
    EXPECT_TRUE(same(positions(3), rest3));
}

// A groom matrix without an inverse fails the evaluation with a message; nothing escapes compute.
TEST_F(WirePinNodeTest, AGroomMatrixWithoutInverseFailsTheEvaluation) {
    linkToFur();
    addWire(0);
    pinNode->addStrands(strands({1}), false);
    Yhmat3<double> flat;
    flat.r_scale(Yvec3<double>(0.0, 1.0, 1.0));
    fur->surfaceMatrix() = flat;
    touch();
    expectError("the groom's matrix cannot be inverted");
    EXPECT_FALSE(pull());
}

// The pin state is kept on the node: saved and opened, the node pins the same strands with the same
// influences and rest poses.
TEST_F(WirePinNodeTest, PinsComeBackWithTheScene) {
    expectError("Subd has no faces");
    expectError("could not write groom file");
    linkToFur();
    addWire(0);
    pinNode->addStrands(strands({0, 2, 4}), false);
    YmMavoWireBindings bindings;
    pinNode->getStrandInfluenceData(bindings);
    bindings[2].influence = 0.75;
    pinNode->setStrandInfluenceData(bindings, false);
    pinNode->getStrandInfluenceData(bindings);
    const MString path(m_sceneDir.file("pin.ma").c_str());
    ASSERT_TRUE(MFileIO::saveAs(path));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(path, nullptr, true));
    pin = mayasim::findNode("wirePinShape");
    ASSERT_FALSE(pin.isNull());
    pinNode = dynamic_cast<YmMavoWirePinNode*>(MFnDependencyNode(pin).userNode());
    ASSERT_NE(pinNode, nullptr);
    pull();
    YmMavoWireBindings back;
    pinNode->getStrandInfluenceData(back);
    ASSERT_EQ(back.size(), bindings.size());
    for (const auto& [k, b] : bindings) {
        EXPECT_EQ(back[k].influence, b.influence);
        EXPECT_TRUE(same(back[k].pinnedPositions, b.pinnedPositions));
    }
}

}  // namespace
}  // namespace stagestest
