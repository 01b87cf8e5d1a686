// Groom schemas: the token table, attribute-name lists, accessors (value type, variability,
// custom flag), typed-schema validity, "Invalid stage", and stages written to usda and read back.
#include "SchemaTestSupport.h"

#include <mavotest/Process.h>
#include <mavotest/RequiredTools.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/debrisNode.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>
#include <schema/tokens.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <thread>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Tokens;

// The schema table (src/usd/lib/schema/schemaTable.py) lists the tokens in their fixed order; every property
// name and allowed value of its classes is among them. The table in the library holds exactly that list, and
// the generated header declares one member per token, in the same order, named from the text.
TEST(MavoUsdTokensTest, TableHoldsEveryNameInMemberOrder) {
    const char *src = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(src, nullptr) << "MAVO_SOURCE_DIR names the source tree";
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    const std::string schemaDir = std::string(src) + "/src/usd/lib/schema";
    const char *script =
        "import sys\n"
        "ns = {}\n"
        "exec(open(sys.argv[1]).read(), ns)\n"
        "order = ns['TOKEN_ORDER']\n"
        "for t in order: print('token ' + t)\n"
        "for c in ns['CLASSES'] + ns['HAND_WRITTEN_CLASSES']:\n"
        "    names = [c['propertyNamespace']] if c.get('propertyNamespace') else []\n"
        "    for p in c['props']:\n"
        "        names += [p['name']] + list(p.get('allowedTokens', []))\n"
        "    for n in names:\n"
        "        if n not in order: print('missing ' + n + ' of ' + c['cpp'])\n";
    const mavotest::ProcessResult listed =
        mavotest::runProcess({mavotest::systemPython(), "-c", script, schemaDir + "/schemaTable.py"});
    ASSERT_EQ(listed.exitCode, 0) << listed.out;
    std::vector<std::string> order;
    std::istringstream lines(listed.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("missing ", 0), std::string::npos) << "a schema name the table lacks: " << line;
        if (line.rfind("token ", 0) == 0) order.push_back(line.substr(6));
    }
    ASSERT_EQ(order.size(), 53u);

    const auto &t = *jentra::MavoUsdTokens;
    ASSERT_EQ(t.allTokens.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(t.allTokens[i].GetString(), order[i]) << "token " << i;

    // Members: the text without ':' and with the letter after each ':' raised; "default" is a keyword.
    std::vector<std::string> members;
    std::istringstream header(mavotest::readFile(schemaDir + "/tokens.h"));
    const std::string decl = "const PXR_NS::TfToken ";
    for (std::string line; std::getline(header, line);) {
        const size_t at = line.find(decl);
        if (at != std::string::npos) members.push_back(line.substr(at + decl.size(), line.find(';') - at - decl.size()));
    }
    ASSERT_EQ(members.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        std::string ident;
        bool raise = false;
        for (char c : order[i]) {
            if (c == ':') {
                raise = true;
                continue;
            }
            ident += raise ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            raise = false;
        }
        if (ident == "default") ident += "_";
        EXPECT_EQ(members[i], ident) << "member " << i << " of \"" << order[i] << "\"";
    }
    // A few members read through their names, so the header parsed is the one compiled.
    EXPECT_EQ(t.allTokens.front(), t.animationDeformationMode);
    EXPECT_EQ(t.default_, TfToken("default"));
    EXPECT_EQ(t.allTokens[37], t.mavoFurDebrisNodes);
    EXPECT_EQ(t.allTokens.back(), t.wrap);
    EXPECT_EQ(t.mavoSkinningBindingsGuidePrimClumpIds, TfToken("mavoSkinning:bindings:guidePrimClumpIds"));
}

// Threads that reach the table first at once all see one table (run under ThreadSanitizer too).
TEST(MavoUsdTokensTest, ConcurrentFirstUseSeesOneTable) {
    std::atomic<bool> go{false};
    std::vector<const void *> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[i] = &jentra::MavoUsdTokens->strandsWidth;
        });
    go = true;
    for (std::thread &t : threads)
        t.join();
    for (const void *p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(seen[0], &jentra::MavoUsdTokens->strandsWidth);
}

const char *const kFurNodeAttrs[] = {
    "mavoFur:groomFilePath", "strands:width", "strands:tipScale", "strands:tipScaleOffset",
    "strands:rootExtension:length", "strands:rootExtension:minSurfaceAngle", "drawing:rootColor", "drawing:tipColor",
    "drawing:displayProperty", "animation:deformationMode", "visibility:densityScale", "visibility:zappedStrands",
    "render:localDensity:radius", "render:localDensity:fractionOfStrands", "render:localDensity:sourcePose",
    "render:localDeformation:radius", "reduction:vertexRatio", "reduction:widthCompensation",
    "reduction:backFaceCulling:densityScale", "reduction:backFaceCulling:minFaceAngle",
    "reduction:frustumCulling:densityScale", "reduction:frustumCulling:planeOffset"};

TEST(MavoUsdFurNodeTest, AttributeNameListsAreTheTablesInOrder) {
    TfTokenVector local;
    for (const char *n : kFurNodeAttrs)
        local.emplace_back(n);
    EXPECT_EQ(jentra::MavoUsdFurNode::GetSchemaAttributeNames(false), local);
    TfTokenVector all = Tokens({"visibility", "purpose"});
    all.insert(all.end(), local.begin(), local.end());
    EXPECT_EQ(jentra::MavoUsdFurNode::GetSchemaAttributeNames(true), all);
    EXPECT_EQ(&jentra::MavoUsdFurNode::GetSchemaAttributeNames(true), &jentra::MavoUsdFurNode::GetSchemaAttributeNames());
    for (const char *rel : {"mavoFur:furGeo", "mavoFur:skinningNodes", "mavoFur:debrisNodes", "mavoFur:intersectors"})
        for (bool inherited : {false, true}) {
            const TfTokenVector &names = jentra::MavoUsdFurNode::GetSchemaAttributeNames(inherited);
            EXPECT_EQ(std::find(names.begin(), names.end(), TfToken(rel)), names.end()) << rel;
        }

    EXPECT_TRUE(jentra::MavoUsdFurGeo::GetSchemaAttributeNames(false).empty());
    EXPECT_EQ(jentra::MavoUsdFurGeo::GetSchemaAttributeNames(true), UsdGeomMesh::GetSchemaAttributeNames(true));
    const TfTokenVector debris =
        Tokens({"instancing:seed", "instancing:positionRange", "instancing:rotationRangeMin",
                "instancing:rotationRangeMax", "instancing:uniformScaleRange", "instancing:scaleRangeMin",
                "instancing:scaleRangeMax", "instancing:scaleProfile", "strandIDs"});
    EXPECT_EQ(jentra::MavoUsdDebrisNode::GetSchemaAttributeNames(false), debris);
    EXPECT_EQ(jentra::MavoUsdDebrisNode::GetSchemaAttributeNames(true), debris);
    EXPECT_NE(&jentra::MavoUsdDebrisNode::GetSchemaAttributeNames(true),
              &jentra::MavoUsdDebrisNode::GetSchemaAttributeNames(false));
}

// Each row: an attribute created through its creator, with the value type and variability the
// schema gives it; no creator makes a custom attribute.
TEST(MavoUsdFurNodeTest, CreatorsAuthorTheSchemaTypesAndVariability) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    const jentra::MavoUsdDebrisNode debris = jentra::MavoUsdDebrisNode::Define(stage, SdfPath("/Debris"));
    ASSERT_TRUE(fur && debris);
    EXPECT_EQ(fur.GetPrim().GetTypeName(), TfToken("JentraMavoFurNode"));
    EXPECT_EQ(debris.GetPrim().GetTypeName(), TfToken("JentraMavoDebrisNode"));
    EXPECT_TRUE(debris.GetPrim().GetAuthoredPropertyNames().empty());
    struct Row {
        UsdAttribute attr;
        const char *name;
        SdfValueTypeName type;
        SdfVariability variability;
    };
    const SdfVariability U = SdfVariabilityUniform, V = SdfVariabilityVarying;
    const Row rows[] = {
        {fur.CreateGroomFilePathAttr(), "mavoFur:groomFilePath", SdfValueTypeNames->Asset, U},
        {fur.CreateWidthAttr(), "strands:width", SdfValueTypeNames->Float, V},
        {fur.CreateTipScaleAttr(), "strands:tipScale", SdfValueTypeNames->Float, V},
        {fur.CreateTipScaleOffsetAttr(), "strands:tipScaleOffset", SdfValueTypeNames->Float, V},
        {fur.CreateRootExtLengthAttr(), "strands:rootExtension:length", SdfValueTypeNames->Float, V},
        {fur.CreateRootExtMinAngleAttr(), "strands:rootExtension:minSurfaceAngle", SdfValueTypeNames->Float, V},
        {fur.CreateRootColorAttr(), "drawing:rootColor", SdfValueTypeNames->Color3f, V},
        {fur.CreateTipColorAttr(), "drawing:tipColor", SdfValueTypeNames->Color3f, V},
        {fur.CreateDisplayPropertyAttr(), "drawing:displayProperty", SdfValueTypeNames->Token, U},
        {fur.CreateDeformationModeAttr(), "animation:deformationMode", SdfValueTypeNames->Token, U},
        {fur.CreateDensityScaleAttr(), "visibility:densityScale", SdfValueTypeNames->Float, U},
        {fur.CreateZappedStrandsAttr(), "visibility:zappedStrands", SdfValueTypeNames->IntArray, U},
        {fur.CreateLocalDensityRadiusAttr(), "render:localDensity:radius", SdfValueTypeNames->Float, V},
        {fur.CreateLocalDensityFractionOfStrandsAttr(), "render:localDensity:fractionOfStrands",
         SdfValueTypeNames->Float, V},
        {fur.CreateLocalDensitySourcePoseAttr(), "render:localDensity:sourcePose", SdfValueTypeNames->Token, V},
        {fur.CreateLocalDeformationRadiusAttr(), "render:localDeformation:radius", SdfValueTypeNames->Float, V},
        {fur.CreateVertexRatioAttr(), "reduction:vertexRatio", SdfValueTypeNames->Float, V},
        {fur.CreateWidthCompensationAttr(), "reduction:widthCompensation", SdfValueTypeNames->Float, V},
        {fur.CreateBackFaceCullingDensityScaleAttr(), "reduction:backFaceCulling:densityScale",
         SdfValueTypeNames->Float, V},
        {fur.CreateBackFaceCullingMinFaceAngleAttr(), "reduction:backFaceCulling:minFaceAngle",
         SdfValueTypeNames->Float, V},
        {fur.CreateFrustumCullingDensityScaleAttr(), "reduction:frustumCulling:densityScale",
         SdfValueTypeNames->Float, V},
        {fur.CreateFrustumCullingPlaneOffsetAttr(), "reduction:frustumCulling:planeOffset", SdfValueTypeNames->Float,
         V},
        {debris.CreateSeedAttr(), "instancing:seed", SdfValueTypeNames->Int, U},
        {debris.CreatePositionRangeAttr(), "instancing:positionRange", SdfValueTypeNames->Float2, V},
        {debris.CreateRotationRangeMinAttr(), "instancing:rotationRangeMin", SdfValueTypeNames->Float3, V},
        {debris.CreateRotationRangeMaxAttr(), "instancing:rotationRangeMax", SdfValueTypeNames->Float3, V},
        {debris.CreateUniformScaleRangeAttr(), "instancing:uniformScaleRange", SdfValueTypeNames->Float2, V},
        {debris.CreateScaleRangeMinAttr(), "instancing:scaleRangeMin", SdfValueTypeNames->Float3, V},
        {debris.CreateScaleRangeMaxAttr(), "instancing:scaleRangeMax", SdfValueTypeNames->Float3, V},
        {debris.CreateScaleProfileAttr(), "instancing:scaleProfile", SdfValueTypeNames->Float3Array, V},
        {debris.CreateStrandIDsAttr(), "strandIDs", SdfValueTypeNames->IntArray, U},
    };
    const SdfLayerHandle root = stage->GetRootLayer();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.attr);
        EXPECT_EQ(row.attr.GetName(), TfToken(row.name));
        // Checked on the authored spec, not through the schema definition.
        EXPECT_EQ(root->GetFieldAs<TfToken>(row.attr.GetPath(), SdfFieldKeys->TypeName), row.type.GetAsToken());
        EXPECT_EQ(root->GetFieldAs<SdfVariability>(row.attr.GetPath(), SdfFieldKeys->Variability), row.variability);
        EXPECT_FALSE(root->GetFieldAs<bool>(row.attr.GetPath(), SdfFieldKeys->Custom, true));
    }
    EXPECT_EQ(fur.GetWidthAttr(), fur.CreateWidthAttr()) << "the getter finds what the creator made";
    for (const UsdRelationship &rel : {fur.CreateFurGeoRel(), fur.CreateSkinningNodesRel(),
                                       fur.CreateDebrisNodesRel(), fur.CreateIntersectorsRel(),
                                       debris.CreatePrototypesRel()}) {
        ASSERT_TRUE(rel);
        EXPECT_FALSE(root->GetFieldAs<bool>(rel.GetPath(), SdfFieldKeys->Custom, true)) << rel.GetPath();
    }
    EXPECT_EQ(fur.GetFurGeoRel().GetName(), TfToken("mavoFur:furGeo"));
    // A default equal to no fallback is written; the width has none, so it is written sparsely too.
    ASSERT_TRUE(fur.CreateTipScaleAttr(VtValue(0.5f), true));
    float v = 0;
    ASSERT_TRUE(fur.GetTipScaleAttr().Get(&v));
    EXPECT_EQ(v, 0.5f);
}

TEST(MavoUsdFurNodeTest, ValidityFollowsThePrimTypeAndNullStagesAreRefused) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    jentra::MavoUsdFurGeo::Define(stage, SdfPath("/FurGeo"));
    UsdGeomMesh::Define(stage, SdfPath("/Mesh"));
    EXPECT_TRUE(jentra::MavoUsdFurNode::Get(stage, SdfPath("/Fur")));
    EXPECT_FALSE(jentra::MavoUsdFurNode::Get(stage, SdfPath("/Mesh")));
    EXPECT_TRUE(UsdGeomMesh::Get(stage, SdfPath("/FurGeo"))) << "a fur geometry is a mesh";
    EXPECT_TRUE(UsdGeomImageable::Get(stage, SdfPath("/Fur")));
    EXPECT_FALSE(jentra::MavoUsdFurGeo::Get(stage, SdfPath("/Mesh"))) << "a mesh is no fur geometry";
    EXPECT_FALSE(jentra::MavoUsdDebrisNode::Get(stage, SdfPath("/Fur")));
    const jentra::MavoUsdFurGeo geo = jentra::MavoUsdFurGeo::Get(stage, SdfPath("/FurGeo"));
    EXPECT_TRUE(geo.GetPointsAttr()) << "mesh properties through the bases";
    TfToken scheme;
    ASSERT_TRUE(geo.GetSubdivisionSchemeAttr().Get(&scheme));
    EXPECT_EQ(scheme, TfToken("catmullClark")) << "the mesh fallbacks hold for fur geometry";
    EXPECT_TRUE(geo.IsConcrete());

    TfErrorMark mark;
    {
        usdsim::DiagnosticCapture quiet;
        EXPECT_FALSE(jentra::MavoUsdFurNode::Get(stage, SdfPath("/Nothing")));
        EXPECT_TRUE(mark.IsClean()) << "Get on a missing prim posts nothing";
        UsdStagePtr expired;
        {
            UsdStageRefPtr gone = UsdStage::CreateInMemory();
            expired = gone;
        }
        EXPECT_FALSE(jentra::MavoUsdFurNode::Get(expired, SdfPath("/Fur")));
        EXPECT_FALSE(jentra::MavoUsdDebrisNode::Define(expired, SdfPath("/Fur")));
        EXPECT_FALSE(jentra::MavoUsdFurGeo::Define(UsdStagePtr(), SdfPath("/Fur")));
    }
    size_t n = 0;
    mark.GetBegin(&n);
    EXPECT_EQ(n, 3u);
    for (auto it = mark.begin(); it != mark.end(); ++it)
        EXPECT_EQ(it->GetCommentary(), "Invalid stage");
    mark.Clear();
}

TEST(MavoUsdFurNodeTest, StagesWrittenToUsdaReadBackValueForValue) {
    registerGroomSchemas();
    mavotest::TempDir dir;
    const std::string file = dir.file("groom.usda");
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Groom/Fur"));
        jentra::MavoUsdFurGeo::Define(stage, SdfPath("/Groom/Geo"))
            .CreatePointsAttr(VtValue(VtVec3fArray{GfVec3f(0.1f, 0.2f, 0.3f)}));
        fur.CreateGroomFilePathAttr(VtValue(SdfAssetPath("fur.ymf")));
        fur.CreateWidthAttr().Set(0.01f, 1.0);
        fur.CreateWidthAttr().Set(0.02f, 2.0);
        fur.CreateDeformationModeAttr(VtValue(jentra::MavoUsdTokens->wrap));
        fur.CreateZappedStrandsAttr(VtValue(VtIntArray{3, 7}));
        fur.CreateRootColorAttr(VtValue(GfVec3f(1, 0.5f, 0.25f)));
        fur.CreateFurGeoRel().AddTarget(SdfPath("/Groom/Geo"));
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Get(stage, SdfPath("/Groom/Fur"));
    ASSERT_TRUE(fur);
    SdfAssetPath asset;
    ASSERT_TRUE(fur.GetGroomFilePathAttr().Get(&asset));
    EXPECT_EQ(asset.GetAssetPath(), "fur.ymf");
    float w = 0;
    ASSERT_TRUE(fur.GetWidthAttr().Get(&w, 1.5));
    EXPECT_FLOAT_EQ(w, 0.015f);
    TfToken mode;
    ASSERT_TRUE(fur.GetDeformationModeAttr().Get(&mode));
    EXPECT_EQ(mode, jentra::MavoUsdTokens->wrap);
    VtIntArray zapped;
    ASSERT_TRUE(fur.GetZappedStrandsAttr().Get(&zapped));
    EXPECT_EQ(zapped, VtIntArray({3, 7}));
    GfVec3f color;
    ASSERT_TRUE(fur.GetRootColorAttr().Get(&color));
    EXPECT_EQ(color, GfVec3f(1, 0.5f, 0.25f));
    SdfPathVector targets;
    ASSERT_TRUE(fur.GetFurGeoRel().GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/Groom/Geo")});
    EXPECT_TRUE(jentra::MavoUsdFurGeo(stage->GetPrimAtPath(targets[0])));
    float unauthored = 0;
    EXPECT_FALSE(fur.GetTipScaleAttr().Get(&unauthored)) << "fur-node attributes have no fallbacks";
}

TEST(MavoUsdDebrisNodeTest, UnauthoredRangesResolveToIdentityFallbacks) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const jentra::MavoUsdDebrisNode debris = jentra::MavoUsdDebrisNode::Define(stage, SdfPath("/Debris"));
    GfVec2f range;
    ASSERT_TRUE(debris.GetPositionRangeAttr().Get(&range));
    EXPECT_EQ(range, GfVec2f(0, 1));
    ASSERT_TRUE(debris.GetUniformScaleRangeAttr().Get(&range));
    EXPECT_EQ(range, GfVec2f(1, 1));
    GfVec3f v;
    ASSERT_TRUE(debris.GetScaleRangeMaxAttr().Get(&v));
    EXPECT_EQ(v, GfVec3f(1, 1, 1));
    ASSERT_TRUE(debris.GetRotationRangeMinAttr().Get(&v));
    EXPECT_EQ(v, GfVec3f(0, 0, 0));
    int seed = -1;
    ASSERT_TRUE(debris.GetSeedAttr().Get(&seed));
    EXPECT_EQ(seed, 0);
    EXPECT_FALSE(debris.GetStrandIDsAttr().HasValue());
    EXPECT_TRUE(debris.GetPrototypesRel());
}

}  // namespace
