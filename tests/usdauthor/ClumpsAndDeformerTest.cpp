// Clump detection into clump regions, guide curves built from them, and the binding of a skinning
// prim to the fur node, against the core's clump detection and a rigid motion of the groom.
#include <YMavoClump.h>
#include <YMavoFur.h>
#include <commands/MavoUsdCmd.h>
#include <gtest/gtest.h>
#include <mavotest/AllocationLimit.h>
#include <mavotest/Process.h>
#include <mavotest/TfWarnings.h>
#include <procedural/MavoProcedural.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <schema/clumpRegion.h>
#include <schema/skinningCurves.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "../usdeval/EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;
using MavoUsdCmd::AttachDeformerParams;
using MavoUsdCmd::ComputeClumpsParams;

namespace {

// A fur node whose strands stand on a grid over the growth quad, so that they fill space.
struct GridGroom : PoseStage {
    explicit GridGroom(std::size_t side, std::size_t t = 4, std::size_t rows = 0)
        : PoseStage(side * (rows ? rows : side), t) {
        VtArray<GfVec3f> points;
        for (std::size_t i = 0; i < side * (rows ? rows : side); ++i)
            for (std::size_t k = 0; k < t; ++k) {
                const float x = 0.1f + 0.8f * float(i % side) / float(side), y = 0.1f + 0.8f * float(i / side) / float(side);
                points.push_back(GfVec3f(x + 0.02f * float(k * k) * x, y, 0.1f * float(k)));
            }
        set("points", SdfValueTypeNames->Point3fArray, points);
        fur.CreateWidthAttr(VtValue(0.01f));
        fur.CreateTipScaleAttr(VtValue(1.0f));
        fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    }
    void region(const char* name, const VtArray<int>& ids) {
        jentra::MavoUsdClumpRegion::Apply(prim, TfToken(name)).CreateClumpIDsAttr().Set(ids);
    }
    std::string usda() const {
        std::string text;
        stage->GetRootLayer()->ExportToString(&text);
        return text;
    }
    VtArray<int> regionIds(const char* name) const {
        VtArray<int> ids;
        prim.GetAttribute(TfToken(std::string("clumps:") + name + ":clumpIDs")).Get(&ids);
        return ids;
    }
};

std::size_t distinct(const VtArray<int>& ids) {
    std::set<int> s;
    for (int i : ids)
        if (i >= 0) s.insert(i);
    return s.size();
}

TEST(MavoComputeClumpsTest, NothingAskedOrNoClumpCountAuthorsNothing) {
    GridGroom g(4);
    const std::string before = g.usda();
    ComputeClumpsParams p;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 2);
    p.detectClumps = true;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 2) << "numClumps and clumpsRatio both -1";
    p.detectClumps = false;
    p.buildClumpCurves = 1;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 2) << "no region to extract from";
    EXPECT_EQ(g.usda(), before);
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(UsdPrim(), p), 1);
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.stage->GetPrimAtPath(SdfPath("/Geo")), p), 1);
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(2), "Could not find clump region");
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(3), "Invalid clumping data");
}

TEST(MavoComputeClumpsTest, TheClumpCountComesFromTheCountOrTheRatio) {
    GridGroom g(40, 3, 50);  // 2000 strands
    struct Case {
        int numClumps;
        float ratio;
        std::size_t clumps;
    } cases[] = {{10, 0.01f, 20}, {30, 0.01f, 30}, {0, 0.00074f, 1}};
    for (const Case& c : cases) {
        ComputeClumpsParams p;
        p.detectClumps = true;
        p.numClumps = c.numClumps;
        p.clumpsRatio = c.ratio;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << c.numClumps;
        const VtArray<int> ids = g.regionIds("default");
        ASSERT_EQ(ids.size(), 2000u);
        EXPECT_EQ(distinct(ids), c.clumps) << c.numClumps << " " << c.ratio;
        EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), int(c.clumps) - 1) << "numbered from 0";
    }
}

TEST(MavoComputeClumpsTest, DetectedIdsAreTheCoreDetectionsOnTheSameGroom) {
    GridGroom g(12);
    for (int mode : {0, 1}) {
        ComputeClumpsParams p;
        p.detectClumps = true;
        p.numClumps = 7;
        p.clusteringMode = mode;
        p.radius = 0.3f;
        p.regionName = mode ? "braids" : "default";
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
        MavoProcedural direct(g.fur, 0);
        direct.updateTimeVaryingProperties();
        direct.update(UsdTimeCode::EarliestTime());
        const char* name = mode ? "braids" : "ClumpID";
        if (mode)
            YMavoClump::UpdateClumpsSpectral(*direct.fur, 7, 0.3f, 8, 0.0f, 0, true, name);
        else
            YMavoClump::UpdateClumpsKMeans(*direct.fur, 7, 20, 7, true, name, true);
        const auto* attr = YMavoClump::GetAttrClumpId(*direct.fur, name);
        ASSERT_TRUE(attr);
        const VtArray<int> expected(attr->values().begin(), attr->values().end());
        EXPECT_EQ(g.regionIds(p.regionName.c_str()), expected) << mode;
        EXPECT_GT(distinct(expected), 1u);
    }
}

// K-means runs at most 1000 iterations: a larger count, up to the largest int, is said and run as
// 1000, which give the clumps of any count from where no strand changes clump on.
TEST(MavoComputeClumpsTest, KMeansIterationsPastTheBoundAreSaidAndRunAsTheBound) {
    GridGroom g(30, 3, 40);
    MavoProcedural direct(g.fur, 0);
    direct.updateTimeVaryingProperties();
    direct.update(UsdTimeCode::EarliestTime());
    for (const int count : {20, 1000, 1001, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(count);
        ComputeClumpsParams p;
        p.detectClumps = true;
        p.numClumps = 25;
        p.numIterKMeans = count;
        mavotest::TfWarnings warnings;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
        if (count > 1000)
            EXPECT_NE(warnings.text.find("ComputeClumps - /Fur: numIterKMeans " + std::to_string(count) +
                                         " is more than the 1000 k-means iterations run; 1000 are run"),
                      std::string::npos)
                << warnings.text;
        else
            EXPECT_EQ(warnings.text, "");
        YMavoClump::UpdateClumpsKMeans(*direct.fur, 25, static_cast<unsigned long>(std::min(count, 1000)), 7,
                                       true, "ClumpID", true);
        const auto* attr = YMavoClump::GetAttrClumpId(*direct.fur, "ClumpID");
        ASSERT_TRUE(attr);
        EXPECT_EQ(g.regionIds("default"), VtArray<int>(attr->values().begin(), attr->values().end()));
        EXPECT_EQ(distinct(g.regionIds("default")), 25u);
    }
}

// The seeds are the first strands listed: on a line of strands listed from one end, all the centres
// start at that end and spread out a few strands an iteration, so k-means still moves strands after
// 1000 iterations. A count past the bound stops there, where the clumps are not yet those it would
// end on.
TEST(MavoComputeClumpsTest, KMeansThatHasNotSettledAtTheBoundStopsThere) {
    GridGroom g(2500, 3, 1);
    MavoProcedural direct(g.fur, 0);
    direct.updateTimeVaryingProperties();
    direct.update(UsdTimeCode::EarliestTime());
    const auto core = [&](unsigned long iterations) {
        YMavoClump::UpdateClumpsKMeans(*direct.fur, 80, iterations, 7, true, "ClumpID", true);
        const auto* attr = YMavoClump::GetAttrClumpId(*direct.fur, "ClumpID");
        return attr ? VtArray<int>(attr->values().begin(), attr->values().end()) : VtArray<int>();
    };
    const VtArray<int> bounded = core(1000), later = core(2000);
    ASSERT_EQ(bounded.size(), 2500u);
    ASSERT_NE(bounded, later) << "the line settles within the bound";
    ComputeClumpsParams p;
    p.detectClumps = true;
    p.numClumps = 80;
    p.numIterKMeans = std::numeric_limits<int>::max();
    mavotest::TfWarnings warnings;
    ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    EXPECT_NE(warnings.text.find("numIterKMeans 2147483647 is more than the 1000 k-means iterations run"),
              std::string::npos)
        << warnings.text;
    EXPECT_EQ(g.regionIds("default"), bounded);
}

TEST(MavoComputeClumpsTest, DetectionIsStoredUnderTheRegionNameOrReportedAsNoRegion) {
    // The empty name reads as the default region everywhere, so detection writes that region;
    // a name that cannot name a region instance stores nothing and is no success.
    const struct {
        const char* name;
        int code;
        const char* stored;
    } cases[] = {{"", 0, "default"}, {"a b", 2, nullptr}, {"braids", 0, "braids"}};
    for (const auto& c : cases) {
        GridGroom g(4);
        const std::string before = g.usda();
        ComputeClumpsParams p;
        p.detectClumps = true;
        p.numClumps = 3;
        p.regionName = c.name;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), c.code) << "'" << c.name << "'";
        if (!c.stored) {
            EXPECT_EQ(g.usda(), before) << "'" << c.name << "'";
            continue;
        }
        EXPECT_EQ(g.regionIds(c.stored).size(), 16u) << "'" << c.name << "'";
        // Guide curves from the same name find the detected region.
        p.detectClumps = false;
        p.buildClumpCurves = 1;
        EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << "'" << c.name << "'";
    }
}

TEST(MavoComputeClumpsTest, GuideCurvesFollowTheClumpsInIdOrder) {
    GridGroom g(3);  // 9 strands
    g.region("default", {0, 0, 2, 2, 5, 5, 5, 2, 0});
    const std::string before = g.usda();
    ComputeClumpsParams p;
    p.buildSurfaces = true;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    EXPECT_EQ(g.usda(), before) << "surfaces alone author nothing";

    for (int mode : {1, 2}) {
        p.buildSurfaces = false;
        p.buildClumpCurves = mode;
        p.strandLengthThreshold = 0.0f;
        p.outPrimPath = SdfPath(mode == 1 ? "deformer" : "/Guides");
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << mode;
        const UsdPrim out = g.stage->GetPrimAtPath(mode == 1 ? SdfPath("/Fur/deformer") : SdfPath("/Guides"));
        ASSERT_TRUE(out) << mode;
        const UsdGeomBasisCurves c(out);
        TfToken type;
        c.GetTypeAttr().Get(&type);
        EXPECT_EQ(type, UsdGeomTokens->linear);
        const jentra::MavoUsdSkinningCurves skin(out);
        ASSERT_TRUE(skin) << "the curves skinning API is applied";
        VtArray<int> guideIds, counts;
        skin.GetGuidePrimClumpIdsAttr().Get(&guideIds);
        EXPECT_EQ(guideIds, (VtArray<int>{0, 2, 5}));
        c.GetCurveVertexCountsAttr().Get(&counts);
        EXPECT_EQ(counts, (VtArray<int>{4, 4, 4}));
        int degree = 0;
        out.GetAttribute(TfToken("mavoSkinning:bindings:degree")).Get(&degree);
        EXPECT_EQ(degree, 2);
        TfToken region;
        out.GetAttribute(TfToken("mavoSkinning:bindings:clumpRegion")).Get(&region);
        EXPECT_EQ(region, TfToken("default"));
        VtArray<GfVec3f> points;
        c.GetPointsAttr().Get(&points);
        ASSERT_EQ(points.size(), 12u);
        if (mode == 2) {
            // The mean of clump 5's strands (4, 5, 6), vertex by vertex.
            VtArray<GfVec3f> pose;
            g.prim.GetAttribute(TfToken("mavoFur:groomPose:points")).Get(&pose);
            for (std::size_t k = 0; k < 4; ++k) {
                const GfVec3f mean = (pose[16 + k] + pose[20 + k] + pose[24 + k]) / 3.0f;
                EXPECT_LT((points[8 + k] - mean).GetLength(), 1e-5) << k;
            }
        }
    }
}

TEST(MavoComputeClumpsTest, AFurNodeWhoseEvaluationFailsGivesNoClumpsAndOneThatEvaluatesGivesTheMeans) {
    // A fur node without its widths cannot be evaluated (its export fails too): each update stops
    // there and would read the groom pose again at the next, so clumps and guides would be of
    // strands the fur node never shows. The command fails and writes nothing. With the widths the
    // same fur node evaluates, and its guide curve is the mean of its strands.
    const std::string text = R"(#usda 1.0
def JentraMavoFurGeo "Geo"
{
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    int[] faceVertexCounts = [4]
    int[] faceVertexIndices = [0, 1, 2, 3]
}
def JentraMavoFurNode "Fur"
{
    rel mavoFur:furGeo = </Geo>
    point3f[] mavoFur:groomPose:points = [(0.1, 0.5, 0), (0.1, 0.5, 0.1), (0.1, 0.5, 0.2), (0.1, 0.5, 0.3), (0.1, 0.5, 0.4), (0.3, 0.5, 0), (0.3, 0.5, 0.1), (0.3, 0.5, 0.2), (0.3, 0.5, 0.3), (0.3, 0.5, 0.4), (0.5, 0.5, 0), (0.5, 0.5, 0.1), (0.5, 0.5, 0.2), (0.5, 0.5, 0.3), (0.5, 0.5, 0.4), (0.7, 0.5, 0), (0.7, 0.5, 0.1), (0.7, 0.5, 0.2), (0.7, 0.5, 0.3), (0.7, 0.5, 0.4)]
    uchar[] mavoFur:groomPose:Flags = [19, 19, 19, 19]
    uint[] mavoFur:groomPose:RootSubdF1Index = [0, 0, 0, 0]
    float2[] mavoFur:groomPose:RootSubdF1Params = [(0.1, 0.5), (0.3, 0.5), (0.5, 0.5), (0.7, 0.5)]
    texCoord2f[] mavoFur:groomPose:RootSubdTextureUV = [(0.2, 0.3), (0.2, 0.3), (0.2, 0.3), (0.2, 0.3)]
}
def BasisCurves "Guides" (
    prepend apiSchemas = ["JentraMavoSkinningCurvesAPI"]
)
{
    int[] curveVertexCounts = [4]
    point3f[] points = [(0.5, 0.5, 0), (0.5, 0.5, 0.1), (0.5, 0.5, 0.2), (0.5, 0.5, 0.3)]
}
)";
    // The detected ids are stored as a clump region, a schema of the library's plug-in.
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    ASSERT_TRUE(stage->GetRootLayer()->ImportFromString(text));
    const UsdPrim fur = stage->GetPrimAtPath(SdfPath("/Fur"));
    ComputeClumpsParams p;
    p.detectClumps = true;
    p.numClumps = 1;
    p.numIterKMeans = 4;
    p.buildClumpCurves = 2;
    p.strandLengthThreshold = 0.0f;
    std::string before, after;
    stage->GetRootLayer()->ExportToString(&before);
    std::vector<UsdPrim> exported;
    EXPECT_EQ(MavoUsdCmd::Export(&exported, fur, MavoUsdCmd::ExportParams()), 3);
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(fur, p), 5);
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(5), "Failed to execute procedural");
    p.buildClumpCurves = 0;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(fur, p), 5) << "detection alone";
    p.buildClumpCurves = 2;
    stage->GetRootLayer()->ExportToString(&after);
    EXPECT_EQ(after, before) << "nothing is written";

    const jentra::MavoUsdFurNode node(fur);
    node.CreateWidthAttr(VtValue(0.01f));
    node.CreateTipScaleAttr(VtValue(1.0f));
    node.CreateTipScaleOffsetAttr(VtValue(0.0f));
    ASSERT_EQ(MavoUsdCmd::ComputeClumps(fur, p), 0);
    const UsdGeomBasisCurves c(stage->GetPrimAtPath(SdfPath("/Fur/deformer")));
    ASSERT_TRUE(c);
    VtArray<int> counts;
    VtArray<GfVec3f> points, pose;
    c.GetCurveVertexCountsAttr().Get(&counts);
    c.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime());
    fur.GetAttribute(TfToken("mavoFur:groomPose:points")).Get(&pose);
    ASSERT_EQ(counts, (VtArray<int>{5}));
    ASSERT_EQ(points.size(), 5u);
    ASSERT_EQ(pose.size(), 20u);
    // One clump of all four strands: their mean, vertex by vertex.
    for (std::size_t k = 0; k < 5; ++k) {
        const GfVec3f mean = (pose[k] + pose[5 + k] + pose[10 + k] + pose[15 + k]) / 4.0f;
        EXPECT_LT((points[k] - mean).GetLength(), 1e-5) << k;
    }
}

TEST(MavoComputeClumpsTest, AShortRegionIsNotClumpingDataAndLeavesTheTargetAlone) {
    GridGroom g(3);
    g.region("default", {0, 1, 2});
    const std::string before = g.usda();
    ComputeClumpsParams p;
    p.buildClumpCurves = 1;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 3);
    EXPECT_EQ(g.usda(), before);
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    p.stage = other;
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 3);
    std::string otherText;
    other->GetRootLayer()->ExportToString(&otherText);
    EXPECT_EQ(otherText.find("def"), std::string::npos) << "a direct target keeps nothing of a failed call";
}

// What the clump functions raise (here the similarity graph's allocation, refused as in a process
// out of memory) does not leave the command: it answers "Invalid clumping data" and leaves both the
// fur node's stage and a directly named target as they were.
TEST(MavoComputeClumpsTest, AnExceptionFromTheClumpFunctionsIsInvalidClumpingDataAndChangesNothing) {
    GridGroom g(32);
    const std::string before = g.usda();
    ComputeClumpsParams p;
    p.detectClumps = true;
    p.numClumps = 3;
    p.clusteringMode = 1;
    p.radius = 0.3f;
    // 1024 strands of 50 million neighbours each: every strand may pair with every other, 1024
    // graph entries a strand, some 16 MB in one allocation.
    p.numNgbs = 50000000;
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    {
        mavotest::AllocationLimit limit(std::size_t(1) << 23);
        EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 3);
        p.stage = other;
        EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 3);
    }
    EXPECT_EQ(g.usda(), before);
    std::string otherText;
    other->GetRootLayer()->ExportToString(&otherText);
    EXPECT_EQ(otherText.find("def"), std::string::npos) << otherText;
    // The same call with a neighbour count the graph can hold detects the clumps.
    p.numNgbs = 8;
    p.stage = UsdStagePtr();
    EXPECT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    EXPECT_EQ(g.regionIds("default").size(), 1024u);
}

// A neighbour count beyond the groom finds every strand: the spectral clumps are those of the count
// of all the groom's segments, up to the largest count the parameter holds.
TEST(MavoComputeClumpsTest, ANeighbourCountBeyondTheGroomClumpsAsTheCountOfAllItsSegments) {
    GridGroom g(6);  // 36 strands of 4 vertices, 108 segments
    ComputeClumpsParams p;
    p.detectClumps = true;
    p.numClumps = 4;
    p.clusteringMode = 1;
    p.radius = 0.3f;
    p.numNgbs = 108;
    ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    const VtArray<int> everySegment = g.regionIds("default");
    ASSERT_EQ(everySegment.size(), 36u);
    EXPECT_GT(distinct(everySegment), 1u);
    for (int count : {200000, 2147483647}) {
        p.numNgbs = count;
        mavotest::AllocationLimit limit(std::size_t(1) << 24);
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << count;
        EXPECT_EQ(g.regionIds("default"), everySegment) << count;
    }
}

// A clump ratio is a share of the enabled strands: a negative one asks for no clump, and one beyond every
// strand, infinity included, asks for one clump a strand, as a ratio of 1 does; the clump count then
// decides alone. One that is not a number is no share: the call is refused for it (code 6), whatever the
// count, and nothing is authored.
TEST(MavoComputeClumpsTest, ARatioThatIsNotANumberOrBeyondEveryStrandHasADefinedCount) {
    GridGroom g(4);  // 16 strands
    const float inf = std::numeric_limits<float>::infinity();
    for (int mode : {0, 1}) {
        ComputeClumpsParams p;
        p.detectClumps = true;
        p.clusteringMode = mode;
        p.radius = 0.3f;
        p.clumpsRatio = 1.0f;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << mode;
        const VtArray<int> everyStrand = g.regionIds("default");
        ASSERT_EQ(distinct(everyStrand), 16u) << mode;
        p.clumpsRatio = -1.0f;
        p.numClumps = 3;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0) << mode;
        const VtArray<int> three = g.regionIds("default");
        ASSERT_EQ(distinct(three), 3u) << mode;

        const struct {
            float ratio;
            int numClumps;
            const VtArray<int>* ids;  // null: no clump count or a refused ratio, nothing authored
        } cases[] = {
            {std::numeric_limits<float>::quiet_NaN(), -1, nullptr},
            {-inf, -1, nullptr},
            {-1e30f, 0, nullptr},
            {std::numeric_limits<float>::quiet_NaN(), 3, nullptr},
            {-inf, 3, &three},
            {inf, -1, &everyStrand},
            {1e30f, -1, &everyStrand},
            {std::numeric_limits<float>::max(), 3, &everyStrand},
            {2.5f, 3, &everyStrand},
        };
        for (const auto& c : cases) {
            GridGroom fresh(4);
            const std::string before = fresh.usda();
            p.clumpsRatio = c.ratio;
            p.numClumps = c.numClumps;
            const int code = MavoUsdCmd::ComputeClumps(fresh.prim, p);
            if (!c.ids) {
                EXPECT_EQ(code, std::isnan(c.ratio) ? 6 : 2) << mode << " " << c.ratio << " " << c.numClumps;
                EXPECT_EQ(fresh.usda(), before) << mode << " " << c.ratio;
            } else {
                ASSERT_EQ(code, 0) << mode << " " << c.ratio << " " << c.numClumps;
                EXPECT_EQ(fresh.regionIds("default"), *c.ids) << mode << " " << c.ratio << " " << c.numClumps;
            }
        }
    }
}

TEST(MavoComputeClumpsTest, GuideCurvesFollowTheGroomOverTimeWithTheFurGeometrysTransform) {
    GridGroom g(3);
    g.region("default", {0, 0, 0, 1, 1, 1, 2, 2, 2});
    UsdGeomMesh geo(g.stage->GetPrimAtPath(SdfPath("/Geo")));
    const GfMatrix4d F = evaltest::translation(5, 0, 0);
    UsdGeomXformable(geo).MakeMatrixXform().Set(F);
    ComputeClumpsParams p;
    p.buildClumpCurves = 2;
    p.strandLengthThreshold = 0.0f;
    p.timeCodes = {1, 2, 3};
    ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    const UsdGeomBasisCurves still(g.stage->GetPrimAtPath(SdfPath("/Fur/deformer")));
    ASSERT_TRUE(still);
    std::vector<double> samples;
    still.GetPointsAttr().GetTimeSamples(&samples);
    EXPECT_TRUE(samples.empty()) << "a static groom keeps one value";
    bool reset = false;
    const std::vector<UsdGeomXformOp> ops = still.GetOrderedXformOps(&reset);
    ASSERT_EQ(ops.size(), 1u);
    GfMatrix4d x;
    ASSERT_TRUE(ops[0].GetAttr().Get(&x));
    EXPECT_EQ(x, F) << "no xformable ancestor: the fur geometry's world transform";

    // The growth surface moves: the guide points get samples where they change.
    VtArray<GfVec3f> rest;
    geo.GetPointsAttr().Get(&rest);
    for (double t : {1.0, 2.0, 3.0}) {
        VtArray<GfVec3f> moved = rest;
        for (GfVec3f& q : moved) q[1] += float(t);
        geo.GetPointsAttr().Set(moved, t);
    }
    p.outPrimPath = SdfPath("/Rig/Guides");
    UsdGeomXformable rig = UsdGeomXform::Define(g.stage, SdfPath("/Rig"));
    rig.MakeMatrixXform().Set(F);
    ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
    const UsdGeomBasisCurves moving(g.stage->GetPrimAtPath(SdfPath("/Rig/Guides")));
    moving.GetPointsAttr().GetTimeSamples(&samples);
    EXPECT_EQ(samples, (std::vector<double>{1, 2, 3}));
    ASSERT_TRUE(moving.GetOrderedXformOps(&reset)[0].GetAttr().Get(&x));
    EXPECT_EQ(x, GfMatrix4d(1.0)) << "the parent already has the fur geometry's transform";
    VtArray<GfVec3f> a, b;
    moving.GetPointsAttr().Get(&a, 1.0);
    moving.GetPointsAttr().Get(&b, 3.0);
    EXPECT_NEAR(b[0][1] - a[0][1], 2.0, 1e-4);
}

struct AttachFixture : ::testing::Test {
    GridGroom g{4};
    UsdGeomBasisCurves guides;
    void SetUp() override {
        VtArray<int> ids(16);
        for (int i = 0; i < 16; ++i) ids[i] = i % 3;
        g.region("default", ids);
        ComputeClumpsParams p;
        p.buildClumpCurves = 2;
        p.strandLengthThreshold = 0.0f;
        ASSERT_EQ(MavoUsdCmd::ComputeClumps(g.prim, p), 0);
        guides = UsdGeomBasisCurves(g.stage->GetPrimAtPath(SdfPath("/Fur/deformer")));
        ASSERT_TRUE(guides);
    }
    VtArray<GfVec3f> bindPose() const {
        VtArray<GfVec3f> b;
        guides.GetPrim().GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&b);
        return b;
    }
    SdfPathVector skinningTargets() const {
        SdfPathVector t;
        g.fur.GetSkinningNodesRel().GetTargets(&t);
        return t;
    }
};

TEST_F(AttachFixture, GuideCurvesBindInTheGroomsBindSpace) {
    // Between the groom pose and the bind time the growth surface moves by T in its own space and
    // the fur geometry turns by R in the world: the bind pose undoes both.
    UsdGeomMesh geo(g.stage->GetPrimAtPath(SdfPath("/Geo")));
    VtArray<GfVec3f> rest, moved;
    geo.GetPointsAttr().Get(&rest);
    moved = rest;
    const GfVec3f T(0.25f, -0.5f, 0.75f);
    for (GfVec3f& q : moved) q += T;
    geo.GetPointsAttr().Set(rest, 1.0);
    geo.GetPointsAttr().Set(moved, 5.0);
    GfMatrix4d R(1.0);
    R.SetRotate(GfRotation(GfVec3d(0, 0, 1), 30.0));
    UsdGeomXformable(geo).MakeMatrixXform().Set(R, 5.0);
    // The guide curves at the bind time, in world space.
    const VtArray<GfVec3f> world{{1, 2, 3}, {-1, 0.5, 2}, {0, 0, 0}, {3, -2, 1}};
    guides.GetPointsAttr().Set(world, 5.0);
    guides.GetCurveVertexCountsAttr().Set(VtArray<int>{4}, 5.0);
    guides.ClearXformOpOrder();

    AttachDeformerParams p;
    p.bindPoseTime = 5.0;
    ASSERT_EQ(MavoUsdCmd::AttachDeformer(g.prim, guides.GetPrim(), p), 0);
    EXPECT_EQ(skinningTargets(), (SdfPathVector{SdfPath("/Fur/deformer")}));
    const VtArray<GfVec3f> bind = bindPose();
    ASSERT_EQ(bind.size(), world.size());
    // The rigid motion undone by numpy: the world matrix inverted there (USD's row-vector matrices, the
    // translation in the last row), then the surface's move taken off.
    static const char* const kUndo = R"(
import sys, json
import numpy as np
d = json.loads(sys.stdin.read())
R = np.array(d["R"], dtype=float).reshape(4, 4)
P = np.hstack([np.array(d["world"], dtype=float), np.ones((len(d["world"]), 1))])
Q = (P @ np.linalg.inv(R))[:, :3] - np.array(d["T"], dtype=float)
print(" ".join(repr(float(v)) for v in Q.ravel()))
)";
    std::ostringstream json;
    json.precision(17);
    json << "{\"R\": [";
    for (int i = 0; i < 16; ++i) json << (i ? ", " : "") << R[i / 4][i % 4];
    json << "], \"T\": [" << T[0] << ", " << T[1] << ", " << T[2] << "], \"world\": [";
    for (std::size_t i = 0; i < world.size(); ++i)
        json << (i ? ", " : "") << "[" << world[i][0] << ", " << world[i][1] << ", " << world[i][2] << "]";
    json << "]}";
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", kUndo}, json.str());
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::istringstream values(r.out);
    for (std::size_t i = 0; i < world.size(); ++i) {
        GfVec3f expected;
        for (int a = 0; a < 3; ++a) ASSERT_TRUE(values >> expected[a]) << r.out;
        EXPECT_LT((bind[i] - expected).GetLength(), 1e-4) << i;
    }
}

TEST_F(AttachFixture, KindsPointsReuseAndTargets) {
    const std::string before = g.usda();
    UsdPrim plain = g.stage->DefinePrim(SdfPath("/Plain"), TfToken("BasisCurves"));
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(g.prim, plain, AttachDeformerParams()), 2);
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(UsdPrim(), guides.GetPrim(), AttachDeformerParams()), 1);
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(plain, guides.GetPrim(), AttachDeformerParams()), 1);
    UsdGeomBasisCurves noPoints = UsdGeomBasisCurves::Define(g.stage, SdfPath("/NoPoints"));
    jentra::MavoUsdSkinningCurves::Apply(noPoints.GetPrim());
    const std::string withNoPoints = g.usda();
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(g.prim, noPoints.GetPrim(), AttachDeformerParams()), 2);
    EXPECT_EQ(g.usda(), withNoPoints);
    EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(1), "Invalid fur node");
    (void)before;

    // A usable bind pose is reused: only the relationship is written.
    AttachDeformerParams keep;
    keep.updateBindings = false;
    const VtArray<GfVec3f> planted(12, GfVec3f(7.0f));
    guides.GetPrim().GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Set(planted);
    ASSERT_EQ(MavoUsdCmd::AttachDeformer(g.prim, guides.GetPrim(), keep), 0);
    EXPECT_EQ(bindPose(), planted);
    // Ids that do not strictly increase ask for a new one, fitted to the groom as it evaluates; with
    // the planted pose bound, the skinning cannot be applied, so the fit is refused and nothing is
    // written.
    guides.GetPrim().GetAttribute(TfToken("mavoSkinning:bindings:guidePrimClumpIds")).Set(VtArray<int>{0, 2, 2});
    const std::string bound = g.usda();
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(g.prim, guides.GetPrim(), keep), 3);
    EXPECT_EQ(g.usda(), bound);
    // Adding instead of replacing keeps the targets there were.
    UsdGeomBasisCurves second = UsdGeomBasisCurves::Define(g.stage, SdfPath("/Second"));
    jentra::MavoUsdSkinningCurves::Apply(second.GetPrim());
    second.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}}));
    // With a bind pose of its own, so that the groom, which the planted pose keeps from
    // evaluating, need not be fitted.
    second.GetPrim()
        .CreateAttribute(TfToken("mavoSkinning:bindings:bindPosePoints"), SdfValueTypeNames->Point3fArray)
        .Set(VtArray<GfVec3f>{{0, 0, 0}});
    second.GetPrim()
        .CreateAttribute(TfToken("mavoSkinning:bindings:guidePrimClumpIds"), SdfValueTypeNames->IntArray)
        .Set(VtArray<int>{0});
    AttachDeformerParams add;
    add.detachExisting = false;
    add.updateBindings = false;
    ASSERT_EQ(MavoUsdCmd::AttachDeformer(g.prim, second.GetPrim(), add), 0);
    const SdfPathVector targets = skinningTargets();
    EXPECT_EQ(targets.size(), 2u);
    EXPECT_NE(std::find(targets.begin(), targets.end(), SdfPath("/Fur/deformer")), targets.end());
    EXPECT_NE(std::find(targets.begin(), targets.end(), SdfPath("/Second")), targets.end());
}

TEST_F(AttachFixture, AGroomWithoutEnabledStrandsCannotBeFittedAndLeavesTheTargetsAlone) {
    g.set("Flags", SdfValueTypeNames->UCharArray, VtArray<unsigned char>(16, 0x10));
    const std::string before = g.usda();
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(g.prim, guides.GetPrim(), AttachDeformerParams()), 1);
    EXPECT_EQ(g.usda(), before);
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    AttachDeformerParams p;
    p.stage = other;
    EXPECT_EQ(MavoUsdCmd::AttachDeformer(g.prim, guides.GetPrim(), p), 1);
    std::string otherText;
    other->GetRootLayer()->ExportToString(&otherText);
    EXPECT_EQ(otherText.find("over"), std::string::npos) << otherText;
}

}  // namespace
