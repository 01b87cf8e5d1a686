// UsdGeom schemas: attribute-name lists equal to USD's published ones element for element,
// fallbacks from the shipped generatedSchema.usda, typed-schema checks, sparse authoring, and
// stages written to usda and read back.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/primDefinition.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/imageable.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>
#include <pxr/usd/usdGeom/points.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

// Compares the mesh, curve and point schema classes with USD's published lists and fallbacks, then
// writes and reopens a stage. Attribute values come from two places, opinions in a layer and the
// prim definition in the schema registry, and much of the checking is about which of them answers.
// The tests therefore look at layer specs as well as resolved values. Each one works on its own
// stage or on static schema data, so no order between them is needed.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Tokens;

// The attribute lists of USD's schema documentation (usdGeom's schema.usda and the generated
// GetSchemaAttributeNames), bases first; relationships are not listed.
TEST(UsdGeomTest, AttributeNameListsEqualUsdsPublishedLists) {
    const TfTokenVector imageable = Tokens({"visibility", "purpose"});
    // The chain from Imageable to PointBased is shared by Mesh and the curve types, so each full
    // list below is this one with more names added at the end.
    const TfTokenVector upToPointBased =
        Tokens({"visibility", "purpose", "xformOpOrder", "extent", "primvars:displayColor", "primvars:displayOpacity",
                "doubleSided", "orientation", "points", "velocities", "accelerations", "normals"});
    TfTokenVector mesh = upToPointBased;
    for (const char *n : {"faceVertexIndices", "faceVertexCounts", "subdivisionScheme", "interpolateBoundary",
                          "faceVaryingLinearInterpolation", "triangleSubdivisionRule", "holeIndices", "cornerIndices",
                          "cornerSharpnesses", "creaseIndices", "creaseLengths", "creaseSharpnesses"})
        mesh.emplace_back(n);
    // The first two added names come from Curves and the last four from NurbsCurves itself, which
    // is why the list requested with false further down has just those four.
    TfTokenVector nurbs = upToPointBased;
    for (const char *n : {"curveVertexCounts", "widths", "order", "knots", "ranges", "pointWeights"})
        nurbs.emplace_back(n);

    EXPECT_EQ(UsdGeomImageable::GetSchemaAttributeNames(), imageable);
    // Including inherited names changes nothing here, as the base of Imageable declares no
    // attributes.
    EXPECT_EQ(UsdGeomImageable::GetSchemaAttributeNames(false), imageable);
    EXPECT_EQ(UsdGeomMesh::GetSchemaAttributeNames(), mesh);
    EXPECT_EQ(UsdGeomNurbsCurves::GetSchemaAttributeNames(), nurbs);
    EXPECT_EQ(UsdGeomNurbsCurves::GetSchemaAttributeNames(false), Tokens({"order", "knots", "ranges", "pointWeights"}));
    EXPECT_EQ(UsdGeomBasisCurves::GetSchemaAttributeNames(false), Tokens({"type", "basis", "wrap"}));
    EXPECT_EQ(UsdGeomPoints::GetSchemaAttributeNames(false), Tokens({"widths", "ids"}));
    // Compares addresses, not contents: callers may keep the returned reference because repeated
    // calls give the same vector.
    EXPECT_EQ(&UsdGeomMesh::GetSchemaAttributeNames(), &UsdGeomMesh::GetSchemaAttributeNames())
        << "one stored list for the life of the process";

    // The shipped schema file defines the same attributes (plus the relationships).
    const UsdPrimDefinition *def = UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("Mesh"));
    // The lookup returns null for an unknown or abstract type, so this must stop the test before
    // def is used.
    ASSERT_NE(def, nullptr);
    // The definition lists attributes and relationships together. Filtering by spec type removes
    // entries such as proxyPrim, and the order that remains must equal the compiled list.
    TfTokenVector attrs;
    for (const TfToken &n : def->GetPropertyNames())
        if (def->GetSpecType(n) == SdfSpecTypeAttribute)
            attrs.push_back(n);
    EXPECT_EQ(attrs, mesh);
    EXPECT_EQ(def->GetSpecType(UsdGeomTokens->proxyPrim), SdfSpecTypeRelationship);
}

// Each row: a schema attribute of a freshly defined prim, its fallback as USD publishes it, and
// its variability and type.
TEST(UsdGeomTest, UnauthoredAttributesResolveToUsdsFallbacks) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Groom/Geo"));
    const UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(stage, SdfPath("/Groom/Fur"));
    const UsdGeomNurbsCurves nurbs = UsdGeomNurbsCurves::Define(stage, SdfPath("/Groom/Guides"));
    ASSERT_TRUE(mesh && curves && nurbs);
    // Pairs an attribute with everything its schema fixes about it. The fallback is a VtValue so
    // that tokens, bools and arrays fit in one table.
    struct Row {
        UsdAttribute attr;
        VtValue fallback;
        SdfVariability variability;
        SdfValueTypeName type;
    };
    // Rows with an empty array expect a value that is empty. Attributes with no value at all are
    // checked in a separate loop below.
    const Row rows[] = {
        {mesh.GetVisibilityAttr(), VtValue(TfToken("inherited")), SdfVariabilityVarying, SdfValueTypeNames->Token},
        {mesh.GetPurposeAttr(), VtValue(TfToken("default")), SdfVariabilityUniform, SdfValueTypeNames->Token},
        {mesh.GetDoubleSidedAttr(), VtValue(false), SdfVariabilityUniform, SdfValueTypeNames->Bool},
        {mesh.GetOrientationAttr(), VtValue(TfToken("rightHanded")), SdfVariabilityUniform, SdfValueTypeNames->Token},
        {mesh.GetSubdivisionSchemeAttr(), VtValue(TfToken("catmullClark")), SdfVariabilityUniform,
         SdfValueTypeNames->Token},
        {mesh.GetInterpolateBoundaryAttr(), VtValue(TfToken("edgeAndCorner")), SdfVariabilityVarying,
         SdfValueTypeNames->Token},
        {mesh.GetFaceVaryingLinearInterpolationAttr(), VtValue(TfToken("cornersPlus1")), SdfVariabilityVarying,
         SdfValueTypeNames->Token},
        {mesh.GetTriangleSubdivisionRuleAttr(), VtValue(TfToken("catmullClark")), SdfVariabilityVarying,
         SdfValueTypeNames->Token},
        {mesh.GetHoleIndicesAttr(), VtValue(VtIntArray()), SdfVariabilityVarying, SdfValueTypeNames->IntArray},
        {mesh.GetCreaseSharpnessesAttr(), VtValue(VtFloatArray()), SdfVariabilityVarying,
         SdfValueTypeNames->FloatArray},
        {curves.GetTypeAttr(), VtValue(TfToken("cubic")), SdfVariabilityUniform, SdfValueTypeNames->Token},
        {curves.GetBasisAttr(), VtValue(TfToken("bezier")), SdfVariabilityUniform, SdfValueTypeNames->Token},
        {curves.GetWrapAttr(), VtValue(TfToken("nonperiodic")), SdfVariabilityUniform, SdfValueTypeNames->Token},
        {nurbs.GetOrderAttr(), VtValue(VtIntArray()), SdfVariabilityVarying, SdfValueTypeNames->IntArray},
    };
    for (const Row &row : rows) {
        // Adds the attribute's path to any failure in this pass, since the checks inside the loop
        // look the same for every row.
        SCOPED_TRACE(row.attr.GetPath().GetString());
        ASSERT_TRUE(row.attr);
        VtValue v;
        // Read at a numeric time to show that a fallback answers there too, without any time
        // sample.
        ASSERT_TRUE(row.attr.Get(&v, UsdTimeCode(1.0)));
        // Both sides are VtValues, so a fallback of the wrong type fails even if it would print
        // the same.
        EXPECT_EQ(v, row.fallback);
        EXPECT_EQ(row.attr.GetVariability(), row.variability);
        EXPECT_EQ(row.attr.GetTypeName(), row.type);
        EXPECT_FALSE(row.attr.IsCustom());
        // Get succeeded above, yet nothing is authored, so the value must have come from the
        // schema.
        EXPECT_FALSE(row.attr.HasAuthoredValue());
    }
    // Attributes USD gives no fallback have no value until authored.
    for (const UsdAttribute &a : {mesh.GetPointsAttr(), mesh.GetFaceVertexCountsAttr(), mesh.GetExtentAttr(),
                                  mesh.GetXformOpOrderAttr(), curves.GetWidthsAttr(), nurbs.GetKnotsAttr()}) {
        SCOPED_TRACE(a.GetPath().GetString());
        // The attribute itself is valid because the prim definition declares it. Only its value is
        // missing.
        ASSERT_TRUE(a);
        EXPECT_FALSE(a.HasValue());
    }
    // Points and normals carry role types, which are different type names although both hold
    // arrays of GfVec3f.
    EXPECT_EQ(mesh.GetPointsAttr().GetTypeName(), SdfValueTypeNames->Point3fArray);
    EXPECT_EQ(mesh.GetNormalsAttr().GetTypeName(), SdfValueTypeNames->Normal3fArray);
    EXPECT_EQ(mesh.GetDisplayColorAttr().GetName(), TfToken("primvars:displayColor"));
    EXPECT_TRUE(mesh.GetProxyPrimRel());
    // Getters for built-in attributes rely on the prim definition, so after all the reads above
    // the root layer still has no spec for points.
    EXPECT_FALSE(stage->GetRootLayer()->HasSpec(SdfPath("/Groom/Geo.points"))) << "nothing authored by reading";
}

TEST(UsdGeomTest, TypedSchemasFitTheirPrimsAndGetDefineCheckTheStage) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Geo"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh.GetPrim().GetTypeName(), TfToken("Mesh"));
    EXPECT_TRUE(mesh.GetPrim().IsA<UsdGeomImageable>());
    EXPECT_TRUE(mesh.GetPrim().IsA<UsdGeomPointBased>());
    // Meshes and curves are separate branches below PointBased, so a mesh passes the check for the
    // shared base but not the one for Curves.
    EXPECT_FALSE(mesh.GetPrim().IsA<UsdGeomCurves>());
    // A schema object is valid when the prim's type is the schema's type or derives from it: a
    // Mesh is a Gprim but not a Points.
    EXPECT_TRUE(UsdGeomGprim(mesh.GetPrim()));
    EXPECT_FALSE(UsdGeomPoints(mesh.GetPrim()));
    EXPECT_TRUE(UsdGeomMesh::Get(stage, SdfPath("/Geo")));
    // Get does not create anything. With no prim at the path it returns an invalid schema object.
    EXPECT_FALSE(UsdGeomMesh::Get(stage, SdfPath("/Nothing")));
    EXPECT_TRUE(mesh.IsConcrete());
    EXPECT_TRUE(UsdGeomXformable(mesh).IsTyped());
    // IsConcrete describes the wrapper's class and not the prim it holds: the same Mesh prim
    // answers true through UsdGeomMesh and false through UsdGeomXformable.
    EXPECT_FALSE(UsdGeomXformable(mesh).IsConcrete());
    EXPECT_EQ(UsdSchemaRegistry::GetSchemaKind(TfToken("PointBased")), UsdSchemaKind::AbstractTyped);
    EXPECT_EQ(UsdSchemaRegistry::GetTypeFromSchemaTypeName(TfToken("NurbsCurves")), TfType::Find<UsdGeomNurbsCurves>());
    EXPECT_EQ(UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("Gprim")), nullptr) << "abstract";

    // Placed before the two calls with a null stage, so that the count below covers the errors
    // they raise.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(UsdGeomMesh::Define(UsdStagePtr(), SdfPath("/X")));
    EXPECT_FALSE(UsdGeomMesh::Get(UsdStagePtr(), SdfPath("/Geo")));
    size_t n = 0;
    // GetBegin also writes the number of errors since the mark. One from Define and one from Get
    // make 2, and the ASSERT guards the read of the first error.
    mark.GetBegin(&n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(mark.begin()->GetCommentary(), "Invalid stage");
    mark.Clear();
}

TEST(UsdGeomTest, SparseCreationSkipsFallbackValuesAndStagesRoundTripThroughUsda) {
    mavotest::TempDir dir;
    const std::string file = dir.file("geo.usda");
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const UsdGeomMesh mesh = UsdGeomMesh::Define(stage, SdfPath("/Geo"));
        // The second argument asks for sparse writing: a value equal to the fallback is not
        // authored, yet the returned attribute is valid because the schema declares it.
        ASSERT_TRUE(mesh.CreateSubdivisionSchemeAttr(VtValue(TfToken("catmullClark")), true));
        EXPECT_FALSE(stage->GetRootLayer()->HasSpec(SdfPath("/Geo.subdivisionScheme"))) << "equals the fallback";
        // Also sparse, but "edgeOnly" differs from the fallback "edgeAndCorner", so this one is
        // written.
        ASSERT_TRUE(mesh.CreateInterpolateBoundaryAttr(VtValue(TfToken("edgeOnly")), true));
        ASSERT_TRUE(mesh.CreatePointsAttr(VtValue(VtVec3fArray{GfVec3f(0, 0, 0), GfVec3f(1, 0, 0), GfVec3f(0, 1, 0)})));
        ASSERT_TRUE(mesh.CreateFaceVertexCountsAttr(VtValue(VtIntArray{3})));
        ASSERT_TRUE(mesh.CreateFaceVertexIndicesAttr(VtValue(VtIntArray{0, 1, 2})));
        ASSERT_TRUE(mesh.CreateDoubleSidedAttr(VtValue(false)));  // not sparse: written
        // The target is stored as a path, so no prim has to exist at /Proxy.
        ASSERT_TRUE(mesh.CreateProxyPrimRel().AddTarget(SdfPath("/Proxy")));
        EXPECT_TRUE(stage->GetRootLayer()->HasSpec(SdfPath("/Geo.doubleSided")));
        // Authoring a built-in attribute copies its variability from the schema into the new spec,
        // so the layer says uniform although the call did not mention it.
        EXPECT_EQ(stage->GetRootLayer()->GetFieldAs<SdfVariability>(SdfPath("/Geo.doubleSided"),
                                                                    SdfFieldKeys->Variability),
                  SdfVariabilityUniform);
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // A uniform attribute takes a default value but no time samples, so a Set at time 1 is
        // refused and raises an error, which the mark then drops.
        EXPECT_FALSE(mesh.GetSubdivisionSchemeAttr().Set(TfToken("loop"), 1.0)) << "uniform";
        mark.Clear();
        // Has to run before the scope releases the stage, as the second half of the test reads the
        // file.
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const UsdGeomMesh mesh = UsdGeomMesh::Get(stage, SdfPath("/Geo"));
    ASSERT_TRUE(mesh);
    TfToken t;
    ASSERT_TRUE(mesh.GetInterpolateBoundaryAttr().Get(&t));
    EXPECT_EQ(t, TfToken("edgeOnly"));
    // The file holds no opinion for this attribute, so the value comes from the fallback again.
    // Skipping the write lost nothing.
    ASSERT_TRUE(mesh.GetSubdivisionSchemeAttr().Get(&t));
    EXPECT_EQ(t, TfToken("catmullClark"));
    EXPECT_FALSE(mesh.GetPointsAttr().IsCustom());
    VtIntArray idx;
    ASSERT_TRUE(mesh.GetFaceVertexIndicesAttr().Get(&idx));
    EXPECT_EQ(idx, VtIntArray({0, 1, 2}));
    SdfPathVector targets;
    ASSERT_TRUE(mesh.GetProxyPrimRel().GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/Proxy")});
    // The names come sorted. The missing subdivisionScheme shows that neither the sparse creation
    // nor the refused Set left a spec in the saved file, while doubleSided was written despite
    // equalling its fallback.
    EXPECT_EQ(mesh.GetPrim().GetAuthoredPropertyNames(),
              Tokens({"doubleSided", "faceVertexCounts", "faceVertexIndices", "interpolateBoundary", "points",
                      "proxyPrim"}));
}

}  // namespace
