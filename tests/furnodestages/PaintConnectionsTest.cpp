// Paint meshes connected to a grown groom through attributes named like its strand attributes: the
// connections the paint command sets up and takes down, and the painted values reaching the strands
// (when the paint update runs, and when the groom grows again), against the core groom library's own
// paint import on a copy of the groom, with nearest vertices found by brute force in world space.
#include "StagesTestSupport.h"

#include "YMavoCopyFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include <mayasim/Scripting.h>

#include <limits>

namespace stagestest {
namespace {

using Attributes = YMavoStrandAttributes;

double distance2(const Yvec3<double>& a, const Yvec3<float>& b) {
    const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

// Index of the nearest point, by plain search.
template <class Points, class Point>
std::size_t nearestOf(const Points& points, const Point& p) {
    std::size_t best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = distance2(points[i], p);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

std::vector<std::uint8_t> bytesOf(const Attributes::Attribute<YFraction1>& attribute, std::size_t n) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(attribute.value(k).value);
    return out;
}

std::vector<bool> rootsEnabled(const YMavoFur& fur) {
    std::vector<bool> out;
    for (std::size_t k = 0; k < fur.numStrands(); ++k) out.push_back(fur.strand(k)->isRootEnabled());
    return out;
}

class PaintConnectionsTest : public StagesTest {
protected:
    static constexpr unsigned kPaintCells = 8;
    static constexpr unsigned kPaintVertices = (kPaintCells + 1) * (kPaintCells + 1);
    void SetUp() override {
        StagesTest::SetUp();
        growthMesh = makeGridMesh(4, 4.0, 0.0, 0.0);
        connect(plugOf(growthMesh, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
        ASSERT_TRUE(plug("masterDensity").setValue(3.0));
        evaluate();
        ASSERT_GT(fur().numStrands(), 20u) << "the groom grew on its mesh";
        // The paint mesh lies a little above the growth mesh and is placed by its transform.
        paintMesh = makeGridMesh(kPaintCells, 4.0, 0.05, 0.75);
    }
    YMavoFur& fur() { return *furNode->fur(false); }

    // The paint-mesh vertex nearest each strand root, both in world space (the groom phase's space).
    std::vector<std::size_t> strandToVertex() {
        const auto points = worldPointsOf(paintMesh);
        std::vector<std::size_t> out;
        for (std::size_t k = 0; k < fur().numStrands(); ++k)
            out.push_back(nearestOf(points, fur().strand(k)->vertices()[0]));
        return out;
    }
    // The strand whose root is nearest each of the points.
    std::vector<unsigned> nearestStrands(const std::vector<Yvec3<double>>& points) {
        std::vector<Yvec3<double>> roots;
        for (std::size_t k = 0; k < fur().numStrands(); ++k) {
            const Yvec3<float>& r = fur().strand(k)->vertices()[0];
            roots.emplace_back(r.x, r.y, r.z);
        }
        std::vector<unsigned> out;
        for (const auto& p : points)
            out.push_back(unsigned(nearestOf(roots, Yvec3<float>(float(p.x), float(p.y), float(p.z)))));
        return out;
    }
    void paint(const char* attribute, const MDoubleArray& values) {
        MFnDoubleArrayData data;
        ASSERT_TRUE(plugOf(paintMesh, attribute).setValue(data.create(values)));
    }
    // Connects density and width and paints both.
    void paintDensityAndWidth(const MDoubleArray& density, const MDoubleArray& width) {
        setUp({"DensityScale", "WidthScale"});
        paint("DensityScale", density);
        paint("WidthScale", width);
    }
    // What the core library makes of the painted values: the node's strands copied, the values of each
    // strand's nearest vertex imported, and (for painted density) the root flags derived again.
    std::unique_ptr<YMavoFur> expected(const MDoubleArray* density, const MDoubleArray* width) {
        auto out = std::make_unique<YMavoFur>(nullptr, fur().numVerticesPerStrand());
        YMavoCopyFur::Copy(*out, fur());
        const std::vector<std::size_t> nearest = strandToVertex();
        const auto import = [&](Attributes::Attribute<YFraction1>* attribute, const MDoubleArray& values) {
            std::vector<double> perStrand;
            for (std::size_t v : nearest) perStrand.push_back(values[unsigned(v)]);
            EXPECT_TRUE(attribute->importPaintValues(perStrand.data(), nullptr));
        };
        if (density) import(out->attributes().densityScaleAttr(), *density);
        if (width) import(out->attributes().widthScaleAttr(), *width);
        if (density) out->setStrandsRootEnabledFlagsByDensityScale();
        return out;
    }
    void expectSameValues(const YMavoFur& reference) {
        const std::size_t n = fur().numStrands();
        ASSERT_EQ(reference.numStrands(), n);
        EXPECT_EQ(bytesOf(*fur().attributes().densityScaleAttr(), n),
                  bytesOf(*reference.attributes().densityScaleAttr(), n));
        EXPECT_EQ(bytesOf(*fur().attributes().widthScaleAttr(), n),
                  bytesOf(*reference.attributes().widthScaleAttr(), n));
        EXPECT_EQ(rootsEnabled(fur()), rootsEnabled(reference));
    }
    void setUp(const std::set<std::string>& names) {
        MDGModifier modifier;
        ASSERT_TRUE(furNode->setupPaintMeshConnections(paintMesh, modifier, names));
    }
    void clearPaintedMarks() {
        for (auto* attribute : fur().attributes().attributes())
            attribute->setFlags(attribute->flags() & ~static_cast<unsigned>(Attributes::PaintDirty));
    }
    bool pullPaint() { return plug("paint").asBool(); }

    MObject growthMesh, paintMesh;
};

MDoubleArray pattern(unsigned n, unsigned period, double low, double step) {
    MDoubleArray out;
    for (unsigned v = 0; v < n; ++v) out.append(low + step * double(v % period));
    return out;
}

TEST_F(PaintConnectionsTest, SetupGivesBothSidesConnectedAttributesFilledFromTheNearestStrands) {
    const std::size_t n = fur().numStrands();
    for (std::size_t k = 0; k < n; ++k) fur().attributes().widthScaleAttr()->value(k) = YFraction1(std::uint8_t(k % 251));
    setUp({"WidthScale", "Wetness"});

    // Both maps as a plain search in world space finds them.
    const auto points = worldPointsOf(paintMesh);
    std::vector<unsigned> expectedStrandToVertex;
    for (std::size_t k = 0; k < n; ++k)
        expectedStrandToVertex.push_back(unsigned(nearestOf(points, fur().strand(k)->vertices()[0])));
    const std::vector<unsigned> expectedVertexToStrand = nearestStrands(points);
    EXPECT_EQ(furNode->paintStrandVertices(), expectedStrandToVertex);
    EXPECT_EQ(furNode->paintVertexStrands(), expectedVertexToStrand);

    // The mesh's values are the strands' values, vertex by vertex, and each flows into the node.
    for (const char* name : {"WidthScale", "Wetness"}) {
        SCOPED_TRACE(name);
        MPlugArray sources;
        plug(name).connectedTo(sources, true, false);
        ASSERT_EQ(sources.length(), 1u);
        EXPECT_TRUE(sources[0] == plugOf(paintMesh, name));
    }
    MObject data;
    ASSERT_TRUE(plugOf(paintMesh, "WidthScale").getValue(data));
    const MDoubleArray widths = MFnDoubleArrayData(data).array();
    ASSERT_EQ(widths.length(), points.size());
    for (unsigned v = 0; v < widths.length(); ++v)
        EXPECT_EQ(widths[v], fur().attributes().widthScaleAttr()->value(expectedVertexToStrand[v]).asFloat()) << v;
    EXPECT_FALSE(MFnDependencyNode(paintMesh).hasAttribute("DensityScale")) << "only the names asked for";

    // Taking the connections down removes the attributes on both sides and names the mesh.
    MDGModifier modifier;
    MSelectionList meshes;
    ASSERT_TRUE(furNode->deletePaintMeshConnections(modifier, &meshes));
    EXPECT_TRUE(meshes.hasItem(paintMesh));
    EXPECT_EQ(meshes.length(), 1u);
    for (const char* name : {"WidthScale", "Wetness"}) {
        EXPECT_FALSE(MFnDependencyNode(paintMesh).hasAttribute(name)) << name;
        EXPECT_FALSE(MFnDependencyNode(node).hasAttribute(name)) << name;
    }
    EXPECT_TRUE(furNode->paintStrandVertices().empty());
    EXPECT_TRUE(furNode->paintVertexStrands().empty());
}

TEST_F(PaintConnectionsTest, SkinMeshIsTheGrowthMeshAndNeedsOne) {
    MDGModifier modifier;
    ASSERT_TRUE(furNode->setupSkinMeshConnections(modifier, {"Wetness"}));
    EXPECT_EQ(furNode->skinVertexStrands(), nearestStrands(worldPointsOf(growthMesh)));
    MPlugArray sources;
    plug("Wetness").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_TRUE(sources[0] == plugOf(growthMesh, "Wetness"));

    ASSERT_TRUE(furNode->deleteSkinMeshConnections(modifier));
    EXPECT_FALSE(MFnDependencyNode(growthMesh).hasAttribute("Wetness"));
    EXPECT_FALSE(MFnDependencyNode(node).hasAttribute("Wetness"));
    EXPECT_TRUE(furNode->skinVertexStrands().empty());

    // A node without a growth mesh has no skin mesh: nothing is made.
    MObject second = mayasim::createNode(YmMavoFurNode::typeName, "furShape2");
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(second, fur()));
    EXPECT_FALSE(YmMavoFurNode::furNode(second)->setupSkinMeshConnections(modifier, {"Wetness"}));
    EXPECT_FALSE(MFnDependencyNode(second).hasAttribute("Wetness"));
}

TEST_F(PaintConnectionsTest, PaintedValuesReachTheStrandsAsTheCoreImportsThem) {
    const MDoubleArray density = pattern(kPaintVertices, 5, 0.0, 0.25), width = pattern(kPaintVertices, 7, 0.2, 0.1);
    paintDensityAndWidth(density, width);
    const auto reference = expected(&density, &width);
    pullPaint();
    expectSameValues(*reference);
    const auto enabled = rootsEnabled(fur());
    EXPECT_NE(std::count(enabled.begin(), enabled.end(), false), 0) << "painted density switched strands off";

    // Width alone leaves the root flags as they are, even a flag set by hand.
    fur().strand(0)->isRootEnabled(!fur().strand(0)->isRootEnabled());
    const MDoubleArray width2 = pattern(kPaintVertices, 3, 0.9, -0.3);
    paint("WidthScale", width2);
    const auto widthOnly = expected(nullptr, &width2);
    pullPaint();
    expectSameValues(*widthOnly);

    // Density painted again derives every root flag anew.
    const MDoubleArray density2 = pattern(kPaintVertices, 4, 1.0, -0.3);
    paint("DensityScale", density2);
    const auto densityAgain = expected(&density2, nullptr);
    pullPaint();
    expectSameValues(*densityAgain);
}

TEST_F(PaintConnectionsTest, FirstPaintUpdateTakesEveryConnectionLaterOnlyPaintedOnes) {
    // The grown node has had its first paint update with its growth; a node handed a groom (as a scene's
    // node is by its groom file) has not.
    MObject second = mayasim::createNode(YmMavoFurNode::typeName, "furShape2");
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(second, fur()));
    node = second;
    furNode = YmMavoFurNode::furNode(second);
    ASSERT_NE(furNode, nullptr);
    setUp({"WidthScale"});
        const MDoubleArray width = pattern(kPaintVertices, 6, 0.1, 0.15);
    paint("WidthScale", width);
    const auto reference = expected(nullptr, &width);
    clearPaintedMarks();
    pullPaint();
    expectSameValues(*reference);

    // Later updates leave attributes nobody painted alone.
    const std::size_t n = fur().numStrands();
    for (std::size_t k = 0; k < n; ++k) fur().attributes().widthScaleAttr()->value(k) = YFraction1(7);
    clearPaintedMarks();
    MFnDoubleArrayData data;
    ASSERT_TRUE(plug("paintedStrandWidthScales").setValue(data.create(MDoubleArray(3, 0.5))));
    pullPaint();
    EXPECT_EQ(bytesOf(*fur().attributes().widthScaleAttr(), n), std::vector<std::uint8_t>(n, 7));
}

TEST_F(PaintConnectionsTest, RegrownStrandsTakeThePaintedValues) {
    const MDoubleArray density = pattern(kPaintVertices, 3, 0.4, 0.3), width = pattern(kPaintVertices, 5, 0.3, 0.15);
    paintDensityAndWidth(density, width);
    pullPaint();

    // A new seed grows other strands, with nothing painted since; they take the painted values all the same.
    const Yvec3<float> firstRoot = fur().strand(0)->vertices()[0];
    ASSERT_TRUE(plug("seed").setValue(plug("seed").asInt() + 1));
    evaluate();
    const Yvec3<float> newRoot = fur().strand(0)->vertices()[0];
    ASSERT_FALSE(firstRoot.x == newRoot.x && firstRoot.z == newRoot.z) << "the strands were grown anew";
    expectSameValues(*expected(&density, &width));
}

}  // namespace
}  // namespace stagestest
