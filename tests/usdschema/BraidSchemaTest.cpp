// Braid schemas: the token table, attribute lists and creators of the braid-curves, debris,
// deformer and wind-motion classes, fallbacks, legacy type names and the usda round trip.
#include "SchemaTestSupport.h"

#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>
#include <schema/BraidCurves.h>
#include <schema/BraidDebris.h>
#include <schema/BraidDeformer.h>
#include <schema/BraidTokens.h>
#include <schema/BraidWindMotion.h>
#include <schema/LegacyBraidCurves.h>
#include <schema/LegacyBraidDebris.h>
#include <schema/LegacyBraidDeformer.h>
#include <schema/LegacyBraidWindMotion.h>
#include <usdsim/DiagnosticCapture.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

PXR_NAMESPACE_USING_DIRECTIVE
namespace tu = jentra::trelix::usd;

namespace {

TEST(BraidTokensTest, TableHoldsTheNamesInMemberOrder) {
    const tu::TokensType &t = *tu::Tokens;
    ASSERT_EQ(t.tokenList.size(), 109u);
    EXPECT_EQ(t.tokenList.front(), TfToken("BraidCurvesPath"));
    EXPECT_EQ(t.tokenList.back(), TfToken("Z/Y"));
    EXPECT_EQ(t.tokenList.front(), t.braidCurvesPath);
    EXPECT_EQ(t.tokenList.back(), t.zY);
    EXPECT_EQ(t.braidLayoutBraidRadius, TfToken("BraidLayout:BraidRadius"));
    EXPECT_EQ(t.refCurveCVs, TfToken("Ref:CurveCVs"));
    EXPECT_EQ(t.debrisNodes, TfToken("Debris:Nodes"));
    EXPECT_EQ(t.none, TfToken("None"));
    EXPECT_EQ(t.xY, TfToken("X/Y"));
    EXPECT_EQ(t.braidPropertiesNumSamples, TfToken("BraidProperties:NumSamples"));
    EXPECT_NE(t.renderModeFibers, TfToken("renderModeFibers")) << "values are the exact strings";
    // Members stand in the case-insensitive order of their names: the names follow from the
    // strings (first letter lowered, ':' and '/' dropped, the next letter raised).
    std::vector<std::string> names;
    for (const TfToken &tok : t.tokenList) {
        std::string name;
        bool raise = false;
        for (char c : tok.GetString()) {
            if (c == ':' || c == '/') {
                raise = true;
                continue;
            }
            name += raise ? char(std::toupper(c)) : name.empty() ? char(std::tolower(c)) : c;
            raise = false;
        }
        names.push_back(name);
    }
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(lower(names[i - 1]), lower(names[i])) << names[i - 1] << " / " << names[i];
}

TEST(BraidTokensTest, ConcurrentFirstUseSeesOneTable) {
    std::atomic<bool> go{false};
    std::vector<const void *> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = tu::Tokens.Get();
        });
    go = true;
    for (std::thread &t : threads)
        t.join();
    for (const void *p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0], tu::Tokens.Get());
}

TEST(BraidSchemaTest, AttributeListsFollowTheTablesAndLeaveRelationshipsOut) {
    const TfTokenVector &curves = tu::BraidCurves::GetSchemaAttributeNames(false);
    ASSERT_EQ(curves.size(), 59u);
    EXPECT_EQ(curves.front(), TfToken("BraidLayout:NumStrands"));
    EXPECT_EQ(curves[10], TfToken("BraidProperties:SamplingRate"));
    EXPECT_EQ(curves[42], TfToken("Samples:NormalValues"));
    EXPECT_EQ(curves[48], TfToken("Ref:CurveCVs"));
    EXPECT_EQ(curves.back(), TfToken("BraidSchemaVersion"));
    for (const char *absent : {"Deformer:Node", "WindMotion:Node", "Debris:Nodes", "BraidProperties:NumSamples"})
        EXPECT_EQ(std::count(curves.begin(), curves.end(), TfToken(absent)), 0) << absent;
    TfTokenVector all = UsdGeomNurbsCurves::GetSchemaAttributeNames(true);
    all.insert(all.end(), curves.begin(), curves.end());
    EXPECT_EQ(tu::BraidCurves::GetSchemaAttributeNames(true), all);
    EXPECT_EQ(&tu::BraidCurves::GetSchemaAttributeNames(true), &tu::BraidCurves::GetSchemaAttributeNames(true));

    const TfTokenVector &debris = tu::BraidDebris::GetSchemaAttributeNames(true);
    ASSERT_EQ(debris.size(), 12u);
    EXPECT_EQ(debris, tu::BraidDebris::GetSchemaAttributeNames(false));
    EXPECT_EQ(debris.back(), TfToken("BraidCurvesPath"));
    EXPECT_EQ(tu::BraidDeformer::GetSchemaAttributeNames(false),
              (TfTokenVector{TfToken("DeformerEnvelope"), TfToken("DeformerProfileBias"),
                             TfToken("DeformerBindings:RefPoints"), TfToken("DeformerBindings:NumGuidesPerCurve")}));
    const TfTokenVector &wind = tu::BraidWindMotion::GetSchemaAttributeNames(false);
    ASSERT_EQ(wind.size(), 16u);
    EXPECT_EQ(wind.front(), TfToken("WindMotionTime"));
    EXPECT_EQ(wind.back(), TfToken("WindDirection"));
    EXPECT_EQ(tu::BraidWindMotion::GetSchemaAttributeNames(true), wind);

    EXPECT_TRUE(tu::LegacyBraidDebris::GetSchemaAttributeNames(false).empty());
    EXPECT_EQ(tu::LegacyBraidDebris::GetSchemaAttributeNames(true), tu::BraidDebris::GetSchemaAttributeNames(true));
    EXPECT_EQ(tu::LegacyBraidCurves::GetSchemaAttributeNames(true), tu::BraidCurves::GetSchemaAttributeNames(true));
    EXPECT_EQ(tu::LegacyBraidDeformer::GetSchemaAttributeNames(true),
              tu::BraidDeformer::GetSchemaAttributeNames(true));
    EXPECT_EQ(tu::LegacyBraidWindMotion::GetSchemaAttributeNames(true),
              tu::BraidWindMotion::GetSchemaAttributeNames(true));
}

// Each row: a creator and the value type and variability its attribute gets.
TEST(BraidSchemaTest, CreatorsAuthorTheTableTypesAndVariability) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const tu::BraidCurves curves = tu::BraidCurves::Define(stage, SdfPath("/Braids"));
    const tu::BraidDebris debris = tu::BraidDebris::Define(stage, SdfPath("/Debris"));
    const tu::BraidWindMotion wind = tu::BraidWindMotion::Define(stage, SdfPath("/Wind"));
    const UsdPrim guides = stage->DefinePrim(SdfPath("/Guides"), TfToken("BasisCurves"));
    const tu::BraidDeformer deformer = tu::BraidDeformer::Apply(guides);
    ASSERT_TRUE(curves && debris && wind && deformer);
    const SdfVariability U = SdfVariabilityUniform, V = SdfVariabilityVarying;
    struct Row {
        UsdAttribute attr;
        SdfValueTypeName type;
        SdfVariability variability;
    };
    const Row rows[] = {
        {curves.CreateNumStrandsAttr(), SdfValueTypeNames->Int, V},
        {curves.CreateKnotSizeAttr(), SdfValueTypeNames->Double, V},
        {curves.CreateMaxNumSamplesAttr(), SdfValueTypeNames->Int, V},
        {curves.CreateFlyAwayTipNumClustersAttr(), SdfValueTypeNames->Double, V},
        {curves.CreateScalpConnectionLengthAttr(), SdfValueTypeNames->Double, V},
        {curves.CreateNormalValuesAttr(), SdfValueTypeNames->Normal3dArray, V},
        {curves.CreateNormalParamsAttr(), SdfValueTypeNames->DoubleArray, V},
        {curves.CreateNormalCountsAttr(), SdfValueTypeNames->IntArray, U},
        {curves.CreateRadiusValuesAttr(), SdfValueTypeNames->DoubleArray, V},
        {curves.CreateRadiusParamsAttr(), SdfValueTypeNames->DoubleArray, V},
        {curves.CreateRadiusCountsAttr(), SdfValueTypeNames->IntArray, U},
        {curves.CreateRefCurveCVsAttr(), SdfValueTypeNames->Point3fArray, U},
        {curves.CreateRefCurveVertexCountsAttr(), SdfValueTypeNames->IntArray, U},
        {curves.CreateRefCurveKnotsAttr(), SdfValueTypeNames->DoubleArray, U},
        {curves.CreateRefNormalValuesAttr(), SdfValueTypeNames->Normal3dArray, U},
        {curves.CreateRefRadiusCountsAttr(), SdfValueTypeNames->IntArray, U},
        {curves.CreateRenderModeAttr(), SdfValueTypeNames->Token, U},
        {curves.CreateBraidSchemaVersionAttr(), SdfValueTypeNames->Int, U},
        {debris.CreateDebrisDensityAttr(), SdfValueTypeNames->Double, V},
        {debris.CreateDebrisRandomSeedAttr(), SdfValueTypeNames->Int, U},
        {debris.CreateDebrisFrontUpVectorsAttr(), SdfValueTypeNames->Token, U},
        {debris.CreateDebrisFrontUpFlipAttr(), SdfValueTypeNames->Token, U},
        {debris.CreateBraidCurvesPathAttr(), SdfValueTypeNames->String, U},
        {deformer.CreateDeformerEnvelopeAttr(), SdfValueTypeNames->Double, V},
        {deformer.CreateDeformerProfileBiasAttr(), SdfValueTypeNames->Double, V},
        {deformer.CreateRefPointsAttr(), SdfValueTypeNames->Point3fArray, U},
        {deformer.CreateNumGuidesPerCurveAttr(), SdfValueTypeNames->IntArray, U},
        {wind.CreateWindRandomSeedAttr(), SdfValueTypeNames->Int, V},
        {wind.CreateWindDirectionAttr(), SdfValueTypeNames->Vector3d, V},
        {wind.CreateFiberStiffnessAttr(), SdfValueTypeNames->Double, V},
    };
    const SdfLayerHandle root = stage->GetRootLayer();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.attr.GetPath().GetString());
        ASSERT_TRUE(row.attr);
        EXPECT_EQ(root->GetFieldAs<TfToken>(row.attr.GetPath(), SdfFieldKeys->TypeName), row.type.GetAsToken());
        EXPECT_EQ(root->GetFieldAs<SdfVariability>(row.attr.GetPath(), SdfFieldKeys->Variability), row.variability);
        EXPECT_FALSE(root->GetFieldAs<bool>(row.attr.GetPath(), SdfFieldKeys->Custom, true));
        EXPECT_FALSE(row.attr.HasAuthoredValue()) << "a creator without a default authors no value";
    }
    for (const UsdRelationship &rel : {curves.CreateDeformerNodeRel(), curves.CreateWindMotionNodeRel(),
                                       curves.CreateDebrisNodesRel(), debris.CreatePrototypesRel()}) {
        ASSERT_TRUE(rel);
        EXPECT_FALSE(rel.IsCustom()) << rel.GetPath();
    }
    EXPECT_EQ(curves.GetDeformerNodeRel().GetName(), TfToken("Deformer:Node"));
    EXPECT_EQ(guides.GetAppliedSchemas(), TfTokenVector{TfToken("OrvoTrelixDeformerAPI")});
}

TEST(BraidSchemaTest, FallbacksAreTheRuntimesValuesAndTheVersionHasNone) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const tu::BraidCurves curves = tu::BraidCurves::Define(stage, SdfPath("/Braids"));
    const tu::BraidDebris debris = tu::BraidDebris::Define(stage, SdfPath("/Debris"));
    const tu::BraidWindMotion wind = tu::BraidWindMotion::Define(stage, SdfPath("/Wind"));
    TfToken t;
    ASSERT_TRUE(curves.GetRenderModeAttr().Get(&t));
    EXPECT_EQ(t, tu::Tokens->renderModeStrands);
    EXPECT_FALSE(curves.GetBraidSchemaVersionAttr().HasValue()) << "absent means the first layout";
    double d = 0;
    ASSERT_TRUE(debris.GetDebrisScaleMinAttr().Get(&d));
    EXPECT_EQ(d, 1.0);
    ASSERT_TRUE(debris.GetDebrisFrontUpFlipAttr().Get(&t));
    EXPECT_EQ(t, tu::Tokens->none);
    ASSERT_TRUE(wind.GetFiberStiffnessAttr().Get(&d, UsdTimeCode(12.0)));
    EXPECT_EQ(d, 0.9);
    ASSERT_TRUE(wind.GetWindSpeedMaxAttr().Get(&d));
    EXPECT_EQ(d, 10.0);
    GfVec3d dir;
    ASSERT_TRUE(wind.GetWindDirectionAttr().Get(&dir));
    EXPECT_EQ(dir, GfVec3d(1, 0, 0));
    EXPECT_TRUE(curves.GetPrim().IsA<UsdGeomNurbsCurves>());
    VtIntArray orders;
    ASSERT_TRUE(curves.GetOrderAttr().Get(&orders)) << "the NURBS curve fallbacks hold";
    EXPECT_TRUE(orders.empty());
}

TEST(BraidSchemaTest, LegacyTypeNamesReadThroughTheCurrentClasses) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const tu::LegacyBraidCurves legacy = tu::LegacyBraidCurves::Define(stage, SdfPath("/Old"));
    ASSERT_TRUE(legacy);
    EXPECT_EQ(legacy.GetPrim().GetTypeName(), TfToken("TrelixCurves"));
    EXPECT_TRUE(tu::BraidCurves::Get(stage, SdfPath("/Old")));
    EXPECT_TRUE(legacy.CreateNumStrandsAttr(VtValue(3)));
    const tu::BraidCurves current = tu::BraidCurves::Define(stage, SdfPath("/New"));
    EXPECT_FALSE(tu::LegacyBraidCurves(current.GetPrim())) << "the converse does not hold";
    EXPECT_TRUE(tu::BraidDebris(tu::LegacyBraidDebris::Define(stage, SdfPath("/OldDebris")).GetPrim()));
    EXPECT_TRUE(tu::BraidWindMotion(tu::LegacyBraidWindMotion::Define(stage, SdfPath("/OldWind")).GetPrim()));
    EXPECT_EQ(UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken("OrvoTrelixCurves")),
              TfType::Find<tu::BraidCurves>());
    EXPECT_TRUE(UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken("TrelixCurves")).IsA<tu::BraidCurves>());

    const UsdPrim guides = stage->DefinePrim(SdfPath("/Guides"), TfToken("BasisCurves"));
    ASSERT_TRUE(tu::LegacyBraidDeformer::Apply(guides));
    EXPECT_EQ(guides.GetAppliedSchemas(), TfTokenVector{TfToken("TrelixDeformerAPI")});
    EXPECT_FALSE(tu::BraidDeformer(guides)) << "a reader testing only the current name does not see it";
    EXPECT_TRUE(tu::LegacyBraidDeformer(guides));

    // Define retypes a prim of another type, and defining twice gives the same prim.
    stage->DefinePrim(SdfPath("/Retype"), TfToken("Xform"));
    EXPECT_EQ(tu::BraidDebris::Define(stage, SdfPath("/Retype")).GetPrim().GetTypeName(),
              TfToken("OrvoTrelixDebris"));
    EXPECT_EQ(tu::BraidDebris::Define(stage, SdfPath("/Retype")).GetPrim(), stage->GetPrimAtPath(SdfPath("/Retype")));

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(tu::BraidDeformer::Apply(UsdPrim()));
    mark.Clear();
    EXPECT_FALSE(tu::BraidCurves::Get(UsdStagePtr(), SdfPath("/Old")));
    size_t n = 0;
    mark.GetBegin(&n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(mark.begin()->GetCommentary(), "Invalid stage");
    mark.Clear();
}

TEST(BraidSchemaTest, BraidPrimsRoundTripThroughUsda) {
    registerGroomSchemas();
    mavotest::TempDir tmp;
    const std::string file = tmp.file("braids.usda");
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const tu::BraidCurves curves = tu::BraidCurves::Define(stage, SdfPath("/Braids"));
        curves.CreateNumStrandsAttr(VtValue(3));
        curves.CreateRefNormalValuesAttr(VtValue(VtVec3dArray{GfVec3d(0.1, 0.2, 0.3)}));
        curves.CreateRadiusValuesAttr().Set(VtDoubleArray{1.0 / 3.0}, 2.0);
        curves.CreateRenderModeAttr(VtValue(tu::Tokens->renderModeFibers));
        curves.CreateWindMotionNodeRel().AddTarget(SdfPath("/Wind"));
        tu::BraidWindMotion::Define(stage, SdfPath("/Wind")).CreateWindDirectionAttr(VtValue(GfVec3d(0, 1, 0)));
        tu::BraidDebris::Define(stage, SdfPath("/Debris"))
            .CreateDebrisFrontUpVectorsAttr(VtValue(tu::Tokens->zY));
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const tu::BraidCurves curves = tu::BraidCurves::Get(stage, SdfPath("/Braids"));
    ASSERT_TRUE(curves);
    int n = 0;
    ASSERT_TRUE(curves.GetNumStrandsAttr().Get(&n));
    EXPECT_EQ(n, 3);
    VtVec3dArray normals;
    ASSERT_TRUE(curves.GetRefNormalValuesAttr().Get(&normals));
    ASSERT_EQ(normals.size(), 1u);
    EXPECT_EQ(normals[0], GfVec3d(0.1, 0.2, 0.3));
    VtDoubleArray radii;
    ASSERT_TRUE(curves.GetRadiusValuesAttr().Get(&radii, 2.0));
    EXPECT_EQ(radii[0], 1.0 / 3.0) << "shortest round-trip doubles";
    TfToken t;
    ASSERT_TRUE(curves.GetRenderModeAttr().Get(&t));
    EXPECT_EQ(t, tu::Tokens->renderModeFibers);
    SdfPathVector targets;
    ASSERT_TRUE(curves.GetWindMotionNodeRel().GetForwardedTargets(&targets));
    ASSERT_EQ(targets.size(), 1u);
    const tu::BraidWindMotion wind(stage->GetPrimAtPath(targets[0]));
    ASSERT_TRUE(wind);
    GfVec3d dir;
    ASSERT_TRUE(wind.GetWindDirectionAttr().Get(&dir));
    EXPECT_EQ(dir, GfVec3d(0, 1, 0));
    ASSERT_TRUE(tu::BraidDebris::Get(stage, SdfPath("/Debris")).GetDebrisFrontUpVectorsAttr().Get(&t));
    EXPECT_EQ(t, TfToken("Z/Y"));
}

}  // namespace
