// Groom API schemas: the clump-region multiple-apply schema (instance names, API paths,
// instances of a prim, per-instance attributes) and the four skinning schemas (attribute lists,
// creators, geometry views).
#include "SchemaTestSupport.h"

#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/primDefinition.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <schema/clumpRegion.h>
#include <schema/furNode.h>
#include <schema/skinningCages.h>
#include <schema/skinningCurves.h>
#include <schema/skinningNode.h>
#include <schema/skinningSurfaces.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdClumpRegion;

namespace {

using usdsim::Tokens;

std::vector<std::string> Names(const std::vector<MavoUsdClumpRegion> &regions) {
    std::vector<std::string> out;
    for (const MavoUsdClumpRegion &r : regions)
        out.push_back(r.GetName().GetString());
    return out;
}

struct Groom {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim fur;
    Groom() {
        registerGroomSchemas();
        fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur")).GetPrim();
    }
    // Authors the prim's applied-schema list directly, to test how entries are read.
    void setApplied(std::initializer_list<const char *> entries) {
        fur.GetStage()->GetRootLayer()->SetField(fur.GetPath(), TfToken("apiSchemas"),
                                                 VtValue(SdfTokenListOp::CreateExplicit(Tokens(entries))));
    }
};

TEST(MavoUsdClumpRegionTest, InstancesAreFoundFromTheAppliedSchemaEntries) {
    Groom g;
    EXPECT_TRUE(MavoUsdClumpRegion::GetSchemaInstances(g.fur).empty());
    const MavoUsdClumpRegion main = MavoUsdClumpRegion::Apply(g.fur, jentra::MavoUsdTokens->default_);
    ASSERT_TRUE(main);
    EXPECT_EQ(main.GetName(), TfToken("default"));
    ASSERT_TRUE(MavoUsdClumpRegion::Apply(g.fur, TfToken("tips")));
    EXPECT_EQ(g.fur.GetAppliedSchemas(),
              Tokens({"JentraMavoClumpRegionAPI:default", "JentraMavoClumpRegionAPI:tips"}));
    EXPECT_EQ(Names(MavoUsdClumpRegion::GetSchemaInstances(g.fur)), (std::vector<std::string>{"default", "tips"}));
    EXPECT_TRUE(MavoUsdClumpRegion(g.fur, TfToken("tips")));
    EXPECT_FALSE(MavoUsdClumpRegion(g.fur, TfToken("side"))) << "not applied";

    // Entries are matched on the schema name and the ':' right after it.
    g.setApplied({"JentraMavoClumpRegionAPI", "JentraMavoClumpRegionAPIx:y", "JentraMavoClumpRegionAPI:a:b",
                  "OtherAPI:c"});
    EXPECT_EQ(Names(MavoUsdClumpRegion::GetSchemaInstances(g.fur)), std::vector<std::string>{"a:b"});

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(MavoUsdClumpRegion::Apply(g.fur, TfToken())) << "an empty region name is refused";
    EXPECT_FALSE(mark.IsClean()) << "by the prim's own coding error";
    mark.Clear();
    const MavoUsdClumpRegion odd = MavoUsdClumpRegion::Apply(g.fur, TfToken("clumpIDs"));
    EXPECT_TRUE(odd) << "names are not checked further";
    TfToken name;
    EXPECT_FALSE(MavoUsdClumpRegion::IsJentraMavoClumpRegionAPIPath(SdfPath("/Fur.clumps:clumpIDs"), &name));
}

TEST(MavoUsdClumpRegionTest, ApiPathsNameInstancesButNotTheirAttributes) {
    struct Row {
        const char *path;
        bool is;
        const char *name;
    };
    const Row rows[] = {
        {"/Fur.clumps:default", true, "default"}, {"/Fur.clumps:a:b", true, "a:b"},
        {"/Fur", false, ""}, {"/Fur.clumps", false, ""}, {"/Fur.clumps:default:clumpIDs", false, ""},
        {"/Fur.clumps:clumpIDs", false, ""}, {"/Fur.other:default", false, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        TfToken name("untouched");
        EXPECT_EQ(MavoUsdClumpRegion::IsJentraMavoClumpRegionAPIPath(SdfPath(row.path), &name), row.is);
        EXPECT_EQ(name, TfToken(row.is ? row.name : "untouched"));
    }
    EXPECT_TRUE(MavoUsdClumpRegion::IsSchemaPropertyBaseName(TfToken("clumpIDs")));
    EXPECT_FALSE(MavoUsdClumpRegion::IsSchemaPropertyBaseName(TfToken("clumps")));
    EXPECT_FALSE(MavoUsdClumpRegion::IsSchemaPropertyBaseName(TfToken("default")));

    Groom g;
    const MavoUsdClumpRegion r = MavoUsdClumpRegion::Get(g.stage, SdfPath("/Fur.clumps:default"));
    EXPECT_EQ(r.GetPrim().GetPath(), SdfPath("/Fur"));
    EXPECT_EQ(r.GetName(), TfToken("default"));
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    const MavoUsdClumpRegion bad = MavoUsdClumpRegion::Get(g.stage, SdfPath("/Fur"));
    EXPECT_FALSE(bad.GetPrim());
    EXPECT_TRUE(bad.GetName().IsEmpty());
    ASSERT_FALSE(mark.IsClean());
    EXPECT_EQ(mark.begin()->GetCommentary(), "Invalid clumps path </Fur>.");
    mark.Clear();
    EXPECT_FALSE(MavoUsdClumpRegion::Get(UsdStagePtr(), SdfPath("/Fur.clumps:default")).GetPrim());
    ASSERT_FALSE(mark.IsClean());
    EXPECT_EQ(mark.begin()->GetCommentary(), "Invalid stage");
    mark.Clear();
}

TEST(MavoUsdClumpRegionTest, EachInstanceOwnsItsClumpIdAttribute) {
    Groom g;
    const MavoUsdClumpRegion a = MavoUsdClumpRegion::Apply(g.fur, TfToken("default"));
    const MavoUsdClumpRegion b = MavoUsdClumpRegion::Apply(g.fur, TfToken("tips"));
    EXPECT_FALSE(a.GetClumpIDsAttr().IsAuthored());
    ASSERT_TRUE(a.CreateClumpIDsAttr(VtValue(VtIntArray{0, 0, 1})));
    ASSERT_TRUE(b.CreateClumpIDsAttr(VtValue(VtIntArray{4})));
    const SdfLayerHandle root = g.stage->GetRootLayer();
    const SdfPath attr("/Fur.clumps:default:clumpIDs");
    EXPECT_EQ(a.GetClumpIDsAttr().GetPath(), attr);
    EXPECT_EQ(root->GetFieldAs<TfToken>(attr, SdfFieldKeys->TypeName), TfToken("int[]"));
    EXPECT_EQ(root->GetFieldAs<SdfVariability>(attr, SdfFieldKeys->Variability), SdfVariabilityUniform);
    EXPECT_FALSE(root->GetFieldAs<bool>(attr, SdfFieldKeys->Custom, true));
    VtIntArray ids;
    ASSERT_TRUE(b.GetClumpIDsAttr().Get(&ids));
    EXPECT_EQ(ids, VtIntArray({4}));
    ASSERT_TRUE(a.GetClumpIDsAttr().Get(&ids));
    EXPECT_EQ(ids, VtIntArray({0, 0, 1}));

    EXPECT_EQ(MavoUsdClumpRegion::GetSchemaAttributeNames(false, TfToken("tips")), Tokens({"clumpIDs"}));
    EXPECT_EQ(MavoUsdClumpRegion::GetSchemaAttributeNames(true, TfToken("tips")),
              Tokens({"clumps:tips:clumpIDs", "clumpIDs"}));
    EXPECT_EQ(MavoUsdClumpRegion::GetSchemaAttributeNames(true, TfToken("default")),
              Tokens({"clumps:default:clumpIDs", "clumpIDs"}));
}

TEST(MavoUsdClumpRegionTest, TheSchemaFileNamesEachInstancesPropertiesUnderTheClumpsNamespace) {
    Groom g;
    const UsdSchemaRegistry &registry = UsdSchemaRegistry::GetInstance();
    const TfToken api("JentraMavoClumpRegionAPI");
    EXPECT_EQ(registry.GetPropertyNamespacePrefix(api), TfToken("clumps"));
    const UsdPrimDefinition *templateDef = registry.FindAppliedAPIPrimDefinition(api);
    ASSERT_NE(templateDef, nullptr);
    EXPECT_EQ(templateDef->GetPropertyNames(), Tokens({"clumpIDs"})) << "declared without the namespace";

    ASSERT_TRUE(MavoUsdClumpRegion::Apply(g.fur, TfToken("inst1")));
    const UsdPrimDefinition &def = g.fur.GetPrimDefinition();
    const UsdPrimDefinition::Attribute ids = def.GetAttributeDefinition(TfToken("clumps:inst1:clumpIDs"));
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids.GetTypeName(), SdfValueTypeNames->IntArray);
    EXPECT_EQ(ids.GetVariability(), SdfVariabilityUniform);
    EXPECT_EQ(def.GetSpecType(TfToken("clumpIDs")), SdfSpecTypeUnknown);
    const UsdAttribute attr = g.fur.GetAttribute(TfToken("clumps:inst1:clumpIDs"));
    ASSERT_TRUE(attr) << "a built-in property of the applied instance, before anything is authored";
    EXPECT_FALSE(attr.IsAuthored());
}

// Own attribute names of the skinning schemas, as the schemas list them.
TEST(MavoUsdSkinningTest, AttributeListsPutTheKindsOwnAttributeFirst) {
    const TfTokenVector shared =
        Tokens({"mavoSkinning:bindings:bindPosePoints", "mavoSkinning:bindings:guidePrimClumpIds",
                "mavoSkinning:bindings:clumpRegion", "mavoSkinning:controls:envelope", "mavoSkinning:controls:profile",
                "mavoSkinning:controls:clingPower", "mavoSkinning:controls:wetnessBias",
                "mavoSkinning:controls:guidesRerootRatio"});
    auto with = [&](const char *first) {
        TfTokenVector v{TfToken(first)};
        v.insert(v.end(), shared.begin(), shared.end());
        return v;
    };
    EXPECT_EQ(jentra::MavoUsdSkinningNode::GetSchemaAttributeNames(false), shared);
    EXPECT_EQ(jentra::MavoUsdSkinningCurves::GetSchemaAttributeNames(false), with("mavoSkinning:bindings:degree"));
    EXPECT_EQ(jentra::MavoUsdSkinningCages::GetSchemaAttributeNames(false),
              with("mavoSkinning:bindings:guidePrimFaceCounts"));
    EXPECT_EQ(jentra::MavoUsdSkinningSurfaces::GetSchemaAttributeNames(false),
              jentra::MavoUsdSkinningCages::GetSchemaAttributeNames(false));
    EXPECT_EQ(jentra::MavoUsdSkinningCurves::GetSchemaAttributeNames(true),
              jentra::MavoUsdSkinningCurves::GetSchemaAttributeNames(false))
        << "the API schema base lists nothing";
}

TEST(MavoUsdSkinningTest, AppliedSchemasShareTheirPropertiesAndViewTheGeometry) {
    Groom g;
    const UsdPrim guides = UsdGeomBasisCurves::Define(g.stage, SdfPath("/Guides")).GetPrim();
    const UsdPrim cages = UsdGeomMesh::Define(g.stage, SdfPath("/Cages")).GetPrim();
    const UsdPrim xform = g.stage->DefinePrim(SdfPath("/Xf"), TfToken("Xform"));
    const jentra::MavoUsdSkinningCurves curves = jentra::MavoUsdSkinningCurves::Apply(guides);
    ASSERT_TRUE(curves);
    EXPECT_EQ(guides.GetAppliedSchemas(), Tokens({"JentraMavoSkinningCurvesAPI"}));
    EXPECT_FALSE(jentra::MavoUsdSkinningCages(guides)) << "not applied";
    const SdfLayerHandle root = g.stage->GetRootLayer();
    struct Row {
        UsdAttribute attr;
        SdfValueTypeName type;
        SdfVariability variability;
    };
    const Row rows[] = {
        {curves.CreateDegreeAttr(VtValue(3)), SdfValueTypeNames->Int, SdfVariabilityUniform},
        {curves.CreateBindPosePointsAttr(), SdfValueTypeNames->Point3fArray, SdfVariabilityVarying},
        {curves.CreateClumpRegionAttr(VtValue(TfToken("tips"))), SdfValueTypeNames->Token, SdfVariabilityUniform},
        {curves.CreateProfileAttr(), SdfValueTypeNames->Float3Array, SdfVariabilityVarying},
        {curves.CreateEnvelopeAttr(VtValue(0.5f)), SdfValueTypeNames->Float, SdfVariabilityVarying},
        {jentra::MavoUsdSkinningCages::Apply(cages).CreateGuidePrimFaceCountsAttr(), SdfValueTypeNames->IntArray,
         SdfVariabilityUniform},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.attr.GetPath().GetString());
        ASSERT_TRUE(row.attr);
        EXPECT_EQ(root->GetFieldAs<TfToken>(row.attr.GetPath(), SdfFieldKeys->TypeName), row.type.GetAsToken());
        EXPECT_EQ(root->GetFieldAs<SdfVariability>(row.attr.GetPath(), SdfFieldKeys->Variability), row.variability);
        EXPECT_FALSE(root->GetFieldAs<bool>(row.attr.GetPath(), SdfFieldKeys->Custom, true));
    }
    // The common view reads the same properties whichever kind is applied.
    const jentra::MavoUsdSkinningNode node(guides);
    EXPECT_EQ(node.GetEnvelopeAttr(), curves.GetEnvelopeAttr());
    float envelope = 0;
    ASSERT_TRUE(node.GetEnvelopeAttr().Get(&envelope));
    EXPECT_EQ(envelope, 0.5f);
    TfToken region;
    ASSERT_TRUE(jentra::MavoUsdSkinningNode(cages).GetClumpRegionAttr().Get(&region));
    EXPECT_EQ(region, jentra::MavoUsdTokens->default_) << "an unauthored region reads as default";

    // Geometry views: made on any prim; their attributes only where the prim has that geometry.
    EXPECT_EQ(curves.GetCurveVertexCountsAttr(), UsdGeomCurves(guides).GetCurveVertexCountsAttr());
    EXPECT_EQ(curves.GetPointsAttr().GetPath(), SdfPath("/Guides.points"));
    EXPECT_FALSE(jentra::MavoUsdSkinningCages(guides).GetFaceVertexCountsAttr());
    const jentra::MavoUsdSkinningSurfaces unapplied(cages);
    EXPECT_FALSE(unapplied);
    EXPECT_EQ(unapplied.GetFaceVertexCountsAttr().GetPath(), SdfPath("/Cages.faceVertexCounts"));
    EXPECT_EQ(unapplied.GetFaceVertexIndicesAttr().GetPath(), SdfPath("/Cages.faceVertexIndices"));
    const jentra::MavoUsdSkinningNode onXform(xform);
    EXPECT_FALSE(onXform.GetPointsAttr());
    EXPECT_FALSE(onXform.GetPointBasedPrim());
    EXPECT_EQ(onXform.GetPointBasedPrim().GetPrim(), xform);
}

}  // namespace
